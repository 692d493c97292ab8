/*
 * Collects the functions that register Lua bindings and runs them in order. A binder can pull in
 * its bases early through BeginBinder, whose done flag makes the later regular run do nothing.
 */
#include "Kavo/application/BinderRegistry.h"

#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/ScriptManager.h"

#include <mutex>

namespace Kavo
{

BinderRegistry* BinderRegistry::GetInstance()
{
    static std::once_flag once;
    static BinderRegistry* instance = nullptr;
    std::call_once(once, [] { instance = CreateInstance(); });
    return instance;
}

BinderRegistry* BinderRegistry::CreateInstance()
{
    static BinderRegistry registry;
    // The registry is passed as an argument because calling GetInstance from here would re-enter
    // call_once and hang.
    RegisterEngineBinders(registry);
    return &registry;
}

void BinderRegistry::Add(const std::string& name, Binder binder)
{
    if (!byName.emplace(name, binder).second)
        return;
    pending.push_back(binder);
}

bool BinderRegistry::Require(const std::string& name)
{
    auto found = byName.find(name);
    if (found == byName.end())
        return false;
    Binder binder = found->second;
    binder();
    return true;
}

void BinderRegistry::RunPending()
{
    if (pending.empty())
        return;
    std::vector<Binder> binders;
    // Binders added during the loop go to the emptied list, so the loop stays valid.
    binders.swap(pending);
    for (const Binder& binder : binders)
        binder();
    byName.clear();
}

lua_State* BeginBinder(bool& done, std::initializer_list<const char*> bases)
{
    if (done)
        return nullptr;
    // Set before the bases run, so bases that refer back to each other do not recurse endlessly.
    done = true;
    lua_State* L = ScriptManager::GetInstance()->GetLuaState();
    for (const char* base : bases)
        BinderRegistry::GetInstance()->Require(base);
    return L;
}

} // namespace Kavo
