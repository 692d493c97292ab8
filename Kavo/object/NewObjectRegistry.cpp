#include "Kavo/object/NewObjectRegistry.h"

#include "Kavo/object/Object.h"

namespace Kavo
{

// Tears the object down while it is whole, then deletes it; nothing when its construction failed
// (the failed new-expression frees it).
void NewObjectRegistry::OwnerDeleter::operator()(Object* object) const
{
    if (!armed)
        return;
    object->TearDown();
    delete object;
}

NewObjectRegistry& NewObjectRegistry::GetInstance()
{
    static NewObjectRegistry registry;
    return registry;
}

NewObjectRegistry::~NewObjectRegistry()
{
    // Objects never claimed go with the process; their destructors must not find the list half gone.
    std::vector<Entry> unclaimed;
    unclaimed.swap(parked);
}

void NewObjectRegistry::Park(Object* object)
{
    parked.emplace_back(object, boost::shared_ptr<Object>(object, OwnerDeleter()));
}

std::size_t NewObjectRegistry::Find(const Object* object) const
{
    for (std::size_t index = parked.size(); index-- > 0;)
        if (parked[index].first == object)
            return index;
    return parked.size();
}

boost::shared_ptr<Object> NewObjectRegistry::Take(std::size_t index)
{
    boost::shared_ptr<Object> owner = std::move(parked[index].second);
    parked.erase(parked.begin() + std::ptrdiff_t(index));
    return owner;
}

boost::shared_ptr<Object> NewObjectRegistry::Claim(Object* object)
{
    const std::size_t index = Find(object);
    if (index == parked.size())
        return boost::shared_ptr<Object>();
    return Take(index);
}

void NewObjectRegistry::Abandon(Object* object)
{
    const std::size_t index = Find(object);
    if (index == parked.size())
        return;
    boost::shared_ptr<Object> owner = Take(index);
    if (auto* deleter = boost::get_deleter<OwnerDeleter>(owner))
        deleter->armed = false;
}

} // namespace Kavo
