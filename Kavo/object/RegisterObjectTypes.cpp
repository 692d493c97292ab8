#include "Kavo/object/RegisterObjectTypes.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/Profile.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Polygon.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/Text.h"

namespace Kavo
{

// One line per registration, in this order. A new class adds its line at its place in the list
// (value classes, object classes, then components). A component's line says how it can be made:
// RegisterComponent (from its owner and from its "Components" record), RegisterComponentFromOwner
// or RegisterComponentFromData.
void RegisterObjectTypes(ObjectFactory& factory)
{
    using namespace Components;

    RegisterValueClass<Kavo::Sprite, const std::string&>(factory, "Kavo::Sprite");
    RegisterValueClass<Kavo::Sprite, const TextureHandle&>(factory, "Kavo::Sprite");
    RegisterValueClass<Kavo::Sprite, const TextureHandle&, const IntRect&>(factory, "Kavo::Sprite");
    RegisterValueClass<Profile, const std::string&>(factory, "Kavo::Profile");
    RegisterObjectClass<Object, const std::string&>(factory, "Kavo::Object");
    RegisterObjectClass<Text, const std::string&>(factory, "Kavo::Text");
    RegisterObjectClass<GUI::Control, const std::string&>(factory, "Kavo::GUI::Control");
    RegisterObjectClass<GUI::Trigger, const std::string&>(factory, "Kavo::GUI::Trigger");
    RegisterObjectClass<GUI::TextBox, const std::string&>(factory, "Kavo::GUI::TextBox");

    RegisterComponent<Transform>(factory, "Kavo::Components::Transform");
    RegisterComponent<Update>(factory, "Kavo::Components::Update");
    RegisterComponent<Input>(factory, "Kavo::Components::Input");
    RegisterComponent<Script>(factory, "Kavo::Components::Script");
    RegisterComponent<ChildControl>(factory, "Kavo::Components::ChildControl");
    RegisterComponent<Rectangle>(factory, "Kavo::Components::Rectangle");
    RegisterComponent<Components::Polygon>(factory, "Kavo::Components::Polygon");
    RegisterComponent<Components::Sprite>(factory, "Kavo::Components::Sprite");
    RegisterComponent<GUI::Components::TextBoxInput>(factory, "Kavo::GUI::Components::TextBoxInput");
}

void RegisterObjectTypes()
{
    if (ObjectFactory* factory = GetObjectFactory())
        RegisterObjectTypes(*factory);
    else
        GetLog()->WriteError("RegisterObjectTypes: no object factory is installed");
}

} // namespace Kavo
