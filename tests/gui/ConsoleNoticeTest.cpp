#include "GuiTestSupport.h"

#include "Kavo/application/CheatLevel.h"
#include "Kavo/application/Console.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/render/Text.h"

using namespace KavoTest;
using Kavo::CheatLevel;
using Kavo::InputEventType;
using Kavo::KeyCode;
using Kavo::Vector;
using Kavo::GUI::TextBox;

namespace
{

// The console of a game base built on the engine's own models (data/Console, data/Common), over
// two text boxes that lie under its band: the player edits the first and may click the second.
class ConsoleNoticeTest : public GuiFixture
{
protected:
    ConsoleNoticeTest()
    {
        storage.Mount("../data", false);
        // Made again on the engine's models; the shut-down let the fonts go.
        game.Shutdown();
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        game.GetFontCache().Insert("fonts/gui", std::make_shared<GuiFont>());
        game.Init();
        console = game.GetConsole();
        WriteModel("Box", "<Model TYPE=\"Kavo::GUI::TextBox\" Text=\"Caption\">" +
                              StatesRecord("States", {"Default", "Hover"}) +
                              StatesRecord("PressedStates", {"Default", "Hover"}) + "</Model>");
    }
    ~ConsoleNoticeTest() override { ClearScene(); }

    void PlaceBoxes()
    {
        editing = Place<TextBox>("Box", EditingAt);
        other = Place<TextBox>("Box", OtherAt);
        ASSERT_TRUE(editing && other);
        MoveMouse(EditingAt);
        Click();
        Type(L'x');
        ASSERT_EQ(L"x", editing->GetWideText());
    }
    void ShowAnErrorRow()
    {
        const std::size_t first = Kavo::GetLogErrorCount();
        Kavo::GetLog()->WriteError("Picture \"Images/GUI/Background\" is not a picture; it is not loaded");
        game.ShowErrorRows(first);
    }
    Kavo::Components::Input* KeyFocus() const { return game.GetFocusedInputComponent(InputEventType::KeyDown); }
    bool CaptionShown() const
    {
        const boost::shared_ptr<Kavo::Text>& caption = console->GetNoticeCaption();
        return caption && float(caption->GetTransform()->GetAlpha()) > 0;
    }

    // Both under the band (ten output rows and the command line of 20 units each).
    const Vector EditingAt = Vector(200, 100);
    const Vector OtherAt = Vector(600, 100);
    Kavo::Console* console = nullptr;
    boost::shared_ptr<TextBox> editing;
    boost::shared_ptr<TextBox> other;
};

} // namespace

// Error rows open the console as a notice at every cheat level: it says how to close it, takes no
// focus, and the first click or key closes it without reaching what lies beneath; after it the
// screen answers as before, and at cheat level None no key brings the console back.
TEST_F(ConsoleNoticeTest, TheFirstClickOrKeyClosesTheNoticeAndReachesNothingBeneath)
{
    ASSERT_NE(nullptr, console);
    for (const CheatLevel::Type level : {CheatLevel::None, CheatLevel::Test, CheatLevel::Debug})
        for (const bool byClick : {true, false})
        {
            const std::string name = std::string(byClick ? "click" : "key") + " at level " + std::to_string(level);
            host.cheatLevel = level;
            PlaceBoxes();
            ShowAnErrorRow();
            ASSERT_TRUE(console->IsVisible()) << name;
            EXPECT_TRUE(console->IsNotice()) << name;
            EXPECT_TRUE(CaptionShown()) << name;
            EXPECT_EQ(L"Click or press a key to close", console->GetNoticeCaption()->GetWideText());
            EXPECT_FALSE(console->GetCommandLine()->IsVisible()) << name;
            EXPECT_EQ(editing->GetInput(), KeyFocus()) << name << ": the notice took the keys";

            Wheel(1);
            EXPECT_TRUE(console->IsNotice()) << name << ": the wheel closed the notice";
            if (byClick)
            {
                MoveMouse(OtherAt);
                Click();
            }
            else
            {
                KeyDown(KeyCode::A);
                Type(L'a');
                KeyUp(KeyCode::A);
            }
            EXPECT_FALSE(console->IsVisible()) << name;
            EXPECT_FALSE(CaptionShown()) << name;
            EXPECT_FALSE(other->IsPressed()) << name << ": the closing click reached the box beneath";
            EXPECT_EQ(L"x", editing->GetWideText()) << name << ": the closing key typed";
            EXPECT_EQ(editing->GetInput(), KeyFocus()) << name;

            Type(L'y');
            EXPECT_EQ(L"xy", editing->GetWideText()) << name;
            MoveMouse(OtherAt);
            Click();
            EXPECT_TRUE(other->IsPressed()) << name << ": the box beneath does not answer";
            if (level == CheatLevel::None)
            {
                Key(KeyCode::Grave);
                EXPECT_FALSE(console->IsVisible()) << name << ": the console came back";
            }
            ClearScene();
        }
}

// A hidden console, never shown, closed by its key or closed as a notice, leaves the place under
// its band to the scene; the developer's open console still has its command line.
TEST_F(ConsoleNoticeTest, AHiddenConsoleTakesNoMouseOverItsBand)
{
    ASSERT_NE(nullptr, console);
    host.cheatLevel = CheatLevel::Debug;
    PlaceBoxes();
    const Vector commandLineAt = console->GetCommandLine()->GetTransform()->GetGlobalPosition();
    boost::shared_ptr<TextBox> underCommandLine = Place<TextBox>("Box", commandLineAt + Vector(40, 0));
    ASSERT_NE(nullptr, underCommandLine);
    // Output on every row of the band, over both boxes.
    for (int line = 0; line < 10; ++line)
        console->Print(std::string(80, 'W'));
    const auto boxUnderMouse = [&](const Vector& at) {
        MoveMouse(at);
        const Kavo::Components::Spatial* spatial = game.GetSpatialComponentUnderMouse();
        // The shape is the box's look, a child of the box.
        for (const Kavo::Object* object = spatial ? &spatial->GetObjectConst() : nullptr; object;
             object = object->GetParentPointer())
            if (const auto* box = dynamic_cast<const TextBox*>(object))
                return box;
        return static_cast<const TextBox*>(nullptr);
    };
    const auto expectBoxesAnswer = [&](const std::string& when) {
        EXPECT_EQ(other.get(), boxUnderMouse(OtherAt)) << when;
        EXPECT_EQ(underCommandLine.get(), boxUnderMouse(commandLineAt + Vector(40, 0))) << when;
    };
    expectBoxesAnswer("never shown");

    Key(KeyCode::Grave);
    ASSERT_TRUE(console->IsVisible());
    EXPECT_FALSE(console->IsNotice());
    EXPECT_TRUE(console->GetCommandLine()->IsVisible());
    EXPECT_EQ(console->GetCommandLine()->GetInput(), KeyFocus());
    Key(KeyCode::Grave);
    ASSERT_FALSE(console->IsVisible());
    expectBoxesAnswer("closed by its key");

    ShowAnErrorRow();
    ASSERT_TRUE(console->IsNotice());
    Key(KeyCode::Escape);
    ASSERT_FALSE(console->IsVisible());
    expectBoxesAnswer("closed as a notice");

    // Error rows while the developer's console is open leave it open, with its command line.
    Key(KeyCode::Grave);
    ShowAnErrorRow();
    EXPECT_FALSE(console->IsNotice());
    EXPECT_TRUE(console->GetCommandLine()->IsVisible());
}
