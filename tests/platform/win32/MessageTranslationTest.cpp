/*
 * Checks how SDL events turn into Win32 window messages, and how SDL keys map to virtual key
 * codes. The key mapping is tested directly from a table; the other tests use the TestWindow
 * fixture, queue SDL events with its Push helpers and then pump them, comparing the messages that
 * reach the window. Order matters throughout: the translation remembers held keys, pressed buttons
 * and mouse tracking from one event to the next, so a test's later expectations rest on the events
 * it pushed earlier.
 */
#include "Win32TestWindow.h"

#include <SDL_syswm.h>

#include <tuple>

using Win32Test::Message;
using Win32Test::TestWindow;

namespace
{

// Bits of a key message's lParam: bit 30 says the key was already down, bit 31 that it is being
// released, bit 29 that Alt is held.
constexpr LPARAM PreviousDownBit = 1 << 30;
// The cast through LONG makes the value negative, so in a wider LPARAM it is sign-extended and
// also covers the bits above 31. A comparison with this mask therefore expects the message's
// lParam to be sign-extended in the same way.
constexpr LPARAM ReleasedBit = static_cast<LPARAM>(static_cast<LONG>(1u << 31));
constexpr LPARAM AltContextBit = 1 << 29;

// One row of the mapping test: the first three fields are the input as SDL reports it, virtualKey
// the code expected for it.
struct KeyCase
{
    SDL_Keycode key;
    SDL_Scancode scancode;
    Uint16 modifiers;
    UINT virtualKey;
};

// Regular runs of keys are generated by counting; the rest are listed by hand. The order of rows
// does not matter, as each one is checked by itself.
std::vector<KeyCase> KeyTable()
{
    std::vector<KeyCase> cases;
    // Letters have their uppercase ASCII code as virtual key: i = 2 gives SDLK_c, SDL_SCANCODE_C
    // and 'C'.
    for (int i = 0; i < 26; ++i)
        cases.push_back({SDLK_a + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 0, static_cast<UINT>('A' + i)});
    for (int i = 0; i < 10; ++i)
    {
        // SDL's scancodes run 1 to 9 and then 0, while key codes and virtual keys start at 0, so
        // zero is picked out. For i = 3 the scancode is SDL_SCANCODE_1 + 2, which is
        // SDL_SCANCODE_3.
        SDL_Scancode digit = i == 0 ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i - 1);
        SDL_Scancode keypad = i == 0 ? SDL_SCANCODE_KP_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i - 1);
        cases.push_back({SDLK_0 + i, digit, 0, static_cast<UINT>('0' + i)});
        // KMOD_NUM selects the digit meaning of the keypad; the rows without it further down
        // expect navigation keys for the same scancodes.
        cases.push_back({SDL_GetKeyFromScancode(keypad), keypad, KMOD_NUM, static_cast<UINT>(VK_NUMPAD0 + i)});
    }
    // The run stops at F12 because SDL's scancodes for F13 and up do not follow on from it; F13 to
    // F15 are listed by name below.
    for (int i = 0; i < 12; ++i)
        cases.push_back({SDLK_F1 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), 0, static_cast<UINT>(VK_F1 + i)});
    // Left and right modifiers share one code, as do both Enter keys, so several rows expect the
    // same result. A character such as 0xF6 has no code of its own and takes that of its position,
    // here VK_OEM_1 for the semicolon's place. When neither key nor scancode is known, the result
    // is 0.
    std::vector<KeyCase> named = {
        {SDLK_F13, SDL_SCANCODE_F13, 0, VK_F13}, {SDLK_F14, SDL_SCANCODE_F14, 0, VK_F14},
        {SDLK_F15, SDL_SCANCODE_F15, 0, VK_F15}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, VK_ESCAPE},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, VK_TAB}, {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, VK_CONTROL},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, VK_CONTROL}, {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, VK_SHIFT},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0, VK_SHIFT}, {SDLK_LALT, SDL_SCANCODE_LALT, 0, VK_MENU},
        {SDLK_RALT, SDL_SCANCODE_RALT, 0, VK_MENU}, {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, VK_BACK},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, VK_SPACE}, {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, VK_RETURN},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, VK_RETURN}, {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, VK_CAPITAL},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0, VK_NUMLOCK}, {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, 0, VK_SCROLL},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, VK_OEM_3}, {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, VK_OEM_4},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, VK_OEM_6}, {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, VK_OEM_1},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, VK_OEM_7}, {SDLK_COMMA, SDL_SCANCODE_COMMA, 0, VK_OEM_COMMA},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, VK_OEM_PERIOD}, {SDLK_SLASH, SDL_SCANCODE_SLASH, 0, VK_OEM_2},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, VK_OEM_5}, {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, VK_OEM_MINUS},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, VK_OEM_PLUS}, {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NUM, VK_ADD},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NUM, VK_SUBTRACT}, {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_NUM, VK_MULTIPLY},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_NUM, VK_DIVIDE}, {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, VK_DECIMAL},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, VK_LEFT}, {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, VK_RIGHT},
        {SDLK_UP, SDL_SCANCODE_UP, 0, VK_UP}, {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, VK_DOWN},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 0, VK_INSERT}, {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, VK_DELETE},
        {SDLK_HOME, SDL_SCANCODE_HOME, 0, VK_HOME}, {SDLK_END, SDL_SCANCODE_END, 0, VK_END},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, VK_PRIOR}, {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, VK_NEXT},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, VK_PAUSE},
        // The keypad without Num Lock gives the keys printed on it.
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, VK_END}, {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, VK_UP},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, VK_DELETE},
        // Other layouts: letters follow the layout, digits typed as symbols follow the position.
        {SDLK_a, SDL_SCANCODE_Q, 0, 'A'}, {SDLK_AMPERSAND, SDL_SCANCODE_1, 0, '1'},
        {0xE9 /* é */, SDL_SCANCODE_2, 0, '2'}, {0xF6 /* ö */, SDL_SCANCODE_SEMICOLON, 0, VK_OEM_1},
        {SDLK_UNKNOWN, SDL_SCANCODE_NONUSBACKSLASH, 0, VK_OEM_102},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, 0},
    };
    cases.insert(cases.end(), named.begin(), named.end());
    return cases;
}

} // namespace

TEST(VirtualKeys, EveryKeyOfTheEngineTableHasItsWindowsCode)
{
    for (const KeyCase& c : KeyTable())
        EXPECT_EQ(c.virtualKey, Win32::VirtualKeyFromSdl(c.key, c.scancode, c.modifiers))
            << "key " << c.key << " scancode " << c.scancode;
}

TEST_F(TestWindow, HeldKeyRepeatsKeyDownWithPreviousStateAndReleasesOnce)
{
    PushKey(true, SDLK_w, SDL_SCANCODE_W);
    // The last argument marks an automatic repeat. Num Lock in the modifiers must not change what
    // a letter gives.
    PushKey(true, SDLK_w, SDL_SCANCODE_W, KMOD_NUM, true);
    PushKey(true, SDLK_w, SDL_SCANCODE_W, KMOD_NUM, true);
    PushKey(false, SDLK_w, SDL_SCANCODE_W);
    std::vector<Message> messages = Pump();
    ASSERT_EQ(4u, messages.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), messages[i].message);
        EXPECT_EQ(static_cast<WPARAM>('W'), messages[i].wParam);
        // The low 16 bits count repeats. Repeats are not merged into one message with a higher
        // count: each arrives alone with a count of 1.
        EXPECT_EQ(1, messages[i].lParam & 0xFFFF) << "repeat count";
        // Only the first press finds the key up before it, so bit 30 is clear for message 0 and
        // set for 1 and 2.
        EXPECT_EQ(i > 0, (messages[i].lParam & PreviousDownBit) != 0) << "message " << i;
    }
    EXPECT_EQ(static_cast<UINT>(WM_KEYUP), messages[3].message);
    // A release has both the previous-down and the released bit set, with a count of 1. The mask
    // leaves out the scan code and the other flags.
    EXPECT_EQ(PreviousDownBit | ReleasedBit | 1, messages[3].lParam & (PreviousDownBit | ReleasedBit | 0xFFFF));
}

TEST_F(TestWindow, AltCombinationsAreSystemKeys)
{
    // Alt+Enter: Enter goes down and up as system keys, and types nothing.
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    PushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    PushKey(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    PushKey(false, SDLK_LALT, SDL_SCANCODE_LALT, 0);
    std::vector<Message> messages = Pump();
    // Alt's release is a plain WM_KEYUP here because another key was pressed while it was held. In
    // the second half nothing comes between press and release, and the release is WM_SYSKEYUP.
    std::vector<std::pair<UINT, WPARAM>> expected = {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_RETURN},
                                                      {WM_SYSKEYUP, VK_RETURN}, {WM_KEYUP, VK_MENU}};
    ASSERT_EQ(expected.size(), messages.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, messages[i].message) << i;
        EXPECT_EQ(expected[i].second, messages[i].wParam) << i;
    }
    EXPECT_NE(0, messages[1].lParam & AltContextBit);

    // Alt alone goes down and up as a system key; with Control it is an ordinary key (AltGr).
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    PushKey(false, SDLK_LALT, SDL_SCANCODE_LALT, 0);
    // Control with Alt must also produce no control character: a WM_CHAR would show up as a fourth
    // message.
    PushKey(true, SDLK_q, SDL_SCANCODE_Q, KMOD_LALT | KMOD_LCTRL);
    EXPECT_EQ((std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYDOWN}), PumpIds());
}

TEST_F(TestWindow, AltF4ClosesThroughTheDefaultProcedure)
{
    PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    PushKey(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    // No close event was pushed. WM_CLOSE comes from the default procedure's handling of the F4
    // system key, so it follows that message.
    EXPECT_EQ((std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_CLOSE}), PumpIds());
    EXPECT_TRUE(IsWindow(window)) << "the procedure keeps WM_CLOSE for itself";
}

// SDL re-reads its modifiers from the server's keymap when the pointer enters or the focus comes
// in; keys sent to the window are not in that keymap, so SDL drops their Alt (releasing it) before
// the key that goes with it. The key event's own state still holds Alt.
TEST_F(TestWindow, AltOfTheKeyEventItselfMakesSystemKeysWhenSdlHasDroppedIt)
{
    struct Case
    {
        const char* name;
        unsigned eventState; // the X key event's modifier state; none: no such event before the key
        // Whether an SDL event carrying the X key event is queued ahead of the key. When false,
        // eventState reaches nobody, and the key counts as pressed without Alt.
        bool reported;
        SDL_Keycode key;
        SDL_Scancode scancode;
        // The messages for the key's press only; the loop adds the release, which is the same for
        // every case.
        std::vector<UINT> expected;
    };
    const std::vector<Case> cases = {
        {"F4 with Alt in its event", Mod1Mask, true, SDLK_F4, SDL_SCANCODE_F4, {WM_SYSKEYDOWN, WM_CLOSE}},
        {"F4 with Alt and Num Lock in its event", Mod1Mask | Mod2Mask, true, SDLK_F4, SDL_SCANCODE_F4,
         {WM_SYSKEYDOWN, WM_CLOSE}},
        {"Q with Alt in its event", Mod1Mask, true, SDLK_q, SDL_SCANCODE_Q, {WM_SYSKEYDOWN}},
        {"F4 with no Alt in its event", 0, true, SDLK_F4, SDL_SCANCODE_F4, {WM_KEYDOWN}},
        {"F4 with no event of its own", Mod1Mask, false, SDLK_F4, SDL_SCANCODE_F4, {WM_KEYDOWN}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PushKey(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
        PushKey(false, SDLK_LALT, SDL_SCANCODE_LALT, 0); // SDL's re-read of the keymap
        // Pumping here empties the queue and leaves Alt released, so a system key later on can
        // only come from the X event's state.
        EXPECT_EQ((std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}), PumpIds());
        // The SDL event stores only a pointer to this message, so it has to stay alive until
        // PumpIds below has handled the queue.
        SDL_SysWMmsg message = {};
        message.subsystem = SDL_SYSWM_X11;
        message.msg.x11.event.xkey.type = KeyPress;
        message.msg.x11.event.xkey.state = c.eventState;
        if (c.reported)
        {
            SDL_Event event = {};
            event.type = SDL_SYSWMEVENT;
            event.syswm.msg = &message;
            SDL_PushEvent(&event);
        }
        // The modifiers are 0, as SDL reports them once it has dropped Alt.
        PushKey(true, c.key, c.scancode, 0);
        PushKey(false, c.key, c.scancode, 0);
        std::vector<UINT> expected = c.expected;
        // The release is an ordinary WM_KEYUP even after WM_SYSKEYDOWN, since neither SDL's
        // modifiers nor a new X event says Alt is held by then.
        expected.push_back(WM_KEYUP);
        EXPECT_EQ(expected, PumpIds());
        EXPECT_TRUE(IsWindow(window));
    }
}

TEST_F(TestWindow, CharactersCarryWholeCodePoints)
{
    // The text is 7 bytes of UTF-8 (1 + 2 + 4) and gives three messages. U+1F600 arrives as one
    // WM_CHAR with 0x1F600, not as a surrogate pair.
    PushText(u8"a\u00E9\U0001F600");
    std::vector<Message> messages = Pump();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_CHAR), messages[2].message);
    EXPECT_EQ((std::vector<WPARAM>{L'a', 0xE9, 0x1F600}),
              (std::vector<WPARAM>{messages[0].wParam, messages[1].wParam, messages[2].wParam}));
}

TEST_F(TestWindow, KeysWithoutTextTypeControlCharactersRightAfterTheirKeyDown)
{
    PushKey(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    PushKey(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
    PushKey(true, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    PushText("x");
    std::vector<Message> messages = Pump();
    // Backspace types 8, and Ctrl+C types 3 because C is the third letter. Both characters must
    // come before the next key's message. The x comes from the pushed text instead, and is a
    // WM_SYSCHAR because its key went down with Alt.
    std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYDOWN, 'C'},
                                                      {WM_CHAR, 3}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}};
    ASSERT_EQ(expected.size(), messages.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], std::make_pair(messages[i].message, messages[i].wParam)) << i;
}

TEST_F(TestWindow, MouseButtonsCarryKeyStateAndClientPosition)
{
    PushButton(true, SDL_BUTTON_LEFT, 10, 20);
    PushButton(true, SDL_BUTTON_RIGHT, 11, 21);
    PushButton(false, SDL_BUTTON_LEFT, 12, 22);
    PushButton(false, SDL_BUTTON_RIGHT, 13, 23);
    PushButton(true, SDL_BUTTON_MIDDLE, 0, 0);
    // With true, Pump also returns the WM_SETCURSOR messages, which the plain Pump calls in other
    // tests do not show.
    std::vector<Message> messages = Pump(true);
    // wParam holds the buttons down after the event: releasing left while right is held gives
    // MK_RBUTTON alone, and the last release gives 0. WM_SETCURSOR comes before presses but not
    // before releases, and its lParam joins the hit-test code with the message that follows.
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> expected = {
        {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
        {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN)},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(11, 21)},
        {WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(12, 22)},
        {WM_RBUTTONUP, 0, MAKELPARAM(13, 23)},
        {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MBUTTONDOWN)},
        {WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(0, 0)},
    };
    ASSERT_EQ(expected.size(), messages.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], std::make_tuple(messages[i].message, messages[i].wParam, messages[i].lParam)) << i;
}

TEST_F(TestWindow, ButtonReleasedOutsideOrAfterFocusLossDoesNotStayPressed)
{
    // Released outside the window: the release still arrives, with the outside position.
    PushButton(true, SDL_BUTTON_LEFT, 10, 10);
    PushButton(false, SDL_BUTTON_LEFT, -5, 300);
    std::vector<Message> messages = Pump();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONUP), messages[1].message);
    // Coordinates are signed 16-bit halves. -5 is stored as 0xFFFB, and reading it unsigned would
    // give 65531.
    EXPECT_EQ(-5, GET_X_LPARAM(messages[1].lParam));
    EXPECT_EQ(300, GET_Y_LPARAM(messages[1].lParam));

    // Focus lost while held: the window gets the release at the last position before it deactivates,
    // and no second release when SDL reports one later.
    PushButton(true, SDL_BUTTON_LEFT, 30, 40);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushButton(false, SDL_BUTTON_LEFT, 31, 41);
    messages = Pump();
    // Press, made-up release, WM_ACTIVATE and WM_KILLFOCUS make four. The late SDL release at (31,
    // 41) must add nothing, as the button is already up.
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONUP), messages[1].message);
    EXPECT_EQ(MAKELPARAM(30, 40), messages[1].lParam);
    EXPECT_EQ(static_cast<UINT>(WM_ACTIVATE), messages[2].message);
    EXPECT_EQ(static_cast<WPARAM>(WA_INACTIVE), messages[2].wParam);
    EXPECT_EQ(static_cast<UINT>(WM_KILLFOCUS), messages[3].message);
}

TEST_F(TestWindow, WheelStepsAreMultiplesOfWheelDelta)
{
    // Each row holds whole steps, precise steps, the flipped flag and the expected delta. The
    // precise value counts when it is not zero, so 0.5 gives 60 although the whole step is 0; a
    // precise 0 falls back to the whole steps, giving 120. Flipped scrolling changes the sign: 2
    // steps give -240.
    const std::vector<std::tuple<int, float, bool, short>> cases = {
        {1, 1.0f, false, 120}, {-1, -1.0f, false, -120}, {0, 0.5f, false, 60}, {2, 2.0f, true, -240}, {1, 0.0f, false, 120}};
    for (const auto& c : cases)
        PushWheel(std::get<0>(c), std::get<1>(c), std::get<2>(c));
    std::vector<Message> messages = Pump();
    // All the steps were queued before pumping, so equal sizes also show that wheel events are not
    // merged.
    ASSERT_EQ(cases.size(), messages.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(static_cast<UINT>(WM_MOUSEWHEEL), messages[i].message);
        EXPECT_EQ(std::get<3>(cases[i]), GET_WHEEL_DELTA_WPARAM(messages[i].wParam)) << i;
    }
}

TEST_F(TestWindow, EachExitOfATrackedMouseGivesOneLeave)
{
    PushMotion(5, 5);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    PushMotion(6, 6);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    // The mouse has already left, so a second leave without motion in between gives no message.
    // Entering gives none either.
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE, WM_MOUSEMOVE, WM_MOUSELEAVE}), PumpIds());

    // Tracking asked for while the mouse is outside reports the leave at once.
    TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    EXPECT_EQ((std::vector<UINT>{WM_MOUSELEAVE}), PumpIds());
}

TEST_F(TestWindow, OneDropOfSeveralFilesIsOneMessage)
{
    // Files are gathered between SDL_DROPBEGIN and SDL_DROPCOMPLETE, and the one message is made
    // from the whole set.
    PushDrop(SDL_DROPBEGIN);
    PushDrop(SDL_DROPFILE, "/tmp/a.png");
    PushDrop(SDL_DROPFILE, u8"/tmp/\u00FCber \U0001F600.xml");
    PushDrop(SDL_DROPFILE, "/tmp/c");
    PushDrop(SDL_DROPCOMPLETE);
    std::vector<Message> messages = Pump();
    ASSERT_EQ(1u, messages.size());
    ASSERT_EQ(static_cast<UINT>(WM_DROPFILES), messages[0].message);
    // The message's wParam is the drop handle itself. It stays usable for queries until
    // DragFinish, which the receiver has to call.
    HDROP drop = reinterpret_cast<HDROP>(messages[0].wParam);

    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    ASSERT_EQ(3u, DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
    wchar_t name[1024];
    std::vector<std::wstring> names;
    for (UINT i = 0; i < 3; ++i)
    {
        // The result is the count of characters copied, without the terminating zero, so it serves
        // as the string's length.
        UINT length = DragQueryFileW(drop, i, name, 1024);
        names.emplace_back(name, length);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"/tmp/a.png", L"/tmp/\u00FCber \U0001F600.xml", L"/tmp/c"}), names);
    EXPECT_EQ(10u, DragQueryFileW(drop, 0, nullptr, 0)) << "length without the terminating zero";
    wchar_t small[4];
    // A buffer of 4 has room for 3 characters and the zero, so the name is cut to "/tm" and still
    // terminated.
    EXPECT_EQ(3u, DragQueryFileW(drop, 0, small, 4));
    EXPECT_EQ(std::wstring(L"/tm"), small);
    // Valid indices are 0 to 2; one past the end copies nothing and returns 0.
    EXPECT_EQ(0u, DragQueryFileW(drop, 3, name, 1024));

    DragFinish(drop);
    EXPECT_EQ(0u, DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0)) << "a finished drop is gone";
}

TEST_F(TestWindow, WindowThatRefusesFilesGetsNoDrop)
{
    // Refusal applies to the whole sequence: not even an empty WM_DROPFILES may arrive on
    // completion.
    DragAcceptFiles(window, FALSE);
    PushDrop(SDL_DROPBEGIN);
    PushDrop(SDL_DROPFILE, "/tmp/a.png");
    PushDrop(SDL_DROPCOMPLETE);
    EXPECT_TRUE(PumpIds().empty());
}

TEST_F(TestWindow, WindowEventsBecomeActivationCloseAndQuit)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ((std::vector<UINT>{WM_ACTIVATE, WM_SETFOCUS, WM_CLOSE}), PumpIds());
    EXPECT_EQ(window, GetForegroundWindow());

    // The quit is requested first but delivered last, because it is held back until the posted
    // messages have been taken.
    PostQuitMessage(3);
    PostMessageW(window, WM_USER, 1, 2);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_USER), msg.message) << "posted messages come before the quit";
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(3u, msg.wParam);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit is delivered once";
}
