/*
 * Finds creators by type name and argument list, and builds objects and components with them.
 * Creation from a model reads the type name from the model, looks up a creator for that name, then
 * completes the object through CreateShared. Failed lookups end in an error row and a null result,
 * so callers need only test the pointer. Installing a factory also connects it to the creation
 * function that takes a model path.
 */
#include "Kavo/object/ObjectFactory.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/ModelTexturePreload.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"

namespace Kavo
{

namespace
{

// A function-local static is initialised on first use, so the pointer can be read or set during
// start-up whatever the order in which source files are initialised.
ObjectFactory*& InstalledFactory()
{
    static ObjectFactory* factory = nullptr;
    return factory;
}

void ReportModelError(const std::string& modelPath, const std::string& problem)
{
    GetLog()->WriteError("Model \"" + modelPath + "\": " + problem);
}

} // namespace

void ObjectFactory::Register(const std::string& typeName, SignatureKey key, const CreatorEntry& entry)
{
    // One type name can hold several entries, one for each argument list. RegisterComponent relies
    // on this to store both of its forms.
    registry[typeName].insert_or_assign(key, entry);
}

bool ObjectFactory::IsRegistered(const std::string& typeName) const
{
    return registry.count(typeName) != 0;
}

// The pointer leads into the registry itself. Map nodes do not move when others are added, but
// registering the same pair again overwrites the entry it points to.
const ObjectFactory::CreatorEntry* ObjectFactory::FindCreator(const std::string& typeName,
                                                              SignatureKey key) const
{
    auto type = registry.find(typeName);
    if (type == registry.end())
        return nullptr;
    auto entry = type->second.find(key);
    return entry == type->second.end() ? nullptr : &entry->second;
}

ObjectPtr ObjectFactory::CreateObjectOfType(const std::string& typeName, const std::string& modelPath) const
{
    using Wanted = Creator<ObjectPtr(const std::string&)>;
    const Wanted* creator =
        FindTyped<Wanted>(typeName, KeyOf<const std::string&>(), &CreatorEntry::sharedCreator);
    if (!creator)
    {
        ReportMissingCreator(typeName, modelPath, "an object");
        return ObjectPtr();
    }
    // The object is claimed but its creation is not completed here; CreateShared first checks that
    // it has the wanted class.
    return (*creator)(modelPath);
}

ObjectFactory::ComponentPtr ObjectFactory::CreateComponent(const std::string& typeName, Object& owner,
                                                           const DataStorage& data) const
{
    using Wanted = Creator<ComponentPtr(Object&, const DataStorage&)>;
    // The key must repeat the registered parameter types exactly, references included: a creator
    // registered for std::string by value is not found under const std::string&.
    const Wanted* creator =
        FindTyped<Wanted>(typeName, KeyOf<Object&, const DataStorage&>(), &CreatorEntry::rawCreator);
    if (!creator)
    {
        ReportMissingCreator(typeName, owner.GetModel().GetPath(), "a component from data");
        return nullptr;
    }
    return (*creator)(owner, data);
}

ObjectFactory::ComponentPtr ObjectFactory::CreateComponent(const std::string& typeName, Object& owner) const
{
    using Wanted = Creator<ComponentPtr(Object&)>;
    const Wanted* creator = FindTyped<Wanted>(typeName, KeyOf<Object&>(), &CreatorEntry::rawCreator);
    if (!creator)
    {
        ReportMissingCreator(typeName, owner.GetModel().GetPath(), "a component");
        return nullptr;
    }
    return (*creator)(owner);
}

ObjectPtr ObjectFactory::CreateObject(const std::string& modelPath, bool preload) const
{
    // Declared at function level so that the handles outlive the creation of the object below.
    std::vector<TextureHandle> preloaded;
    if (preload)
        preloaded = PreloadModelTextures(modelPath);
    if (modelPath.empty())
    {
        ReportModelError(modelPath, "no model path given");
        return ObjectPtr();
    }
    const Model& model = GetModelManager().GetModel(modelPath);
    // GetModel returns a reference and so cannot signal a missing model with null; empty data
    // stands for both cases.
    if (model.GetData().IsEmpty())
    {
        ReportModelError(modelPath, "the model is missing or empty");
        return ObjectPtr();
    }
    const std::string type = model.GetType();
    if (type.empty())
    {
        ReportModelError(modelPath, "the model has no TYPE");
        return ObjectPtr();
    }
    // The cast to Object cannot fail for an object that was built, so this call serves to run
    // CompleteCreation after a successful creation.
    return CreateShared<Object>(type, modelPath);
}

void ObjectFactory::ReportMissingCreator(const std::string& typeName, const std::string& modelPath,
                                         const std::string& wanted) const
{
    // Tells an unknown name from a known one of the wrong kind. If "Kavo::Sprite" is registered as
    // a value class and asked for as an object, its shared slot is empty and the row says it
    // cannot be made as an object.
    if (!IsRegistered(typeName))
        ReportModelError(modelPath, "type \"" + typeName + "\" is not registered");
    else
        ReportWrongKind(typeName, modelPath, wanted);
}

void ObjectFactory::ReportWrongKind(const std::string& typeName, const std::string& modelPath,
                                    const std::string& wanted) const
{
    ReportModelError(modelPath, "type \"" + typeName + "\" cannot be made as " + wanted);
}

void ReportNoObjectFactory(const std::string& modelPath)
{
    ReportModelError(modelPath, "no object factory is installed");
}

ObjectFactory* GetObjectFactory()
{
    return InstalledFactory();
}

void SetObjectFactory(ObjectFactory* factory)
{
    InstalledFactory() = factory;
    // The creator holds the plain factory pointer, so the factory must stay alive until another is
    // installed or null is set. Null stores an empty creator, after which creation by model path
    // reports an error and returns null.
    if (factory)
        SetModelObjectCreator([factory](const std::string& modelPath, bool preload)
                              { return factory->CreateObject(modelPath, preload); });
    else
        SetModelObjectCreator(ModelObjectCreator());
}

} // namespace Kavo
