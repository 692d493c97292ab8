#pragma once

#include <boost/function.hpp>

#include <map>
#include <string>
#include <vector>

namespace Kavo
{

// The binders of the engine: each one registers a part of the engine's Lua interface. They
// run once, in registration order, the first time the Lua state is used (ScriptManager::GetLuaState).
// The engine's registry is filled by RegisterEngineBinders (EngineBinders.cpp) when it is created.
class BinderRegistry
{
public:
    using Binder = boost::function<void()>;

    BinderRegistry() = default;
    BinderRegistry(const BinderRegistry&) = delete;
    BinderRegistry& operator=(const BinderRegistry&) = delete;

    static BinderRegistry* GetInstance();

    // The first registration of a name wins; later ones are ignored.
    void Add(const std::string& name, Binder binder);

    // Runs the binder registered under the name; false when there is none (or after RunPending).
    bool Require(const std::string& name);

    // Runs every pending binder in registration order, then forgets the names.
    void RunPending();

private:
    static BinderRegistry* CreateInstance();

    std::vector<Binder> pending;
    std::map<std::string, Binder> byName;
};

// Adds every engine binder to the registry, in the order in which they must run.
void RegisterEngineBinders(BinderRegistry& registry);

} // namespace Kavo
