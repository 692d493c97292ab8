#include "GuiTestSupport.h"
#include "tests/application/LuaTestSupport.h"

#include "Kavo/application/Dialogs.h"
#include "Kavo/gui/Control.h"
#include "Kavo/gui/TextBox.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/render/Text.h"

#include <boost/weak_ptr.hpp>

#include <functional>
#include <vector>

using namespace KavoTest;
using Kavo::KeyCode;
using Kavo::ObjectPtr;
using Kavo::Vector;

namespace
{

// Counts the mouse presses and releases, the key downs, the key ups and the characters that the
// scene-wide delivery brings to its object.
class PressCounter : public Kavo::Components::Input
{
public:
    using Input::Input;
    int presses = 0;
    int keys = 0;
    int keyUps = 0;
    int characters = 0;

protected:
    void OnInputEvent(const Kavo::InputEvent& event, bool&) override
    {
        presses += event.type == Kavo::InputEventType::MouseDown || event.type == Kavo::InputEventType::MouseUp;
        keys += event.type == Kavo::InputEventType::KeyDown;
        keyUps += event.type == Kavo::InputEventType::KeyUp;
        characters += event.type == Kavo::InputEventType::Character;
    }
};

// The engine's own dialog models (data/Dialogs) opened from Lua in a game base whose mouse and keys
// the test drives. Callbacks count their calls in Lua globals.
class DialogsTest : public GuiFixture
{
public:
    using GuiFixture::Key;

    DialogsTest()
    {
        storage.Mount("../data", false);
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        luabind::globals(Lua())["scene"] = game.GetRootObject();
        RunLua("calls = {} "
               "function Count(name) return function(text) calls[name] = (calls[name] or 0) + 1 "
               "                                             calls[name .. 'Text'] = text end end");
    }
    // An input listener in the scene behind any dialog, counting the presses that reach it.
    PressCounter* ListenBehindTheDialogs()
    {
        ObjectPtr root = game.GetRootObject();
        if (!root->GetInput())
            root->AddComponent<Kavo::Components::Input>();
        ObjectPtr listener = Kavo::CreateEmptyObject();
        auto* counter = listener->AddComponent<PressCounter>("Input");
        listener->AttachTo(root);
        return counter;
    }

    ~DialogsTest() override
    {
        RunLua("dialog = nil calls = nil collectgarbage()");
        ClearScene();
    }

    // Runs the Lua call that makes the dialog and attaches it to the scene.
    ObjectPtr Open(const std::string& call)
    {
        RunLua("dialog = " + call + " dialog:AttachTo(scene)");
        return luabind::object_cast<ObjectPtr>(luabind::globals(Lua())["dialog"]);
    }
    int Calls(const std::string& name) { return Eval<int>("calls['" + name + "'] or 0"); }
    void ClickChild(const ObjectPtr& dialog, const std::string& name)
    {
        ObjectPtr child = dialog->GetChild(name);
        ASSERT_TRUE(child) << name;
        MoveMouse(child->GetTransform()->GetGlobalPosition());
        Click();
    }
    bool IsOpen(const ObjectPtr& dialog) const { return dialog->GetParent() == game.GetRootObject(); }
    bool NoFocus() const
    {
        return !game.GetFocusedInputComponent(Kavo::InputEventType::KeyDown)
               && !game.GetFocusedInputComponent(Kavo::InputEventType::Character);
    }
};

TEST_F(DialogsTest, EachDialogClosesByClickEnterOrEscapeAndCallsBackOnce)
{
    using Close = std::function<void(DialogsTest&, const ObjectPtr&)>;
    const Close enter = [](DialogsTest& t, const ObjectPtr&) { t.Key(KeyCode::Enter); };
    const Close escape = [](DialogsTest& t, const ObjectPtr&) { t.Key(KeyCode::Escape); };
    auto click = [](const std::string& name) {
        return [name](DialogsTest& t, const ObjectPtr& dialog) { t.ClickChild(dialog, name); };
    };
    const struct
    {
        const char* call;
        const char* how;
        Close close;
        const char* called; // the one callback that runs, "" for none
    } cases[] = {
        {"CreateInfoDialog('Done', Count('close'))", "Enter", enter, "close"},
        {"CreateInfoDialog('Done', Count('close'))", "Escape", escape, "close"},
        {"CreateInfoDialog('Done', Count('close'))", "OK", click("OKButton"), "close"},
        {"CreateInfoDialog('Done')", "Enter", enter, ""},
        {"CreateYesNoDialog('Sure?', Count('yes'), Count('no'))", "Enter", enter, "yes"},
        {"CreateYesNoDialog('Sure?', Count('yes'), Count('no'))", "Escape", escape, "no"},
        {"CreateYesNoDialog('Sure?', Count('yes'), Count('no'))", "Yes", click("YesButton"), "yes"},
        {"CreateYesNoDialog('Sure?', Count('yes'), Count('no'))", "No", click("NoButton"), "no"},
        {"CreateYesNoDialog('Sure?', Count('yes'))", "Escape", escape, ""},
        {"CreateYesNoDialog('Sure?', Count('yes'))", "No", click("NoButton"), ""},
        {"CreateEnterTextDialog('Name?', Count('ok'), Count('cancel'))", "Escape", escape, "cancel"},
        {"CreateEnterTextDialog('Name?', Count('ok'), Count('cancel'))", "Cancel", click("CancelButton"), "cancel"},
        {"CreateEnterTextDialog('Name?', Count('ok'))", "Escape", escape, ""},
        {"CreateEnterTextDialog('Name?', Count('ok'), nil, true)", "Enter", enter, "ok"},
        {"CreateEnterTextDialog('Name?', Count('ok'), nil, true)", "OK", click("OKButton"), "ok"},
    };
    for (const auto& c : cases)
    {
        const std::string what = std::string(c.call) + " by " + c.how;
        RunLua("calls = {}");
        LuaErrors errors;
        ObjectPtr dialog = Open(c.call);
        ASSERT_TRUE(dialog) << what;
        ASSERT_TRUE(IsOpen(dialog)) << what;
        c.close(*this, dialog);
        EXPECT_FALSE(IsOpen(dialog)) << what;
        EXPECT_TRUE(NoFocus()) << what;
        // Keys after the close reach the scene, not the closed dialog.
        Key(KeyCode::Enter);
        Key(KeyCode::Escape);
        for (const char* name : {"close", "yes", "no", "ok", "cancel"})
            EXPECT_EQ(std::string(name) == c.called ? 1 : 0, Calls(name)) << what << ": " << name;
        EXPECT_EQ(0u, errors.Count()) << what << ": " << errors.Line();
        MoveMouse(Vector(-5000, -5000));
    }
}

TEST_F(DialogsTest, TheMessageIsShownAndTheTextDialogPassesTypedText)
{
    ObjectPtr dialog = Open("CreateEnterTextDialog('Your name?', Count('ok'))");
    const auto message = boost::dynamic_pointer_cast<Kavo::Text>(dialog->GetChild("Message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(L"Your name?", message->GetWideText());

    // An empty text is refused: the dialog stays open and keeps the keys.
    Key(KeyCode::Enter);
    EXPECT_TRUE(IsOpen(dialog));
    EXPECT_EQ(0, Calls("ok"));
    for (wchar_t c : std::wstring(L"Zoé Ж"))
        Type(c);
    Key(KeyCode::Enter);
    EXPECT_FALSE(IsOpen(dialog));
    EXPECT_TRUE(NoFocus());
    EXPECT_EQ(1, Calls("ok"));
    EXPECT_EQ("Zoé Ж", Eval<std::string>("calls.okText"));
}

TEST_F(DialogsTest, ADialogTheScriptTookAwayHoldsNothingUntilItIsShownAgain)
{
    // The script takes the dialog away itself and keeps it: the keys reach the scene, not the
    // dialog; shown again, it answers once.
    PressCounter* counter = ListenBehindTheDialogs();
    ObjectPtr dialog = Open("CreateYesNoDialog('Sure?', Count('yes'), Count('no'))");
    RunLua("dialog:Detach()");
    Key(KeyCode::Enter);
    EXPECT_EQ(0, Calls("yes"));
    EXPECT_EQ(1, counter->keys);
    EXPECT_TRUE(NoFocus());
    RunLua("dialog:AttachTo(scene)");
    Key(KeyCode::Enter);
    Key(KeyCode::Escape);
    EXPECT_EQ(1, Calls("yes"));
    EXPECT_EQ(0, Calls("no"));
    EXPECT_EQ(2, counter->keys);
    EXPECT_TRUE(NoFocus());

    // Dropped by everyone: its focus goes with it, and keys reach the scene.
    dialog = Open("CreateInfoDialog('Bye', Count('close'))");
    dialog.reset();
    RunLua("dialog:Detach() dialog = nil collectgarbage()");
    EXPECT_TRUE(NoFocus());
    Key(KeyCode::Enter);
    EXPECT_EQ(0, Calls("close"));
}

TEST_F(DialogsTest, ClosedDialogsAndADroppedScreenGoAlthoughTheirCallbacksNameThem)
{
    // The demo shell's patterns: a question over a shade that its callbacks take away, a dialog the
    // script takes away unanswered, and a screen whose button's callback names the button and
    // whose delayed call names the screen. "made" lists what each step made.
    RunLua(R"(
        function Ask(make)
            local holder = {}
            holder.modal = CreateObject()
            holder.modal:AttachTo(scene)
            local function Closing(callback)
                return function(...) holder.modal:Detach() callback(...) end
            end
            local dialog = make(Closing)
            dialog:AttachTo(holder.modal)
            made = { holder.modal, dialog }
        end
        function MakeScreen()
            local screen = CreateObject()
            screen:AttachTo(scene)
            local button = CreateObject('Dialogs/YesNo/YesButton')
            button:AttachTo(screen)
            button.OnMouseUp:Set(function() Count('click')() button:SetText('clicked') end)
            screen:AddAction(1000, function() screen:Detach() end)
            made = { screen, button }
            return screen
        end)");
    std::vector<boost::weak_ptr<Kavo::Object>> made;
    const auto takeMade = [&made] {
        for (luabind::iterator at(luabind::globals(Lua())["made"]), end; at != end; ++at)
            made.push_back(luabind::object_cast<ObjectPtr>(*at));
        RunLua("made = nil");
        return made.back().lock();
    };
    LuaErrors errors;

    RunLua("Ask(function(closing) return CreateInfoDialog('Done', closing(Count('close'))) end)");
    takeMade();
    Key(KeyCode::Enter);
    RunLua("Ask(function(closing) return CreateYesNoDialog('Sure?', closing(Count('yes')), closing(Count('no'))) end)");
    ClickChild(takeMade(), "YesButton");
    RunLua("Ask(function(closing) return CreateEnterTextDialog('Name?', closing(Count('ok')), closing(Count('cancel'))) "
           "end)");
    takeMade();
    Key(KeyCode::Escape);
    RunLua("local d d = CreateYesNoDialog('Sure?', function() d:Detach() end) d:AttachTo(scene) "
           "made = { d } unanswered = d");
    takeMade();
    RunLua("unanswered:Detach() unanswered = nil");
    RunLua("screen = MakeScreen()");
    MoveMouse(takeMade()->GetTransform()->GetGlobalPosition());
    Click();
    RunLua("screen:Detach() screen = nil");
    // A screen that a script variable keeps, away from the scene meanwhile.
    RunLua("keptScreen = MakeScreen() keptScreen:Detach()");
    const boost::weak_ptr<Kavo::Object> keptButton = takeMade();
    made.pop_back();
    made.pop_back();

    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    for (std::size_t index = 0; index < made.size(); ++index)
        EXPECT_TRUE(made[index].expired()) << "object " << index;
    EXPECT_EQ(1, Calls("close"));
    EXPECT_EQ(1, Calls("yes"));
    EXPECT_EQ(1, Calls("cancel"));
    EXPECT_EQ(1, Calls("click"));

    ASSERT_FALSE(keptButton.expired());
    RunLua("keptScreen:AttachTo(scene)");
    MoveMouse(keptButton.lock()->GetTransform()->GetGlobalPosition());
    Click();
    EXPECT_EQ(2, Calls("click"));
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    RunLua("keptScreen = nil Ask = nil MakeScreen = nil");
}

TEST_F(DialogsTest, AButtonPressedAfterItsDialogIsGone)
{
    // A button kept alive past its dialog: the close action only calls back; the text accept has
    // no text to read and does nothing.
    ObjectPtr info = Open("CreateInfoDialog('Done', Count('close'))");
    const auto okInfo = boost::dynamic_pointer_cast<Kavo::GUI::IControl>(info->GetChild("OKButton"));
    ObjectPtr text = Open("CreateEnterTextDialog('Name?', Count('ok'), nil, true)");
    const auto okText = boost::dynamic_pointer_cast<Kavo::GUI::IControl>(text->GetChild("OKButton"));
    ASSERT_TRUE(okInfo && okText);
    info.reset();
    text.reset();
    RunLua("dialog = nil collectgarbage()");
    ClearScene();
    okInfo->OnMouseDown(Kavo::MouseButton::Left, Vector());
    okInfo->OnMouseDown(Kavo::MouseButton::Left, Vector());
    okText->OnMouseDown(Kavo::MouseButton::Left, Vector());
    EXPECT_EQ(1, Calls("close"));
    EXPECT_EQ(0, Calls("ok"));
    EXPECT_TRUE(log.Contains("The text dialog is gone"));
}

// A press on the dialog's button and its release, after the press closed the dialog and the mouse
// is over the button behind, reach neither that button nor the scene's input; once the dialog is
// gone the button behind works again.
TEST_F(DialogsTest, WhileADialogIsOpenNoClickReachesAnythingBehindIt)
{
    PressCounter* counter = ListenBehindTheDialogs();
    WriteModel("Behind", "<Model TYPE=\"Kavo::GUI::Control\">" + StatesRecord("States", {"Default"}) + "</Model>");
    std::vector<std::string> behindHeard;
    const auto behind = Place<Kavo::GUI::Control>("Behind", Vector());
    ASSERT_TRUE(behind);
    behind->OnMouseDown = [&behindHeard](Kavo::MouseButton::Type, Vector) { behindHeard.push_back("down"); };
    behind->OnMouseUp = [&behindHeard](Kavo::MouseButton::Type, Vector) { behindHeard.push_back("up"); };

    ObjectPtr dialog = Open("CreateYesNoDialog('Quit?', Count('yes'), Count('no'))");
    const Vector yes = dialog->GetChild("YesButton")->GetTransform()->GetGlobalPosition();
    behind->GetTransform()->SetPosition(yes);
    MoveMouse(yes + Vector(0, 200));
    Click();
    EXPECT_TRUE(IsOpen(dialog));
    MoveMouse(yes);
    Press();
    EXPECT_EQ(1, Calls("yes"));
    EXPECT_FALSE(IsOpen(dialog));
    game.UpdateSpatialComponentUnderMouse();
    ASSERT_NE(nullptr, game.GetSpatialComponentUnderMouse());
    Release();
    EXPECT_EQ(std::vector<std::string>(), behindHeard);
    EXPECT_EQ(0, counter->presses);

    Click();
    EXPECT_EQ((std::vector<std::string>{"down", "up"}), behindHeard);
    EXPECT_EQ(2, counter->presses);
    behind->OnMouseDown.clear();
    behind->OnMouseUp.clear();
}

// A click on the shade behind a question takes the dialog's key focus (a press outside the focused
// object does): the keys still answer the dialog, once, and never reach the scene behind it.
TEST_F(DialogsTest, AfterAClickBesideTheDialogItsKeysStillAnswerItOnce)
{
    PressCounter* counter = ListenBehindTheDialogs();
    for (const char* call : {"CreateYesNoDialog('Quit the game?', Count('yes'), Count('no'))",
                             "CreateEnterTextDialog('Name?', Count('ok'), Count('no'))"})
    {
        RunLua("calls = {}");
        ObjectPtr dialog = Open(call);
        MoveMouse(Vector(-700, -500));
        Click();
        ASSERT_TRUE(IsOpen(dialog)) << call;
        Key(KeyCode::Escape);
        EXPECT_FALSE(IsOpen(dialog)) << call;
        EXPECT_EQ(1, Calls("no")) << call;
        EXPECT_EQ(0, counter->keys) << call << ": the Escape reached the scene";
        EXPECT_TRUE(NoFocus()) << call;
    }
    Key(KeyCode::Escape);
    EXPECT_EQ(1, counter->keys) << "with no dialog open the scene hears the keys";
}

// A shown dialog takes every key event: downs, repeats, ups and characters reach nothing behind it,
// a release of a key pressed before it showed included; nor do the repeats and the release of the
// key that closed it. The next stroke reaches the scene.
TEST_F(DialogsTest, AShownDialogTakesEveryKeyEventAndTheKeyThatClosesIt)
{
    PressCounter* counter = ListenBehindTheDialogs();
    for (const KeyCode::Type closing : {KeyCode::Enter, KeyCode::Escape})
    {
        const std::string what = closing == KeyCode::Enter ? "Enter" : "Escape";
        RunLua("calls = {}");
        KeyDown(KeyCode::B);
        counter->keys = counter->keyUps = counter->characters = 0;
        ObjectPtr dialog = Open("CreateYesNoDialog('Sure?', Count('yes'), Count('no'))");
        for (int repeat = 0; repeat < 3; ++repeat)
            KeyDown(KeyCode::A);
        Type(L'a');
        KeyUp(KeyCode::A);
        KeyUp(KeyCode::B);
        ASSERT_TRUE(IsOpen(dialog)) << what;
        KeyDown(closing);
        EXPECT_FALSE(IsOpen(dialog)) << what;
        KeyDown(closing);
        KeyDown(closing);
        KeyUp(closing);
        EXPECT_EQ(closing == KeyCode::Enter ? 1 : 0, Calls("yes")) << what;
        EXPECT_EQ(closing == KeyCode::Escape ? 1 : 0, Calls("no")) << what << ": the repeats answer nothing";
        EXPECT_EQ(0, counter->keys) << what << ": a key down or repeat reached the scene";
        EXPECT_EQ(0, counter->keyUps) << what << ": a key up reached the scene";
        EXPECT_EQ(0, counter->characters) << what << ": a character reached the scene";

        Key(closing);
        Type(L'a');
        EXPECT_EQ(1, counter->keys) << what;
        EXPECT_EQ(1, counter->keyUps) << what;
        EXPECT_EQ(1, counter->characters) << what;
    }
}

// Whatever second dialog a script makes, holds, shows, answers or takes away, the dialog shown
// keeps the mouse and the keys: a click beside it and its keys reach neither the scene behind it
// nor the second dialog. A dialog that only a function's local held is the control.
TEST_F(DialogsTest, TheShownDialogKeepsTheInputWhateverOtherDialogsAreMadeOrHeld)
{
    PressCounter* counter = ListenBehindTheDialogs();
    const struct
    {
        const char* how;
        const char* script;       // run once the first dialog is shown, then a frame passes
        bool answerSecond;        // then Enter answers the second dialog, else "afterFrame" runs
        const char* secondCalled; // the second dialog's callback that ran, "" for none
        const char* afterFrame = "";
    } cases[] = {
        {"held, never shown", "second = CreateYesNoDialog('B?', Count('bYes'), Count('bNo'))", false, ""},
        {"held text dialog, never shown", "second = CreateEnterTextDialog('B?', Count('bOk'), Count('bNo'), true)",
         false, ""},
        {"held, shown and answered", "second = CreateInfoDialog('B', Count('bClose')) second:AttachTo(scene)", true,
         "bClose"},
        {"held text dialog, shown and answered",
         "second = CreateEnterTextDialog('B?', Count('bOk'), Count('bNo'), true) second:AttachTo(scene)", true, "bOk"},
        {"held, shown and taken away", "second = CreateYesNoDialog('B?', Count('bYes')) second:AttachTo(scene)",
         false, "", "second:Detach()"},
        {"local, never shown", "local d = CreateYesNoDialog('B?', Count('bYes'), Count('bNo'))", false, ""},
        {"local, shown and answered", "local d = CreateInfoDialog('B', Count('bClose')) d:AttachTo(scene)", true,
         "bClose"},
    };
    for (const auto& c : cases)
        for (const KeyCode::Type key : {KeyCode::Enter, KeyCode::Escape})
        {
            const std::string what = std::string(c.how) + (key == KeyCode::Enter ? ", Enter" : ", Escape");
            RunLua("calls = {}");
            counter->presses = counter->keys = 0;
            LuaErrors errors;
            ObjectPtr first = Open("CreateYesNoDialog('A?', Count('yes'), Count('no'))");
            RunLua(c.script);
            game.Update(0.01f);
            if (c.answerSecond)
                Key(KeyCode::Enter);
            else
                RunLua(c.afterFrame);
            Kavo::ScriptManager::GetInstance()->CollectGarbage();
            MoveMouse(Vector(-700, -500));
            Click();
            EXPECT_TRUE(IsOpen(first)) << what;
            EXPECT_EQ(0, counter->presses) << what << ": the click beside the dialog reached the scene";
            Key(key);
            EXPECT_FALSE(IsOpen(first)) << what;
            EXPECT_EQ(key == KeyCode::Enter ? 1 : 0, Calls("yes")) << what;
            EXPECT_EQ(key == KeyCode::Escape ? 1 : 0, Calls("no")) << what;
            EXPECT_EQ(0, counter->keys) << what << ": the key reached the scene";
            for (const char* name : {"bYes", "bNo", "bOk", "bClose"})
                EXPECT_EQ(std::string(name) == c.secondCalled ? 1 : 0, Calls(name)) << what << ": " << name;
            EXPECT_TRUE(NoFocus()) << what;
            EXPECT_EQ(0u, errors.Count()) << what << ": " << errors.Line();
            RunLua("second = nil");
        }
}

// Dialogs shown over one another: the top one answers the keys, and when it goes the one below it
// takes them back, its text box included.
TEST_F(DialogsTest, WhenTheTopDialogClosesTheOneBelowTakesTheKeysBack)
{
    PressCounter* counter = ListenBehindTheDialogs();
    ObjectPtr below = Open("CreateEnterTextDialog('Name?', Count('ok'), Count('cancel'))");
    Type(L'A');
    // Made first, shown last: the order of showing counts, not of making.
    RunLua("middle = CreateYesNoDialog('Sure?', Count('yes'), Count('no')) "
           "top = CreateInfoDialog('Note', Count('close')) top:AttachTo(scene)");
    game.Update(0.01f);
    RunLua("middle:AttachTo(scene)");
    Type(L'x');
    Key(KeyCode::Escape);
    EXPECT_EQ(1, Calls("no")) << "the dialog shown last answers first";
    EXPECT_EQ(0, Calls("close"));
    Key(KeyCode::Enter);
    EXPECT_EQ(1, Calls("close"));
    Type(L'b');
    Key(KeyCode::Enter);
    EXPECT_FALSE(IsOpen(below));
    EXPECT_EQ(1, Calls("ok"));
    EXPECT_EQ("Ab", Eval<std::string>("calls.okText"));
    EXPECT_EQ(0, Calls("cancel"));
    EXPECT_EQ(0, Calls("yes"));
    EXPECT_EQ(0, counter->keys);
    EXPECT_TRUE(NoFocus());
    RunLua("middle = nil top = nil");
}

// A message of any length starts below the title (when the model has one) and ends above the
// buttons and the text box, all inside the frame: the frame grows and the dialog stays centred. A
// short message keeps its place and the frame its size.
class DialogMessageTest : public DialogsTest
{
protected:
    static std::string LongText()
    {
        std::string text = "Level 7 could not start:\n";
        for (int n = 0; n < 60; ++n)
            text += "Levels/Level7.lua:6: attempt to index a nil value ";
        return text + "Levels/Level7.lua:6:attempt_to_index_a_nil_value_without_any_space_to_break_the_line_at";
    }

    ObjectPtr OpenWithMessage(const std::string& kind, const std::string& text)
    {
        RunLua("text = [==[" + text + "]==]");
        return Open("Create" + kind + "Dialog(text" + (kind == "Info" ? ")" : ", nil)"));
    }

    static float PanelHalf(const ObjectPtr& dialog)
    {
        return PanelHalfHeight * dialog->GetChild("Panel")->GetTransform()->GetScale().y;
    }

    void ExpectInsideTheFrame(const std::string& kind, bool isLong)
    {
        const std::string what = kind + (isLong ? ", long" : ", short");
        ObjectPtr dialog = OpenWithMessage(kind, isLong ? LongText() : std::string("Sure?"));
        ASSERT_TRUE(dialog) << what;
        ExpectMessageInsideTheFrame(dialog, what);
        const float middle = dialog->GetChild("Message")->GetTransform()->GetPosition().y;
        const float panelHalf = PanelHalf(dialog);
        if (isLong)
            EXPECT_GT(panelHalf, PanelHalfHeight) << what << ": the frame did not grow";
        else
        {
            EXPECT_FLOAT_EQ(-90, middle) << what;
            EXPECT_FLOAT_EQ(PanelHalfHeight, panelHalf) << what;
        }
        RunLua("dialog:Detach() dialog = nil");
    }

    // The message starts below the title (when the model has one) and ends above the buttons and
    // the text box, all inside the frame, and the dialog is centred.
    static void ExpectMessageInsideTheFrame(const ObjectPtr& dialog, const std::string& what)
    {
        const auto message = boost::dynamic_pointer_cast<Kavo::Text>(dialog->GetChild("Message"));
        const ObjectPtr panel = dialog->GetChild("Panel");
        ASSERT_TRUE(message && panel) << what;
        const float scale = message->GetTransform()->GetScale().y;
        const float middle = message->GetTransform()->GetPosition().y;
        const float top = middle - message->GetTextSize().y * scale / 2;
        const float bottom = middle + message->GetTextSize().y * scale / 2;
        const float panelY = panel->GetTransform()->GetPosition().y;
        const float panelHalf = PanelHalf(dialog);
        EXPECT_NEAR(0, panelY, 0.01f) << what << ": the dialog is not centred";
        EXPECT_GE(top, panelY - panelHalf) << what;
        EXPECT_LE(message->GetTextSize().x * message->GetTransform()->GetScale().x, 640.0f) << what;
        if (const ObjectPtr title = dialog->GetChild("Title"))
            EXPECT_GE(top, title->GetTransform()->GetPosition().y + 10) << what << ": the message runs into the title";
        for (const ObjectPtr& child : dialog->WalkChildren())
        {
            const std::string name = child->GetName();
            if (name.find("Button") == std::string::npos && name != "TextBox")
                continue;
            const float half = name == "TextBox" ? 28 : 32;
            const float y = child->GetTransform()->GetPosition().y;
            EXPECT_LE(bottom, y - half) << what << ": the message runs into " << name;
            EXPECT_LE(y + half, panelY + panelHalf) << what << ": " << name << " leaves the frame";
        }
    }

    static constexpr float PanelHalfHeight = 170; // Dialogs/Looks/Panel: 640 x 340
};

TEST_F(DialogMessageTest, ALongMessageStaysInsideTheFrameOfEachStandardDialog)
{
    for (const char* kind : {"Info", "YesNo", "EnterText"})
        for (const bool isLong : {false, true})
            ExpectInsideTheFrame(kind, isLong);
}

TEST_F(DialogMessageTest, ALongMessageStartsBelowTheTitleThatAGamesModelAdds)
{
    // A folder mounted after the engine's data hides its model: a frame with a title bar, as the
    // demo's models make it.
    TempFolder content = TempFolder::Unique();
    content.WriteFile("Dialogs/YesNo.xml",
                      "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                      "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/></Data>"
                      "<Array NAME=\"Children\"><Value>Dialogs/Looks/Panel</Value><Value>Dialogs/Looks/Title</Value>"
                      "<Value>Dialogs/YesNo/Message</Value><Value>Dialogs/YesNo/YesButton</Value>"
                      "<Value>Dialogs/YesNo/NoButton</Value></Array></Model>");
    content.WriteFile("Dialogs/Looks/Title.xml",
                      "<Model TYPE=\"Kavo::Text\" Font=\"Fonts/system\"><Data NAME=\"Components\">"
                      "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\" Y=\"-150\"/></Data></Model>");
    storage.Mount(content.Path(), false);
    for (const bool isLong : {false, true})
        ExpectInsideTheFrame("YesNo", isLong);
}

// The frame grows with a long message up to the window's height; in a window shorter than the
// dialog's fixed parts it keeps its size and the message is made smaller (a 300-row message made
// the frame 6,148 units high in a window of 120 pixels).
TEST_F(DialogMessageTest, TheFrameNeverGrowsBeyondTheWindowAndTheMessageIsMadeSmallerInstead)
{
    std::string rows;
    for (int n = 1; n <= 300; ++n)
        rows += "Row " + std::to_string(n) + "\n";
    const struct
    {
        float windowHeight;
        float mostPanelHalf;
    } cases[] = {{120, PanelHalfHeight}, {400, 200}, {1200, 600}};
    for (const auto& c : cases)
        for (const char* kind : {"Info", "YesNo", "EnterText"})
        {
            const std::string what = std::string(kind) + " in a window " + std::to_string(c.windowHeight) + " high";
            // The dialog keeps its size in window pixels: its units are the window's pixels.
            host.viewportScale = Vector(c.windowHeight / 1200, c.windowHeight / 1200);
            ObjectPtr dialog = OpenWithMessage(kind, rows);
            ASSERT_TRUE(dialog) << what;
            ExpectMessageInsideTheFrame(dialog, what);
            EXPECT_LE(PanelHalf(dialog), c.mostPanelHalf + 0.01f) << what;
            EXPECT_GE(PanelHalf(dialog), PanelHalfHeight - 0.01f) << what;
            RunLua("dialog:Detach() dialog = nil");
        }
    host.viewportScale = Vector(1, 1);
}

TEST_F(DialogsTest, AModelWithoutItsNamedChildrenIsReported)
{
    // A folder mounted after the engine's data hides its model.
    TempFolder content = TempFolder::Unique();
    content.WriteFile("Dialogs/EnterText.xml", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                                               "<Data NAME=\"Transform\" Type=\"Kavo::Components::Transform\"/>"
                                               "</Data></Model>");
    storage.Mount(content.Path(), false);
    ObjectPtr dialog = Open("CreateEnterTextDialog('Name?', Count('ok'), Count('cancel'))");
    EXPECT_TRUE(log.Contains("has no \"TextBox\""));
    EXPECT_TRUE(log.Contains("has no \"Message\""));
    Key(KeyCode::Enter);
    EXPECT_TRUE(IsOpen(dialog));
    EXPECT_TRUE(log.Contains("has no \"TextBox\"; its text cannot be accepted"));
    Key(KeyCode::Escape);
    EXPECT_FALSE(IsOpen(dialog));
    EXPECT_EQ(1, Calls("cancel"));
}

} // namespace
