#include "Kavo/application/LuaBinding.h"
#include "Kavo/render/RenderTexture.h"

namespace Kavo
{
namespace
{

// A Lua number holds every size a texture can have exactly.
double GetMemorySize(const RenderTexture& texture)
{
    return static_cast<double>(texture.GetMemorySize());
}

} // namespace

// Textures stay owned by the engine (the resource cache); scripts only read their size in memory.
void BindRenderTexture()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[class_<RenderTexture>("RenderTexture").def("GetMemorySize", &GetMemorySize)]];
}

} // namespace Kavo
