/*
 * Gives Lua scripts the ProfileManager class inside the Kavo namespace, for reading, switching,
 * creating and deleting players. No constructor is bound, so scripts work with a manager the
 * engine hands them. SaveList, switching by number and the change callback are left out of the
 * binding.
 */
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/Profile.h"
#include "Kavo/application/ProfileManager.h"

namespace Kavo
{

namespace
{

// Fills a new Lua table, so a script that edits it changes nothing in the manager. Players "Ann" 0
// and "Bob" 2 give {Ann = 0, Bob = 2}.
luabind::object GetProfiles(const ProfileManager& manager, lua_State* L)
{
    luabind::object table = luabind::newtable(L);
    for (const auto& entry : manager.GetProfiles())
        table[entry.first] = entry.second;
    return table;
}

} // namespace

void BindProfileManager()
{
    static bool done = false;
    lua_State* L = BeginBinder(done, {});
    if (!L)
        return;
    using namespace luabind;
    module(L)[namespace_("Kavo")[
        class_<ProfileManager>("ProfileManager")
            .def("GetCurrentProfile", &ProfileManager::GetCurrentProfile)
            .def("SetCurrentProfile", &ProfileManager::SetCurrentProfile)
            .def("CreateProfile", &ProfileManager::CreateProfile)
            .def("DeleteProfile", &ProfileManager::DeleteProfile)
            .def("HasProfile", &ProfileManager::HasProfile)
            .def("GetProfileIndex", &ProfileManager::GetProfileIndex)
            .def("GetProfiles", &GetProfiles)
            .def("IsCurrentProfileDefault", &ProfileManager::IsCurrentProfileDefault)
    ]];
}

} // namespace Kavo
