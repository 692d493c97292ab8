/*
 * Gives new objects their first shared owner and passes creation by model path to the creator set
 * last, so this code needs no knowledge of the factory.
 */
#include "Kavo/object/ObjectCreation.h"

#include "Kavo/application/Log.h"

namespace Kavo
{

namespace
{

ModelObjectCreator& GetModelObjectCreator()
{
    static ModelObjectCreator creator;
    return creator;
}

} // namespace

ObjectPtr ClaimNewObject(Object& object)
{
    ObjectPtr owner = NewObjectRegistry::GetInstance().Claim(&object);
    // Nothing to claim means the object was claimed earlier, so a shared pointer to it must
    // already exist for shared_from_this to work.
    if (!owner)
        return object.shared_from_this();
    // Only a fresh claim clears the flag.
    object.flags &= ~Object::ParkedFlag;
    return owner;
}

ObjectPtr CreateEmptyObject()
{
    return ClaimNewObject(*new Object());
}

ObjectPtr CreateObject(const std::string& modelPath, bool preload)
{
    const ModelObjectCreator& creator = GetModelObjectCreator();
    if (creator.empty())
    {
        GetLog()->WriteError("Cannot create the object of model " + modelPath + ": no object factory");
        return ObjectPtr();
    }
    return creator(modelPath, preload);
}

void SetModelObjectCreator(const ModelObjectCreator& creator)
{
    GetModelObjectCreator() = creator;
}

} // namespace Kavo
