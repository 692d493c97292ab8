#pragma once

// Hooks for tests: fakes for the parts of the desktop that tests must not touch, and the record of
// desktop requests that the stand-in keeps instead of changing the desktop.

#include <functional>
#include <string>
#include <vector>

namespace Win32Testing
{

// Clipboard: while a fake is on, clipboard text lives in the process only.
void UseFakeClipboard(bool fake);

// Shell open: while a handler is set, ShellExecuteExW/ShellExecuteW hand it the target instead of
// starting xdg-open; its result is the call's success.
void SetShellOpenHandler(std::function<bool(const std::wstring& target)> handler);

// The folder a wallpaper or screen saver must lie in (the executable's folder unless set; an empty
// path restores that).
void SetDesktopFilesFolder(const std::wstring& folder);

struct DesktopRequest
{
    std::string kind; // "wallpaper" or "screensaver"
    std::wstring path;
};
std::vector<DesktopRequest> GetDesktopRequests();
void ClearDesktopRequests();

// Durable writes: while an observer is set it hears "sync file" (FlushFileBuffers, with the file's
// path), "rename" (MoveFileExW, with the target) and "sync folder" (the folder a write-through
// rename synced), in the order they happen. Called on the writing thread.
void SetDiskSyncObserver(std::function<void(const std::string& step, const std::wstring& path)> observer);

} // namespace Win32Testing
