#pragma once

// A window of a test class whose procedure records every message, and helpers that inject SDL events
// and pump them through PeekMessageW, TranslateMessage and DispatchMessageW as the engine's loop does.

#include "platform/win32/Win32Sdl.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Win32Test
{

struct Message
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class TestWindow : public ::testing::Test
{
public:
    static std::vector<Message> seen;
    static bool trackingArmed;

protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches everything waiting and returns what the procedure saw, without WM_SETCURSOR and the
    // window's own show/size noise unless asked.
    std::vector<Message> Pump(bool withSetCursor = false);
    std::vector<UINT> PumpIds();

    void PushKey(bool down, SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers = KMOD_NUM, bool repeat = false);
    void PushText(const char* utf8);
    void PushMotion(int x, int y);
    void PushButton(bool down, Uint8 button, int x, int y);
    void PushWheel(int y, float preciseY, bool flipped = false);
    void PushWindowEvent(Uint8 kind);
    void PushDrop(SDL_EventType type, const char* file = nullptr);

    Uint32 WindowId() const { return SDL_GetWindowID(SdlWindowFromHwnd(window)); }

    HWND window = nullptr;
};

} // namespace Win32Test
