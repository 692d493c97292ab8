/*
 * Implements a small in-memory game that owns three object trees and records what the object model
 * asks of it. The constructor registers it as the running game and builds the roots; Update and
 * Render then pass each root to the engine's pipes. Invalidation calls bump a counter for tests to
 * read and mark the cached lists stale. The mouse and focus pointers do not own their components,
 * so the two destroyed-callbacks must clear them.
 */
#include "tests/support/TestGame.h"

#include "Kavo/object/Components/Input.h"
#include "Kavo/object/ObjectCreation.h"

namespace KavoTest
{

namespace
{

Kavo::ObjectPtr MakeRoot(const char* name)
{
    Kavo::ObjectPtr root = Kavo::CreateEmptyObject();
    root->SetName(name);
    return root;
}

} // namespace

TestGame::TestGame()
{
    Kavo::SetGame(this);
    sceneRoot = MakeRoot("Root");
    utilityRoot = MakeRoot("Utility");
    cursorsRoot = MakeRoot("Cursors");
}

TestGame::~TestGame()
{
    // The raw pointers go first, then the roots, and only then the registration. Anything that
    // calls GetGame while a root is being destroyed therefore still finds this object with its
    // members alive.
    underMouse = nullptr;
    previousUnderMouse = nullptr;
    focus.clear();
    sceneRoot.reset();
    utilityRoot.reset();
    cursorsRoot.reset();
    Kavo::SetGame(nullptr);
}

void TestGame::InvalidateRenderLists()
{
    ++renderInvalidations;
    sceneDrawList.Invalidate();
    utilityDrawList.Invalidate();
    cursorsDrawList.Invalidate();
}

void TestGame::InvalidateSpatialLists()
{
    ++spatialInvalidations;
    sceneHitTestList.Invalidate();
    utilityHitTestList.Invalidate();
}

void TestGame::ResetSpatialComponentUnderMouse()
{
    ++mouseResets;
    // Shifts the current component into the previous slot: after setting A, one reset leaves
    // previous A and current null, and a second reset leaves both null.
    previousUnderMouse = underMouse;
    underMouse = nullptr;
}

void TestGame::SetSpatialComponentUnderMouse(Kavo::Components::Spatial* spatial)
{
    previousUnderMouse = underMouse;
    underMouse = spatial;
}

Kavo::Components::Input* TestGame::GetFocusedInputComponent(Kavo::InputEventType::Type type) const
{
    auto entry = focus.find(type);
    // A type that was never set and one whose component was destroyed both give null.
    return entry == focus.end() ? nullptr : entry->second;
}

void TestGame::SetFocusedInputComponent(Kavo::InputEventType::Type type, Kavo::Components::Input* input)
{
    focus[type] = input;
}

void TestGame::OnInputComponentDestroyed(const Kavo::Components::Input* input)
{
    // One component may hold the focus for several event types, so the loop does not stop at the
    // first match.
    for (auto& entry : focus)
        if (entry.second == input)
            entry.second = nullptr;
}

void TestGame::OnSpatialComponentDestroyed(const Kavo::Components::Spatial* spatial)
{
    if (underMouse == spatial)
        underMouse = nullptr;
    if (previousUnderMouse == spatial)
        previousUnderMouse = nullptr;
}

void TestGame::DeliverInputEvent(const Kavo::InputEvent& event)
{
    if (Kavo::Components::Input* focused = GetFocusedInputComponent(event.type))
        focused->ProcessInputEvent(event);
    else if (Kavo::Components::Input* sceneInput = sceneRoot->GetInput())
        sceneInput->ProcessInputEvent(event);
    // Not part of the else chain: the cursors root gets the event even when a focused component
    // has taken it.
    if (Kavo::Components::Input* cursorsInput = cursorsRoot->GetInput())
        cursorsInput->ProcessInputEvent(event);
}

void TestGame::SetKeyDown(Kavo::KeyCode::Type key, bool down)
{
    if (down)
        keysDown.insert(key);
    else
        keysDown.erase(key);
}

void TestGame::Update(float dt)
{
    Kavo::RunUpdatePipe(sceneRoot, dt);
    Kavo::RunUpdatePipe(utilityRoot, dt);
    Kavo::RunUpdatePipe(cursorsRoot, dt);
}

void TestGame::Render(bool debug)
{
    Kavo::RunRenderPipe(sceneRoot, sceneDrawList, debug, 0xaabbbbbb, 0xaa00bb00);
    Kavo::RunRenderPipe(utilityRoot, utilityDrawList, false, 0xffffffff, 0xffffffff);
    Kavo::RunRenderPipe(cursorsRoot, cursorsDrawList, false, 0xffffffff, 0xffffffff);
}

const Kavo::HitTestList& TestGame::GetSceneHitTestList()
{
    return Kavo::GetHitTestList(sceneRoot, sceneHitTestList);
}

} // namespace KavoTest
