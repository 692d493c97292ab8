#pragma once

#include "Kavo/object/Components/ComponentKind.h"
#include "Kavo/object/Lifeline.h"
#include "Kavo/object/LuaHandleGuard.h"
#include "Kavo/object/Switch.h"

#include <cstdint>
#include <string>

namespace Kavo
{

class DataStorage;
class Object;

namespace Components
{

// The base of every component attached to an object: its enabled switch, its owner and its entry
// in the owner's component map. A component is made for one owner and handed to the owner's
// AddComponent, which owns it from then on (a shared pointer in its map).
//
// A new component class:
//  - derives from IComponent or one of its kind bases (Update, Spatial, Render, ...), has a
//    constructor from the owner and, when it can be loaded, one from the owner and its data;
//  - states the kinds it adds in its constructor (AddKind), when it is a new kind;
//  - overrides GetUsedmemory (GetBaseUsedMemory() plus its own members), Save (IComponent::Save
//    first) and GetType (its qualified name, also its factory key);
//  - gets a Lua binder on the pattern of IComponentBinder.cpp (Kavo/object/README.md).
class IComponent
{
public:
    explicit IComponent(Object& owner);
    IComponent(Object& owner, const DataStorage& data);
    IComponent(const IComponent&) = delete;
    IComponent& operator=(const IComponent&) = delete;
    virtual ~IComponent();

    virtual int GetUsedmemory() const = 0;
    // Writes "Type" and "Enabled" (the value set by the owner, default true).
    virtual void Save(DataStorage& data) const;
    virtual std::string GetType() const = 0;

    Object& GetObject() { return owner; }
    const Object& GetObject() const { return owner; }
    const Object& GetObjectConst() const { return owner; }

    // Removes the component from its owner; it may be destroyed within the call.
    void Remove();
    // The owner's shared pointer to the component, or empty while it is not attached. A dispatch
    // that runs handlers holds it, so a handler that removes the component does not free it
    // while the dispatch still uses it.
    boost::shared_ptr<IComponent> LockSelf();

    // The name under which the owner keeps it; empty while it is not attached.
    const std::string& GetName() const;
    bool IsAttached() const { return entryName != nullptr; }

    std::uint16_t GetKinds() const { return kinds; }
    bool IsKind(ComponentKind kind) const { return (kinds & KindBit(kind)) != 0; }

    // How error rows name a key of the component's data: the type, the owner's model and the key.
    std::string DescribeKey(const std::string& key) const;

    // The line that scripts' handles keep; cut when the owner lets the component go.
    const LifelinePtr& GetLifeline() { return lifeline.Get(&GetObject()); }

    Switch enabled;

protected:
    void AddKind(ComponentKind kind) { kinds = std::uint16_t(kinds | KindBit(kind)); }
    // The memory of the base fields, the start of every GetUsedmemory.
    int GetBaseUsedMemory() const;

private:
    friend class Kavo::Object;
    void OnAttached(const std::string& name) { entryName = &name; }
    void OnDetached();

    Object& owner;
    const std::string* entryName = nullptr;
    LifelineAnchor lifeline;
    std::uint16_t kinds = 0;
};

} // namespace Components
} // namespace Kavo
