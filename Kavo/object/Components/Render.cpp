/*
 * Decides whether a component is drawn and whether its draw calls run inside a clip polygon of its
 * own. Draw passes the enabled switch and a cached visibility test before it reaches the
 * subclass's DrawComponent. Construction and destruction invalidate the game's render lists, and a
 * changed clipping flag marks them stale; the clip rectangle is read at every draw and touches no
 * list.
 */
#include "Kavo/object/Components/Render.h"

#include "Kavo/application/IGame.h"
#include "Kavo/application/Polygon.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

void InvalidateRenderLists()
{
    if (IGame* game = GetGame())
        game->InvalidateRenderLists();
}

} // namespace

Render::Render(Object& owner) : Spatial(owner)
{
    AddKind(ComponentKind::Render);
    InvalidateRenderLists();
}

Render::Render(Object& owner, const DataStorage& data)
    : Spatial(owner, data), clippingIgnore(data.GetBool("ClippingIgnore", false))
{
    const Vector size(data.GetFloat("ClippingSizeX", 0), data.GetFloat("ClippingSizeY", 0));
    if (size.x > 0 && size.y > 0)
    {
        const Vector corner(data.GetFloat("ClippingX", 0), data.GetFloat("ClippingY", 0));
        SetClip(Rect(corner, corner + size));
    }
    AddKind(ComponentKind::Render);
    InvalidateRenderLists();
}

Render::~Render()
{
    InvalidateRenderLists();
}

int Render::GetUsedmemory() const
{
    return Spatial::GetUsedmemory() + int(sizeof(clip)) + 3 * GetFlagUsedMemory() + int(sizeof(onScreenCountdown));
}

void Render::Save(DataStorage& data) const
{
    Spatial::Save(data);
    data.Set("ClippingIgnore", clippingIgnore, false);
    // The record may still hold a clip from an earlier save, so the keys go first; otherwise a
    // removed clip would come back on loading.
    for (const char* key : {"ClippingX", "ClippingY", "ClippingSizeX", "ClippingSizeY"})
        data.Remove(key);
    if (!hasClip)
        return;
    const Vector size = clip.p2 - clip.p1;
    data.Set("ClippingSizeX", size.x, 0.0f);
    data.Set("ClippingSizeY", size.y, 0.0f);
    data.Set("ClippingX", clip.p1.x, 0.0f);
    data.Set("ClippingY", clip.p1.y, 0.0f);
}

void Render::SetClippingIgnore(bool ignore)
{
    if (ignore == clippingIgnore)
        return;
    clippingIgnore = ignore;
    MarkDrawListsStale();
}

void Render::SetClip(const Rect& rect)
{
    clip = rect;
    hasClip = true;
}

void Render::Draw()
{
    // The switch is tested first, so a disabled component does not use up its visibility
    // countdown.
    if (!enabled.Get() || !TestOnScreen())
        return;
    if (hasClip)
        DrawClipped();
    else
        DrawComponent();
}

void Render::PrefetchForDraw() const
{
    __builtin_prefetch(this);
    // A prefetch is only a hint and does not fault, so reaching past the end of a small subclass
    // changes no result.
    __builtin_prefetch(&onScreenCountdown);
    // The first members of a subclass follow.
    __builtin_prefetch(reinterpret_cast<const char*>(&onScreenCountdown) + 64);
}

void Render::PrefetchLinkedForDraw() const
{
    GetObject().PrefetchCachedComponents();
}

void Render::PrefetchTransformForDraw() const
{
    if (const Transform* transform = GetObject().GetTransform())
        transform->PrefetchForDraw();
}

// An off-screen component is tested at every draw, so it appears without delay. The countdown
// starts at 1: the draw after the first visible one tests again and sets it to 60, then 59 draws
// reuse the answer and the 60th tests.
bool Render::TestOnScreen()
{
    if (!onScreen)
        onScreen = IsOnScreen();
    else if (--onScreenCountdown <= 0)
    {
        onScreenCountdown = OnScreenRecheckDraws;
        onScreen = IsOnScreen();
    }
    return onScreen;
}

void Render::DrawClipped()
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
    {
        DrawComponent();
        return;
    }
    Polygon polygon;
    // The corners go round the rectangle in order, as a polygon needs, and change from scene to
    // render units on the way.
    for (const Vector& corner : {clip.p1, Vector(clip.p2.x, clip.p1.y), clip.p2, Vector(clip.p1.x, clip.p2.y)})
        polygon.AddPoint(RenderUnits::FromScene(corner));
    renderSystem->PushClipPolygon(polygon);
    DrawComponent();
    // Every push needs its pop, or later components would be clipped by this polygon too.
    renderSystem->PopClipPolygon();
}

} // namespace Components
} // namespace Kavo
