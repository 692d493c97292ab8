#pragma once

// The SDL side of the window stand-in, for the other stand-ins and for tests (engine code never
// includes this header).

#include "platform/win32/Win32Types.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Win32
{

// Starts SDL's video subsystem once for the process; false when there is no video at all.
bool EnsureVideo();

// True when message boxes cannot be shown (no display, or the offscreen or dummy driver).
bool IsHeadless();

// The virtual-key code of an SDL key, as a US-layout Windows keyboard gives it: the key code decides
// letters, digits and punctuation of the current layout, the scan code the rest; the keypad follows
// Num Lock. 0 for keys Windows has no code for.
UINT VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers);

// One image of a cursor file: ARGB pixels, top row first.
struct CursorImage
{
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels;
};

// A cursor file decoded: one image for a .cur file; for a .ani file the frames and the steps that show
// them (frame index and duration in milliseconds, in playing order).
struct CursorFile
{
    std::vector<CursorImage> frames;
    struct Step
    {
        std::size_t frame;
        std::uint32_t milliseconds;
    };
    std::vector<Step> steps;
};

// Decodes .cur and .ani bytes (uncompressed images of 1, 4, 8, 24 or 32 bits); false when the bytes
// are not such a file.
bool DecodeCursorFile(const std::vector<std::uint8_t>& bytes, CursorFile& file);

} // namespace Win32
