/*
 * Gives each test a fresh window whose procedure appends every message it receives to a static
 * list, and injects SDL events for that window. A test queues input with the Push helpers, then
 * calls Pump, which dispatches it through the procedure and returns a filtered copy of the list.
 * The list and the tracking flag are static because the procedure is a free callback without
 * access to the fixture, so SetUp has to reset both between tests.
 */
#include "Win32TestWindow.h"

#include <cstring>

namespace Win32Test
{

std::vector<Message> TestWindow::seen;
bool TestWindow::trackingArmed = false;

namespace
{

const wchar_t* const ClassName = L"Kavo_test_window";

// Behaves like the engine's procedure where it matters: arms leave tracking on a move, keeps
// WM_CLOSE for itself, leaves Alt+F4 to the default procedure.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before any handling, so messages answered here, such as WM_CLOSE, are listed too.
    TestWindow::seen.push_back({message, wParam, lParam});
    // A leave request is used up by one WM_MOUSELEAVE, so the flag allows one request per stay and
    // the leave message clears it for the next move.
    if (message == WM_MOUSEMOVE && !TestWindow::trackingArmed)
    {
        TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        TestWindow::trackingArmed = true;
    }
    if (message == WM_MOUSELEAVE)
        TestWindow::trackingArmed = false;
    // The default procedure would destroy the window on WM_CLOSE.
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A failed ASSERT returns from Push only; the test that called it runs on, marked as failed.
void Push(SDL_Event& event) { ASSERT_EQ(1, SDL_PushEvent(&event)) << SDL_GetError(); }

} // namespace

void TestWindow::SetUp()
{
    ASSERT_TRUE(Win32::EnsureVideo());
    // A class name can be registered once per process, while SetUp runs for each test.
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = ClassName;
        registered = RegisterClassExW(&windowClass) != 0;
        ASSERT_TRUE(registered);
    }
    window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_ACCEPTFILES, ClassName, L"", WS_POPUP, 0, 0, 320, 240,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    SDL_StartTextInput();
    // Must come before the focus event is pushed, or that event would be flushed as well.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); // forgets keys held in an earlier test
    Pump();
    // Pump leaves its record in the list; tests that read the list directly need it empty.
    seen.clear();
    trackingArmed = false;
}

void TestWindow::TearDown()
{
    // A test may already have destroyed its window.
    if (IsWindow(window))
        DestroyWindow(window);
    MSG msg;
    // Drops leftovers undispatched, so the next test does not receive them.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

std::vector<Message> TestWindow::Pump(bool withSetCursor)
{
    // Also forgets messages that reached the procedure directly since the last Pump.
    seen.clear();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::vector<Message> result;
    // WM_SIZE is left out even when WM_SETCURSOR is asked for.
    for (const Message& message : seen)
        if ((withSetCursor || message.message != WM_SETCURSOR) && message.message != WM_SIZE)
            result.push_back(message);
    return result;
}

std::vector<UINT> TestWindow::PumpIds()
{
    std::vector<UINT> ids;
    for (const Message& message : Pump())
        ids.push_back(message.message);
    return ids;
}

void TestWindow::PushKey(bool down, SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers, bool repeat)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    // SDL's field order puts the scancode before the key, unlike the parameters.
    event.key.keysym = {scancode, key, modifiers, 0};
    Push(event);
}

void TestWindow::PushText(const char* utf8)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    // The zeroed event supplies the terminator; longer text is cut.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    Push(event);
}

void TestWindow::PushMotion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId();
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void TestWindow::PushButton(bool down, Uint8 button, int x, int y)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void TestWindow::PushWheel(int y, float preciseY, bool flipped)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId();
    event.wheel.y = y;
    event.wheel.preciseY = preciseY;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

void TestWindow::PushWindowEvent(Uint8 kind)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId();
    event.window.event = kind;
    Push(event);
}

void TestWindow::PushDrop(SDL_EventType type, const char* file)
{
    SDL_Event event = {};
    event.type = type;
    event.drop.windowID = WindowId();
    // The receiver of a drop event frees the name with SDL_free, so it needs a copy from SDL's
    // allocator.
    event.drop.file = file ? SDL_strdup(file) : nullptr;
    Push(event);
}

} // namespace Win32Test
