#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Kavo
{

// How the cache loads and frees one kind of resource:
//     static Resource* Load(const std::string& name);   // null when it cannot be loaded
//     static void Delete(Resource* resource);           // null is allowed
template <typename Resource> struct ResourceTraits;

// The process-wide registry of shared resources: a name maps to one entry holding the resource
// (null when loading failed) and the number of handles that refer to it. Handles
// (ResourceDescriptor) count; the last one to go deletes the resource and removes the name.
//
// Locks: the map mutex guards the map and the name counter; handles hold the reference mutex while
// they drop a reference, and a release takes the map mutex inside it (reference, then map).
template <typename Resource> class ResourceRegistry
{
public:
    struct Entry
    {
        Entry(const std::string& name, Resource* resource) : name(name), resource(resource) {}

        // The new count.
        int AddRef(int delta) { return count.fetch_add(delta) + delta; }

        const std::string name;
        Resource* const resource;
        std::atomic<int> count{0};
    };

    static ResourceRegistry& Instance()
    {
        static std::once_flag once;
        static ResourceRegistry* instance = nullptr;
        std::call_once(once, [] { instance = new ResourceRegistry; });
        return *instance;
    }

    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    bool Contains(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        return entries.count(name) != 0;
    }

    // The entry of the name with one more reference, or null when the name is not held. Finding
    // and counting is one step, so a release running meanwhile cannot delete the entry in between.
    Entry* Acquire(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        auto found = entries.find(name);
        if (found == entries.end())
            return nullptr;
        found->second->AddRef(1);
        return found->second.get();
    }

    // The entry of the name with one more reference: a new one holding the resource when the name
    // is free; otherwise the existing one, and `adopted` tells the caller that the resource is
    // still its own. A resource that another entry already holds is never held twice (it would be
    // deleted twice): the handle then refers to the entry that holds it.
    Entry* InsertAndAcquire(const std::string& name, Resource* resource, bool& adopted)
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        adopted = false;
        auto named = entries.find(name);
        if (named == entries.end())
        {
            auto holder = holders.find(resource);
            if (resource && holder != holders.end())
            {
                holder->second->AddRef(1);
                return holder->second;
            }
            named = entries.emplace(name, std::make_unique<Entry>(name, resource)).first;
            if (resource)
                holders[resource] = named->second.get();
            adopted = true;
        }
        named->second->AddRef(1);
        return named->second.get();
    }

    // "GeneratedName:" and the counter, which never resets.
    std::string GenerateName()
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        return "GeneratedName:" + std::to_string(generatedNames++);
    }

    std::mutex& GetReferenceMutex() { return referenceMutex; }

    // Calls the function with every held resource (never null) while the map is locked.
    template <typename Function> void ForEachResource(Function function) const
    {
        std::lock_guard<std::mutex> lock(mapMutex);
        for (const auto& holder : holders)
            function(*holder.first);
    }

    // Called with the reference mutex held, by the handle that brought the count to 0. An
    // Acquire may have revived the entry since; then it stays.
    void Release(Entry* entry)
    {
        std::unique_ptr<Entry> released;
        {
            std::lock_guard<std::mutex> lock(mapMutex);
            if (entry->count.load() != 0)
                return;
            auto found = entries.find(entry->name);
            released = std::move(found->second);
            entries.erase(found);
            holders.erase(released->resource);
        }
        ResourceTraits<Resource>::Delete(released->resource);
    }

private:
    ResourceRegistry() = default;

    std::map<std::string, std::unique_ptr<Entry>> entries;
    std::map<const Resource*, Entry*> holders;  // the entry that owns each non-null resource
    int generatedNames = 0;
    std::mutex referenceMutex;
    mutable std::mutex mapMutex;
};

} // namespace Kavo
