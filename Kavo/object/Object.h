#pragma once

#include "Kavo/object/Components/ComponentKind.h"
#include "Kavo/object/Lifeline.h"
#include "Kavo/object/LuaHandleGuard.h"
#include "Kavo/object/PipesChanger.h"
#include "Kavo/object/StableList.h"
#include "Kavo/object/Switch.h"
#include "Kavo/resources/DataDriven.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kavo
{

class DataStorage;
class Model;
class Object;
class ObjectLuaKeeper;
using ObjectPtr = boost::shared_ptr<Object>;
using ObjectWeakPtr = boost::weak_ptr<Object>;

namespace Components
{
class IComponent;
class Transform;
class Render;
class RenderOrder;
class RenderClipping;
class Input;
class Script;
class ChildControl;
} // namespace Components

// The node of every scene tree: a name, an ordered list of children that it owns, a weak link to
// its parent, named components that it owns, and three pipe switches that gate the update, render
// and input passes over it and its subtree (FramePipes.h).
//
// Objects live in shared pointers and are made only by the creators (ObjectCreation.h:
// CreateEmptyObject, CreateObject<T>, the object factory): a constructor parks the object in the
// new-object registry so that it can hand out shared pointers to itself while it loads, and the
// creator claims it. Never make one on the stack or with make_shared.
class Object : public DataDriven, public boost::enable_shared_from_this<Object>
{
public:
    struct Pipes
    {
        Switch update;
        Switch render;
        Switch input;
        // Run by the update pass, also while the update switch is off; null without one. Shared so
        // that a run keeps it while a switch callback reloads the object.
        std::shared_ptr<PipesChanger> changer;
    };

    using ComponentPtr = boost::shared_ptr<Components::IComponent>;
    using ComponentMap = std::map<std::string, ComponentPtr>;
    using ComponentList = StableList<ComponentPtr>;
    using ChildList = StableList<ObjectPtr>;
    using Children = std::vector<ObjectPtr>;
    using Callback = boost::function<void()>;

    // The After Effects record of a composition and of each of its layers
    // (AfterEffectsComposition.h).
    class AfterEffectsCompositionUglyStructureWorkaround;

    Object();
    explicit Object(const std::string& modelPath);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

    // --- Loading and saving (ObjectLoading.cpp) ---

    // Loads the name, the pipe switches, the children ("Children", model paths) and the components
    // ("Components", one record per component, in name order) from the model. On a live object it
    // replaces every component; children already attached from a listed path stay and are not
    // created again. The flag goes to the script's "OnPullDataFrom", which runs once the object
    // is complete (for a new object: when its creator calls CompleteCreation).
    bool PullDataFrom(Model& model, bool flag) override;
    // PushData(true, false).
    bool PushData() override;
    // Save(true).
    void Save() const override;

    // An estimate in bytes of the object and its components (not its children).
    virtual int GetUsedMemory() const;

    // Writes the pipes and the components (unless ignoreChanges) and the children's model paths
    // into the model; with children, pushes them too. Keys of parts the object no longer has are
    // removed. An object without a model writes nothing into the shared default model.
    virtual void PushData(bool withChildren, bool ignoreChanges);
    // Saves the children's models first (a child model without package gets this model's), then
    // its own.
    virtual void Save(bool withChildren) const;
    // Hooks after a child was appended or removed; empty here.
    virtual void OnChildAttached(const ObjectPtr& child);
    virtual void OnChildDetached(const ObjectPtr& child);
    // Hook after a component left the object, whoever removed it (the component still exists
    // during the call; it is not attached any more); empty here.
    virtual void OnComponentRemoved(Components::IComponent& component);

    // --- Tree ---

    // The most levels a tree may have (a root alone is one level). Walks over the tree go one
    // call deeper per level, so this bounds the stack they need.
    static constexpr int MaxTreeDepth = 1000;

    // Detaches the object from its old parent and appends it to the new parent's children. An
    // empty parent, the object itself, one of its descendants, an object being destroyed and a
    // tree that would grow beyond MaxTreeDepth levels are refused with an error row (false).
    // Moving an attached object keeps its subtree's pending finish callbacks.
    bool AttachTo(const ObjectPtr& newParent);
    // Removes the object from its parent; it is destroyed when nothing else holds it. The finish
    // callbacks of its subtree are cleared.
    void Detach();

    ObjectPtr GetParent() const { return parent.lock(); }
    const ObjectWeakPtr& GetParentWeak() const { return parent; }
    Object* GetParentPointer() const { return parentPointer; }

    // Start loading the fields that the update pass reads (pipes, update list, children, cached
    // components) or that a draw reads (the cached components), ahead of the walk that reaches
    // the object.
    void PrefetchFrameData() const;
    void PrefetchCachedComponents() const { __builtin_prefetch(&cached[0]); }

    // The live children (null before the first child). Walk them with WalkChildren when the code
    // called meanwhile may change the tree.
    const Children* GetChildren() const;
    // The children as they are now, kept alive for the walk; changes made during the walk take
    // effect after it, and a child removed meanwhile is skipped.
    ChildList::Walk WalkChildren();
    // The descendant named by a path of names joined by "->"; empty when there is none.
    ObjectPtr GetChild(const std::string& path) const;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& newName) { name = newName; }
    // The "->" path from below the ancestor down to this object; "" when a name on the way is empty.
    std::string GetRelativeName(const Object* ancestor) const;
    // The path below the game's scene root.
    std::string GetFullName() const;
    // True when the other object is this one or one of its ancestors.
    bool IsAscendant(const Object* other) const;
    // The levels from the root of its tree down to this object (1 for a root).
    int GetDepth() const;
    // The levels of its subtree (1 without children), counted no further than `limit`.
    int GetSubtreeHeight(int limit) const;
    bool IsDestroying() const { return (flags & DestroyingFlag) != 0; }
    // The object's shared pointer, or empty while it is being destroyed.
    ObjectPtr LockSelf();

    // --- Components ---

    // Takes ownership of the component (made for this object) and keeps it under the name; an
    // empty name means the component's type name, and a name already taken gets the first free
    // decimal suffix from 1 ("Render" → "Render1"). Returns the component, or null (the component
    // deleted, an error row) when the object is being destroyed or the component belongs to
    // another object.
    Components::IComponent* AddComponent(Components::IComponent* component, const std::string& name);
    // Makes the component of the record's "Type" (else of the name) through the object factory
    // and adds it under the name; null (with an error row) when the factory cannot make it.
    Components::IComponent* AddComponentFromData(const std::string& name, const DataStorage& data);
    // Makes a T from this object (and the further arguments) and adds it.
    template <typename T, typename... Args>
    T* AddComponent(const std::string& name = std::string(), Args&&... args)
    {
        return static_cast<T*>(AddComponent(new T(*this, std::forward<Args>(args)...), name));
    }
    // Removes the component of that name; false when there is none. The component may be
    // destroyed within the call.
    bool RemoveComponent(const std::string& name);
    Components::IComponent* GetComponent(const std::string& name) const;
    bool HasComponent(const std::string& name) const { return components.count(name) != 0; }
    const ComponentMap& GetComponentMap() const { return components; }

    // The component of a cached kind added last, or null; the typed accessors below are defined
    // by each kind's header.
    Components::IComponent* GetCached(Components::ComponentKind kind) const
    {
        return cached[static_cast<int>(kind)];
    }
    inline Components::Transform* GetTransform() const;
    inline Components::Render* GetRender() const;
    inline Components::RenderOrder* GetRenderOrder() const;
    inline Components::RenderClipping* GetRenderClipping() const;
    inline Components::Input* GetInput() const;
    inline Components::Script* GetScript() const;
    inline Components::ChildControl* GetChildControl() const;
    // The ChildControl of the parent, else of the parent's parent and so on; null when no
    // ancestor has one (the object's own is not considered).
    Components::ChildControl* GetParentController() const;

    // The components of a listed kind (Update, Spatial, Audio), in adding order.
    const ComponentList::Items& GetComponents(Components::ComponentKind kind) const
    {
        return ListOf(kind).GetItems();
    }
    const ComponentList::Items& GetUpdateComponents() const
    {
        return GetComponents(Components::ComponentKind::Update);
    }
    const ComponentList::Items& GetSpatialComponents() const
    {
        return GetComponents(Components::ComponentKind::Spatial);
    }
    const ComponentList::Items& GetAudioComponents() const
    {
        return GetComponents(Components::ComponentKind::Audio);
    }
    // Walks them as WalkChildren walks the children.
    ComponentList::Walk WalkComponents(Components::ComponentKind kind) { return ListOf(kind).WalkItems(); }

    // Components and children that PushData leaves out of the object's model.
    void SetIgnoreOnPush(Components::IComponent* component, bool ignore);
    void SetIgnoreOnPush(const ObjectPtr& child, bool ignore);
    bool IsIgnoredOnPush(const Components::IComponent* component) const;
    bool IsIgnoredOnPush(const Object* child) const;

    // An empty callback frees the slot.
    void SetOnAttach(const Callback& callback) { SetCallback(onAttach, callback); }
    void SetOnDetach(const Callback& callback) { SetCallback(onDetach, callback); }
    void SetOnDetachInternal(const Callback& callback) { SetCallback(onDetachInternal, callback); }

    // Binds the Script component's instance to this object ("o") and calls its "Init", once.
    void InitScript();
    // Called by the creators once they own the new object: InitScript, then the "OnPullDataFrom"
    // that the constructor's load held back.
    void CompleteCreation();
    // Every audio component of the object, then of its subtree (depth first), plays or stops as
    // its pipes and its place in the game's trees now say. Runs when an update pipe switch
    // changes, after a model was loaded, and when the object is attached or detached.
    static void RefreshAudioRecursive(Object& object);

    // The line that scripts' handles keep; cut when the object is destroyed.
    const LifelinePtr& GetLifeline() { return lifeline.Get(this); }
    // Keeps the Lua values of the object's parts and the scripts' share of the object
    // (ObjectLuaKeeper.h); made on first use and kept until the object is gone.
    ObjectLuaKeeper& GetLuaKeeper();
    ObjectLuaKeeper* FindLuaKeeper() const { return luaKeeper.get(); }

    bool IsLoaded() const { return (flags & LoadedFlag) != 0; }

    // Loaded and claimed by its creator.
    bool IsComplete() const { return (flags & (LoadedFlag | ParkedFlag)) == LoadedFlag; }
    // Hooks that a component fires while the object is being built (a Transform loaded from data
    // reports its values) wait here until the object is complete, then run in order.
    void DeferUntilComplete(const Callback& call);
    // Runs the waiting calls when the object is complete. AddComponent calls it, and so does each
    // creator once it has claimed the object, initialised its script and finished loading it.
    void RunDeferredCalls();

    // The After Effects record, or null.
    AfterEffectsCompositionUglyStructureWorkaround* GetAnimation() const { return animation.get(); }
    // Replaces the record; the transforms that followed the old one look up their parents again.
    void SetAnimation(std::unique_ptr<AfterEffectsCompositionUglyStructureWorkaround> record);
    // The record's parent layer name, "" without a record.
    const std::string& GetLayerParentName() const;
    // False when no child has an After Effects record, so that none names a sibling as its layer
    // parent and the tree can skip looking over the children for one.
    bool HasChildWithAnimation() const { return children && children->withAnimation != 0; }

    Pipes pipes;

private:
    friend ObjectPtr ClaimNewObject(Object& object);
    friend class NewObjectRegistry;

    enum Flags : std::uint32_t
    {
        DestroyingFlag = 1u << 1,
        LoadedFlag = 1u << 2,
        ParkedFlag = 1u << 3,
        PullHookPendingFlag = 1u << 4,
        PullHookArgumentFlag = 1u << 5,
    };

    struct ChildrenRecord
    {
        ChildList list;
        std::unique_ptr<std::set<const Object*>> ignoredChildren;
        // The listed children that have an After Effects record.
        std::size_t withAnimation = 0;
    };

    bool HasOwnModel() const;
    void RemoveAllComponents();
    void LoadPipes(const Model& model);
    void LoadChildren(const Model& model, const ObjectPtr& self);
    void LoadComponents(const Model& model);
    void RunPullHook(Model& model, bool flag);
    void PushPipes(Model& model) const;
    void PushComponents(Model& model) const;
    void PushChildren(Model& model, bool writeList, bool withChildren, bool ignoreChanges);

    void Park();
    // "OnDestroy", the script's release, the children and the components; once. The owning
    // pointer's deleter runs it before deleting, the destructor runs it when nothing did.
    void TearDown();
    void InstallPipeCallbacks();
    void DetachFromParent(bool clearFinishCallbacks);
    void AddChild(const ObjectPtr& child);
    void RemoveChild(const ObjectPtr& child);
    std::string MakeUniqueComponentName(const std::string& wanted) const;
    void ForgetComponent(const ComponentPtr& owner);
    void CallScriptHandler(const char* handler);
    void DestroyContents();
    ComponentList& ListOf(Components::ComponentKind kind);
    const ComponentList& ListOf(Components::ComponentKind kind) const;
    static void SetCallback(std::unique_ptr<Callback>& slot, const Callback& callback);
    static void CallIfSet(const std::unique_ptr<Callback>& slot);
    static void ClearFinishCallbacks(Object& object);

    std::string name;
    ComponentList lists[Components::ListedKindCount];
    ComponentMap components;
    std::unique_ptr<std::set<const Components::IComponent*>> ignoredComponents;
    ObjectWeakPtr parent;
    Object* parentPointer = nullptr;
    // The index the parent's child list gave this object when it was appended (RemoveAddedAt).
    std::size_t placeInParent = 0;
    std::unique_ptr<Callback> onAttach;
    std::unique_ptr<Callback> onDetach;
    std::unique_ptr<Callback> onDetachInternal;
    std::unique_ptr<ChildrenRecord> children;
    std::unique_ptr<AfterEffectsCompositionUglyStructureWorkaround> animation;
    std::unique_ptr<std::vector<Callback>> deferredCalls;
    Components::IComponent* cached[Components::CachedKindCount] = {};
    LifelineAnchor lifeline;
    std::unique_ptr<ObjectLuaKeeper> luaKeeper;
    std::uint32_t flags = LoadedFlag;
};

} // namespace Kavo
