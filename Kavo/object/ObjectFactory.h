#pragma once

#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <boost/core/demangle.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace Kavo
{

namespace Components
{
class IComponent;
}

// Creates engine classes by their qualified type names ("Kavo::Object", "Kavo::Components::Update"),
// so that content can name the class it wants: a model's TYPE, the "Type" of a "Components"
// entry, a script's AddComponent.
//
// Every creator is typed: its result is already converted to what callers ask for, so no
// untyped pointer ever crosses a class boundary.
//  - object classes: ObjectPtr (the object built, loaded and claimed from the new-object registry);
//  - component classes: std::unique_ptr<Components::IComponent>;
//  - value classes (Kavo::Sprite, Kavo::Profile): the class by value, and std::unique_ptr<Class>.
// A lookup asks for one result and argument list; an entry of another kind (a sprite where an
// object is wanted, an object where a component is wanted) is not found, and the caller gets
// null with one error row naming the model path.
//
// Classes are registered once, during start-up, by RegisterObjectTypes. Main thread only.
class ObjectFactory
{
public:
    class CreatorBase
    {
    public:
        virtual ~CreatorBase() = default;
    };

    template <typename Signature> class Creator;
    template <typename Result, typename... Args> class Creator<Result(Args...)> final : public CreatorBase
    {
    public:
        using Function = boost::function<Result(Args...)>;
        explicit Creator(Function function) : function(std::move(function)) {}
        Result operator()(Args... args) const { return function(std::forward<Args>(args)...); }

    private:
        Function function;
    };

    using CreatorPtr = std::shared_ptr<const CreatorBase>;
    using ComponentPtr = std::unique_ptr<Components::IComponent>;

    // The creators of one class from one argument list; an empty slot has no creator.
    struct CreatorEntry
    {
        CreatorPtr valueCreator;  // the class by value
        CreatorPtr rawCreator;    // a new instance that the caller owns (components, value classes)
        CreatorPtr sharedCreator; // an object class: the new object, claimed
    };

    // Identifies an argument list; two classes made from the same arguments share it.
    using SignatureKey = std::type_index;
    template <typename... Args> static SignatureKey KeyOf() { return SignatureKey(typeid(void(Args...))); }

    template <typename Signature>
    static CreatorPtr MakeCreator(typename Creator<Signature>::Function function)
    {
        return std::make_shared<const Creator<Signature>>(std::move(function));
    }

    ObjectFactory() = default;
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // Stores the entry; one already stored for the pair is replaced.
    void Register(const std::string& typeName, SignatureKey key, const CreatorEntry& entry);
    // True when the type name has any entry.
    bool IsRegistered(const std::string& typeName) const;
    // The entry of the pair, or null.
    const CreatorEntry* FindCreator(const std::string& typeName, SignatureKey key) const;

    // The object of that class built from the model, converted to T; null (with an error row naming
    // the model path) when the name is not registered, is not an object class or is not a T.
    // Its script is bound and initialised.
    template <typename T>
    boost::shared_ptr<T> CreateShared(const std::string& typeName, const std::string& modelPath) const
    {
        ObjectPtr object = CreateObjectOfType(typeName, modelPath);
        if (!object)
            return boost::shared_ptr<T>();
        boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(object);
        if (!typed)
        {
            ReportWrongKind(typeName, modelPath, boost::core::demangle(typeid(T).name()));
            return typed;
        }
        object->CompleteCreation();
        return typed;
    }

    // A new T of that class made from the model path (the value classes: Kavo::Sprite, Kavo::Profile);
    // null with an error row when the name has no such creator.
    template <typename T>
    std::unique_ptr<T> CreateFromModel(const std::string& typeName, const std::string& modelPath) const
    {
        using Wanted = Creator<std::unique_ptr<T>(const std::string&)>;
        const Wanted* creator =
            FindTyped<Wanted>(typeName, KeyOf<const std::string&>(), &CreatorEntry::rawCreator);
        if (!creator)
        {
            ReportMissingCreator(typeName, modelPath, boost::core::demangle(typeid(T).name()));
            return nullptr;
        }
        return (*creator)(modelPath);
    }

    // A new component of that class for the owner, from its "Components" record or from the owner
    // alone; null with an error row when the name is not a component class made that way. The
    // caller hands it to the owner's AddComponent.
    ComponentPtr CreateComponent(const std::string& typeName, Object& owner, const DataStorage& data) const;
    ComponentPtr CreateComponent(const std::string& typeName, Object& owner) const;

    // Kavo::CreateObject: the object of the model's TYPE, optionally after decoding the textures of
    // the model's folder on all processors. Null with one error row for a missing or empty model, a
    // model without TYPE, an unregistered TYPE or one that is not an object class.
    ObjectPtr CreateObject(const std::string& modelPath, bool preload) const;

private:
    template <typename Wanted>
    const Wanted* FindTyped(const std::string& typeName, SignatureKey key,
                            CreatorPtr CreatorEntry::*slot) const
    {
        const CreatorEntry* entry = FindCreator(typeName, key);
        return entry ? dynamic_cast<const Wanted*>((entry->*slot).get()) : nullptr;
    }

    // Built, loaded and claimed, not yet bound to its script.
    ObjectPtr CreateObjectOfType(const std::string& typeName, const std::string& modelPath) const;
    // Error rows naming the model path and what the caller wanted ("an object", "Kavo::Sprite").
    void ReportMissingCreator(const std::string& typeName, const std::string& modelPath,
                              const std::string& wanted) const;
    void ReportWrongKind(const std::string& typeName, const std::string& modelPath,
                         const std::string& wanted) const;

    std::map<std::string, std::map<SignatureKey, CreatorEntry>> registry;
};

// The application's factory, or null before one is installed. Installing one also makes it the
// creator behind Kavo::CreateObject (model path); null uninstalls it.
ObjectFactory* GetObjectFactory();
void SetObjectFactory(ObjectFactory* factory);

// The error row of a creation asked for before a factory is installed.
void ReportNoObjectFactory(const std::string& modelPath);

// --- Registration helpers (RegisterObjectTypes.cpp lists every class)

// An object class made from the arguments (usually the model path): built, then claimed.
template <typename C, typename... Args>
void RegisterObjectClass(ObjectFactory& factory, const std::string& typeName)
{
    static_assert(std::is_base_of<Object, C>::value, "an object class derives from Kavo::Object");
    ObjectFactory::CreatorEntry entry;
    entry.sharedCreator = ObjectFactory::MakeCreator<ObjectPtr(Args...)>(
        [](Args... args) { return ClaimNewObject(*new C(std::forward<Args>(args)...)); });
    factory.Register(typeName, ObjectFactory::KeyOf<Args...>(), entry);
}

// A value class made from the arguments: by value, and as a new instance that the caller owns.
template <typename C, typename... Args>
void RegisterValueClass(ObjectFactory& factory, const std::string& typeName)
{
    ObjectFactory::CreatorEntry entry;
    entry.valueCreator =
        ObjectFactory::MakeCreator<C(Args...)>([](Args... args) { return C(std::forward<Args>(args)...); });
    entry.rawCreator = ObjectFactory::MakeCreator<std::unique_ptr<C>(Args...)>(
        [](Args... args) { return std::unique_ptr<C>(new C(std::forward<Args>(args)...)); });
    factory.Register(typeName, ObjectFactory::KeyOf<Args...>(), entry);
}

// A component class made from its owner alone.
template <typename C> void RegisterComponentFromOwner(ObjectFactory& factory, const std::string& typeName)
{
    ObjectFactory::CreatorEntry entry;
    entry.rawCreator = ObjectFactory::MakeCreator<ObjectFactory::ComponentPtr(Object&)>(
        [](Object& owner) { return ObjectFactory::ComponentPtr(new C(owner)); });
    factory.Register(typeName, ObjectFactory::KeyOf<Object&>(), entry);
}

// A component class made from its owner and its "Components" record.
template <typename C> void RegisterComponentFromData(ObjectFactory& factory, const std::string& typeName)
{
    ObjectFactory::CreatorEntry entry;
    entry.rawCreator = ObjectFactory::MakeCreator<ObjectFactory::ComponentPtr(Object&, const DataStorage&)>(
        [](Object& owner, const DataStorage& data)
        { return ObjectFactory::ComponentPtr(new C(owner, data)); });
    factory.Register(typeName, ObjectFactory::KeyOf<Object&, const DataStorage&>(), entry);
}

// Both: the owner form first.
template <typename C> void RegisterComponent(ObjectFactory& factory, const std::string& typeName)
{
    RegisterComponentFromOwner<C>(factory, typeName);
    RegisterComponentFromData<C>(factory, typeName);
}

// --- DataStorage::CreateObjectFromValue

// Object classes come back shared and claimed, value classes owned by the caller.
template <typename T> struct CreatedFromValue
{
    using Pointer =
        std::conditional_t<std::is_base_of<Object, T>::value, boost::shared_ptr<T>, std::unique_ptr<T>>;
};

template <typename T>
typename CreatedFromValue<T>::Pointer DataStorage::CreateObjectFromValue(const std::string& key) const
{
    if (!Has(key))
        return nullptr;
    ObjectFactory* factory = GetObjectFactory();
    if (!factory)
    {
        ReportNoObjectFactory(GetOwnerPath());
        return nullptr;
    }
    const std::pair<std::string, std::string> typeAndPath = GetModelTypeAndPath(key);
    if constexpr (std::is_base_of<Object, T>::value)
        return factory->CreateShared<T>(typeAndPath.first, typeAndPath.second);
    else
        return factory->CreateFromModel<T>(typeAndPath.first, typeAndPath.second);
}

} // namespace Kavo
