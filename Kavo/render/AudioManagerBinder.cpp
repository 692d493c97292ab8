#include "Kavo/application/LuaBinding.h"
#include "Kavo/render/AudioManager.h"

namespace Kavo
{

// A script may make a manager of its own: it opens a device and lives as long as Lua keeps it.
void BindAudioManager()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<AudioManager>("AudioManager")
            .def(constructor<>())
    ];
}

} // namespace Kavo
