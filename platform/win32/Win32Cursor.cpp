/*
 * Implements the Win32 cursor calls on SDL. A handle is a pointer to a Cursor, and it is looked up
 * in the set of live cursors before it is used. SetCursor chooses the current cursor and starts
 * its animation clock, and AnimateCurrentCursor has to be called repeatedly to move the shown step
 * on. Changes of cursor, step or display count end in Apply, which passes the result to SDL. This
 * state is shared without a lock, so the calls must not overlap between threads.
 */
#include "platform/win32/Win32Internal.h"

#include <map>
#include <set>

namespace
{

struct Cursor
{
    bool shared = false;
    std::vector<SDL_Cursor*> frames; // null entries where SDL has no cursors (headless)
    // Each step indexes into frames, so several steps may show the same frame.
    std::vector<Win32::CursorFile::Step> steps;
};

std::set<Cursor*> liveCursors;
Cursor* currentCursor = nullptr;
// The cursor is visible at 0 or more. Two calls of ShowCursor(FALSE) from 0 give -2, and two calls
// with TRUE are needed to show it again.
int displayCount = 0;
Uint32 animationStart = 0;
// An index into the current cursor's steps, not into its frames.
std::size_t shownFrame = 0;

Cursor* FromHandle(HCURSOR handle)
{
    auto* cursor = reinterpret_cast<Cursor*>(handle);
    // The pointer is only compared with the live ones, so a stale or made-up handle gives null
    // without being followed.
    return liveCursors.count(cursor) ? cursor : nullptr;
}

HCURSOR ToHandle(Cursor* cursor) { return reinterpret_cast<HCURSOR>(cursor); }

SDL_SystemCursor SystemCursorOf(WORD id)
{
    switch (id)
    {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// The arrow's own id needs a test of its own, because unknown ids map to the arrow as well.
bool IsKnownSystemCursor(WORD id) { return id == 32512 || SystemCursorOf(id) != SDL_SYSTEM_CURSOR_ARROW; }

SDL_Cursor* CreateSdlCursor(const Win32::CursorImage& image)
{
    // The surface refers to these pixels without copying them, so they must outlive it.
    std::vector<std::uint32_t> pixels = image.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    return cursor;
}

// Shows the current cursor's frame for the given step, or hides the cursor.
void Apply()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Cursor* frame = nullptr;
    if (currentCursor && !currentCursor->steps.empty())
        frame = currentCursor->frames[currentCursor->steps[shownFrame].frame];
    if (frame)
        SDL_SetCursor(frame);
    else if (currentCursor)
        SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(currentCursor && displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

std::vector<std::uint8_t> ReadCursorBytes(LPCWSTR fileName)
{
    std::string contents;
    // Files above 16 MiB are refused. Failure gives no bytes, which the decoder then rejects.
    if (!fileName || !Win32::Detail::ReadWholeFile(Win32::Detail::ToUtf8(fileName), contents, 16u << 20))
        return {};
    return std::vector<std::uint8_t>(contents.begin(), contents.end());
}

} // namespace

namespace Win32::Detail
{

void AnimateCurrentCursor()
{
    // Cursors with one step have a length of 0 milliseconds; leaving here keeps a zero cycle out
    // of the division below.
    if (!currentCursor || currentCursor->steps.size() < 2)
        return;
    Uint64 cycle = 0;
    for (const auto& step : currentCursor->steps)
        cycle += step.milliseconds;
    // With steps of 100, 200 and 100 ms, 650 ms after the start is 250 in the cycle of 400; taking
    // off the first 100 leaves 150, inside step 1. The remainder is below the cycle, so the loop
    // stops before the steps run out.
    Uint64 elapsed = (SDL_GetTicks() - animationStart) % cycle;
    std::size_t step = 0;
    while (elapsed >= currentCursor->steps[step].milliseconds)
        elapsed -= currentCursor->steps[step++].milliseconds;
    if (step != shownFrame)
    {
        shownFrame = step;
        Apply();
    }
}

} // namespace Win32::Detail

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    static auto& systemCursors = *new std::map<WORD, Cursor*>; // shared for the whole process
    if (instance || !IS_INTRESOURCE(name) || !IsKnownSystemCursor(LOWORD(reinterpret_cast<ULONG_PTR>(name))))
    {
        SetLastError(1813); // ERROR_RESOURCE_TYPE_NOT_FOUND
        return nullptr;
    }
    WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    // A reference into the map: a new entry is filled in place, and later loads of the same id
    // return the same handle.
    Cursor*& cursor = systemCursors[id];
    if (!cursor)
    {
        // The single frame stays null when video cannot start, and Apply then falls back to SDL's
        // default cursor.
        cursor = new Cursor{true, {nullptr}, {{0, 0}}};
        if (Win32::EnsureVideo())
            cursor->frames[0] = SDL_CreateSystemCursor(SystemCursorOf(id));
        liveCursors.insert(cursor);
    }
    return ToHandle(cursor);
}

HCURSOR LoadCursorFromFileW(LPCWSTR fileName)
{
    Win32::CursorFile file;
    if (!Win32::DecodeCursorFile(ReadCursorBytes(fileName), file))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto* cursor = new Cursor{false, {}, file.steps};
    bool video = Win32::EnsureVideo();
    // A frame that SDL could not make still takes its place as null, since the steps refer to
    // frames by position.
    for (const Win32::CursorImage& image : file.frames)
        cursor->frames.push_back(video ? CreateSdlCursor(image) : nullptr);
    liveCursors.insert(cursor);
    return ToHandle(cursor);
}

// Shared system cursors are never destroyed; destroying the cursor on screen puts the arrow there.
BOOL DestroyCursor(HCURSOR handle)
{
    Cursor* cursor = FromHandle(handle);
    if (!cursor)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (cursor->shared)
        return TRUE;
    // Must come before the frames are freed, or the current cursor would point at deleted memory.
    if (cursor == currentCursor)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    liveCursors.erase(cursor);
    for (SDL_Cursor* frame : cursor->frames)
        if (frame)
            SDL_FreeCursor(frame);
    delete cursor;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR handle)
{
    HCURSOR previous = ToHandle(currentCursor);
    Cursor* cursor = FromHandle(handle);
    // A null handle is valid and hides the cursor; an unknown one changes nothing.
    if (handle && !cursor)
    {
        SetLastError(1402); // ERROR_INVALID_CURSOR_HANDLE
        return nullptr;
    }
    // Setting the same cursor again leaves its animation running instead of restarting it at the
    // first step.
    if (cursor != currentCursor)
    {
        currentCursor = cursor;
        animationStart = SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_VIDEO) ? SDL_GetTicks() : 0;
        shownFrame = 0;
    }
    Apply();
    return previous;
}

int ShowCursor(BOOL show)
{
    displayCount += show ? 1 : -1;
    Apply();
    return displayCount;
}

BOOL SetCursorPos(int x, int y)
{
    if (!Win32::EnsureVideo())
        return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point || !Win32::EnsureVideo())
        return FALSE;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return TRUE;
}
