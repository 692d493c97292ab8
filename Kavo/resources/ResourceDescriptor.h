#pragma once

#include "Kavo/application/Log.h"
#include "Kavo/resources/ResourceRegistry.h"

#include <string>

namespace Kavo
{

// A counted handle on one entry of the resource registry, or empty. Handles may be made, copied
// and dropped on any thread; the resource itself is loaded on the thread that makes the first
// handle by name.
template <typename Resource> class ResourceDescriptor
{
public:
    using Registry = ResourceRegistry<Resource>;
    using Entry = typename Registry::Entry;

    ResourceDescriptor() = default;

    // The cached resource of that name, else loaded now. A name that does not load is logged and
    // still entered, without resource, until its last handle goes.
    explicit ResourceDescriptor(const std::string& path)
    {
        Registry& registry = Registry::Instance();
        entry = registry.Acquire(path);
        if (entry)
            return;
        Resource* loaded = ResourceTraits<Resource>::Load(path);
        if (!loaded)
            GetLog()->WriteError("Resource not loaded: " + path);
        Enter(path, loaded, true);
    }

    // Enters a resource made elsewhere. When the name is taken, the handle refers to the entry
    // already there and the resource stays with the caller.
    ResourceDescriptor(const std::string& name, Resource* resource) { Enter(name, resource, false); }
    ResourceDescriptor(Resource* resource, const std::string& name) { Enter(name, resource, false); }
    explicit ResourceDescriptor(Resource* resource) { Enter(Registry::Instance().GenerateName(), resource, false); }

    ResourceDescriptor(const ResourceDescriptor& other) : entry(other.entry)
    {
        if (entry)
        {
            std::lock_guard<std::mutex> lock(Registry::Instance().GetReferenceMutex());
            entry->AddRef(1);
        }
    }

    ResourceDescriptor& operator=(const ResourceDescriptor& other)
    {
        std::lock_guard<std::mutex> lock(Registry::Instance().GetReferenceMutex());
        // Take the new reference first: assigning a handle of the same entry never releases it.
        if (other.entry)
            other.entry->AddRef(1);
        Entry* old = entry;
        entry = other.entry;
        DropLocked(old);
        return *this;
    }

    ~ResourceDescriptor()
    {
        if (!entry)
            return;
        std::lock_guard<std::mutex> lock(Registry::Instance().GetReferenceMutex());
        DropLocked(entry);
    }

    // Null for an empty handle and for a name that did not load.
    Resource* GetHandler() const { return entry ? entry->resource : nullptr; }
    // The entry's name; "" for an empty handle.
    std::string GetPath() const { return entry ? entry->name : std::string(); }
    bool IsEmpty() const { return entry == nullptr; }

    // A handle of the cached entry of that name; empty when the registry does not hold it.
    static ResourceDescriptor Find(const std::string& name)
    {
        ResourceDescriptor found;
        found.entry = Registry::Instance().Acquire(name);
        return found;
    }

    // Enters a resource made for the cache; when the name is taken meanwhile, the resource is
    // freed and the handle refers to the entry already there.
    static ResourceDescriptor Adopt(const std::string& name, Resource* resource)
    {
        ResourceDescriptor adopted;
        adopted.Enter(name, resource, true);
        return adopted;
    }

    // True when the registry holds an entry under exactly that name.
    static bool IsLoaded(const std::string& name) { return Registry::Instance().Contains(name); }

private:
    // `owned`: the resource was made for this handle and is freed when the registry keeps its own.
    void Enter(const std::string& name, Resource* resource, bool owned)
    {
        bool adopted = false;
        entry = Registry::Instance().InsertAndAcquire(name, resource, adopted);
        if (!adopted && owned)
            ResourceTraits<Resource>::Delete(resource);
    }

    static void DropLocked(Entry* dropped)
    {
        if (dropped && dropped->AddRef(-1) == 0)
            Registry::Instance().Release(dropped);
    }

    Entry* entry = nullptr;
};

} // namespace Kavo
