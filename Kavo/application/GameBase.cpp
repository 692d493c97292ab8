/*
 * Carries the object trees from creation to release and runs their frame. Init makes the roots
 * before the console, which hangs under one of them; Update passes over the trees, then finds the
 * hovered component, then moves the debug camera; Render draws the scene, the utility objects and
 * the cursors in that order. The focus map and the two hover members are raw pointers, so a
 * component that dies has to be reported through the OnInputComponentDestroyed and
 * OnSpatialComponentDestroyed methods. Most steps test the root or host they use, so they do
 * nothing before Init, after Shutdown or without a host.
 */
#include "Kavo/application/GameBase.h"

#include "Kavo/application/ApplicationGameHost.h"
#include "Kavo/application/Console.h"
#include "Kavo/application/Cursor.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/LogErrorRows.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/object/Components/Input.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"

#include <algorithm>

namespace Kavo
{

namespace
{

// Amounts per second: each is multiplied by the frame's dt.
const float DebugCameraSpeed = 500.0f;
const float DebugCameraZoomSpeed = 1.5f;
const float DebugCameraTurnSpeed = 1.5707964f;

ObjectPtr MakeRoot(bool withInput)
{
    ObjectPtr root = CreateEmptyObject();
    if (withInput)
    {
        root->AddComponent<Components::Transform>("Transform");
        root->AddComponent<Components::Input>("Input");
    }
    else
        root->AddComponent<Components::Transform>("");
    return root;
}

void CallScriptGlobalIfDefined(const char* name)
{
    ScriptManager* scripts = ScriptManager::GetInstance();
    if (scripts->HasGlobal(name))
        CallLuaGlobal(name);
}

} // namespace

GameBase::GameBase() : host(&ApplicationGameHost::GetInstance())
{
    SetGame(this);
}

GameBase::~GameBase()
{
    // The console goes before the roots, because its object is attached to the utility root.
    console.reset();
    underMouse = nullptr;
    previousUnderMouse = nullptr;
    focus.clear();
    sceneDrawList.Invalidate();
    utilityDrawList.Invalidate();
    cursorsDrawList.Invalidate();
    sceneHitTestList.Invalidate();
    utilityHitTestList.Invalidate();
    cursorsRoot.reset();
    // The lock holds the update switch of the scene root, so it is let go while that root still
    // exists.
    focusLock.Reset();
    ReleaseRoots();
    // Another game may have registered itself since; its registration is left alone.
    if (GetGame() == this)
        SetGame(nullptr);
}

void GameBase::ReleaseRoots()
{
    cursorsRoot.reset();
    sceneRoot.reset();
    utilityRoot.reset();
}

void GameBase::Init()
{
    // Errors logged before this point count as already seen, so ShowFailure doesn't bring them up.
    // A caller that wants them passes an earlier row to ShowErrorRows, as Game::Init can.
    shownErrorRows = GetLogErrorCount();
    cursorsRoot = MakeRoot(true);
    sceneRoot = MakeRoot(true);
    utilityRoot = MakeRoot(false);
    CreateConsole();
}

void GameBase::CreateConsole()
{
    console.reset();
    // The manager pointer is tested before GetModelManager is used. Without the manager or the
    // model the game runs with no console, and ShowErrorRows falls back to a message box.
    if (!GetDataServices().modelManager || !GetModelManager().IsModelFileAvailable("Console/CommandLineText"))
        return;
    console.reset(new Console(*this, host ? host->GetUserDataFolder() : boost::filesystem::path()));
    const ObjectPtr& object = console->GetObject();
    object->AttachTo(utilityRoot);
    const Vector viewport = host ? host->GetViewportScale() : Vector(1, 1);
    // The inverse scale cancels the viewport's: at a viewport scale of 2 the object gets 0.5, so
    // the console keeps its size. The test above keeps a zero scale out of the division.
    if (viewport.x > 0 && viewport.y > 0)
        object->GetTransform()->SetScale(Scale(1 / viewport.x, 1 / viewport.y));
}

void GameBase::ShowErrorRows(std::size_t first)
{
    const std::size_t end = GetLogErrorCount();
    if (console)
    {
        console->ShowErrorRows(first);
        // A console the developer opened stays as it is; otherwise the player gets a notice.
        if (!console->IsVisible())
            console->ShowAsNotice();
    }
    else if (host && first < end)
    {
        std::string text;
        // The line break goes in front of each row but the first, so the message has no empty line
        // at either end.
        for (const std::string& row : GetLogErrorRows(first, end))
            text += (text.empty() ? "" : "\n") + row;
        host->ShowMessage(L"Error", Utf8ToWide(text));
    }
    // The mark never moves back, even when an old range is shown again. With 4 rows shown and 7 in
    // the log it becomes 7, and the next failure starts there.
    shownErrorRows = std::max(shownErrorRows, end);
}

void GameBase::ShowFailure(const std::string& reason)
{
    // Logged before the rows are shown, so the reason is among them: with 4 rows shown and one
    // more waiting, the player sees that one and this reason.
    GetLog()->WriteError(reason);
    ShowErrorRows(shownErrorRows);
}

void GameBase::Shutdown()
{
    ResetSpatialComponentUnderMouse();
    console.reset();
    // Released before the roots for the same reason as in the destructor: it holds a switch of the
    // scene root.
    focusLock.Reset();
    ReleaseRoots();
    // The fonts' page textures go while the render device still exists.
    fonts.Clear();
}

void GameBase::Update(float dt)
{
    UpdateTree(sceneRoot, dt);
    UpdateTree(utilityRoot, dt);
    UpdateTree(cursorsRoot, dt);
    // A dialog shown in this frame takes the keys now, not at the next event.
    GetOpenDialog();
    // Comes after the tree passes, so the component under the mouse is found where this frame's
    // updates left it, even if the mouse itself did not move.
    UpdateSpatialComponentUnderMouse();
    MoveDebugCamera(dt);
}

// The pass itself does not look at the root's own switch; the focus lock holds it off.
void GameBase::UpdateTree(const ObjectPtr& root, float dt)
{
    if (root && root->pipes.update.Get())
        RunUpdatePipe(root, dt);
}

void GameBase::MoveDebugCamera(float dt)
{
    // Needs exactly the Debug level, while IsDebugRender accepts any level but None.
    if (GetCheatLevel() != CheatLevel::Debug || !IsKeyDown(KeyCode::Control) || !sceneRoot)
        return;
    Components::Transform* camera = sceneRoot->GetTransform();
    if (!camera)
        return;
    // Steps grow with the camera's global scale: at scale 2 and a dt of 0.02, Left adds 2 * 500 *
    // 0.02 = 20 to x. The sign looks reversed because the scene root itself moves: shifting the
    // scene right shows what lies to the left. Keys held together add up.
    const Scale s = camera->GetGlobalScale();
    if (IsKeyDown(KeyCode::Left))
        camera->SetPositionBy(Vector(s.x * DebugCameraSpeed, 0) * dt);
    if (IsKeyDown(KeyCode::Right))
        camera->SetPositionBy(Vector(s.x * -DebugCameraSpeed, 0) * dt);
    if (IsKeyDown(KeyCode::Up))
        camera->SetPositionBy(Vector(0, s.y * DebugCameraSpeed) * dt);
    if (IsKeyDown(KeyCode::Down))
        camera->SetPositionBy(Vector(0, s.y * -DebugCameraSpeed) * dt);
    if (IsKeyDown(KeyCode::NumpadAdd))
        camera->SetScaleBy(Scale(dt * DebugCameraZoomSpeed, dt * DebugCameraZoomSpeed));
    if (IsKeyDown(KeyCode::NumpadSubtract))
        camera->SetScaleBy(Scale(dt * -DebugCameraZoomSpeed, dt * -DebugCameraZoomSpeed));
    if (IsKeyDown(KeyCode::PageDown))
        camera->SetAngleBy(Angle(dt * DebugCameraTurnSpeed));
    if (IsKeyDown(KeyCode::PageUp))
        camera->SetAngleBy(Angle(dt * -DebugCameraTurnSpeed));
    // Tested last, so the reset wins over any movement made by other keys in the same frame.
    if (IsKeyDown(KeyCode::NumpadMultiply))
    {
        camera->SetPosition(Vector(0, 0));
        camera->SetAngle(Angle(0));
        camera->SetScale(Scale(1, 1));
    }
}

bool GameBase::IsDebugRender() const
{
    return GetCheatLevel() != CheatLevel::None && IsKeyDown(KeyCode::ScrollLock);
}

void GameBase::Render()
{
    // Only the scene gets the debug drawing; the other two trees pass false whatever keys are
    // held.
    if (sceneRoot)
        RunRenderPipe(sceneRoot, sceneDrawList, IsDebugRender(), 0xAABBBBBB, 0xAA00BB00);
    if (utilityRoot)
        RunRenderPipe(utilityRoot, utilityDrawList, false, 0xFFFFFFFF, 0xFFFFFFFF);
    if (cursorsRoot)
        RunRenderPipe(cursorsRoot, cursorsDrawList, false, 0xFFFFFFFF, 0xFFFFFFFF);
}

void GameBase::OnFocusLost()
{
    // The script is called before the scene's updates are held off; OnFocusGain likewise calls it
    // before releasing them. Only the scene root is locked, so the utility objects and the cursors
    // go on updating in the background.
    CallScriptGlobalIfDefined("OnFocusLost");
    if (sceneRoot)
        focusLock = Switch::LockHolder(sceneRoot->pipes.update, false);
}

void GameBase::OnFocusGain()
{
    CallScriptGlobalIfDefined("OnFocusGain");
    focusLock.Reset();
}

ObjectPtr GameBase::GetObject(const std::string& path) const
{
    return sceneRoot ? sceneRoot->GetChild(path) : ObjectPtr();
}

void GameBase::InvalidateRenderLists()
{
    sceneDrawList.Invalidate();
    utilityDrawList.Invalidate();
    cursorsDrawList.Invalidate();
}

void GameBase::InvalidateSpatialLists()
{
    // The cursors tree has a draw list but no hit-test list, so there are two lists here against
    // three above.
    sceneHitTestList.Invalidate();
    utilityHitTestList.Invalidate();
}

Components::Input* GameBase::GetFocusedInputComponent(InputEventType::Type type) const
{
    // Looked up with find so that a query adds no entry. A type never set and a type set to null
    // both answer null.
    auto entry = focus.find(type);
    return entry == focus.end() ? nullptr : entry->second;
}

void GameBase::SetFocusedInputComponent(InputEventType::Type type, Components::Input* input)
{
    focus[type] = input;
    // The on-screen keyboard follows the KeyDown focus alone: a component taking it shows the
    // keyboard, and null hides it.
    if (type == InputEventType::KeyDown && host)
        host->SetKeyboardVisible(input != nullptr);
}

void GameBase::OnInputComponentDestroyed(const Components::Input* input)
{
    // One component can hold the focus of several event types, so the whole map is searched.
    // Entries are set to null rather than erased, which keeps the loop valid.
    for (auto& entry : focus)
        if (entry.second == input)
        {
            entry.second = nullptr;
            if (entry.first == InputEventType::KeyDown && host)
                host->SetKeyboardVisible(false);
        }
}

void GameBase::OnSpatialComponentDestroyed(const Components::Spatial* spatial)
{
    // Both pointers can name the same component, so each is tested on its own. They are only
    // compared, never followed.
    if (underMouse == spatial)
        underMouse = nullptr;
    if (previousUnderMouse == spatial)
        previousUnderMouse = nullptr;
}

bool GameBase::IsKeyDown(KeyCode::Type key) const
{
    return host && host->IsKeyPressed(key);
}

Vector GameBase::GetMousePosition() const
{
    return host ? host->GetMousePosition() : Vector();
}

Vector GameBase::GetPreviousMousePosition() const
{
    return host ? host->GetPreviousMousePosition() : Vector();
}

CheatLevel::Type GameBase::GetCheatLevel() const
{
    return host ? host->GetCheatLevel() : CheatLevel::None;
}

void GameBase::AddCursor(const std::string& modelPath)
{
    if (!cursorsRoot)
        return;
    if (!GetModelManager().IsModelFileAvailable(modelPath))
    {
        GetLog()->WriteInfo("Cursor model \"" + modelPath + "\" is not there; the cursor is left out");
        return;
    }
    const boost::shared_ptr<Cursor> cursor = CreateObject<Cursor>(modelPath);
    // Hidden before it is attached, so a new cursor isn't drawn until SetCursor chooses it.
    cursor->pipes.render.Set(false);
    cursor->AttachTo(cursorsRoot);
}

void GameBase::SetCursor(const std::string& name)
{
    if (!cursorsRoot)
        return;
    // Runs before the name is known to exist: an unknown name hides every cursor object, while the
    // host's system cursor is left unchanged.
    for (const ObjectPtr& cursor : cursorsRoot->WalkChildren())
        cursor->pipes.render.Set(cursor->GetName() == name);
    // The child found by name may be a plain object; the cast then gives null and it is treated
    // like a missing cursor.
    const auto chosen = boost::dynamic_pointer_cast<Cursor>(cursorsRoot->GetChild(name));
    if (!chosen)
    {
        GetLog()->WriteWarning("There is no cursor \"" + name + "\"; the system cursor stays as it was");
        return;
    }
    if (host)
        host->SetCursor(chosen->GetSystemCursor());
}

} // namespace Kavo
