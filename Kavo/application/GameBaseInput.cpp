// The game base's input routing: focus drop, delivery, the Spatial under the mouse and the hover
// update.

#include "Kavo/application/GameBase.h"

#include "Kavo/application/Console.h"
#include "Kavo/application/DialogActions.h"
#include "Kavo/application/Log.h"
#include "Kavo/gui/Trigger.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"

#include <cmath>

namespace Kavo
{

namespace
{

GameBase::FocusDropHandler& FocusDropHandlerSlot()
{
    // The GUI unpresses a focused trigger (a text box stops editing) unless a handler is set.
    static GameBase::FocusDropHandler handler = &GUI::UnpressTrigger;
    return handler;
}

// Where the component's own test may pass, in the object's local frame scaled by the absolute
// global scale: its local bounding rectangle, anchor included.
bool IsInsideBox(const Components::Spatial& spatial, const Vector& scaledLocal, const Vector& absoluteScale)
{
    const Rect box = spatial.GetAABB();
    const Vector corner = box.p1 * absoluteScale;
    const Vector size = box.GetSize() * absoluteScale;
    const Vector q = scaledLocal - corner;
    return q.x >= 0 && q.y >= 0 && q.x < size.x && q.y < size.y;
}

// The first of the object's Spatials whose box holds the point and whose own test passes. A box
// may come from a script (a custom render's "CustomGetAABB") that removes components: the walk
// keeps them alive, skips those removed and never answers with one removed during its own box.
Components::Spatial* FindSpatialOf(Object& object, const Vector& point)
{
    const Components::Transform* transform = object.GetTransform();
    if (!transform)
        return nullptr;
    const Scale scale = transform->GetGlobalScale();
    const Vector absoluteScale(std::fabs(scale.x), std::fabs(scale.y));
    Vector local = point - transform->GetGlobalPosition();
    local.Rotate(-float(transform->GetGlobalAngle()));
    local += transform->GetAnchor() * absoluteScale;
    for (const Object::ComponentPtr& component : object.WalkComponents(Components::ComponentKind::Spatial))
    {
        auto* spatial = static_cast<Components::Spatial*>(component.get());
        if (IsInsideBox(*spatial, local, absoluteScale) && spatial->IsAttached() && spatial->TestPoint(point))
            return spatial;
    }
    return nullptr;
}

} // namespace

void GameBase::AddOpenDialog(const ObjectPtr& dialog, const DialogActions::OutcomePtr& outcome,
                             const ObjectPtr& keyHolder)
{
    openDialogs.Add(dialog, outcome, keyHolder);
}

ObjectPtr GameBase::GetOpenDialog()
{
    return openDialogs.Refresh(*this, {sceneRoot, utilityRoot});
}

bool GameBase::IsHeldByDialog(const InputEvent& event, const ObjectPtr& dialog)
{
    if (!event.IsMouseEvent())
        return IsKeyHeldByDialog(event, dialog != nullptr);
    if (event.type == InputEventType::MouseDown)
    {
        if (dialog)
            pressesHeldByDialog.insert(event.button);
        else
            pressesHeldByDialog.erase(event.button);
    }
    if (event.type == InputEventType::MouseUp)
        return pressesHeldByDialog.erase(event.button) > 0 || dialog != nullptr;
    return dialog != nullptr;
}

// A key pressed while a dialog is shown belongs to it until its release: its repeats (more key
// downs with no release between) and its release reach nothing behind, also once the press closed
// the dialog.
bool GameBase::IsKeyHeldByDialog(const InputEvent& event, bool dialogShown)
{
    switch (event.type)
    {
    case InputEventType::KeyDown:
        if (dialogShown)
            keysHeldByDialog.insert(event.key);
        return dialogShown || keysHeldByDialog.count(event.key) != 0;
    case InputEventType::KeyUp:
        return keysHeldByDialog.erase(event.key) > 0 || dialogShown;
    case InputEventType::Character:
        return dialogShown;
    default:
        return false;
    }
}

// The dialog's own parts hear what it holds; the developer's tools (the console's command line,
// under the utility objects) keep the keys they took over it.
bool GameBase::HearsOverDialog(const Object& object, const InputEvent& event, const ObjectPtr& dialog) const
{
    if (!dialog)
        return false;
    if (DialogActions::IsInside(object, *dialog))
        return true;
    return !event.IsMouseEvent() && utilityRoot && DialogActions::IsInside(object, *utilityRoot);
}

void GameBase::SetFocusDropHandler(const FocusDropHandler& handler)
{
    FocusDropHandlerSlot() = handler;
}

ObjectPtr GameBase::GetPressOrigin(MouseButton::Type button) const
{
    const auto found = pressOrigins.find(button);
    return found == pressOrigins.end() ? ObjectPtr() : found->second.lock();
}

void GameBase::NotePressOrigin(const InputEvent& event)
{
    if (event.type == InputEventType::MouseDown && underMouse)
        pressOrigins[event.button] = underMouse->GetObject().LockSelf();
}

// A press forgets the origin of the one before it at once, so a press that something takes before
// the scene (the console's notice) began on nothing; a release forgets it once delivered.
bool GameBase::OnInputEvent(InputEvent& event)
{
    if (event.type == InputEventType::MouseDown)
        pressOrigins.erase(event.button);
    const bool result = RouteInputEvent(event);
    if (event.type == InputEventType::MouseUp)
        pressOrigins.erase(event.button);
    return result;
}

bool GameBase::RouteInputEvent(InputEvent& event)
{
    const Vector mouse = GetMousePosition();
    // The press that closes a notice of error rows changes nothing of what lies beneath.
    if (console && console->TakeNoticeInput(event))
        return DeliverToCursors(event, mouse);
    NotePressOrigin(event);
    if (event.type == InputEventType::MouseDown)
        DropFocusOutsideHover();
    const ObjectPtr dialog = GetOpenDialog();
    if (dialog)
        OpenDialogs::ReturnKeys(*this, event.type, *dialog, utilityRoot.get());
    const bool keyWasFocused = GetFocusedInputComponent(InputEventType::KeyDown) != nullptr;
    if (IsHeldByDialog(event, dialog))
    {
        // Only the dialog's own controls hear it: no scene-wide delivery.
        Components::Input* focused = GetFocusedInputComponent(event.type);
        if (focused && HearsOverDialog(focused->GetObject(), event, dialog))
            focused->ProcessInputEvent(event);
        Components::Spatial* spatial = underMouse;
        if (dialog && spatial && DialogActions::IsInside(spatial->GetObject(), *dialog))
            DeliverToSpatialUnderMouse(event, mouse);
        // The console's own key still shows it over a dialog; no Enter repeats a command behind one.
        if (dialog)
            HandleConsoleKeys(event, true);
        return DeliverToCursors(event, mouse);
    }
    const bool taken = DeliverToFocusOrScene(event);
    HandleConsoleKeys(event, keyWasFocused || taken);
    DeliverToSpatialUnderMouse(event, mouse);
    return DeliverToCursors(event, mouse);
}

// A press anywhere but on the focused object's own shapes takes its focus away. The handler may
// change the map (a text box releases both of its entries), so the types are read first and each
// entry is looked at again when its turn comes.
void GameBase::DropFocusOutsideHover()
{
    std::vector<InputEventType::Type> types;
    for (const auto& entry : focus)
        if (entry.second)
            types.push_back(entry.first);
    for (InputEventType::Type type : types)
    {
        Components::Input* focused = GetFocusedInputComponent(type);
        if (!focused)
            continue;
        const Object* hovered = underMouse ? &underMouse->GetObject() : nullptr;
        Object& focusedObject = focused->GetObject();
        if (hovered == &focusedObject)
            continue;
        const FocusDropHandler& dropHandler = FocusDropHandlerSlot();
        if (dropHandler)
        {
            ObjectPtr keepAlive = focusedObject.LockSelf();
            dropHandler(focusedObject);
        }
        SetFocusedInputComponent(type, nullptr);
    }
}

bool GameBase::DeliverToFocusOrScene(const InputEvent& event)
{
    if (Components::Input* focused = GetFocusedInputComponent(event.type))
        return focused->ProcessInputEvent(event);
    if (!sceneRoot)
        return false;
    ObjectPtr root = sceneRoot;
    Components::Input* sceneInput = root->GetInput();
    return sceneInput && sceneInput->ProcessInputEvent(event);
}

// An Enter that something took (a focused component: a dialog that it closed, the console's own
// command line; a dialog of the scene that answers Enter) does not also repeat the last command;
// nor does any Enter before a command was run from the console in this run, so a player's Enter
// never runs what a developer typed last time.
void GameBase::HandleConsoleKeys(const InputEvent& event, bool keyTaken)
{
    if (!console || event.type != InputEventType::KeyDown || GetCheatLevel() == CheatLevel::None)
        return;
    if (event.key == KeyCode::Grave && !IsKeyDown(KeyCode::Control))
        console->SetVisible(!console->IsVisible());
    else if (event.key == KeyCode::Enter && !keyTaken && !GetFocusedInputComponent(InputEventType::KeyDown)
             && !IsKeyDown(KeyCode::Control) && !IsKeyDown(KeyCode::Shift) && !IsKeyDown(KeyCode::Alt)
             && !console->GetCommandToRepeat().empty())
    {
        const std::string last = console->GetCommandToRepeat();
        console->Execute(last);
    }
}

// The delivery above may have destroyed the component under the mouse: its entry is then null.
void GameBase::DeliverToSpatialUnderMouse(const InputEvent& event, const Vector& mouse)
{
    Components::Spatial* spatial = underMouse;
    if (!spatial)
        return;
    switch (event.type)
    {
    case InputEventType::MouseDown:
        spatial->DispatchMouseDown(event.button, mouse);
        break;
    case InputEventType::MouseUp:
        spatial->DispatchMouseUp(event.button, mouse);
        break;
    case InputEventType::MouseWheel:
        spatial->DispatchMouseWheel(event.wheel);
        break;
    case InputEventType::MouseMove:
        spatial->DispatchMouseMove(mouse, mouse - GetPreviousMousePosition());
        break;
    default:
        break;
    }
}

bool GameBase::DeliverToCursors(const InputEvent& event, const Vector& mouse)
{
    ObjectPtr root = cursorsRoot;
    if (!root)
        return false;
    if (Components::Transform* transform = root->GetTransform())
        transform->SetGlobalPosition(mouse);
    Components::Input* input = root->GetInput();
    return input && input->ProcessInputEvent(event);
}

// A hover update asked for while one runs (from an enter or leave handler) is counted and done
// once more after the current pass, never nested. Handlers that keep asking (an object that flees
// the mouse on enter and comes back on leave) get a bounded number of passes.
void GameBase::UpdateSpatialComponentUnderMouse()
{
    if (hoverDepth != 0)
    {
        ++hoverDepth;
        return;
    }
    const int maxPasses = 16;
    for (int pass = 1;; ++pass)
    {
        hoverDepth = 1;
        RunHoverPass();
        --hoverDepth;
        if (hoverDepth == 0)
            return;
        hoverDepth = 0;
        if (pass == maxPasses)
        {
            GetLog()->WriteError("The object under the mouse still changes after " + std::to_string(maxPasses) +
                                 " passes of its enter and leave handlers; the next mouse move looks again");
            return;
        }
    }
}

void GameBase::RunHoverPass()
{
    const Vector mouse = GetMousePosition();
    previousUnderMouse = underMouse;
    const ObjectPtr utility = utilityRoot;
    const ObjectPtr scene = sceneRoot;
    Components::Spatial* found = nullptr;
    bool interrupted = false;
    if (utility)
        found = FindSpatialComponentAt(utility, mouse, utilityHitTestList, interrupted);
    if (!found && !interrupted && scene)
        found = FindSpatialComponentAt(scene, mouse, sceneHitTestList, interrupted);
    if (interrupted)
    {
        // A box hook changed the hit-test list: what is under the mouse stays until the pass
        // that this asks for looks again.
        ++hoverDepth;
        return;
    }
    underMouse = found;
    if (previousUnderMouse == underMouse)
        return;
    // A leave handler may destroy the new component; its entry is cleared then.
    if (previousUnderMouse)
        previousUnderMouse->DispatchMouseLeave(mouse);
    if (underMouse)
        underMouse->DispatchMouseEnter(mouse);
}

void GameBase::ResetSpatialComponentUnderMouse()
{
    previousUnderMouse = underMouse;
    Components::Spatial* left = underMouse;
    underMouse = nullptr;
    if (left)
        left->DispatchMouseLeave(GetMousePosition());
}

Components::Spatial* GameBase::FindSpatialComponentAt(const ObjectPtr& tree, const Vector& point,
                                                      HitTestListCache& hitTestList, bool& interrupted)
{
    interrupted = false;
    GetHitTestList(tree, hitTestList);
    const std::uint64_t walked = hitTestList.builds;
    // The list is read in place, entry by entry, for as long as no hook has invalidated it.
    for (std::size_t place = hitTestList.list.size(); place-- > 0;)
    {
        const HitTestListEntry& entry = hitTestList.list[place];
        if (entry.kind != PipeEntryKind::Item)
            continue;
        const ObjectPtr object = entry.object.lock();
        Components::Spatial* found = object ? FindSpatialOf(*object, point) : nullptr;
        if (!hitTestList.valid || hitTestList.builds != walked)
        {
            interrupted = true;
            return nullptr;
        }
        if (found)
            return found;
    }
    return nullptr;
}

} // namespace Kavo
