#pragma once

#include "Kavo/object/NewObjectRegistry.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

#include <string>
#include <utility>

namespace Kavo
{

// Takes the new object out of the new-object registry: the caller becomes its owner. An object
// already claimed gives its shared pointer.
ObjectPtr ClaimNewObject(Object& object);

// A new Object without a model, owned by the caller.
ObjectPtr CreateEmptyObject();

// A new object of class T built from the arguments (usually a model path), claimed, its script
// initialised (and its load hook run) when there were arguments; then the hooks deferred while it
// was built run.
template <typename T, typename... Args> boost::shared_ptr<T> CreateObject(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    ObjectPtr owner = ClaimNewObject(*object);
    if (sizeof...(Args) > 0)
        owner->CompleteCreation();
    owner->RunDeferredCalls();
    return boost::static_pointer_cast<T>(owner);
}

// The object that the object factory builds for the model's TYPE, or null (with an error row).
// The factory installs itself as the model-object creator; until then every call fails.
ObjectPtr CreateObject(const std::string& modelPath, bool preload = false);

using ModelObjectCreator = boost::function<ObjectPtr(const std::string& modelPath, bool preload)>;
void SetModelObjectCreator(const ModelObjectCreator& creator);

} // namespace Kavo
