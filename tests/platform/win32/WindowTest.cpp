/*
 * Checks the window, display and message box calls of the Win32 layer, partly against the state of
 * the SDL window behind the handle. The fixture tests start from the hidden, borderless 320 by 240
 * window made by TestWindow, change its visibility, style or place through Win32 calls and read
 * the result back. The other tests need no window of their own, and the message box test requires
 * a headless run.
 */
#include "Win32TestWindow.h"

#include "tests/support/LogCapture.h"

using Win32Test::TestWindow;

static RECT Rect(LONG left, LONG top, LONG right, LONG bottom) { return {left, top, right, bottom}; }

// EXPECT_EQ needs this to compare two RECT values, which have no equality of their own.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets a failed EXPECT_EQ print coordinates instead of raw bytes.
static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Passed both to the window and to AdjustWindowRectEx, so both work out the same frame.
static constexpr DWORD Bordered = 0x00CB0000;

TEST_F(TestWindow, WindowStartsHiddenAndShows)
{
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(SDL_GetWindowFlags(SdlWindowFromHwnd(window)) & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "answers the earlier visibility";
    EXPECT_TRUE(IsWindowVisible(window));
    // The answer is again the earlier state, now visible.
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(TestWindow, RectanglesAgreeWithTheFrameOfTheStyle)
{
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(Rect(0, 0, 320, 240), client);

    // A bordered style keeps the outer rectangle; the client area shrinks by the frame.
    SetWindowLongW(window, GWL_STYLE, Bordered);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(Rect(0, 0, 320, 240), outer);
    // Adjusting an empty rectangle leaves just the frame. If it were 8 wide at the sides and
    // bottom and 31 at the top, the result would be (-8, -31, 8, 8), and the client area 320 - 16
    // = 304 by 240 - 39 = 201.
    RECT adjusted = {0, 0, 0, 0};
    AdjustWindowRectEx(&adjusted, Bordered, FALSE, WS_EX_APPWINDOW | WS_EX_ACCEPTFILES);
    GetClientRect(window, &client);
    EXPECT_EQ(Rect(0, 0, 320 - (adjusted.right - adjusted.left), 240 - (adjusted.bottom - adjusted.top)), client);

    // Placing the outer rectangle of a wanted client area gives exactly that client area.
    RECT wanted = {100, 50, 100 + 640, 50 + 360};
    // Grows the wanted client area into the outer rectangle that SetWindowPos expects.
    AdjustWindowRectEx(&wanted, Bordered, FALSE, 0);
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, wanted.left, wanted.top, wanted.right - wanted.left,
                             wanted.bottom - wanted.top, SWP_NOSENDCHANGING));
    GetClientRect(window, &client);
    EXPECT_EQ(Rect(0, 0, 640, 360), client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(wanted, outer);
    // The client corner must land on 100, 50, the corner of the rectangle before the frame was
    // added around it.
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(100, origin.x);
    EXPECT_EQ(50, origin.y);
}

// The graphics device holds the window in full screen. Placed where the screen is, it stays there;
// placed anywhere else (leaving full screen for a window), it leaves full screen and takes the place.
TEST_F(TestWindow, AFullScreenWindowPlacedElsewhereLeavesFullScreenAndTakesThePlace)
{
    SDL_Window* sdlWindow = SdlWindowFromHwnd(window);
    ShowWindow(window, SW_SHOW);
    // The desktop mode includes the SDL_WINDOW_FULLSCREEN bit, so the checks below can test that
    // bit alone.
    ASSERT_EQ(0, SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP));
    RECT screen;
    GetWindowRect(window, &screen);
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, screen.left, screen.top, screen.right - screen.left,
                             screen.bottom - screen.top, SWP_NOSENDCHANGING));
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) << "the screen's own place";

    // The border is set while the window is still full screen, so the next placement has to leave
    // full screen and count the frame to reach a client area of 200 by 150.
    SetWindowLongW(window, GWL_STYLE, Bordered);
    RECT wanted = {40, 30, 40 + 200, 30 + 150};
    AdjustWindowRectEx(&wanted, Bordered, FALSE, 0);
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, wanted.left, wanted.top, wanted.right - wanted.left,
                             wanted.bottom - wanted.top, SWP_NOSENDCHANGING));
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN);
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(Rect(0, 0, 200, 150), client);
    EXPECT_EQ(wanted, outer);
}

TEST_F(TestWindow, DestroyedWindowGetsItsLastMessageAndLeavesNothingQueued)
{
    // Posted but never pumped, so it is still waiting when the window is destroyed.
    PostMessageW(window, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(window));
    // WM_DESTROY arrives during DestroyWindow itself, without a Pump, and the waiting WM_USER
    // never reaches the procedure.
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(static_cast<UINT>(WM_DESTROY), seen[0].message);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    RECT rect;
    EXPECT_FALSE(GetWindowRect(window, &rect));
    EXPECT_FALSE(SetWindowTextW(window, L"gone"));
}

TEST(Window, UnknownClassCreatesNothing)
{
    EXPECT_EQ(nullptr, CreateWindowExW(0, L"No such class", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr));
    // Read at once, before another call can replace the error code.
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
}

TEST(Display, HeadlessDisplayHasAUsableSize)
{
    DEVMODEW mode = {};
    // The structure's size has to be filled in before the call.
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_GT(mode.dmPelsWidth, 0u);
    EXPECT_GT(mode.dmPelsHeight, 0u);
    RECT workArea = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
    EXPECT_GT(workArea.right - workArea.left, 0);
    // The work area may be narrower than the screen but not wider. The check above comes first
    // because a negative width would turn into a huge DWORD.
    EXPECT_LE(static_cast<DWORD>(workArea.right - workArea.left), mode.dmPelsWidth);
}

TEST(MessageBox, WithoutADisplayTheBoxIsALogRow)
{
    // With a display, the boxes would wait for a click.
    ASSERT_TRUE(Win32::IsHeadless());
    KavoTest::LogCapture log;
    EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"Error creating device", L"Graphics Error", MB_ICONERROR));
    EXPECT_EQ(IDYES, MessageBoxA(nullptr, "Continue?", "Question", MB_YESNO));
    ASSERT_EQ(2u, log.Rows().size());
    // Both boxes give a row, but only one counts as an error; MB_ICONERROR is set on the first
    // alone.
    EXPECT_EQ(1u, log.ErrorCount());
    EXPECT_EQ("Message box \"Graphics Error\": Error creating device", log.Rows()[0].message);
}
