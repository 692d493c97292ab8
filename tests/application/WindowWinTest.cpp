/*
 * Drives the window wrapper and then asks Win32 and SDL about the same handle, so the wrapper's
 * own answers are backed by what the system reports. Each test builds its own window from one
 * shared class name, changes it through setters and reads back styles, rectangles or the title.
 * The window lives as long as the local object, which the last test relies on to see the handle
 * die.
 */
#include "Kavo/application/WindowWin.h"

#include "platform/win32/Windows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

using namespace Kavo;

namespace
{

const wchar_t* const RenderWindowClass = L"Kavo_render_window";

// Drops the visible bit so that a style comparison holds whether or not the window is shown.
DWORD StyleBits(HWND handle) { return static_cast<DWORD>(GetWindowLongW(handle, GWL_STYLE)) & ~WS_VISIBLE; }

} // namespace

TEST(WindowWin, CreatedHiddenAsAPopupThenShown)
{
    WindowWin window(IntRect(10, 20, 320, 240), RenderWindowClass);
    ASSERT_NE(window.GetHandle(), nullptr);
    EXPECT_EQ(window.GetClassName(), RenderWindowClass);
    EXPECT_EQ(window.GetRect(), IntRect(10, 20, 320, 240));
    EXPECT_EQ(window.GetClientRect(), IntRect(0, 0, 320, 240));
    EXPECT_FALSE(window.IsVisible() || window.IsFullScreen() || window.IsBordered());
    EXPECT_TRUE(window.GetTitle().empty());
    EXPECT_EQ(StyleBits(window.GetHandle()), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window.GetHandle(), GWL_EXSTYLE)), 0x00040010u);
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));

    window.SetVisible(true);
    EXPECT_TRUE(window.IsVisible());
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
    window.SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));

    window.SetTitle(L"Velmora \u00E9");
    EXPECT_EQ(window.GetTitle(), L"Velmora \u00E9");
    // SDL hands out titles as UTF-8, so the accented letter shows that the wide title was
    // converted and not cut down to single bytes.
    EXPECT_STREQ(SDL_GetWindowTitle(SdlWindowFromHwnd(window.GetHandle())), u8"Velmora \u00E9");
}

TEST(WindowWin, StylesFollowTheFlags)
{
    WindowWin window(IntRect(0, 0, 200, 100), RenderWindowClass);
    struct Case
    {
        bool fullScreen;
        bool bordered;
        // Full screen adds the top bit to the bordered style, 0x00CB0000 to 0x80CB0000, while
        // without a border both modes give the same value.
        DWORD style;
    } cases[] = {
        {false, true, 0x00CB0000},
        {true, true, 0x80CB0000},
        {true, false, 0x80000000},
        {false, false, 0x80000000},
    };
    // One window passes through the cases in turn, so bits left over from an earlier case would
    // show in the next.
    for (const Case& c : cases)
    {
        window.SetFullScreen(c.fullScreen);
        window.SetBordered(c.bordered);
        EXPECT_EQ(StyleBits(window.GetHandle()), c.style) << c.fullScreen << c.bordered;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window.GetHandle(), GWL_EXSTYLE)), 0x00040010u);
    }
}

TEST(WindowWin, ClientAndWindowRectanglesConvertBothWays)
{
    WindowWin window(IntRect(0, 0, 200, 100), RenderWindowClass);
    const IntRect client(100, 80, 640, 360);
    EXPECT_EQ(window.ClientToWindowRect(client), client); // a popup has no frame
    EXPECT_EQ(window.WindowToClientRect(client), client);

    window.SetBordered(true);
    // A RECT holds edges, not sizes: 100 + 640 = 740 and 80 + 360 = 440.
    RECT expected = {100, 80, 740, 440};
    AdjustWindowRectEx(&expected, 0x00CB0000, FALSE, 0x00040010);
    const IntRect outer = window.ClientToWindowRect(client);
    EXPECT_EQ(outer, IntRect(expected.left, expected.top, expected.right - expected.left,
                             expected.bottom - expected.top));
    EXPECT_NE(outer, client);
    EXPECT_EQ(window.WindowToClientRect(outer), client);

    window.SetClientRect(client);
    EXPECT_EQ(window.GetRect(), outer);
    EXPECT_EQ(window.GetClientRect(), IntRect(0, 0, 640, 360));

    window.SetRect(IntRect(5, 6, 300, 200));
    EXPECT_EQ(window.GetRect(), IntRect(5, 6, 300, 200));
    // Only sizes are compared, because GetClientRect reports its origin as 0, 0.
    EXPECT_EQ(window.GetClientRect().size, window.WindowToClientRect(IntRect(5, 6, 300, 200)).size);
}

TEST(WindowWin, DestructionDestroysTheWindowAndASecondWindowReusesTheClass)
{
    HWND first = nullptr;
    {
        WindowWin window(IntRect(0, 0, 64, 64), RenderWindowClass);
        first = window.GetHandle();
        ASSERT_TRUE(IsWindow(first));
    }
    // Asked before the second window exists, since Windows may give a freed handle value to a new
    // window.
    EXPECT_FALSE(IsWindow(first));
    WindowWin second(IntRect(0, 0, 64, 64), RenderWindowClass);
    EXPECT_TRUE(IsWindow(second.GetHandle()));
}
