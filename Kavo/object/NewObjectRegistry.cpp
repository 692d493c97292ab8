#include "Kavo/object/NewObjectRegistry.h"

#include "Kavo/object/Object.h"

namespace Kavo
{

namespace
{

// Deletes the object unless its construction failed (then the failed new-expression frees it).
struct ParkedObjectDeleter
{
    bool armed = true;

    void operator()(Object* object) const
    {
        if (armed)
            delete object;
    }
};

} // namespace

NewObjectRegistry& NewObjectRegistry::GetInstance()
{
    static NewObjectRegistry registry;
    return registry;
}

NewObjectRegistry::~NewObjectRegistry()
{
    // Objects never claimed go with the process; their destructors must not find the map half gone.
    std::map<Object*, boost::shared_ptr<Object>> unclaimed;
    unclaimed.swap(parked);
}

void NewObjectRegistry::Park(Object* object)
{
    parked[object] = boost::shared_ptr<Object>(object, ParkedObjectDeleter());
}

boost::shared_ptr<Object> NewObjectRegistry::Claim(Object* object)
{
    auto found = parked.find(object);
    if (found == parked.end())
        return boost::shared_ptr<Object>();
    boost::shared_ptr<Object> owner = std::move(found->second);
    parked.erase(found);
    return owner;
}

void NewObjectRegistry::Abandon(Object* object)
{
    auto found = parked.find(object);
    if (found == parked.end())
        return;
    boost::shared_ptr<Object> owner = std::move(found->second);
    parked.erase(found);
    if (auto* deleter = boost::get_deleter<ParkedObjectDeleter>(owner))
        deleter->armed = false;
}

} // namespace Kavo
