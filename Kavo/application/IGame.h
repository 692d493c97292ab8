#pragma once

#include "Kavo/application/InputEventType.h"
#include "Kavo/application/KeyCode.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class Console;
class IFont;
class InputEvent;
class Object;

namespace Components
{
class Input;
class Spatial;
} // namespace Components

// What the object model asks of the game: its scene root, the invalidation of the draw and
// hit-test lists it caches per root, the Spatial component under the mouse and the input focus.
// The game base implements it; tests use a game of their own.
class IGame
{
public:
    virtual ~IGame() = default;

    virtual boost::shared_ptr<Object> GetRootObject() const = 0;

    // The draw lists of every root are rebuilt at their next render.
    virtual void InvalidateRenderLists() = 0;
    // The hit-test lists are rebuilt at the next hit test.
    virtual void InvalidateSpatialLists() = 0;

    virtual Components::Spatial* GetSpatialComponentUnderMouse() const = 0;
    // The Spatial under the mouse hears that the mouse left it and is forgotten.
    virtual void ResetSpatialComponentUnderMouse() = 0;
    // The hover update: finds the Spatial under the mouse again.
    virtual void UpdateSpatialComponentUnderMouse() = 0;

    // The Input component that holds the focus for that event type, or null. An event of a focused
    // type goes to that component alone and never below it.
    virtual Components::Input* GetFocusedInputComponent(InputEventType::Type type) const = 0;
    // Null takes the focus for that type away.
    virtual void SetFocusedInputComponent(InputEventType::Type type, Components::Input* input) = 0;

    // Called by a dying component: every focus entry (or hover pointer, current and previous) that
    // points at it is cleared without calling into it, so no entry outlives its component.
    virtual void OnInputComponentDestroyed(const Components::Input* input) = 0;
    virtual void OnSpatialComponentDestroyed(const Components::Spatial* spatial) = 0;

    // The input system's key state (the debug render outlines more while Shift is down).
    virtual bool IsKeyDown(KeyCode::Type key) const = 0;

    // What the application drives. Init runs once, after every manager of the application exists;
    // Shutdown runs once while the application is destroyed, after its workers were joined and its
    // cursor locks released, and before any of its managers is deleted.
    virtual void Init() {}
    virtual void Shutdown() {}
    // Once per active frame, with the step already scaled (cheat keys, speed multiplier).
    virtual void Update(float /*dt*/) {}
    // Once per active frame, between the render system's BeginFrame and EndFrame.
    virtual void Render() {}
    virtual void OnFocusLost() {}
    virtual void OnFocusGain() {}
    // Once per queued input event; the position is in full design units.
    virtual bool OnInputEvent(InputEvent& /*event*/) { return false; }
    virtual void OnFilesDropped(const std::vector<std::wstring>& /*paths*/) {}
    // The bitmap font of that path, shared by every text that asks for it; null where a game keeps
    // no fonts (texts then show nothing).
    virtual std::shared_ptr<IFont> GetFont(const std::string& /*path*/) { return nullptr; }
    // After a change of language.
    virtual void ReloadFonts() {}
    // The application's custom-cursor switch locks every child of the cursors root; its statistics
    // report the memory of all three roots. Empty where a game has no such root.
    virtual boost::shared_ptr<Object> GetUtilityObjectsRoot() const { return {}; }
    virtual boost::shared_ptr<Object> GetCursorsRoot() const { return {}; }
    // The developer console; null where the game has none.
    virtual Console* GetConsole() const { return nullptr; }
};

// The running game, or null when there is none (tools, some tests).
IGame* GetGame();
void SetGame(IGame* game);

} // namespace Kavo
