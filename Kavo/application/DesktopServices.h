#pragma once

#include <string>

namespace Kavo
{

// Services of the user's desktop. A relative path names a file of the game's folder (the
// executable's folder); paths that leave that folder are refused.

// The path of a shell folder (CSIDL id); empty when the system cannot give it.
std::wstring GetSpecialFolderPath(int folderId);

// Copies a file of the game's folder into a shell folder under its own file name. An existing
// file of the player's is never overwritten: the copy takes the next free name ("Sea (2).jpg").
void SaveResourceToFolder(int folderId, const std::wstring& relativePath);
void SaveResourceToDocumentsFolder(const std::wstring& relativePath);
void SaveResourceToMusicFolder(const std::wstring& relativePath);
void SaveResourceToPicturesFolder(const std::wstring& relativePath);
std::wstring GetMusicFolderPath();
std::wstring GetPicturesFolderPath();

// Desktop requests for a picture or a ".scr" screen-saver file of the game's folder.
void SetDesktopWallpaper(const std::wstring& relativePath);
void SetDesktopScreenSaver(const std::wstring& relativePath);

void SetClipboardText(const std::wstring& text);
// Empty when the clipboard holds no text.
std::wstring GetClipboardText();

} // namespace Kavo
