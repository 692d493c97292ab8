#include "Kavo/object/ObjectLuaKeeper.h"

#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/LuaHandle.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kavo
{

namespace
{

std::unordered_set<ObjectLuaKeeper*>& AllKeepers()
{
    static std::unordered_set<ObjectLuaKeeper*> keepers;
    return keepers;
}

// Owning handles that the collector released while a collection ran: their objects go once it is
// over, outside the collector.
std::vector<ObjectPtr>& DeferredReleases()
{
    static std::vector<ObjectPtr> released;
    return released;
}

// Which objects only scripts hold: a root whose owners are all Lua handles, or an object whose
// owners are its parent and Lua handles, below such an object.
class ScriptHeldObjects
{
public:
    bool Contains(const Object& object)
    {
        auto known = held.find(&object);
        if (known != held.end())
            return known->second;
        const Object* parent = object.GetParentPointer();
        const long owners = object.weak_from_this().use_count();
        const ObjectLuaKeeper* keeper = object.FindLuaKeeper();
        const long scriptOwners = keeper ? long(keeper->GetLuaOwners()) : 0;
        const bool onlyScripts = !object.IsDestroying() && owners - scriptOwners - (parent ? 1 : 0) == 0 &&
                                 (!parent || Contains(*parent));
        held[&object] = onlyScripts;
        return onlyScripts;
    }

private:
    std::unordered_map<const Object*, bool> held;
};

LuaKeeper* NearestKeeperAbove(const Object& object)
{
    for (const Object* above = object.GetParentPointer(); above; above = above->GetParentPointer())
        if (ObjectLuaKeeper* keeper = above->FindLuaKeeper())
            return keeper;
    return nullptr;
}

} // namespace

ObjectLuaKeeper::ObjectLuaKeeper(Object& object) : object(object)
{
    AllKeepers().insert(this);
    static const bool installed = []
    {
        ScriptManager::GetInstance()->SetCollectionHook(&ObjectLuaKeeper::CollectCycles);
        return true;
    }();
    (void)installed;
}

ObjectLuaKeeper::~ObjectLuaKeeper()
{
    AllKeepers().erase(this);
}

void ObjectLuaKeeper::OnValueKept()
{
    if (!object.GetParentPointer())
        ScriptManager::GetInstance()->RequestGarbageCollection();
}

void ObjectLuaKeeper::CollectCycles(lua_State* L, const std::function<void()>& collect)
{
    std::vector<Loan> loans;
    ScriptHeldObjects scriptHeld;
    for (ObjectLuaKeeper* keeper : AllKeepers())
        if (scriptHeld.Contains(keeper->object))
            loans.push_back(Loan{keeper, NearestKeeperAbove(keeper->object)});
    CollectWithLoans(L, loans, collect);
    std::vector<ObjectPtr> released;
    released.swap(DeferredReleases());
    released.clear();
}

void RequestCycleCollection(const Object& object)
{
    const ObjectLuaKeeper* keeper = object.FindLuaKeeper();
    if (keeper && (keeper->GetLuaOwners() != 0 || keeper->HasValues()))
        ScriptManager::GetInstance()->RequestGarbageCollection();
}

LuaKeeper* FindScriptKeeper(const Lifeline& line)
{
    Object* owner = line.GetOwnerObject();
    return owner ? &owner->GetLuaKeeper() : nullptr;
}

void AddLuaOwner(Object& object)
{
    object.GetLuaKeeper().AddLuaOwner();
}

void ReleaseLuaOwner(ObjectPtr object)
{
    object->GetLuaKeeper().RemoveLuaOwner();
    if (LuaKeeper::IsCollecting())
        DeferredReleases().push_back(std::move(object));
}

void ReferToLuaKeeper(lua_State* L, Object& object)
{
    object.GetLuaKeeper().ReferToToken(L);
}

} // namespace Kavo
