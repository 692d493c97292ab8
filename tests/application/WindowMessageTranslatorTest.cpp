/*
 * Sends window messages to a real WindowWin and checks which input events the
 * WindowMessageTranslator passes to its target. Messages take one of two paths: Send calls the
 * window procedure directly, while SDL events pushed into the queue travel through PumpMessages
 * like real input. RecordingTarget stores what arrives, and TakeEvents hands it over and empties
 * the list, so each check sees only new events. The translator's pumping flag decides whether most
 * input is kept, so a test has to care about its state when it sends a message.
 */
#include "Kavo/application/InputSystem.h"
#include "Kavo/application/WindowMessageTarget.h"
#include "Kavo/application/WindowMessageTranslator.h"
#include "Kavo/application/WindowWin.h"

#include "platform/win32/Windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kavo;

namespace
{

class RecordingTarget : public WindowMessageTarget
{
public:
    void QueueInputEvent(const InputEvent& event) override { events.push_back(event); }
    void Close() override { ++closes; }
    void OnFilesDropped(const std::vector<std::wstring>& paths) override { drops.push_back(paths); }
    void ApplySystemCursor(bool insideClient) override { cursorRequests.push_back(insideClient); }

    // Swapping leaves the member empty, so a later call does not return the same events again.
    std::vector<InputEvent> TakeEvents()
    {
        std::vector<InputEvent> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<InputEvent> events;
    int closes = 0;
    std::vector<std::vector<std::wstring>> drops;
    std::vector<bool> cursorRequests;
};

std::vector<InputEventType::Type> Types(const std::vector<InputEvent>& events)
{
    std::vector<InputEventType::Type> types;
    for (const InputEvent& event : events)
        types.push_back(event.type);
    return types;
}

class WindowMessageTranslatorTest : public ::testing::Test
{
protected:
    // A new window may already have messages waiting. They are pumped and their events thrown
    // away, so that tests start with an empty target.
    void SetUp() override
    {
        window.SetMessageHandler(&translator);
        translator.SetPumping(true);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        PumpMessages();
        target.TakeEvents();
        // PumpMessages has cleared the flag; it is set again because tests that call Send directly
        // expect their input to be kept.
        translator.SetPumping(true);
    }

    // Detaching the translator first keeps messages sent while the window is destroyed from
    // reaching it.
    void TearDown() override { window.SetMessageHandler(nullptr); }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        // SendMessageW returns only after the window procedure has run, so the events are in the
        // target by then.
        return SendMessageW(window.GetHandle(), message, wParam, lParam);
    }

    // As the run loop does: the pumping flag is set only around the pump.
    void PumpMessages()
    {
        translator.SetPumping(true);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT)
        {
            // This step produces the WM_CHAR messages that belong to key presses.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        translator.SetPumping(false);
    }

    // SDL events carry a window id rather than a handle, and an event needs the right id to reach
    // this window.
    Uint32 WindowId() const { return SDL_GetWindowID(SdlWindowFromHwnd(window.GetHandle())); }

    // SDL_PushEvent returns 1 on success, 0 if a filter dropped the event and a negative number on
    // error.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    void PushButton(bool down, int x, int y)
    {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = WindowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }

    // The order matters: the translator keeps a reference to the target, so the target comes
    // first. The window comes last and is therefore destroyed first.
    RecordingTarget target;
    WindowMessageTranslator translator{target};
    WindowWin window{IntRect(0, 0, 320, 240), L"Kavo_render_window"};
};

// Bit 29 of lParam tells that Alt is held down while the key message is sent.
const LPARAM AltContext = 1 << 29;

} // namespace

TEST_F(WindowMessageTranslatorTest, KeysRepeatsAndCharacters)
{
    Send(WM_KEYDOWN, 'A', 1);
    // Bit 30 says that the key was already down. Repeats are passed on as further KeyDown events,
    // not filtered out.
    Send(WM_KEYDOWN, 'A', 1 | (1 << 30)); // auto-repeat
    Send(WM_CHAR, 'a', 1);
    Send(WM_KEYUP, 'A', 1);
    Send(WM_KEYDOWN, VK_PAUSE, 1); // no key code, still an event
    Send(WM_KEYUP, VK_PAUSE, 1);
    // A character above 0xFFFF must arrive whole, not cut to 16 bits.
    Send(WM_CHAR, 0x1F600, 1);
    const std::vector<InputEvent> events = target.TakeEvents();
    ASSERT_EQ(Types(events), (std::vector<InputEventType::Type>{
                                 InputEventType::KeyDown, InputEventType::KeyDown, InputEventType::Character,
                                 InputEventType::KeyUp, InputEventType::KeyDown, InputEventType::KeyUp,
                                 InputEventType::Character}));
    EXPECT_EQ(events[0].key, KeyCode::A);
    EXPECT_EQ(events[1].key, KeyCode::A);
    EXPECT_EQ(events[2].key, KeyCode::None);
    EXPECT_EQ(events[2].character, L'a');
    EXPECT_EQ(events[3].key, KeyCode::A);
    EXPECT_EQ(events[4].key, KeyCode::None);
    EXPECT_EQ(events[6].character, L'\x1F600');
}

TEST_F(WindowMessageTranslatorTest, AltKeysEnterAndF4)
{
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_MENU, AltContext), 0);
    // Only the press of Alt+Enter is swallowed; the release below is still queued. Six messages
    // therefore give five events.
    EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_RETURN, AltContext), 0); // handled, nothing queued
    Send(WM_SYSKEYUP, VK_RETURN, AltContext);
    Send(WM_SYSKEYDOWN, 'X', AltContext);
    Send(WM_SYSKEYUP, 'X', AltContext);
    Send(WM_KEYUP, VK_MENU, 0);
    const std::vector<InputEvent> events = target.TakeEvents();
    ASSERT_EQ(events.size(), 5u);
    const std::pair<InputEventType::Type, KeyCode::Type> expected[] = {
        {InputEventType::KeyDown, KeyCode::Alt}, {InputEventType::KeyUp, KeyCode::Enter},
        {InputEventType::KeyDown, KeyCode::X},   {InputEventType::KeyUp, KeyCode::X},
        {InputEventType::KeyUp, KeyCode::Alt},
    };
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].type, expected[i].first) << i;
        EXPECT_EQ(events[i].key, expected[i].second) << i;
    }

    // Alt+F4 reaches the default procedure, which closes through WM_CLOSE; the window stays.
    Send(WM_SYSKEYDOWN, VK_F4, AltContext);
    // Close is only a request to the target. The window must still exist afterwards, since the
    // target decides what happens to it.
    EXPECT_EQ(target.closes, 1);
    EXPECT_TRUE(target.events.empty());
    EXPECT_TRUE(IsWindow(window.GetHandle()));
    Send(WM_CLOSE);
    EXPECT_EQ(target.closes, 2);
    EXPECT_TRUE(IsWindow(window.GetHandle()));
}

TEST_F(WindowMessageTranslatorTest, MouseButtonsCarryTheirClientPosition)
{
    const std::pair<UINT, MouseButton::Type> buttons[] = {
        {WM_LBUTTONDOWN, MouseButton::Left}, {WM_LBUTTONUP, MouseButton::Left},
        {WM_RBUTTONDOWN, MouseButton::Right}, {WM_RBUTTONUP, MouseButton::Right},
        {WM_MBUTTONDOWN, MouseButton::Middle}, {WM_MBUTTONUP, MouseButton::Middle},
    };
    for (const auto& button : buttons)
    {
        // The events are taken in each round, so exactly one event per message is checked.
        Send(button.first, 0, MAKELPARAM(10, 20));
        const std::vector<InputEvent> events = target.TakeEvents();
        ASSERT_EQ(events.size(), 1u) << button.first;
        bool down = button.first == WM_LBUTTONDOWN || button.first == WM_RBUTTONDOWN || button.first == WM_MBUTTONDOWN;
        EXPECT_EQ(events[0].type, down ? InputEventType::MouseDown : InputEventType::MouseUp);
        EXPECT_EQ(events[0].button, button.second);
        EXPECT_EQ(events[0].position, Vector(10, 20));
        EXPECT_EQ(events[0].cursorIndex, 0);
    }

    // While the mouse is captured, positions left of and above the window are negative.
    Send(WM_LBUTTONUP, 0, MAKELPARAM(-5, -7));
    // The two halves of lParam are signed 16-bit numbers; read as unsigned, -5 would become 65531.
    ASSERT_EQ(target.events.size(), 1u);
    EXPECT_EQ(target.events[0].position, Vector(-5, -7));
}

TEST_F(WindowMessageTranslatorTest, WheelStepsBecomeWholeNotchesTowardZero)
{
    // One notch is 120 units and the division drops the remainder: -359 / 120 gives -2, where
    // rounding down would give -3, and 32767 / 120 gives 273.
    const std::pair<short, int> cases[] = {{120, 1}, {-120, -1}, {60, 0}, {-60, 0}, {240, 2}, {-359, -2}, {32767, 273}};
    for (const auto& c : cases)
    {
        // The held left button and the position are sent on purpose: neither may appear in the
        // event. Windows gives wheel positions in screen coordinates, unlike those of the button
        // messages.
        Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, c.first), MAKELPARAM(500, 600));
        const std::vector<InputEvent> events = target.TakeEvents();
        ASSERT_EQ(events.size(), 1u) << c.first;
        EXPECT_EQ(events[0].type, InputEventType::MouseWheel);
        EXPECT_EQ(events[0].wheel, c.second) << c.first;
        EXPECT_EQ(events[0].button, MouseButton::None);
        EXPECT_EQ(events[0].position, Vector());
    }
}

TEST_F(WindowMessageTranslatorTest, EachEntryGivesOneEnterAndEachExitOneLeave)
{
    // The first move after entering gives two events, MouseEnter and then MouseMove; the second
    // gives only a move. After the leave, the next move counts as a new entry.
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    Send(WM_MOUSELEAVE);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    const std::vector<InputEvent> events = target.TakeEvents();
    EXPECT_EQ(Types(events), (std::vector<InputEventType::Type>{
                                 InputEventType::MouseEnter, InputEventType::MouseMove, InputEventType::MouseMove,
                                 InputEventType::MouseLeave, InputEventType::MouseEnter, InputEventType::MouseMove}));
    EXPECT_EQ(events[1].position, Vector(1, 2));
    EXPECT_EQ(events[1].button, MouseButton::None);
    EXPECT_EQ(events[5].position, Vector(5, 6));
}

TEST_F(WindowMessageTranslatorTest, OutsideThePumpOnlyEnterLeaveAndPendingReleasesAreKept)
{
    // This press is kept, so its release is owed to the target even if it arrives outside the
    // pump.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 9)); // pressed while pumping
    target.TakeEvents();

    translator.SetPumping(false);
    Send(WM_KEYDOWN, 'A', 1);
    Send(WM_CHAR, 'a', 1);
    // The move itself is dropped, but it still reveals that the mouse has entered, which gives the
    // MouseEnter below.
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2));
    Send(WM_RBUTTONUP, 0, MAKELPARAM(1, 2)); // its press was dropped: so is its release
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(3, 4)); // a second release has no kept press
    Send(WM_MOUSELEAVE);
    const std::vector<InputEvent> events = target.TakeEvents();
    // Of the nine messages sent outside the pump, three leave an event: the move as an enter, the
    // first left release and the leave.
    ASSERT_EQ(Types(events), (std::vector<InputEventType::Type>{InputEventType::MouseEnter, InputEventType::MouseUp,
                                                                InputEventType::MouseLeave}));
    EXPECT_EQ(events[1].button, MouseButton::Left);
    EXPECT_EQ(events[1].position, Vector(3, 4));
}

TEST_F(WindowMessageTranslatorTest, WithoutAHandlerMessagesGoToTheDefaultProcedure)
{
    // The pumping flag is still set here, so only the missing handler can explain the empty list.
    window.SetMessageHandler(nullptr);
    Send(WM_KEYDOWN, 'A', 1);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    EXPECT_TRUE(target.events.empty());
}

TEST_F(WindowMessageTranslatorTest, SetCursorAsksForTheCursorOfTheArea)
{
    // The low word of lParam names the area under the mouse: HTCLIENT asks for the cursor inside
    // the client area, other values for the one outside.
    EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window.GetHandle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window.GetHandle()), MAKELPARAM(2 /* caption */, WM_MOUSEMOVE));
    EXPECT_EQ(target.cursorRequests, (std::vector<bool>{true, false}));
}

TEST_F(WindowMessageTranslatorTest, DroppedFilesArriveTogetherInShellOrder)
{
    // SDL expects the receiver of a drop event to free the file name with SDL_free, so each event
    // gets its own SDL_strdup copy.
    auto pushDrop = [&](SDL_EventType type, const char* file) {
        SDL_Event event = {};
        event.type = type;
        event.drop.windowID = WindowId();
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        Push(event);
    };
    // At 1505 characters this path is far longer than the usual 260 of MAX_PATH, so a fixed buffer
    // of that size would cut it.
    const std::string longName = "/tmp/" + std::string(1500, 'n');
    pushDrop(SDL_DROPBEGIN, nullptr);
    pushDrop(SDL_DROPFILE, "/tmp/b.png");
    pushDrop(SDL_DROPFILE, u8"/tmp/\u00FCber.xml");
    pushDrop(SDL_DROPFILE, longName.c_str());
    pushDrop(SDL_DROPCOMPLETE, nullptr);
    PumpMessages();
    // The three files between begin and complete arrive as a single call, not as one call each.
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0], (std::vector<std::wstring>{L"/tmp/b.png", L"/tmp/\u00FCber.xml",
                                                          std::wstring(longName.begin(), longName.end())}));
    EXPECT_TRUE(target.events.empty());
}

TEST_F(WindowMessageTranslatorTest, PumpedKeyboardAndMouseReachTheInputState)
{
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = WindowId();
    key.key.state = SDL_PRESSED;
    // The braces fill scancode, key symbol, modifiers and the unused field in SDL's order.
    key.key.keysym = {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0};
    Push(key);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = WindowId();
    SDL_strlcpy(text.text.text, "a", sizeof text.text.text);
    Push(text);

    // Pressed inside, released outside the window: the release still comes.
    PushButton(true, 10, 10);
    PushButton(false, -5, 300);
    PumpMessages();

    // The recorded events are replayed into an InputSystem, which checks the whole path from an
    // SDL event to the state that callers ask for.
    InputSystem input;
    for (const InputEvent& event : target.TakeEvents())
        input.OnInputEvent(event);
    // No release was pushed for A, so the key has to remain pressed.
    EXPECT_TRUE(input.IsKeyPressed(KeyCode::A));
    EXPECT_FALSE(input.IsMouseButtonPressed(MouseButton::Left));
    // The window is 320 by 240, so (-5,300) lies to the left of it and below it. The release still
    // updates the position.
    EXPECT_EQ(input.GetMousePosition(), Vector(-5, 300));

    // Focus lost while a button is held: the window is given the release.
    PushButton(true, 30, 40);
    SDL_Event focus = {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = WindowId();
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    PumpMessages();
    for (const InputEvent& event : target.TakeEvents())
        input.OnInputEvent(event);
    // Without a release on focus loss the button would seem held for good, since its real release
    // would go to another window.
    EXPECT_FALSE(input.IsMouseButtonPressed(MouseButton::Left));
}
