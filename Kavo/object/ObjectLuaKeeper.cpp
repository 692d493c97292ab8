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

// The objects that got a Lua value while they had no parent, since the last safe point.
std::vector<boost::weak_ptr<Object>>& KeptWhileParentless()
{
    static std::vector<boost::weak_ptr<Object>> objects;
    return objects;
}

// Which objects only scripts hold: a root whose only owner is its Lua share, or an object whose
// owners are its parent and its Lua share, below such an object. Each object is looked at once,
// from the root down, whatever the depth of the trees.
class ScriptHeldObjects
{
public:
    struct Place
    {
        bool onlyScripts;
        int depth;
        // The keeper of the nearest object above that has one, or null.
        LuaKeeper* keeperAbove;
    };

    const Place& Find(const Object& object)
    {
        auto known = places.find(&object);
        if (known != places.end())
            return known->second;
        std::vector<const Object*> unknown{&object};
        const Place* above = nullptr;
        for (const Object* parent = object.GetParentPointer(); parent; parent = parent->GetParentPointer())
        {
            auto found = places.find(parent);
            if (found != places.end())
            {
                above = &found->second;
                break;
            }
            unknown.push_back(parent);
        }
        for (auto next = unknown.rbegin(); next != unknown.rend(); ++next)
            above = &places.emplace(*next, PlaceBelow(**next, above)).first->second;
        return *above;
    }

private:
    static Place PlaceBelow(const Object& object, const Place* parentPlace)
    {
        const Object* parent = object.GetParentPointer();
        const long owners = object.weak_from_this().use_count();
        const ObjectLuaKeeper* keeper = object.FindLuaKeeper();
        const long scriptOwners = keeper && keeper->IsOwnedByScripts() ? 1 : 0;
        Place place{!object.IsDestroying() && owners - scriptOwners - (parent ? 1 : 0) == 0, 0, nullptr};
        if (parent && parentPlace)
        {
            place.onlyScripts = place.onlyScripts && parentPlace->onlyScripts;
            place.depth = parentPlace->depth + 1;
            ObjectLuaKeeper* parentKeeper = parent->FindLuaKeeper();
            place.keeperAbove = parentKeeper ? parentKeeper : parentPlace->keeperAbove;
        }
        return place;
    }

    std::unordered_map<const Object*, Place> places;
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

} // namespace

ObjectLuaKeeper::ObjectLuaKeeper(Object& object) : object(object)
{
    AllKeepers().insert(this);
    static const bool installed = []
    {
        ScriptManager::GetInstance()->SetCollectionHook(&ObjectLuaKeeper::CollectCycles);
        ScriptManager::GetInstance()->SetCollectionCheck(&ObjectLuaKeeper::AnyStillParentless);
        return true;
    }();
    (void)installed;
}

ObjectLuaKeeper::~ObjectLuaKeeper()
{
    AllKeepers().erase(this);
}

// A complete object without a parent may be one that only scripts hold; whether it is one is
// asked at the next safe point, since a script that gives a new object a callback usually gives it
// a parent next (a new object is attached by its creator).
void ObjectLuaKeeper::OnValueKept()
{
    if (listedParentless || !object.IsComplete() || object.GetParentPointer())
        return;
    listedParentless = true;
    KeptWhileParentless().push_back(object.weak_from_this());
    ScriptManager::GetInstance()->RequestCollectionCheck();
}

bool ObjectLuaKeeper::AnyStillParentless()
{
    std::vector<boost::weak_ptr<Object>> listed;
    listed.swap(KeptWhileParentless());
    bool any = false;
    for (const boost::weak_ptr<Object>& weak : listed)
        if (const ObjectPtr object = weak.lock())
        {
            ObjectLuaKeeper& keeper = object->GetLuaKeeper();
            keeper.listedParentless = false;
            any = any || (!object->GetParentPointer() && keeper.IsOwnedByScripts() && keeper.HasValues());
        }
    return any;
}

// Deepest first: a tree that goes is then destroyed from its root down, as a dropped tree is.
std::vector<LuaKeeper::Loan> ObjectLuaKeeper::FindLoans()
{
    std::vector<std::pair<int, Loan>> found;
    ScriptHeldObjects scriptHeld;
    for (ObjectLuaKeeper* keeper : AllKeepers())
    {
        const ScriptHeldObjects::Place& place = scriptHeld.Find(keeper->object);
        if (place.onlyScripts)
            found.emplace_back(place.depth, Loan{keeper, place.keeperAbove});
    }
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
