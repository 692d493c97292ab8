/*
 * Shows a message box through SDL and returns the id of the chosen button. Both entry points lead
 * to ShowMessageBox, which takes UTF-8; the wide one converts its text first, the narrow one
 * passes its bytes on and turns null into an empty string. Without a display, or when SDL cannot
 * show the box, the text goes to the log instead. Both routes take their buttons from ButtonsOf,
 * so the caller gets an id that fits the type it asked for.
 */
#include "platform/win32/Win32Internal.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"

namespace
{

struct Button
{
    int id;
    const char* text;
};

std::vector<Button> ButtonsOf(UINT type)
{
    // The low four bits select the button set and the next four the icon. The order matters: the
    // first button is the default and the logged answer, the last one stands for closing the box.
    switch (type & 0xF)
    {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    default: return {{IDOK, "OK"}};
    }
}

// No display to show it on: the box becomes a log row and answers its first button.
int LogMessageBox(const std::string& text, const std::string& caption, UINT type)
{
    std::string row = "Message box \"" + caption + "\": " + text;
    switch (type & 0xF0)
    {
    case MB_ICONERROR: Kavo::GetLog()->WriteError(row); break;
    case MB_ICONWARNING: Kavo::GetLog()->WriteWarning(row); break;
    default: Kavo::GetLog()->WriteInfo(row); break;
    }
    return ButtonsOf(type).front().id;
}

Uint32 SdlFlagsOf(UINT type)
{
    switch (type & 0xF0)
    {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (Win32::IsHeadless() || !Win32::EnsureVideo())
        return LogMessageBox(text, caption, type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const Button& button : ButtonsOf(type))
        buttons.push_back({0, button.id, button.text});
    // ButtonsOf returns at least one button, so front() and back() are valid here.
    buttons.front().flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // An owner without a window record is dropped, and the box then has no parent.
    SDL_MessageBoxData data = {SdlFlagsOf(type),
                               Win32::Detail::FindWindowRecord(owner) ? SdlWindowFromHwnd(owner) : nullptr,
                               caption.c_str(),
                               text.c_str(),
                               static_cast<int>(buttons.size()),
                               buttons.data(),
                               nullptr};
    // SDL reports -1 when the box is closed without a button, and the ids used here are positive,
    // so the test below tells the two apart.
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0)
        return LogMessageBox(text, caption, type);
    // Closed without a choice: the last button (Cancel, No, or the only OK).
    return chosen > 0 ? chosen : buttons.back().buttonid;
}

} // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return ShowMessageBox(owner, Win32::Detail::ToUtf8(text), Win32::Detail::ToUtf8(caption), type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return ShowMessageBox(owner, text ? text : "", caption ? caption : "", type);
}
