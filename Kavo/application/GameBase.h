#pragma once

#include "Kavo/application/CheatLevel.h"
#include "Kavo/application/IGame.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/application/OpenDialogs.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/Switch.h"
#include "Kavo/render/FontCache.h"

#include <boost/function.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class GameHost;

// The engine side of the game object: the three object trees (the scene, the utility objects such
// as the console, and the cursors), their cached draw and hit-test lists, the input focus per event
// type and the Spatial component under the mouse. The application drives it once per frame
// (Update, Render), once per input event (OnInputEvent) and on activation changes (OnFocusLost,
// OnFocusGain). Scripts see it as "IGame".
//
// What it needs of the application it asks its host (GameHost.h): the running application unless
// it is given another one (tests); with a null host the mouse stays at (0, 0), no key is down and
// the cheat level is None.
class GameBase : public IGame
{
public:
    // Called on a mouse press for the object whose focus is dropped, before its entries are
    // cleared: a pressed GUI trigger leaves its pressed state there.
    using FocusDropHandler = boost::function<void(Object& focusedObject)>;

    GameBase();
    ~GameBase() override;

    void SetHost(GameHost* newHost) { host = newHost; }
    GameHost* GetHost() const { return host; }

    // Builds the three roots: the cursors and the scene root with a "Transform" and an "Input", the
    // utility-objects root with a Transform only. Makes the console, hidden, under the utility
    // objects when its models are there.
    void Init() override;
    // Forgets the Spatial under the mouse, deletes the console and releases the roots.
    void Shutdown() override;
    // Updates the three trees, finds the Spatial under the mouse, moves the debug camera.
    void Update(float dt) override;
    void Render() override;
    // Lets scripts know ("OnFocusLost"/"OnFocusGain") and holds the scene's updates off while the
    // window is in the background.
    void OnFocusLost() override;
    void OnFocusGain() override;
    // Routes one event: a console shown as a notice takes the press that closes it (and what
    // belongs to that press) from everything but the cursors; then focus drop on a press outside
    // the focused object, the focused component or the scene, the console keys, the Spatial under the mouse, then the cursors root (its answer
    // is the result). Console keys, at a cheat level above None: Grave without Control shows or
    // hides the console; Enter that nothing took (no focused component, no dialog, no Input of the
    // scene that handled it) runs again the last command typed into the console in this run.
    bool OnInputEvent(InputEvent& event) override;
    // The topmost Spatial of the tree whose box holds the point and whose own test passes. A box
    // that a script gives may change the tree: a search whose hit-test list is invalidated or
    // built again meanwhile answers null and sets interrupted.
    virtual Components::Spatial* FindSpatialComponentAt(const ObjectPtr& tree, const Vector& point,
                                                        HitTestListCache& hitTestList, bool& interrupted);

    ObjectPtr GetRootObject() const override { return sceneRoot; }
    ObjectPtr GetUtilityObjectsRoot() const override { return utilityRoot; }
    ObjectPtr GetCursorsRoot() const override { return cursorsRoot; }
    Console* GetConsole() const override { return console.get(); }
    // Shows the log's error rows from the number `first` on (GetLogErrorCount) where the player
    // sees them: in the console, which opens as a notice that the next click or key closes (a
    // console already open stays as it is), or in a message box where there is no console.
    void ShowErrorRows(std::size_t first);
    // A failure that would leave the player without a word (a screen or a question that could not
    // be made): the reason becomes an error row, and the error rows not yet shown by either
    // function are shown with it.
    void ShowFailure(const std::string& reason);
    // The scene root's descendant on a "->" path; empty when there is none.
    ObjectPtr GetObject(const std::string& path) const;

    void InvalidateRenderLists() override;
    void InvalidateSpatialLists() override;

    Components::Spatial* GetSpatialComponentUnderMouse() const override { return underMouse; }
    Components::Spatial* GetPreviousSpatialComponentUnderMouse() const { return previousUnderMouse; }
    void ResetSpatialComponentUnderMouse() override;
    void UpdateSpatialComponentUnderMouse() override;

    Components::Input* GetFocusedInputComponent(InputEventType::Type type) const override;
    void SetFocusedInputComponent(InputEventType::Type type, Components::Input* input) override;
    void OnInputComponentDestroyed(const Components::Input* input) override;
    void OnSpatialComponentDestroyed(const Components::Spatial* spatial) override;

    bool IsKeyDown(KeyCode::Type key) const override;

    // Makes a cursor object from the model and keeps it hidden under the cursors root; a model that
    // is not there is only noted in the log.
    void AddCursor(const std::string& modelPath);
    // Shows the cursor objects of that name and hides the others.
    void SetCursor(const std::string& name);

    // The cached font of the path, else one loaded from it and kept until shut-down.
    std::shared_ptr<IFont> GetFont(const std::string& path) override { return fonts.Get(path); }
    void ReloadFonts() override { fonts.ReloadAll(); }
    FontCache& GetFontCache() { return fonts; }

    // True between OnFocusLost and OnFocusGain.
    bool IsFocusLocked() const { return focusLock.IsHolding(); }

    static void SetFocusDropHandler(const FocusDropHandler& handler);

    // The object under the mouse when the button's press began (null once the object is gone, and
    // for a press that began on nothing or was taken before the scene saw it). It is known from the
    // press until its release has been delivered: a control acts on a release only when the press
    // began on one of its own parts.
    ObjectPtr GetPressOrigin(MouseButton::Type button) const;

    // While the dialog is shown (under a root, unanswered) and on top of the dialogs shown it
    // takes every mouse and key event: nothing outside it hears a press, a release, the wheel, a
    // move, a key down, up or repeat or a character, and the release (and the repeats) of a press
    // made while it was open reach nothing behind it even when the press closed it. It takes the keys when it comes on top (keyHolder, when
    // given, takes them for it: OpenDialogs::Add), not when it is made.
    void AddOpenDialog(const ObjectPtr& dialog, const DialogActions::OutcomePtr& outcome,
                       const ObjectPtr& keyHolder = ObjectPtr());

private:
    // The top dialog shown under a root; null when none is.
    ObjectPtr GetOpenDialog();
    // Whether the event is for the dialog's objects only (or for nothing of the scene when the
    // dialog is null): every mouse and key event while it is shown, and the release (and for a
    // key the repeats) of a press made while it was shown.
    bool IsHeldByDialog(const InputEvent& event, const ObjectPtr& dialog);
    bool IsKeyHeldByDialog(const InputEvent& event, bool dialogShown);
    // Whether the object may hear an event that the dialog holds.
    bool HearsOverDialog(const Object& object, const InputEvent& event, const ObjectPtr& dialog) const;
    void DropFocusOutsideHover();
    bool RouteInputEvent(InputEvent& event);
    void NotePressOrigin(const InputEvent& event);
    // Whether an Input component (the focused one, or one in the scene) took the event.
    bool DeliverToFocusOrScene(const InputEvent& event);
    void DeliverToSpatialUnderMouse(const InputEvent& event, const Vector& mouse);
    bool DeliverToCursors(const InputEvent& event, const Vector& mouse);
    void HandleConsoleKeys(const InputEvent& event, bool keyTaken);
    void CreateConsole();
    void RunHoverPass();
    static void UpdateTree(const ObjectPtr& root, float dt);
    void MoveDebugCamera(float dt);
    bool IsDebugRender() const;
    Vector GetMousePosition() const;
    Vector GetPreviousMousePosition() const;
    CheatLevel::Type GetCheatLevel() const;
    void ReleaseRoots();

    GameHost* host = nullptr;
    RenderListCache sceneDrawList;
    RenderListCache utilityDrawList;
    RenderListCache cursorsDrawList;
    ObjectPtr sceneRoot;
    Switch::LockHolder focusLock;
    ObjectPtr utilityRoot;
    Components::Spatial* underMouse = nullptr;
    Components::Spatial* previousUnderMouse = nullptr;
    std::map<InputEventType::Type, Components::Input*> focus;
    ObjectPtr cursorsRoot;
    HitTestListCache sceneHitTestList;
    HitTestListCache utilityHitTestList;
    std::unique_ptr<Console> console;
    // Error rows up to this number were shown by ShowErrorRows or are older than the game.
    std::size_t shownErrorRows = 0;
    int hoverDepth = 0;
    FontCache fonts;
    OpenDialogs openDialogs;
    std::set<MouseButton::Type> pressesHeldByDialog;
    std::set<KeyCode::Type> keysHeldByDialog;
    std::map<MouseButton::Type, boost::weak_ptr<Object>> pressOrigins;
};

} // namespace Kavo
