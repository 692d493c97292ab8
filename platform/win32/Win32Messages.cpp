/*
 * Emulates the Win32 message queue on top of SDL. PeekMessageW pumps SDL, looks for a wanted
 * queued message, and translates one SDL event at a time until something matches or SDL runs dry.
 * The translators append through PostToQueue and keep mouse state in the WindowRecord and keyboard
 * state in file-level variables, so events must be handled in the order SDL produced them.
 * queueMutex guards the queue and the quit flag and is not recursive, so code holding it must not
 * call PostToQueue. Dropped file lists stay in liveDrops until DragFinish or ForgetWindowMessages
 * frees them.
 */
#include "platform/win32/Win32Internal.h"
#include "platform/win32/Win32KeyEventState.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <set>

namespace Win32::Detail
{
namespace
{

std::mutex queueMutex;
std::deque<MSG> queue;
bool quitPosted = false;
int quitCode = 0;

// Keyboard state the translation needs beyond a single SDL event.
Uint16 lastModifiers = 0;
bool altPressedAlone = false;
// Alt in the state of the window system's key event just reported, for the SDL key event after it.
Win32::KeyEventAlt systemEventAlt = Win32::KeyEventAlt::Unknown;
std::set<UINT> keysDown;

// Files of the drop in progress (SDL sends DROPBEGIN, one DROPFILE per file, DROPCOMPLETE).
HWND dropWindow = nullptr;
std::vector<std::wstring> droppedFiles;

struct DropFiles
{
    std::vector<std::wstring> files;
};
// Addresses of the lists handed out as HDROP. Handles are looked up here before they are
// dereferenced, so an unknown or already finished one is ignored.
std::set<DropFiles*> liveDrops;

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {window, message, wParam, lParam, SDL_GetTicks(), {0, 0}};
    int x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&x, &y);
    msg.pt = {x, y};
    return msg;
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && window != reinterpret_cast<HWND>(-1) && msg.hwnd != window)
        return false;
    if (window == reinterpret_cast<HWND>(-1) && msg.hwnd)
        return false;
    // Zero for both bounds means no filter. Otherwise the range includes both ends, and a minimum
    // above the maximum matches nothing.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

HWND WindowOfEvent(Uint32 windowId)
{
    // An id of 0, or one SDL does not know, falls back to the foreground window. The final lookup
    // turns a handle without a record into null, so callers that get a window may dereference
    // FindWindowRecord at once.
    SDL_Window* sdlWindow = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    HWND window = sdlWindow ? HwndFromSdlWindow(sdlWindow) : GetForegroundWindowRecord();
    return FindWindowRecord(window) ? window : nullptr;
}

// Control together with Alt does not count as Alt, since that pair is how AltGr appears on Windows
// and AltGr types ordinary characters.
bool AltHeld(Uint16 modifiers) { return (modifiers & KMOD_ALT) && !(modifiers & KMOD_CTRL); }

WPARAM ModifierFlags(Uint16 modifiers)
{
    return ((modifiers & KMOD_SHIFT) ? MK_SHIFT : 0) | ((modifiers & KMOD_CTRL) ? MK_CONTROL : 0);
}

// lParam of a key message: repeat count 1, context code (Alt) in bit 29, previous state in bit 30,
// transition in bit 31. Reserved bit 25 notes Control without Alt for TranslateMessage.
constexpr DWORD ControlHeldBit = 1u << 25;

LPARAM KeyParameter(bool altContext, bool controlHeld, bool wasDown, bool released)
{
    DWORD bits = 1;
    if (altContext)
        bits |= 1u << 29;
    if (controlHeld)
        bits |= ControlHeldBit;
    if (wasDown)
        bits |= 1u << 30;
    if (released)
        bits |= 1u << 31;
    // Going through LONG makes bit 31 the sign, so a release gives a negative lParam. Alt+X
    // pressed gives 0x20000001; its release sets bits 29, 30 and 31 and gives 0xE0000001 in the
    // low 32 bits.
    return static_cast<LPARAM>(static_cast<LONG>(bits));
}

bool IsModifierKey(UINT virtualKey)
{
    return virtualKey == VK_MENU || virtualKey == VK_CONTROL || virtualKey == VK_SHIFT;
}

// SDL's modifiers, with Alt where the key event itself says Alt is held and SDL has lost it.
Uint16 KeyModifiers(const SDL_KeyboardEvent& key, UINT virtualKey)
{
    Uint16 modifiers = key.keysym.mod;
    if (systemEventAlt == Win32::KeyEventAlt::Held && !IsModifierKey(virtualKey) && !(modifiers & KMOD_ALT))
        modifiers |= KMOD_LALT;
    // The window system's report serves one key event and is then reset, even when the key is
    // itself a modifier, so a stale Held cannot mark a later key as Alt.
    systemEventAlt = Win32::KeyEventAlt::Unknown;
    return modifiers;
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    HWND window = WindowOfEvent(key.windowID);
    UINT virtualKey = Win32::VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
    const Uint16 modifiers = KeyModifiers(key, virtualKey);
    // Recorded before the window check, because text and mouse events carry no modifiers of their
    // own and read these.
    lastModifiers = modifiers;
    if (!window)
        return;
    bool pressed = key.type == SDL_KEYDOWN;
    bool wasDown = keysDown.count(virtualKey) != 0 || key.repeat != 0;
    bool systemKey = AltHeld(modifiers) || virtualKey == VK_F10;
    if (virtualKey == VK_MENU)
    {
        // Alt alone gives WM_SYSKEYDOWN and WM_SYSKEYUP; after Alt+key its release is a plain WM_KEYUP.
        if (pressed && !wasDown)
            altPressedAlone = true;
        // The usual Alt test cannot decide Alt's own release, since the modifiers may no longer
        // include Alt then; the remembered press decides instead. Alt, X, release X, release Alt
        // ends in WM_KEYUP because X cleared altPressedAlone.
        systemKey = pressed ? !(modifiers & KMOD_CTRL) : altPressedAlone;
    }
    else if (pressed)
        altPressedAlone = false;
    if (pressed)
        keysDown.insert(virtualKey);
    else
        keysDown.erase(virtualKey);
    UINT message = pressed ? (systemKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (systemKey ? WM_SYSKEYUP : WM_KEYUP);
    bool altContext = AltHeld(modifiers) || (virtualKey == VK_MENU && systemKey);
    bool controlHeld = (modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT);
    PostToQueue(window, message, virtualKey, KeyParameter(altContext, controlHeld, pressed ? wasDown : true, !pressed));
}

// One WM_CHAR per code point (WM_SYSCHAR while Alt is held).
void TranslateText(const SDL_TextInputEvent& text)
{
    HWND window = WindowOfEvent(text.windowID);
    if (!window)
        return;
    UINT message = AltHeld(lastModifiers) ? WM_SYSCHAR : WM_CHAR;
    for (wchar_t character : FromUtf8(text.text))
        PostToQueue(window, message, static_cast<WPARAM>(character), 1);
}

// The casts keep the low 16 bits, so a captured mouse left of the window survives: x = -5 becomes
// 0xFFFB, which GET_X_LPARAM reads back as -5.
LPARAM PointParameter(int x, int y) { return MAKELPARAM(static_cast<short>(x), static_cast<short>(y)); }

bool InsideClient(HWND window, int x, int y)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(SdlWindowFromHwnd(window), &width, &height);
    return x >= 0 && y >= 0 && x < width && y < height;
}

// Goes into the queue ahead of the mouse message it belongs to, so the procedure can set the
// cursor first. Points outside the client area, possible during capture, get none.
void PostSetCursor(HWND window, int x, int y, UINT mouseMessage)
{
    if (InsideClient(window, x, y))
        PostToQueue(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, mouseMessage));
}

void TranslateMotion(const SDL_MouseMotionEvent& motion)
{
    HWND window = WindowOfEvent(motion.windowID);
    if (!window)
        return;
    WindowRecord& record = *FindWindowRecord(window);
    record.mouse = {motion.x, motion.y};
    // This sets the flag but never clears it: during capture, motion outside the window still
    // arrives, and the leave event is what ends mouseInside.
    if (InsideClient(window, motion.x, motion.y))
        record.mouseInside = true;
    PostSetCursor(window, motion.x, motion.y, WM_MOUSEMOVE);
    PostToQueue(window, WM_MOUSEMOVE, record.heldButtons | ModifierFlags(lastModifiers),
                PointParameter(motion.x, motion.y));
}

struct ButtonMessages
{
    WPARAM flag;
    UINT down;
    UINT up;
};

bool ButtonMessagesOf(Uint8 button, ButtonMessages& messages)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        messages = {MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP};
        return true;
    case SDL_BUTTON_RIGHT:
        messages = {MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP};
        return true;
    case SDL_BUTTON_MIDDLE:
        messages = {MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP};
        return true;
    default:
        return false;
    }
}

// While a button is held the mouse is captured, so its release reaches the window even outside it.
void UpdateCapture(WPARAM heldBefore, WPARAM heldAfter)
{
    // Only a window's first press and last release change the capture. With left held, pressing
    // and releasing right goes from MK_LBUTTON to both bits and back, and neither branch runs.
    if (!heldBefore && heldAfter)
        SDL_CaptureMouse(SDL_TRUE);
    else if (heldBefore && !heldAfter)
        SDL_CaptureMouse(SDL_FALSE);
}

void TranslateButton(const SDL_MouseButtonEvent& button)
{
    HWND window = WindowOfEvent(button.windowID);
    ButtonMessages messages;
    if (!window || !ButtonMessagesOf(button.button, messages))
        return;
    WindowRecord& record = *FindWindowRecord(window);
    bool pressed = button.type == SDL_MOUSEBUTTONDOWN;
    WPARAM heldBefore = record.heldButtons;
    if (!pressed && !(heldBefore & messages.flag))
        return; // a release whose press this window never saw
    // Updated before posting, so wParam shows the state after the event: a left press with Shift
    // carries MK_LBUTTON | MK_SHIFT, its release just MK_SHIFT.
    record.heldButtons = pressed ? heldBefore | messages.flag : heldBefore & ~messages.flag;
    record.mouse = {button.x, button.y};
    UpdateCapture(heldBefore, record.heldButtons);
    if (pressed)
        PostSetCursor(window, button.x, button.y, messages.down);
    PostToQueue(window, pressed ? messages.down : messages.up, record.heldButtons | ModifierFlags(lastModifiers),
                PointParameter(button.x, button.y));
}

// A window that loses the mouse (focus gone while a button is held) gets the releases it will
// otherwise never see, at the last known position.
void ReleaseHeldButtons(HWND window)
{
    WindowRecord& record = *FindWindowRecord(window);
    const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    for (Uint8 button : buttons)
    {
        ButtonMessages messages;
        ButtonMessagesOf(button, messages);
        if (!(record.heldButtons & messages.flag))
            continue;
        // Each bit goes before its message is posted, as with a real release. With left and right
        // held, WM_LBUTTONUP carries MK_RBUTTON and WM_RBUTTONUP carries 0.
        record.heldButtons &= ~messages.flag;
        PostToQueue(window, messages.up, record.heldButtons, PointParameter(record.mouse.x, record.mouse.y));
    }
    // Needed here because clearing heldButtons directly bypasses UpdateCapture.
    SDL_CaptureMouse(SDL_FALSE);
}

void TranslateWheel(const SDL_MouseWheelEvent& wheel)
{
    HWND window = WindowOfEvent(wheel.windowID);
    if (!window)
        return;
    WindowRecord& record = *FindWindowRecord(window);
    float notches = wheel.preciseY != 0.0f ? wheel.preciseY : static_cast<float>(wheel.y);
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    // WHEEL_DELTA is 120, so half a notch gives 60. The clamp keeps 300 notches, 36000, at 32767
    // instead of wrapping to a negative scroll in the 16-bit high word.
    long delta = std::lround(notches * WHEEL_DELTA);
    delta = std::clamp<long>(delta, -32768, 32767);
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here, so the last
    // client position is converted.
    POINT screen = record.mouse;
    ClientToScreen(window, &screen);
    PostToQueue(window, WM_MOUSEWHEEL,
                MAKEWPARAM(record.heldButtons | ModifierFlags(lastModifiers), static_cast<short>(delta)),
                PointParameter(screen.x, screen.y));
}

void TranslateFocus(HWND window, bool gained)
{
    if (gained)
    {
        SetForegroundWindowRecord(window);
        PostToQueue(window, WM_ACTIVATE, WA_ACTIVE, 0);
        PostToQueue(window, WM_SETFOCUS, 0, 0);
        return;
    }
    // Losing the focus resets the input state, since the key and button releases will go
    // elsewhere; a key left in keysDown would make its next press look like a repeat.
    ReleaseHeldButtons(window);
    keysDown.clear();
    altPressedAlone = false;
    lastModifiers = 0;
    // Cleared just when it still names this window, so a focus gain of another window handled
    // earlier is kept.
    if (GetForegroundWindowRecord() == window)
        SetForegroundWindowRecord(nullptr);
    PostToQueue(window, WM_ACTIVATE, WA_INACTIVE, 0);
    PostToQueue(window, WM_KILLFOCUS, 0, 0);
}

LPARAM SizeParameter(HWND window)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(SdlWindowFromHwnd(window), &width, &height);
    return MAKELPARAM(width, height);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    // An event without a window id is dropped, because WindowOfEvent would otherwise attribute it
    // to the foreground window.
    if (!window || !event.windowID)
        return;
    WindowRecord& record = *FindWindowRecord(window);
    switch (event.event)
    {
    case SDL_WINDOWEVENT_ENTER:
        record.mouseInside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        record.mouseInside = false;
        // Tracking is one-shot: the flag is cleared with the WM_MOUSELEAVE it causes, and the
        // program must call TrackMouseEvent again for the next one.
        if (record.leaveTracking)
        {
            record.leaveTracking = false;
            PostToQueue(window, WM_MOUSELEAVE, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        TranslateFocus(window, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        TranslateFocus(window, false);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
        PostToQueue(window, WM_SIZE, SIZE_RESTORED, SizeParameter(window));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        PostToQueue(window, WM_SIZE, SIZE_MAXIMIZED, SizeParameter(window));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        PostToQueue(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        PostToQueue(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void TranslateDrop(SDL_DropEvent& drop)
{
    HWND window = WindowOfEvent(drop.windowID);
    // A file for another window than the current drop's starts a new list, so files of two windows
    // are not mixed; this also covers a file that arrives without a DROPBEGIN.
    if (drop.type == SDL_DROPBEGIN || (drop.type == SDL_DROPFILE && dropWindow != window))
    {
        dropWindow = window;
        droppedFiles.clear();
    }
    if (drop.type == SDL_DROPFILE && drop.file)
        droppedFiles.push_back(FromUtf8(drop.file));
    if (drop.type == SDL_DROPCOMPLETE)
    {
        WindowRecord* record = FindWindowRecord(dropWindow);
        if (record && record->acceptsFiles && !droppedFiles.empty())
            PostToQueue(dropWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(CreateDrop(droppedFiles)), 0);
        dropWindow = nullptr;
        droppedFiles.clear();
    }
    // The receiver of a drop event owns the string, so it is freed for each drop type, including
    // DROPTEXT, whose text is not used.
    SDL_free(drop.file);
    drop.file = nullptr;
}

// SDL_QUIT now only comes from a signal: every window is asked to close.
void TranslateQuit()
{
    for (HWND window : AllWindows())
        PostToQueue(window, WM_CLOSE, 0, 0);
}

// SDL events are translated one at a time, only when the queue holds nothing wanted, so that the
// window procedure has seen every earlier message (and armed leave tracking, say) before the next
// event is looked at.
bool TranslateNextSdlEvent()
{
    SDL_Event event;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0)
        return false;
    TranslateSdlEvent(event);
    return true;
}

bool TakeQueued(MSG& message, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    auto found = std::find_if(queue.begin(), queue.end(),
                              [&](const MSG& msg) { return Matches(msg, window, filterMin, filterMax); });
    if (found == queue.end())
        return false;
    message = *found;
    if (remove)
        queue.erase(found);
    return true;
}

bool TakeQuit(MSG& message, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    bool wanted = (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    if (!quitPosted || !wanted)
        return false;
    message = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0);
    if (remove)
        quitPosted = false;
    return true;
}

void FreeDrop(WPARAM drop)
{
    auto* files = reinterpret_cast<DropFiles*>(drop);
    if (liveDrops.erase(files))
        delete files;
}

} // namespace

void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = MakeMessage(window, message, wParam, lParam);
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.push_back(msg);
}

void ForgetWindowMessages(HWND window)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    // The queued message holds the handle to its file list, so the list is freed before the
    // message is removed.
    for (const MSG& msg : queue)
        if (msg.hwnd == window && msg.message == WM_DROPFILES)
            FreeDrop(msg.wParam);
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const MSG& msg) { return msg.hwnd == window; }),
                queue.end());
    if (dropWindow == window)
        dropWindow = nullptr;
}

void TranslateSdlEvent(SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_SYSWMEVENT:
        systemEventAlt = Win32::AltOfSystemEvent(event.syswm);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        TranslateDrop(event.drop);
        break;
    case SDL_QUIT:
        TranslateQuit();
        break;
    default:
        break;
    }
}

// The list's address serves as the handle. Ownership passes to whoever receives WM_DROPFILES, who
// ends it with DragFinish.
HDROP CreateDrop(std::vector<std::wstring> files)
{
    auto* drop = new DropFiles{std::move(files)};
    liveDrops.insert(drop);
    return reinterpret_cast<HDROP>(drop);
}

} // namespace Win32::Detail

using namespace Win32::Detail;

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message)
        return FALSE;
    AnimateCurrentCursor();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_PumpEvents();
    // Posted messages come before new SDL input, and WM_QUIT comes after both. With a filter,
    // events that translate to unwanted messages stay queued for a later call.
    do
    {
        if (TakeQueued(*message, window, filterMin, filterMax, remove))
            return TRUE;
    } while (TranslateNextSdlEvent());
    return TakeQuit(*message, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// Characters of keys that have no text of their own: Backspace, Tab, Enter, Escape and Control with a
// letter. Everything else that types comes from SDL's text input as WM_CHAR already.
static WPARAM ControlCharacterOf(WPARAM virtualKey, LPARAM keyParameter)
{
    bool control = (static_cast<DWORD>(keyParameter) & ControlHeldBit) != 0;
    // Ctrl+A gives 1 and Ctrl+Z gives 26, as in ASCII. Control with another key, Enter included,
    // gives no character.
    if (control && virtualKey >= 'A' && virtualKey <= 'Z')
        return virtualKey - 'A' + 1;
    if (control)
        return 0;
    switch (virtualKey)
    {
    // These key codes equal their ASCII control characters (8, 9, 13, 27), so the code is returned
    // unchanged.
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return virtualKey;
    default:
        return 0;
    }
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message)
        return FALSE;
    bool keyMessage = message->message == WM_KEYDOWN || message->message == WM_KEYUP ||
                      message->message == WM_SYSKEYDOWN || message->message == WM_SYSKEYUP;
    // Just WM_KEYDOWN adds a character; system keys and releases still return TRUE. The WM_CHAR
    // copies the key's lParam without the private ControlHeldBit.
    if (message->message == WM_KEYDOWN)
    {
        if (WPARAM character = ControlCharacterOf(message->wParam, message->lParam))
        {
            // The character is the next message, ahead of everything already queued.
            LPARAM parameter = static_cast<LPARAM>(static_cast<LONG>(static_cast<DWORD>(message->lParam) & ~ControlHeldBit));
            MSG charMessage = MakeMessage(message->hwnd, WM_CHAR, character, parameter);
            std::lock_guard<std::mutex> lock(queueMutex);
            queue.push_front(charMessage);
        }
    }
    return keyMessage ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(window);
    if (!record)
        return 0;
    return record->procedure(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed: the message is queued without one and DispatchMessageW ignores it,
    // so the message loop has to handle it.
    if (window && !FindWindowRecord(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostToQueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    quitPosted = true;
    quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt context, so Alt+F4 closes and a bare F4 does not. Sending WM_CLOSE
        // lets the window's own procedure refuse before the case above destroys it.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETCURSOR:
    {
        WindowRecord* record = FindWindowRecord(window);
        if (record && LOWORD(lParam) == HTCLIENT && record->classCursor)
        {
            SetCursor(record->classCursor);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return 0;
    }
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || !(track->dwFlags & TME_LEAVE))
        return FALSE;
    WindowRecord* record = FindWindowRecord(track->hwndTrack);
    if (!record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Tracking asked for while the mouse is already outside reports the leave at once.
    if (!record->mouseInside)
        PostToQueue(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    else
        record->leaveTracking = true;
    return TRUE;
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity)
{
    auto* files = reinterpret_cast<DropFiles*>(drop);
    if (!liveDrops.count(files))
        return 0;
    // An index of 0xFFFFFFFF asks for the number of files, and a null buffer for the length of a
    // name without its terminator.
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(files->files.size());
    if (index >= files->files.size())
        return 0;
    const std::wstring& name = files->files[index];
    if (!file)
        return static_cast<UINT>(name.size());
    if (capacity == 0)
        return 0;
    // One place is kept for the terminator: a name of 10 characters with capacity 5 is cut to 4,
    // and 4 is returned. The check above keeps capacity - 1 from wrapping.
    std::size_t length = std::min<std::size_t>(name.size(), capacity - 1);
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), file);
    file[length] = L'\0';
    return static_cast<UINT>(length);
}

void DragFinish(HDROP drop) { FreeDrop(reinterpret_cast<WPARAM>(drop)); }
