/*
 * Registers Localization with Lua. Scripts can add text files and read texts as UTF-8 through
 * GetWord; the wide GetText is not registered, and neither is a constructor.
 */
#include "Kavo/application/Localization.h"
#include "Kavo/application/LuaBinding.h"

namespace Kavo
{

void BindLocalization()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[
        class_<Localization>("Localization")
            .def("AddText", &Localization::AddText)
            .def("GetCode", &Localization::GetCode)
            .def("HasWord", &Localization::HasWord)
            .def("GetWord", &Localization::GetWord)
    ];
}

} // namespace Kavo
