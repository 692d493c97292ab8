/*
 * Links objects into trees, owns their children and components, and takes both down again. A move
 * detaches from the old parent first, then sets the parent links and the child list, and calls
 * scripts, controllers and callbacks last, so that these see the new state. Components live in a
 * map by name; the per-kind slots and lists repeat part of that map for quick access, and adding
 * and removing must keep them in step. Flag bits steer the life cycle: deferred calls wait until
 * the object is loaded and no longer parked, and the destroying bit makes teardown run once and
 * stops new attachments.
 */
#include "Kavo/object/Object.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/NewObjectRegistry.h"
#include "Kavo/object/ObjectLuaKeeper.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Kavo
{

using Components::ComponentKind;
using Components::IComponent;

namespace
{

// GetChild steps over the separator with a fixed 2, so a separator of another length needs a
// change there too.
const char* const PathSeparator = "->";

// Does nothing while there is no game, so objects can be built and changed without one.
void InvalidateRenderLists()
{
    if (IGame* game = GetGame())
        game->InvalidateRenderLists();
}

void InvalidateSpatialLists()
{
    if (IGame* game = GetGame())
        game->InvalidateSpatialLists();
}

// The kinds that the draw lists read.
bool ShapesDrawLists(const IComponent& component)
{
    return component.IsKind(ComponentKind::Render) || component.IsKind(ComponentKind::RenderOrder) ||
           component.IsKind(ComponentKind::RenderClipping);
}

std::string Describe(const Object& object)
{
    return object.GetName().empty() ? std::string("an unnamed object")
                                    : "object \"" + object.GetName() + "\"";
}

} // namespace

// The flags start with the loaded bit set, so an object without a model counts as complete as soon
// as it is no longer parked.
Object::Object()
{
    Park();
    InstallPipeCallbacks();
}

Object::Object(const std::string& modelPath) : DataDriven(modelPath)
{
    Park();
    InstallPipeCallbacks();
    try
    {
        // With the loaded bit off, AddComponent does not start a script for each component that
        // the load adds, and deferred calls stay queued. The script thus starts when the children
        // and the other components are there.
        flags &= ~LoadedFlag;
        PullData(false);
        flags |= LoadedFlag;
    }
    catch (...)
    {
        // The failed new-expression frees the object; the registry must not free it again.
        NewObjectRegistry::GetInstance().Abandon(this);
        // C++ does not run ~Object for an object whose own constructor throws, so TearDown is not
        // called on this path; the members are simply destroyed.
        throw;
    }
}

Object::~Object()
{
    // A subclass whose constructor failed leaves its object parked.
    if (flags & ParkedFlag)
        NewObjectRegistry::GetInstance().Abandon(this);
    // Done already when the last owner let go; a failed construction ends here.
    TearDown();
}

// Runs while the whole object exists (the owning pointer's deleter calls it before the delete), so
// the hooks, and the scripts they run, may still call the methods of a derived class.
void Object::TearDown()
{
    // Both the owning pointer's deleter and the destructor come here, so the second call has to
    // end at once.
    if (IsDestroying())
        return;
    // Set before any hook runs: from here on LockSelf gives an empty pointer, and AttachTo and
    // AddComponent refuse, so the "OnDestroy" handler cannot add parts to an object on its way
    // out.
    flags |= DestroyingFlag;
    CallScriptHandler("OnDestroy");
    // Looked up again after the handler, which may have removed the Script component.
    if (Components::Script* script = GetScript())
        script->ReleaseObject();
    // Comes after "OnDestroy", so that the handler still finds the children and the components.
    DestroyContents();
    // From here on no handle reaches the object: the derived destructors run unseen.
    lifeline.Cut([this] { return "Object \"" + name + "\" is destroyed"; });
}

ObjectLuaKeeper& Object::GetLuaKeeper()
{
    if (!luaKeeper)
        luaKeeper.reset(new ObjectLuaKeeper(*this));
    return *luaKeeper;
}

void Object::Park()
{
    // IsComplete is false while this bit is set, whatever the loaded bit says.
    flags |= ParkedFlag;
    NewObjectRegistry::GetInstance().Park(this);
}

void Object::InstallPipeCallbacks()
{
    // Audio follows the update switch of the whole subtree, while the render and input switches
    // only mark the game's lists as stale. The callback may hold a plain this, because the
    // switches are members and go with the object.
    pipes.update.SetOnChange([this] { RefreshAudioRecursive(*this); });
    pipes.render.SetOnChange(&InvalidateRenderLists);
    pipes.input.SetOnChange(&InvalidateSpatialLists);
}

void Object::DestroyContents()
{
    // The children leave in order and each hears its detach hooks, but the list is emptied first:
    // taking them from its front one by one would make the teardown quadratic.
    ChildList::Items leaving;
    if (children)
    {
        leaving = children->list.TakeAll();
        // Zeroed together with the list, because RemoveChild lowers the count only for a child
        // that it took out of the list itself.
        children->withAnimation = 0;
    }
    // The local list holds a pointer to each child, so none is freed while the hooks of its
    // siblings run.
    for (const ObjectPtr& child : leaving)
        if (child->parentPointer == this) // a hook may have moved it already
            child->DetachFromParent(true);
    // A child that someone still holds lives on out of the tree, silent.
    for (ObjectPtr& child : leaving)
    {
        // unique() means that the local list has the last pointer: the reset below then destroys
        // the child, and its audio needs no refresh.
        if (!child.unique())
            RefreshAudioRecursive(*child);
        child.reset();
    }
    // The components go after the children, because each child's detach still looks for the
    // ChildControl of this object.
    RemoveAllComponents();
}

// In sorted name order. A removal may run script code; a component added meanwhile goes too.
void Object::RemoveAllComponents()
{
    while (!components.empty())
    {
        // Name and pointer are copies, since RemoveComponent erases the map entry that they come
        // from.
        std::string first = components.begin()->first;
        ComponentPtr owner = components.begin()->second;
        RemoveComponent(first);
        // An entry that still holds the same component is erased here, so that the loop is sure to
        // advance. A new component that took the name stays for a later round, where it gets a
        // RemoveComponent of its own.
        auto left = components.find(first);
        if (left != components.end() && left->second == owner)
            components.erase(left);
    }
}

void Object::OnChildAttached(const ObjectPtr&) {}

void Object::OnChildDetached(const ObjectPtr&) {}

void Object::OnComponentRemoved(IComponent&) {}

// --- Tree ---

bool Object::AttachTo(const ObjectPtr& newParent)
{
    if (!newParent)
    {
        GetLog()->WriteError("AttachTo: no parent given for " + Describe(*this));
        return false;
    }
    // Attaching to the present parent succeeds without any hook, and the object keeps its place
    // among its siblings.
    if (newParent.get() == parentPointer)
        return true;
    // A cycle would make walks up the parent links, such as GetDepth, run forever. The test starts
    // at the new parent itself, so it also catches an object attached to itself.
    if (newParent->IsAscendant(this))
    {
        GetLog()->WriteError("AttachTo: " + Describe(*this) +
                             " cannot be attached to itself or to its descendant " + Describe(*newParent));
        return false;
    }
    // Keeps the object alive through the detach below, where the old parent may drop the last
    // other pointer to it.
    ObjectPtr self = LockSelf();
    if (!self || newParent->IsDestroying())
    {
        GetLog()->WriteError("AttachTo: " + Describe(*this) + " or its new parent is being destroyed");
        return false;
    }
    // The depth counts the new parent's own level. A parent at depth 997 takes a subtree of height
    // 3 (997 + 3 = 1000); at depth 998 the sum is 1001 and the object is refused. All refusals
    // come before the detach, so a refused object stays where it was.
    const int parentDepth = newParent->GetDepth();
    if (parentDepth + GetSubtreeHeight(MaxTreeDepth) > MaxTreeDepth)
    {
        GetLog()->WriteError("AttachTo: " + Describe(*this) + " below " + Describe(*newParent) +
                             " would make a tree deeper than " + std::to_string(MaxTreeDepth) + " levels");
        return false;
    }
    DetachFromParent(false);
    // The weak and the plain pointer name the same parent and change together, here and in
    // DetachFromParent. The tree walks use the plain one.
    parent = newParent;
    parentPointer = newParent.get();
    newParent->AddChild(self);
    MarkDrawListsStale();
    // The former parent is null here because DetachFromParent has already reported the move away
    // from it.
    TransformCaches::OnObjectMoved(*this, nullptr);
    RefreshAudioRecursive(*this);
    CallScriptHandler("OnAttach");
    if (Components::ChildControl* controller = GetParentController())
        controller->DispatchChildAttach(*this);
    CallIfSet(onAttach);
    return true;
}

void Object::Detach()
{
    // Held for the walk: the parent may have been its last holder. One that nothing else holds goes
    // now, its sounds with it.
    const ObjectPtr self = LockSelf();
    DetachFromParent(true);
    if (self && !self.unique())
        RefreshAudioRecursive(*this);
}

void Object::DetachFromParent(bool clearFinishCallbacks)
{
    Object* former = parentPointer;
    if (!former)
        return;
    ObjectPtr self = LockSelf();
    // The controller is told through its object, held meanwhile: the "OnDetach" handler may
    // remove the controller (the next one up is told then) or release its object.
    Components::ChildControl* controller = GetParentController();
    Object* controllerOwner = controller ? &controller->GetObject() : nullptr;
    ObjectPtr keepControllerOwner = controllerOwner ? controllerOwner->LockSelf() : ObjectPtr();
    // The links go before the hooks run, so a handler sees the object without a parent and may
    // attach it elsewhere.
    parent.reset();
    parentPointer = nullptr;
    if (self)
        former->RemoveChild(self);
    TransformCaches::OnObjectMoved(*this, former);
    MarkDrawListsStale();
    InvalidateSpatialLists();
    CallScriptHandler("OnDetach");
    if (controllerOwner)
    {
        Components::ChildControl* told = controllerOwner->GetChildControl();
        if (!told)
            told = controllerOwner->GetParentController();
        if (told)
            told->DispatchChildDetach(*this);
    }
    CallIfSet(onDetach);
    CallIfSet(onDetachInternal);
    // Detach and the teardown of the parent pass true; AttachTo passes false, because a move must
    // not lose callbacks that are still pending.
    if (clearFinishCallbacks)
        ClearFinishCallbacks(*this);
    RequestCycleCollection(*this);
}

void Object::AddChild(const ObjectPtr& child)
{
    if (!children)
        children.reset(new ChildrenRecord);
    // The place is read before the append, as it is the index that the append is about to use.
    // RemoveChild hands it back to the list to find the child.
    child->placeInParent = children->list.GetNextPlace();
    children->list.Add(child);
    if (child->animation)
        ++children->withAnimation;
    OnChildAttached(child);
}

void Object::RemoveChild(const ObjectPtr& child)
{
    if (!children)
        return;
    if (children->ignoredChildren)
    {
        // The set holds plain addresses. A stale one could later match a new object at the same
        // address and keep it out of the model.
        children->ignoredChildren->erase(child.get());
        if (children->ignoredChildren->empty())
            children->ignoredChildren.reset();
    }
    if (animation)
        animation->ForgetLayersOf(*child);
    // When the list no longer has the child, as after DestroyContents took them all, the count and
    // the OnChildDetached hook are left alone.
    if (!children->list.RemoveAddedAt(child, child->placeInParent))
        return;
    if (child->animation && children->withAnimation > 0)
        --children->withAnimation;
    OnChildDetached(child);
}

void Object::ClearFinishCallbacks(Object& object)
{
    // The cast is unchecked, so whatever lists itself under the Update kind must derive from
    // Components::Update.
    for (const ComponentPtr& component : object.WalkComponents(ComponentKind::Update))
        static_cast<Components::Update&>(*component).ClearFinishCallbacks();
    if (object.animation)
        object.animation->onFinish.clear();
    for (const ObjectPtr& child : object.WalkChildren())
        ClearFinishCallbacks(*child);
}

void Object::PrefetchFrameData() const
{
    __builtin_prefetch(&pipes.update);
    __builtin_prefetch(&pipes.changer);
    __builtin_prefetch(&lists[0]);
    __builtin_prefetch(&children);
    // Both ends of the slot array are fetched, since it may span more than one cache line.
    __builtin_prefetch(&cached[0]);
    __builtin_prefetch(&cached[Components::CachedKindCount - 1]);
}

const Object::Children* Object::GetChildren() const
{
    // The record stays after the last child has left, so the result can be an empty list as well
    // as null; test for both.
    return children ? &children->list.GetItems() : nullptr;
}

Object::ChildList::Walk Object::WalkChildren()
{
    return ChildList::Walk(children ? &children->list : nullptr);
}

ObjectPtr Object::GetChild(const std::string& path) const
{
    // For "Panel->Button->Label" the separator is at 5, the first name is "Panel", and the search
    // goes on in that child with the text from 7, "Button->Label". Without a separator the whole
    // path is the name.
    std::size_t separator = path.find(PathSeparator);
    std::string first = path.substr(0, separator);
    const Children* list = GetChildren();
    if (!list)
        return ObjectPtr();
    for (const ObjectPtr& child : *list)
    {
        if (child->name != first)
            continue;
        if (separator == std::string::npos)
            return child;
        // The first child with a matching name decides: a later sibling of the same name is not
        // tried when the rest of the path fails below this one.
        return child->GetChild(path.substr(separator + 2));
    }
    return ObjectPtr();
}

std::string Object::GetRelativeName(const Object* ancestor) const
{
    if (name.empty())
        return std::string();
    // If the given ancestor is null or not above this object, the walk ends at the root of the
    // tree and the path begins with the root's name. For a Button in a Panel directly below the
    // ancestor it gives "Panel->Button".
    if (!parentPointer || parentPointer == ancestor)
        return name;
    std::string above = parentPointer->GetRelativeName(ancestor);
    if (above.empty())
        return std::string();
    return above + PathSeparator + name;
}

std::string Object::GetFullName() const
{
    IGame* game = GetGame();
    // Without a game or a root object the ancestor is null, and the path starts at the top of
    // whatever tree the object is in.
    ObjectPtr root = game ? game->GetRootObject() : ObjectPtr();
    return GetRelativeName(root.get());
}

bool Object::IsAscendant(const Object* other) const
{
    for (const Object* at = this; at; at = at->parentPointer)
        if (at == other)
            return true;
    return false;
}

int Object::GetDepth() const
{
    int depth = 0;
    for (const Object* at = this; at; at = at->parentPointer)
        ++depth;
    return depth;
}

int Object::GetSubtreeHeight(int limit) const
{
    if (!children || children->list.IsEmpty())
        return 1;
    // An explicit stack takes the place of recursion. The walk stops once the height reaches the
    // limit, which is enough for AttachTo: the parent's depth is at least 1, so such a sum is over
    // the maximum anyway.
    int height = 1;
    // Each entry: an object and its level below this one (1 for this one).
    std::vector<std::pair<const Object*, int>> pending{{this, 1}};
    while (!pending.empty() && height < limit)
    {
        const auto [object, level] = pending.back();
        pending.pop_back();
        height = std::max(height, level);
        if (const Children* list = object->GetChildren())
            for (const ObjectPtr& child : *list)
            {
                // Childless objects are counted at once and not stacked. With one child that has
                // one leaf, the child is stacked at level 2 and its leaf raises the height to 3.
                if (child->GetChildren() && !child->GetChildren()->empty())
                    pending.emplace_back(child.get(), level + 1);
                else
                    height = std::max(height, level + 1);
            }
    }
    return height;
}

ObjectPtr Object::LockSelf()
{
    if (IsDestroying())
        return ObjectPtr();
    return weak_from_this().lock();
}

// --- Components ---

IComponent* Object::AddComponent(IComponent* component, const std::string& wantedName)
{
    if (!component)
        return nullptr;
    if (IsDestroying() || &component->GetObject() != this || component->IsAttached())
    {
        GetLog()->WriteError("AddComponent: " + component->GetType() + " cannot be added to " +
                             Describe(*this));
        delete component;
        return nullptr;
    }
    ComponentPtr owner(component);
    std::string entryName = MakeUniqueComponentName(wantedName.empty() ? component->GetType() : wantedName);
    auto entry = components.emplace(entryName, owner).first;
    // The component is told its final name, suffix included, which may differ from the one asked
    // for.
    component->OnAttached(entry->first);
    // The newest component of a kind takes the slot. An older one stays in the map under its name,
    // but the typed accessors no longer return it.
    for (int kind = 0; kind < Components::CachedKindCount; ++kind)
        if (component->IsKind(ComponentKind(kind)))
            cached[kind] = component;
    for (int index = 0; index < Components::ListedKindCount; ++index)
        if (component->IsKind(ComponentKind(Components::ListedKindFirst + index)))
            lists[index].Add(owner);
    // Runs after the slot is filled, so GetTransform already returns the new component.
    if (component->IsKind(ComponentKind::Transform))
        TransformCaches::OnTransformReplaced(*this);
    if (ShapesDrawLists(*component))
        MarkDrawListsStale();
    // "Init" and the deferred calls may run scripts that remove the component or release this
    // object: a component gone meanwhile, or one whose object goes once this call lets it go, is
    // not handed back.
    const ObjectPtr self = LockSelf();
    if (component->IsKind(ComponentKind::Script) && IsLoaded())
        InitScript();
    RunDeferredCalls();
    // self is one of the pointers counted, so more than 1 means that someone else holds the object
    // too. While the object is being built, that is the pointer parked in the registry.
    const bool objectGoesOn = !self || self.use_count() > 1;
    return component->IsAttached() && objectGoesOn ? component : nullptr;
}

std::string Object::MakeUniqueComponentName(const std::string& wanted) const
{
    if (!components.count(wanted))
        return wanted;
    // With "Render" and "Render1" taken, the result is "Render2". Numbers freed by removed
    // components are used again.
    for (unsigned suffix = 1;; ++suffix)
    {
        std::string candidate = wanted + std::to_string(suffix);
        if (!components.count(candidate))
            return candidate;
    }
}

bool Object::RemoveComponent(const std::string& componentName)
{
    auto entry = components.find(componentName);
    if (entry == components.end())
        return false;
    // Resetting the hover and the component's destructor may run scripts that release this object.
    const ObjectPtr self = LockSelf();
    // This copy keeps the component alive after its map entry is gone, so the reference below
    // stays valid until the reset near the end.
    ComponentPtr owner = entry->second;
    IComponent& component = *owner;
    bool wasUnderMouse = false;
    if (component.IsKind(ComponentKind::Spatial))
    {
        IGame* game = GetGame();
        wasUnderMouse = game && game->GetSpatialComponentUnderMouse() == &component;
        if (wasUnderMouse)
            game->ResetSpatialComponentUnderMouse();
    }
    // Slots and lists let go before OnDetached and the hook run, so that code called from there
    // does not find the component through them.
    ForgetComponent(owner);
    // The reset above may have run script code that removed it already.
    entry = components.find(componentName);
    // The pointer is compared as well as the name, because a script may have put a different
    // component under the same name, and that one must stay.
    const bool removedHere = entry != components.end() && entry->second == owner;
    if (removedHere)
        components.erase(entry);
    component.OnDetached();
    if (removedHere)
        OnComponentRemoved(component);
    // Let go before the game looks again for what is under the mouse, so that a component nobody
    // else holds is already destroyed by then.
    owner.reset();
    if (wasUnderMouse)
        if (IGame* game = GetGame())
            game->UpdateSpatialComponentUnderMouse();
    return true;
}

void Object::ForgetComponent(const ComponentPtr& owner)
{
    IComponent& component = *owner;
    if (ignoredComponents)
    {
        ignoredComponents->erase(&component);
        if (ignoredComponents->empty())
            ignoredComponents.reset();
    }
    // Read before the slots are cleared, since the test needs the old value. A transform that a
    // newer one had replaced was not in the slot, and removing it leaves the transform caches
    // alone.
    bool wasTransform = GetCached(ComponentKind::Transform) == &component;
    // One component can be of several cached kinds, so every slot is checked.
    for (IComponent*& pointer : cached)
        if (pointer == &component)
            pointer = nullptr;
    if (wasTransform)
        TransformCaches::OnTransformReplaced(*this);
    if (ShapesDrawLists(component))
        MarkDrawListsStale();
    for (int index = 0; index < Components::ListedKindCount; ++index)
        if (component.IsKind(ComponentKind(Components::ListedKindFirst + index)))
            lists[index].Remove(owner);
}

IComponent* Object::GetComponent(const std::string& componentName) const
{
    auto entry = components.find(componentName);
    return entry == components.end() ? nullptr : entry->second.get();
}

Object::ComponentList& Object::ListOf(ComponentKind kind)
{
    // The lists are indexed by distance from the first listed kind, so the listed kinds must
    // follow each other in the enum. A kind outside that range would index past the array.
    return lists[static_cast<int>(kind) - Components::ListedKindFirst];
}

const Object::ComponentList& Object::ListOf(ComponentKind kind) const
{
    return lists[static_cast<int>(kind) - Components::ListedKindFirst];
}

void Object::SetIgnoreOnPush(IComponent* component, bool ignore)
{
    if (!component)
        return;
    if (ignore)
    {
        if (!ignoredComponents)
            ignoredComponents.reset(new std::set<const IComponent*>);
        ignoredComponents->insert(component);
    }
    else if (ignoredComponents)
    {
        ignoredComponents->erase(component);
        // The set exists only while it has entries, so an object that ignores nothing pays for one
        // null pointer.
        if (ignoredComponents->empty())
            ignoredComponents.reset();
    }
}

void Object::SetIgnoreOnPush(const ObjectPtr& child, bool ignore)
{
    if (!child || child->parentPointer != this)
        return;
    // The record needs no null test: a child whose parent is this object went through AddChild,
    // which creates it.
    std::unique_ptr<std::set<const Object*>>& ignored = children->ignoredChildren;
    if (ignore)
    {
        if (!ignored)
            ignored.reset(new std::set<const Object*>);
        ignored->insert(child.get());
    }
    else if (ignored)
    {
        ignored->erase(child.get());
        if (ignored->empty())
            ignored.reset();
    }
}

bool Object::IsIgnoredOnPush(const IComponent* component) const
{
    return ignoredComponents && ignoredComponents->count(component);
}

bool Object::IsIgnoredOnPush(const Object* child) const
{
    return children && children->ignoredChildren && children->ignoredChildren->count(child);
}

void Object::DeferUntilComplete(const Callback& call)
{
    if (!deferredCalls)
        deferredCalls.reset(new std::vector<Callback>);
    // Only queues the call, even on a complete object; it runs at the next RunDeferredCalls.
    deferredCalls->push_back(call);
}

void Object::RunDeferredCalls()
{
    // Calls deferred by the calls run here run in the next round.
    while (deferredCalls && IsComplete() && !IsDestroying())
    {
        // Taking the whole queue leaves the member null, so a call that defers another starts a
        // new queue and does not change the vector being walked.
        std::unique_ptr<std::vector<Callback>> calls = std::move(deferredCalls);
        for (const Callback& call : *calls)
            call();
    }
}

void Object::SetAnimation(std::unique_ptr<AfterEffectsCompositionUglyStructureWorkaround> record)
{
    // The old record lives until the method returns, so it still exists while the transforms are
    // told of the change.
    std::unique_ptr<AfterEffectsCompositionUglyStructureWorkaround> previous = std::move(animation);
    animation = std::move(record);
    // The parent's count changes only when a record appears or goes. Replacing one record with
    // another leaves it as it is.
    if (parentPointer && parentPointer->children && bool(previous) != bool(animation))
    {
        std::size_t& counted = parentPointer->children->withAnimation;
        if (animation)
            ++counted;
        else if (counted > 0)
            --counted;
    }
    TransformCaches::OnLayerParentChanged(*this);
}

const std::string& Object::GetLayerParentName() const
{
    // The method returns a reference, so the empty name has to outlive the call.
    static const std::string none;
    return animation ? animation->GetParentName() : none;
}

void Object::SetCallback(std::unique_ptr<Callback>& slot, const Callback& callback)
{
    if (callback.empty())
        slot.reset();
    else if (slot)
        *slot = callback;
    else
        slot.reset(new Callback(callback));
}

void Object::CallIfSet(const std::unique_ptr<Callback>& slot)
{
    if (!slot || slot->empty())
        return;
    Callback callback = *slot; // it may replace itself
    callback();
}

void Object::CallScriptHandler(const char* handler)
{
    if (Components::Script* script = GetScript())
        script->CallHandler(handler);
}

// Every attach runs it (each character of a text is attached): what has no audio component and no
// child costs no walk.
void Object::RefreshAudioRecursive(Object& object)
{
    // Other classes may list themselves under the audio kind (the game's tests do).
    if (!object.GetAudioComponents().empty())
        for (const ComponentPtr& component : object.WalkComponents(Components::ComponentKind::Audio))
            if (auto* audio = dynamic_cast<Components::Audio*>(component.get()))
                audio->UpdatePlayback();
    // Own components come first, then the subtree. The recursion takes one call per level, which
    // the depth limit in AttachTo keeps bounded.
    const Children* children = object.GetChildren();
    if (children && !children->empty())
        for (const ObjectPtr& child : object.WalkChildren())
            RefreshAudioRecursive(*child);
}

} // namespace Kavo
