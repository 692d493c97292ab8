#pragma once

// State shared by the stand-in's own source files.

#include "platform/win32/Win32Sdl.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Window.h"

#include <string>
#include <vector>

namespace Win32::Detail
{

struct WindowRecord
{
    std::wstring className;
    WNDPROC procedure = nullptr;
    HCURSOR classCursor = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool acceptsFiles = false;
    bool leaveTracking = false;
    bool mouseInside = false;
    WPARAM heldButtons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    POINT mouse = {0, 0};   // last client position
};

// The record of a live window of this stand-in, or null.
WindowRecord* FindWindowRecord(HWND window);
std::vector<HWND> AllWindows();
HWND GetForegroundWindowRecord();
void SetForegroundWindowRecord(HWND window);

// The message queue.
void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ForgetWindowMessages(HWND window);
void TranslateSdlEvent(SDL_Event& event);

// Drops.
HDROP CreateDrop(std::vector<std::wstring> files);

// Cursors: advances an animated current cursor.
void AnimateCurrentCursor();

// Text.
std::string ToUtf8(LPCWSTR text);
std::wstring FromUtf8(const std::string& text);
// Copies text with its terminating zero into a buffer of capacity characters; false (nothing
// written but the zero, when there is room for it) when it does not fit.
bool CopyToBuffer(const std::wstring& text, LPWSTR buffer, std::size_t capacity);

// Files.
bool ReadWholeFile(const std::string& path, std::string& contents, std::size_t limit);
std::string ExecutableFolderUtf8();
// Creates every missing folder of the path; true when the folder exists afterwards.
bool MakeFolders(const std::string& path);
// The home folder ($HOME, else the password database).
std::string HomeFolder();
// An XDG base folder: the variable when it holds an absolute path, else home + "/" + fallback.
std::string XdgFolder(const char* variable, const char* fallback);

// Desktop settings: records a wallpaper or screen-saver request for a file in the allowed folder.
bool RecordDesktopRequest(const char* kind, const std::wstring& path);
// The value of "XDG_<name>_DIR" in user-dirs.dirs text; empty when missing.
std::string UserDirFromText(const std::string& text, const std::string& name, const std::string& home);

} // namespace Win32::Detail
