#pragma once

#include "Kavo/application/IGame.h"
#include "Kavo/application/InputEvent.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/Object.h"

#include <map>
#include <set>

namespace KavoTest
{

// A game for tests of the object model: the three roots (scene, utility objects, cursors) with
// their draw and hit-test list caches, invalidation counters, a settable Spatial under the mouse
// (and the one before it), the input focus and key state. It is the running game
// (Kavo::GetGame) while it lives.
class TestGame : public Kavo::IGame
{
public:
    TestGame();
    ~TestGame() override;

    Kavo::ObjectPtr GetRootObject() const override { return sceneRoot; }
    const Kavo::ObjectPtr& GetUtilityRoot() const { return utilityRoot; }
    Kavo::ObjectPtr GetUtilityObjectsRoot() const override { return utilityRoot; }
    Kavo::ObjectPtr GetCursorsRoot() const override { return cursorsRoot; }

    void InvalidateRenderLists() override;
    void InvalidateSpatialLists() override;

    Kavo::Components::Spatial* GetSpatialComponentUnderMouse() const override { return underMouse; }
    void ResetSpatialComponentUnderMouse() override;
    void UpdateSpatialComponentUnderMouse() override { ++hoverUpdates; }
    void SetSpatialComponentUnderMouse(Kavo::Components::Spatial* spatial);
    Kavo::Components::Spatial* GetPreviousSpatialComponentUnderMouse() const { return previousUnderMouse; }

    Kavo::Components::Input* GetFocusedInputComponent(Kavo::InputEventType::Type type) const override;
    void SetFocusedInputComponent(Kavo::InputEventType::Type type, Kavo::Components::Input* input) override;
    void OnInputComponentDestroyed(const Kavo::Components::Input* input) override;
    void OnSpatialComponentDestroyed(const Kavo::Components::Spatial* spatial) override;

    // What the game does with an input event: the focused component for its type, else the scene
    // root's Input; then the cursors root's Input.
    void DeliverInputEvent(const Kavo::InputEvent& event);

    bool IsKeyDown(Kavo::KeyCode::Type key) const override { return keysDown.count(key) != 0; }
    void SetKeyDown(Kavo::KeyCode::Type key, bool down);

    // RunUpdatePipe on the three roots.
    void Update(float dt) override;
    // RunRenderPipe on the three roots (debug on the scene root only when asked).
    void Render() override { Render(false); }
    void Render(bool debug);
    const Kavo::HitTestList& GetSceneHitTestList();

    Kavo::RenderListCache sceneDrawList;
    Kavo::RenderListCache utilityDrawList;
    Kavo::RenderListCache cursorsDrawList;
    Kavo::HitTestListCache sceneHitTestList;
    Kavo::HitTestListCache utilityHitTestList;

    int renderInvalidations = 0;
    int spatialInvalidations = 0;
    int mouseResets = 0;
    int hoverUpdates = 0;

private:
    Kavo::ObjectPtr sceneRoot;
    Kavo::ObjectPtr utilityRoot;
    Kavo::ObjectPtr cursorsRoot;
    Kavo::Components::Spatial* underMouse = nullptr;
    Kavo::Components::Spatial* previousUnderMouse = nullptr;
    std::map<Kavo::InputEventType::Type, Kavo::Components::Input*> focus;
    std::set<Kavo::KeyCode::Type> keysDown;
};

} // namespace KavoTest
