/*
 * Fills one process-wide table of GL entry points by name through SDL. The pointers start null, so
 * Load must succeed before anything is called through Gl().
 */
#include "platform/d3d9/GlFunctions.h"

#include <SDL.h>

namespace KavoD3D9
{

bool GlFunctions::Load()
{
    // One missing name makes the result false, but the remaining names are still looked up.
    bool complete = true;
#define KAVO_GL_LOAD(name)                                                                                            \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name));                                      \
    complete = complete && name != nullptr;
    KAVO_GL_FUNCTIONS(KAVO_GL_LOAD)
#undef KAVO_GL_LOAD
    return complete;
}

GlFunctions& Gl()
{
    static GlFunctions functions;
    return functions;
}

} // namespace KavoD3D9
