#pragma once

// The Win32 scalar and handle types the engine is written against. This header is shared by every
// stand-in that takes a window (the Direct3D 9 device takes its focus window as an HWND).

#include <cstdint>

struct SDL_Window;

typedef std::int32_t BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::int32_t LONG;
typedef std::int32_t INT;
typedef std::int32_t HRESULT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::uint64_t ULONGLONG;
typedef std::int64_t LONGLONG;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A window handle is the stand-in's window, which wraps an SDL window created with an OpenGL context
// allowed. Only stand-ins convert between the two.
typedef struct HWND__* HWND;

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT
{
    LONG x;
    LONG y;
};

inline SDL_Window* SdlWindowFromHwnd(HWND window) { return reinterpret_cast<SDL_Window*>(window); }
inline HWND HwndFromSdlWindow(SDL_Window* window) { return reinterpret_cast<HWND>(window); }
