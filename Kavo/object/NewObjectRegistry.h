#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <utility>
#include <vector>

namespace Kavo
{

class Object;

// Where every new Object parks the first shared pointer to itself, so that it can hand out
// shared pointers while its constructors run; whoever created it claims it right after. Main
// thread only.
class NewObjectRegistry
{
public:
    static NewObjectRegistry& GetInstance();

    NewObjectRegistry(const NewObjectRegistry&) = delete;
    NewObjectRegistry& operator=(const NewObjectRegistry&) = delete;
    ~NewObjectRegistry();

    // Makes the owning pointer (which also sets the object's weak self pointer) and parks it.
    void Park(Object* object);
    // The owning pointer, taken out of the registry; empty when the object is not parked.
    boost::shared_ptr<Object> Claim(Object* object);
    // Drops the entry of an object whose construction failed, without deleting it (the failed
    // construction frees it).
    void Abandon(Object* object);

    bool IsParked(const Object* object) const { return Find(object) != parked.size(); }
    std::size_t GetSize() const { return parked.size(); }

private:
    using Entry = std::pair<Object*, boost::shared_ptr<Object>>;

    // The deleter of every object's owning pointer.
    struct OwnerDeleter
    {
        bool armed = true;
        void operator()(Object* object) const;
    };

    NewObjectRegistry() = default;
    // The index of the object's entry, else the size; the last parked is looked at first.
    std::size_t Find(const Object* object) const;
    boost::shared_ptr<Object> Take(std::size_t index);

    // Only the objects under construction: a short list, mostly claimed in reverse parking order.
    std::vector<Entry> parked;
};

} // namespace Kavo
