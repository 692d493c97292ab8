/*
 * Lets a test write XML models to a temporary folder, build controls from them and drive those
 * controls with synthetic input. The fixture's constructor connects its own storage, model
 * manager, object factory and fake host to the global services and the game before a test body
 * runs, and its destructor undoes the global links. A typical test writes looks and a model,
 * places the control under the scene root, moves the mouse, sends buttons or keys, and then checks
 * which state object is shown. The font gives fixed metrics, so expected text positions can be
 * worked out by hand.
 */
#pragma once

#include "tests/game/GameTestSupport.h"

#include "Kavo/application/GameBase.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/gui/Trigger.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/render/IFont.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KavoTest
{

// A font with the printable ASCII codes, "é" and "Ж": every advance 10, glyphs 4 x 8 pixels.
class GuiFont : public Kavo::IFont
{
public:
    void Load() override {}
    Glyph GetCharacter(std::uint16_t) override
    {
        // The code is ignored and each call makes a fresh sprite on a default texture handle, so
        // no font image is needed. With an advance of 10, the advances of a three-character string
        // add up to 30.
        Glyph glyph;
        glyph.sprite = std::make_unique<Kavo::Sprite>(Kavo::TextureHandle(), Kavo::IntRect(0, 0, 4, 8));
        glyph.advance = 10;
        return glyph;
    }
    bool HasCharacter(std::uint16_t code) const override
    {
        // The range runs from 32 to 126. Code 127 or 0x417 is reported as absent, although
        // GetCharacter would still return a glyph for it.
        return (code >= 32 && code < 127) || code == 0xE9 || code == 0x416;
    }
    float GetLineHeight() const override { return 20; }
};

// Controls built from models in a temporary folder, living under the scene root of a real game
// base whose mouse the test moves; events go through the game's input routing.
class GuiFixture : public ::testing::Test
{
protected:
    GuiFixture()
    {
        // The global services hold plain addresses of this fixture's members, so they must be
        // cleared before those members die.
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        storage.Mount(folder.Path(), false);
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        game.SetHost(&host);
        game.Init();
        Kavo::GameBase::SetFocusDropHandler(&Kavo::GUI::UnpressTrigger);
        // The key has to match the Font attribute of the Caption model below.
        game.GetFontCache().Insert("fonts/gui", std::make_shared<GuiFont>());
        WriteModel("Caption", "<Model TYPE=\"Kavo::Text\" Font=\"fonts/gui\" HorizontalAlignment=\"0\" "
                              "VerticalAlignment=\"0\"/>");
    }
    ~GuiFixture() override
    {
        // Shutdown comes first, while the services and the factory still point at live objects;
        // the members themselves are destroyed only after this body.
        game.Shutdown();
        Kavo::SetObjectFactory(nullptr);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = nullptr;
        services.storage = nullptr;
    }

    // Fixtures whose callbacks write into their own members call this in their destructor: the
    // game's shut-down would otherwise tell the controls that the mouse left them.
    void ClearScene()
    {
        game.ResetSpatialComponentUnderMouse();
        for (const Kavo::ObjectPtr& child : game.GetRootObject()->WalkChildren())
            child->Detach();
    }

    // Paths are given without the extension, here and in Place alike.
    void WriteModel(const std::string& path, const std::string& xml) const { folder.WriteFile(path + ".xml", xml); }
    std::string ReadModelFile(const std::string& path) const { return folder.ReadFile(path + ".xml"); }

    // A look: a plain object with a box of the size centred on its origin.
    void WriteLook(const std::string& path, float width = 100, float height = 50) const
    {
        WriteModel(path, "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                         "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>"
                         "<Data NAME=\"Rectangle\" Type=\"Kavo::Components::Rectangle\" SizeX=\""
                             + std::to_string(width) + "\" SizeY=\"" + std::to_string(height)
                             + "\"/></Data></Model>");
    }
    // The states record of the named looks ("Default", "Hover", ...), each a model under Looks/.
    std::string StatesRecord(const std::string& name, const std::vector<std::string>& states) const
    {
        std::string record = "<Data NAME=\"" + name + "\"";
        for (const std::string& state : states)
        {
            WriteLook("Looks/" + name + state);
            record += " " + state + "=\"Looks/" + name + state + "\"";
        }
        return record + "/>";
    }

    // Returns null, with nothing attached to the scene, when the created object is not a T. The
    // position is set before attaching, so the control enters the scene already in place.
    template <typename T> boost::shared_ptr<T> Place(const std::string& path, const Kavo::Vector& position)
    {
        Kavo::ObjectPtr object = Kavo::CreateObject(path);
        boost::shared_ptr<T> control = boost::dynamic_pointer_cast<T>(object);
        if (control)
        {
            control->GetTransform()->SetPosition(position);
            control->AttachTo(game.GetRootObject());
        }
        return control;
    }

    // The host gets the position first, then the game updates the component under the mouse, and
    // only then is the event sent. Press, Release and Wheel reuse the host's position without that
    // update, so move the mouse before calling them.
    void MoveMouse(const Kavo::Vector& position)
    {
        host.MoveMouse(position);
        game.UpdateSpatialComponentUnderMouse();
        Send(Kavo::InputEvent(Kavo::InputEventType::MouseMove, 0, Kavo::MouseButton::None, position, 0));
    }
    void Send(Kavo::InputEvent event) { game.OnInputEvent(event); }
    void Press(Kavo::MouseButton::Type button = Kavo::MouseButton::Left)
    {
        Send(Kavo::InputEvent(Kavo::InputEventType::MouseDown, 0, button, host.mouse, 0));
    }
    void Release(Kavo::MouseButton::Type button = Kavo::MouseButton::Left)
    {
        Send(Kavo::InputEvent(Kavo::InputEventType::MouseUp, 0, button, host.mouse, 0));
    }
    void Click(Kavo::MouseButton::Type button = Kavo::MouseButton::Left)
    {
        Press(button);
        Release(button);
    }
    void Wheel(int delta) { Send(Kavo::InputEvent(Kavo::InputEventType::MouseWheel, 0, Kavo::MouseButton::None, host.mouse, delta)); }
    // A whole stroke: the key goes down and up.
    void Key(Kavo::KeyCode::Type key)
    {
        KeyDown(key);
        KeyUp(key);
    }
    void KeyDown(Kavo::KeyCode::Type key) { Send(Kavo::InputEvent(Kavo::InputEventType::KeyDown, key, 0)); }
    void KeyUp(Kavo::KeyCode::Type key) { Send(Kavo::InputEvent(Kavo::InputEventType::KeyUp, key, 0)); }
    void Type(wchar_t character) { Send(Kavo::InputEvent(Kavo::InputEventType::Character, Kavo::KeyCode::None, character)); }

    // Which of the states' objects has its input and render pipes on ("-" for none, "?" for more).
    static std::string Shown(const Kavo::GUI::Control::States& states)
    {
        const std::pair<const char*, Kavo::ObjectPtr> all[] = {{"Disabled", states.disabled},
                                                               {"Default", states.default_},
                                                               {"Hover", states.hover},
                                                               {"Pressed", states.pressed},
                                                               {"Drag", states.drag}};
        std::string shown = "-";
        for (const auto& entry : all)
            if (entry.second && entry.second->pipes.render.Get() && entry.second->pipes.input.Get())
                shown = shown == "-" ? entry.first : "?";
        return shown;
    }
    static bool IsShown(const Kavo::Object& object) { return object.pipes.input.Get() && object.pipes.render.Get(); }

    // Members are destroyed in reverse order, so the game goes before the host, factory, storage
    // and models it works with, and the storage goes before the folder mounted in it.
    TempFolder folder = TempFolder::Unique();
    Kavo::ModelManager models;
    Kavo::Storage storage;
    Kavo::ObjectFactory factory;
    FakeGameHost host;
    Kavo::GameBase game;
    LogCapture log;
};

} // namespace KavoTest
