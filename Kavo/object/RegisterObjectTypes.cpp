/*
 * Fills an object factory with the engine's classes, each under the name by which content asks for
 * it. The template arguments pick the C++ class and, for value and object classes, the constructor
 * arguments of that registration, while the string is the name looked up later. Value classes come
 * first, then object classes, then components, whose registering function also decides how they
 * can be made. The overload without arguments fetches the installed factory and passes it on to
 * the same list.
 */
#include "Kavo/object/RegisterObjectTypes.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/Match3Types.h"
#include "Kavo/application/Cursor.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/Profile.h"
#include "Kavo/gui/ListBox.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/CustomRender.h"
#include "Kavo/object/Components/CustomUpdate.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Line.h"
#include "Kavo/object/Components/Polygon.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/Components/RenderOrder.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/Components/Update/ChildPipesChanger.h"
#include "Kavo/object/Components/Update/KeyChanger.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/object/Components/Update/TextureAnimation.h"
#include "Kavo/object/Components/ViewportAnchor.h"
#include "Kavo/object/Components/Update/Audio.h"
#include "Kavo/object/Components/Update/Video.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/ObjectGrid.h"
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

    // One name may be registered several times with different constructor arguments: this class
    // can be made from a string, from a texture handle, or from a texture handle with a rectangle.
    // The Kavo:: prefix is needed because the using directive above also brings in
    // Components::Sprite, and a bare Sprite would be ambiguous.
    RegisterValueClass<Kavo::Sprite, const std::string&>(factory, "Kavo::Sprite");
    RegisterValueClass<Kavo::Sprite, const TextureHandle&>(factory, "Kavo::Sprite");
    RegisterValueClass<Kavo::Sprite, const TextureHandle&, const IntRect&>(factory, "Kavo::Sprite");
    RegisterValueClass<Profile, const std::string&>(factory, "Kavo::Profile");
    RegisterObjectClass<Object, const std::string&>(factory, "Kavo::Object");
    RegisterObjectClass<Match3::Board, const std::string&>(factory, "Kavo::Match3::Board");
    // The grid is registered in three forms: without arguments, from a string and from a Vector.
    // Dropping one of these lines takes away only that way of making it.
    RegisterObjectClass<ObjectGrid>(factory, "Kavo::ObjectGrid");
    RegisterObjectClass<ObjectGrid, const std::string&>(factory, "Kavo::ObjectGrid");
    RegisterObjectClass<ObjectGrid, const Vector&>(factory, "Kavo::ObjectGrid");
    RegisterObjectClass<Text, const std::string&>(factory, "Kavo::Text");
    RegisterObjectClass<Cursor, const std::string&>(factory, "Kavo::Cursor");
    RegisterObjectClass<GUI::Control, const std::string&>(factory, "Kavo::GUI::Control");
    RegisterObjectClass<GUI::Trigger, const std::string&>(factory, "Kavo::GUI::Trigger");
    RegisterObjectClass<GUI::TextBox, const std::string&>(factory, "Kavo::GUI::TextBox");
    RegisterObjectClass<GUI::ListBox, const std::string&>(factory, "Kavo::GUI::ListBox");

    // From here on the lines register components. The strings spell out the full namespace, so a
    // component and another class with the same short name keep separate entries. Changing a
    // string breaks content that still uses the old name, even when the C++ class stays as it is.
    RegisterComponent<Transform>(factory, "Kavo::Components::Transform");
    RegisterComponent<Update>(factory, "Kavo::Components::Update");
    // Made from its owner only, so a "Components" record cannot create it; CustomRender and
    // CustomUpdate below are registered the same way.
    RegisterComponentFromOwner<Action>(factory, "Kavo::Components::Action");
    RegisterComponent<KeyChanger>(factory, "Kavo::Components::KeyChanger");
    // The opposite case: it is made from its "Components" record only, as are SpatialGrid and
    // Video below, so code that has just an owner cannot create it by name.
    RegisterComponentFromData<ChildPipesChanger>(factory, "Kavo::Components::ChildPipesChanger");
    RegisterComponent<Input>(factory, "Kavo::Components::Input");
    RegisterComponent<Script>(factory, "Kavo::Components::Script");
    RegisterComponent<ChildControl>(factory, "Kavo::Components::ChildControl");
    RegisterComponent<Rectangle>(factory, "Kavo::Components::Rectangle");
    RegisterComponent<Components::Polygon>(factory, "Kavo::Components::Polygon");
    // The component, not the value class registered as "Kavo::Sprite" at the top; the qualifier
    // tells the compiler which of the two is meant.
    RegisterComponent<Components::Sprite>(factory, "Kavo::Components::Sprite");
    RegisterComponentFromData<SpatialGrid>(factory, "Kavo::Components::SpatialGrid");
    RegisterComponent<SpatialGridElement>(factory, "Kavo::Components::SpatialGridElement");
    RegisterComponent<SpriteAnimation>(factory, "Kavo::Components::SpriteAnimation");
    RegisterComponent<TextureAnimation>(factory, "Kavo::Components::TextureAnimation");
    RegisterComponent<ChildAnimation>(factory, "Kavo::Components::ChildAnimation");
    RegisterComponent<RenderOrder>(factory, "Kavo::Components::RenderOrder");
    RegisterComponent<RenderClipping>(factory, "Kavo::Components::RenderClipping");
    RegisterComponent<Line>(factory, "Kavo::Components::Line");
    RegisterComponentFromOwner<CustomRender>(factory, "Kavo::Components::CustomRender");
    RegisterComponentFromOwner<CustomUpdate>(factory, "Kavo::Components::CustomUpdate");
    RegisterComponent<ViewportAnchor>(factory, "Kavo::Components::ViewportAnchor");
    // Match3 registers further types of its own through this call, at this place in the order; its
    // Board is already in the list above, among the object classes.
    Match3::RegisterMatch3Types(factory);
    RegisterComponent<Audio>(factory, "Kavo::Components::Audio");
    RegisterComponentFromData<Video>(factory, "Kavo::Components::Video");
    // The using directive opens Kavo::Components only, so a component from the GUI's own
    // Components namespace has to be qualified, and its registered name carries the same path.
    RegisterComponent<GUI::Components::TextBoxInput>(factory, "Kavo::GUI::Components::TextBoxInput");
}

void RegisterObjectTypes()
{
    // Without an installed factory nothing is registered and only an error row is written; the
    // caller gets no result to test.
    if (ObjectFactory* factory = GetObjectFactory())
        RegisterObjectTypes(*factory);
    else
        GetLog()->WriteError("RegisterObjectTypes: no object factory is installed");
}

} // namespace Kavo
