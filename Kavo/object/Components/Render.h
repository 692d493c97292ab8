#pragma once

#include "Kavo/application/Rect.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Object.h"

namespace Kavo
{
namespace Components
{

// The base of every drawable component. The render pipe draws the Render components of its draw
// list (FramePipes.h); creating and destroying one makes the game rebuild its draw lists. The
// object's Render is the one added last.
//
// A component may have a clip rectangle of its own (global scene coordinates, drawn through the
// render system's clip polygons), and may ask the draw list to switch rectangle clipping off
// around it. An off-screen component draws nothing; a visible one asks IsOnScreen again only
// every OnScreenRecheckDraws draws.
class Render : public Spatial
{
public:
    static constexpr int OnScreenRecheckDraws = 60;

    explicit Render(Object& owner);
    // Reads "ClippingIgnore" and the own clip ("ClippingX", "ClippingY", "ClippingSizeX",
    // "ClippingSizeY"; present only when both sizes are above 0).
    Render(Object& owner, const DataStorage& data);
    ~Render() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;

    // Called by the render pipe: draws the component unless it is off or off screen.
    void Draw();
    // The render pipe calls these some entries before Draw, so that what a draw reads is on its way
    // by then: first the component itself, then what it points at (its object's frame data; a
    // subclass adds its own), then the object's Transform.
    void PrefetchForDraw() const;
    virtual void PrefetchLinkedForDraw() const;
    void PrefetchTransformForDraw() const;

    // Takes effect at the next render pass (the draw lists are rebuilt).
    void SetClippingIgnore(bool ignore);
    bool GetClippingIgnore() const { return clippingIgnore; }

    bool HasClip() const { return hasClip; }
    const Rect& GetClip() const { return clip; }
    void SetClip(const Rect& rect);
    void RemoveClip() { hasClip = false; }

protected:
    // Issues the component's draw calls through the render system.
    virtual void DrawComponent() = 0;

private:
    bool TestOnScreen();
    void DrawClipped();

    Rect clip;
    bool hasClip = false;
    bool clippingIgnore = false;
    bool onScreen = false;
    int onScreenCountdown = 1;
};

} // namespace Components

inline Components::Render* Object::GetRender() const
{
    return static_cast<Components::Render*>(GetCached(Components::ComponentKind::Render));
}

} // namespace Kavo
