#pragma once

#include "Kavo/application/IntRect.h"

#include <string>

namespace Kavo
{

// The render window as the engine sees it, whatever system shows it: its rectangles in screen
// pixels, its flags and its title.
class Window
{
public:
    // The rectangle is taken for both the window and the client rectangle.
    explicit Window(const IntRect& rect);
    virtual ~Window() = default;

    virtual void SetRect(const IntRect& windowRect) = 0;
    virtual void SetClientRect(const IntRect& clientRect) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual void SetBordered(bool bordered) = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    virtual IntRect WindowToClientRect(const IntRect& windowRect) const = 0;
    virtual IntRect ClientToWindowRect(const IntRect& clientRect) const = 0;

    const IntRect& GetRect() const { return windowRect; }
    // Its position is (0, 0) once the system has reported it.
    const IntRect& GetClientRect() const { return clientRect; }
    bool IsVisible() const { return visible; }
    bool IsFullScreen() const { return fullScreen; }
    bool IsBordered() const { return bordered; }
    const std::wstring& GetTitle() const { return title; }

protected:
    IntRect windowRect;
    IntRect clientRect;
    bool visible = false;
    bool fullScreen = false;
    bool bordered = false;
    std::wstring title;
};

} // namespace Kavo
