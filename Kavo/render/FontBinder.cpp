#include "Kavo/application/LuaBinding.h"
#include "Kavo/render/Font.h"

namespace Kavo
{

// Scripts only make fonts (and own them); texts use them.
void BindFont()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[class_<Font>("Font").def(constructor<const std::string&>())];
}

} // namespace Kavo
