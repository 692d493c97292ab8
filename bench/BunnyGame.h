#pragma once

// The smallest game the object mode needs: a scene root and its cached draw list, installed as the
// running game while it lives. A frame is what a game does with its scene root: the update pass,
// then the render pass over the draw list.

#include "Kavo/application/IGame.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/Object.h"

namespace Bunnymark
{

class BunnyGame : public Kavo::IGame
{
public:
    BunnyGame();
    ~BunnyGame() override;
    BunnyGame(const BunnyGame&) = delete;
    BunnyGame& operator=(const BunnyGame&) = delete;

    // Inside the render system's frame.
    void RunFrame(float dt);

    Kavo::ObjectPtr GetRootObject() const override { return root; }
    void InvalidateRenderLists() override { drawList.Invalidate(); }
    void InvalidateSpatialLists() override {}
    Kavo::Components::Spatial* GetSpatialComponentUnderMouse() const override { return nullptr; }
    void ResetSpatialComponentUnderMouse() override {}
    void UpdateSpatialComponentUnderMouse() override {}
    Kavo::Components::Input* GetFocusedInputComponent(Kavo::InputEventType::Type) const override { return nullptr; }
    void SetFocusedInputComponent(Kavo::InputEventType::Type, Kavo::Components::Input*) override {}
    void OnInputComponentDestroyed(const Kavo::Components::Input*) override {}
    void OnSpatialComponentDestroyed(const Kavo::Components::Spatial*) override {}
    bool IsKeyDown(Kavo::KeyCode::Type) const override { return false; }

private:
    Kavo::ObjectPtr root;
    Kavo::RenderListCache drawList;
};

} // namespace Bunnymark
