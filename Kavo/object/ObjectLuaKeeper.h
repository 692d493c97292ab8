#pragma once

// The keeper of one object's Lua values (Kavo/application/LuaKeeper.h) and the cycle collection
// over the object trees.
//
// An object's keeper lists the Lua values its components keep (callback functions, its script's
// instance) and holds the object's Lua share: the one shared pointer through which all the
// scripts' owning handles of the object own it. A collection of the script host
// (ScriptManager::CollectGarbage) first looks for objects that nothing but scripts hold: a root
// (no parent) whose only owner is its Lua share, and below it every object whose only owners are
// its parent and its Lua share. For that collection their values are reachable only through their
// handles and their ancestors' handles, so a tree whose callbacks and script instances name it,
// and that no script variable reaches, is garbage to Lua. The collection then releases the Lua
// shares of that tree, and it is destroyed, its scripts hearing "OnDestroy" as usual with their
// handles intact.

#include "Kavo/application/LuaKeeper.h"
#include "Kavo/object/Object.h"

#include <boost/weak_ptr.hpp>

namespace Kavo
{

struct LuaShare;

class ObjectLuaKeeper : public LuaKeeper
{
public:
    explicit ObjectLuaKeeper(Object& object);
    ~ObjectLuaKeeper() override;

    Object& GetObject() const { return object; }
    // The share the owning handles hold, made when there is none.
    boost::shared_ptr<LuaShare> GetShare();
    // Whether some owning handle owns the object now.
    bool IsOwnedByScripts() const;

    // The collection described above; collect runs the full collection of the Lua state.
    static void CollectCycles(lua_State* L, const Collect& collect);

protected:
    void OnValueKept() override;

private:
    static std::vector<Loan> FindLoans();
    // Whether an object that got a value while it had no parent still has none, scripts own it and
    // it keeps values.
    static bool AnyStillParentless();
    void ReleaseShare();

    Object& object;
    boost::weak_ptr<LuaShare> share;
    bool listedParentless = false;
};

// Asks the script host for a collection at its next safe point when the object may have become a
// tree that only scripts hold (it left its parent, or its keeper got a value while it has none).
void RequestCycleCollection(const Object& object);

} // namespace Kavo
