#pragma once

#include "Kavo/application/CheatLevel.h"
#include "Kavo/application/KeyCode.h"
#include "Kavo/application/Vector.h"

#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <limits>
#include <string>

namespace Kavo
{

class Localization;
class RenderSystem;
class Storage;
class SystemCursor;

// What the game base and the game use of the application: the mouse and key state, the cheat
// level, the window's title, the managers the start-up reads through. The application provides
// one for the running game; tests provide their own, so that the game runs without a window.
class GameHost
{
public:
    virtual ~GameHost() = default;

    // The mouse in design coordinates (scene units): where it is, and where it was before the
    // last move.
    virtual Vector GetMousePosition() const = 0;
    virtual Vector GetPreviousMousePosition() const = 0;
    virtual bool IsKeyPressed(KeyCode::Type key) const = 0;

    virtual CheatLevel::Type GetCheatLevel() const = 0;
    virtual void SetCheatLevel(CheatLevel::Type level) = 0;

    // The on-screen keyboard follows the KeyDown focus (a no-op on desktops).
    virtual void SetKeyboardVisible(bool visible) = 0;
    // Viewport size in pixels divided by the design size; (1, 1) without a render system.
    virtual Vector GetViewportScale() const = 0;

    // Null while there is none (tests without storage, rendering or texts).
    virtual Storage* GetStorage() = 0;
    virtual RenderSystem* GetRenderSystem() = 0;
    virtual Localization* GetLocalization() = 0;
    // Runs after every change of language.
    virtual void SetOnLocalizationChange(const boost::function<void()>& callback) = 0;

    virtual std::wstring GetTitle() const = 0;
    virtual void SetTitle(const std::wstring& title) = 0;

    virtual boost::filesystem::path GetExecutableFolder() const = 0;
    // The last frame step in seconds, capped, before any speed factor.
    virtual float GetTimerDelta() const = 0;

    // The design area in scene units; a default size where there is no render system.
    virtual Vector GetScreenDesignSize() const { return Vector(1600, 1200); }
    // The per-user data folder; empty where nothing is to be kept across runs.
    virtual boost::filesystem::path GetUserDataFolder() const { return boost::filesystem::path(); }

    // The number of the log's first error row of the host's own start-up (GetLogErrorCount);
    // none (the largest number) where the game's start-up is the whole of it.
    virtual std::size_t GetFirstStartupErrorRow() const { return std::numeric_limits<std::size_t>::max(); }
    // A modal message; without a window nothing is shown.
    virtual void ShowMessage(const std::wstring& /*caption*/, const std::wstring& /*text*/) {}

    // Makes the cursor the operating-system cursor; without a window nothing happens.
    virtual void SetCursor(const boost::shared_ptr<SystemCursor>&) {}
};

} // namespace Kavo
