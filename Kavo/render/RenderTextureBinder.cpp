#include "Kavo/application/LuaBinding.h"
#include "Kavo/render/RenderTexture.h"

namespace Kavo
{
namespace
{

unsigned GetMemorySize(const RenderTexture& texture)
{
    return texture.GetMemorySize();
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
