#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>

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

    bool IsParked(const Object* object) const { return parked.count(const_cast<Object*>(object)) != 0; }
    std::size_t GetSize() const { return parked.size(); }

private:
    NewObjectRegistry() = default;

    std::map<Object*, boost::shared_ptr<Object>> parked;
};

} // namespace Kavo
