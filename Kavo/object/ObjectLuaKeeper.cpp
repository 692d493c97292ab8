#include "Kavo/object/ObjectLuaKeeper.h"

#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/LuaHandle.h"

#include <algorithm>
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

// Which objects only scripts hold: a root whose only owner is its Lua share, or an object whose
// owners are its parent and its Lua share, below such an object.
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
        const long scriptOwners = keeper && keeper->IsOwnedByScripts() ? 1 : 0;
        const bool onlyScripts = !object.IsDestroying() && owners - scriptOwners - (parent ? 1 : 0) == 0 &&
                                 (!parent || Contains(*parent));
        held[&object] = onlyScripts;
        return onlyScripts;
    }

private:
    std::unordered_map<const Object*, bool> held;
};

bool KeepsValues(const Object& tree)
{
    if (const ObjectLuaKeeper* keeper = tree.FindLuaKeeper())
        if (keeper->HasValues())
            return true;
    if (const Object::Children* children = tree.GetChildren())
        for (const ObjectPtr& child : *children)
            if (KeepsValues(*child))
                return true;
    return false;
}

int Depth(const Object& object)
{
    int depth = 0;
    for (const Object* above = object.GetParentPointer(); above; above = above->GetParentPointer())
        ++depth;
    return depth;
}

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

// A complete object without a parent may be one that only scripts hold (a new one is attached by
// its creator).
void ObjectLuaKeeper::OnValueKept()
{
    if (object.IsComplete() && !object.GetParentPointer())
        ScriptManager::GetInstance()->RequestGarbageCollection();
}

// Deepest first: a tree that goes is then destroyed from its root down, as a dropped tree is.
std::vector<LuaKeeper::Loan> ObjectLuaKeeper::FindLoans()
{
    std::vector<std::pair<int, Loan>> found;
    ScriptHeldObjects scriptHeld;
    for (ObjectLuaKeeper* keeper : AllKeepers())
        if (scriptHeld.Contains(keeper->object))
            found.emplace_back(Depth(keeper->object), Loan{keeper, NearestKeeperAbove(keeper->object)});
    std::stable_sort(found.begin(), found.end(),
                     [](const std::pair<int, Loan>& a, const std::pair<int, Loan>& b) { return a.first > b.first; });
    std::vector<Loan> loans;
    for (const auto& entry : found)
        loans.push_back(entry.second);
    return loans;
}

void ObjectLuaKeeper::CollectCycles(lua_State* L, const Collect& collect)
{
    const bool lent = CollectWithLoans(L, &ObjectLuaKeeper::FindLoans, collect, [](LuaKeeper& keeper) {
        static_cast<ObjectLuaKeeper&>(keeper).ReleaseShare();
    });
    if (!lent)
        ScriptManager::GetInstance()->RequestGarbageCollection();
}

boost::shared_ptr<LuaShare> ObjectLuaKeeper::GetShare()
{
    LuaSharePtr current = share.lock();
    if (!current || !current->object)
    {
        current = boost::make_shared<LuaShare>();
        current->object = object.shared_from_this();
        share = current;
    }
    return current;
}

bool ObjectLuaKeeper::IsOwnedByScripts() const
{
    const LuaSharePtr current = share.lock();
    return current && current->object;
}

// The object may be destroyed within the call.
void ObjectLuaKeeper::ReleaseShare()
{
    if (const LuaSharePtr current = share.lock())
    {
        ObjectPtr released;
        released.swap(current->object);
    }
}

// Only a tree that keeps Lua values can hold itself through them.
void RequestCycleCollection(const Object& object)
{
    const ObjectLuaKeeper* keeper = object.FindLuaKeeper();
    if (keeper && (keeper->IsOwnedByScripts() || keeper->HasValues()) && KeepsValues(object))
        ScriptManager::GetInstance()->RequestGarbageCollection();
}

LuaKeeper* FindScriptKeeper(const Lifeline& line)
{
    Object* owner = line.GetOwnerObject();
    return owner ? &owner->GetLuaKeeper() : nullptr;
}

LuaSharePtr GetLuaShare(Object& object)
{
    return object.GetLuaKeeper().GetShare();
}

} // namespace Kavo
