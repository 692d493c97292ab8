#include "Kavo/object/FramePipes.h"

#include "Kavo/application/IGame.h"
#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/Render.h"
#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/Components/RenderOrder.h"
#include "Kavo/object/Components/ScriptCall.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"

#include <cmath>
#include <type_traits>

namespace Kavo
{

using Components::ComponentKind;

namespace
{

std::uint64_t drawListGeneration = 1;

// A paused object's changer still runs, so that it can switch the object's update pipe on again.
void StepPipesChanger(Object& object, float dt)
{
    if (const std::shared_ptr<PipesChanger> changer = object.pipes.changer)
        changer->Update(dt, object, [&object, &changer] { return object.pipes.changer == changer; });
}

// How many entries ahead of the walks the prefetches reach.
constexpr std::size_t PrefetchDistance = 8;

void PrefetchChild(const Object& parent, std::size_t place)
{
    const Object::Children* children = parent.GetChildren();
    if (children && place < children->size())
        if (const Object* child = (*children)[place].get())
            child->PrefetchFrameData();
}

void UpdateObject(Object& object, float dt)
{
    bool skipOwnUpdate = false;
    Object::AfterEffectsCompositionUglyStructureWorkaround* composition = object.GetAnimation();
    ObjectPtr held; // a composition's finish callback may let the object go
    if (composition && composition->GetOutPoint() > composition->GetInPoint())
    {
        held = object.LockSelf();
        const auto step = composition->Step(dt);
        if (step.stopChildren)
            return;
        dt = step.dt;
        skipOwnUpdate = step.skipOwnUpdate;
    }
    if (!skipOwnUpdate)
    {
        for (const Object::ComponentPtr& component : object.WalkComponents(ComponentKind::Update))
            static_cast<Components::Update&>(*component).Tick(dt);
        if (Components::Script* script = object.GetScript())
            script->CallHandler("OnUpdate", dt);
        StepPipesChanger(object, dt);
    }
    std::size_t place = 0;
    for (const ObjectPtr& child : object.WalkChildren())
    {
        PrefetchChild(object, place++ + PrefetchDistance);
        if (child->pipes.update.Get())
            UpdateObject(*child, dt);
        else
            StepPipesChanger(*child, dt);
    }
}

// The list walks. They call no engine hooks, so they read the live lists. Each keeps the clip in
// force (the rectangle of the last clip entry, all zero for none):
//  - an object with a RenderClipping appends its global rectangle, intersected with the clip in
//    force, and restores the clip in force after its subtree;
//  - an object placed above another by its RenderOrder is left out at its own place and walked,
//    as a follower, right after its target's subtree (with its children and its own followers);
//  - a Render that ignores clipping is drawn with clipping switched off around it, when a
//    RenderClipping is in force.
// Each Clip entry of a draw list also names where its rectangle comes from (DrawListEntry), so
// that the render pass can take the rectangles of a kept list afresh (RefreshClips).
bool IsNoClip(const Rect& clip)
{
    return clip == Rect();
}

template <typename List> class ListWalk
{
public:
    ListWalk(List& list, Switch Object::Pipes::*pipe) : list(list), pipe(pipe) {}

    template <typename AddItem> void Collect(Object& object, bool asFollower, AddItem& addItem)
    {
        const ClipInForce before = inForce;
        const Components::RenderClipping* clipping = object.GetRenderClipping();
        if (clipping)
        {
            const Rect own = clipping->GetGlobalRect();
            AppendClip(IsNoClip(before.clip) ? own : GetIntersectRect(own, before.clip), clipping,
                       before.entry);
            inForce.byClipping = true;
        }
        const Components::RenderOrder* order = object.GetRenderOrder();
        if (asFollower || !order || !order->GetTarget())
        {
            addItem(object, *this);
            if (const Object::Children* children = object.GetChildren())
                for (const ObjectPtr& child : *children)
                    if ((child->pipes.*pipe).Get())
                        Collect(*child, false, addItem);
            if (order)
                for (Components::RenderOrder* follower : order->GetFollowers())
                    if ((follower->GetObject().pipes.*pipe).Get())
                        Collect(follower->GetObject(), true, addItem);
        }
        if (clipping)
            Restore(before);
    }

    template <typename Entry> void AppendItem(const Entry& entry) { list.push_back(entry); }

    // The clip in force: its rectangle, its entry (index + 1, 0 for none) and whether a
    // RenderClipping set it (the all-zero rectangle that a restore puts back is no clipping).
    struct ClipInForce
    {
        Rect clip;
        std::uint32_t entry = 0;
        bool byClipping = false;
    };

    const ClipInForce& GetClipInForce() const { return inForce; }

    void SwitchClippingOff() { AppendClip(Rect(), nullptr, 0); }

    void Restore(const ClipInForce& before)
    {
        AppendClip(before.clip, nullptr, before.entry);
        inForce.byClipping = before.byClipping;
    }

private:
    void AppendClip(const Rect& clip, const Components::RenderClipping* clipping, std::uint32_t outer)
    {
        list.push_back({PipeEntryKind::Clip, {}, clip});
        if constexpr (std::is_same_v<List, DrawList>)
        {
            list.back().clipping = clipping;
            list.back().outer = outer;
        }
        inForce = {clip, static_cast<std::uint32_t>(list.size()), false};
    }

    List& list;
    Switch Object::Pipes::*pipe;
    ClipInForce inForce;
};

void CollectRenderList(Object& root, DrawList& list)
{
    ListWalk<DrawList> walk(list, &Object::Pipes::render);
    auto addRender = [](Object& object, ListWalk<DrawList>& walk)
    {
        Components::Render* render = object.GetRender();
        if (!render)
            return;
        const auto inForce = walk.GetClipInForce();
        const bool unclipped = render->GetClippingIgnore() && inForce.byClipping;
        if (unclipped)
            walk.SwitchClippingOff();
        walk.AppendItem(DrawListEntry{PipeEntryKind::Item, render, Rect()});
        if (unclipped)
            walk.Restore(inForce);
    };
    walk.Collect(root, false, addRender);
}

void CollectDebugList(Object& root, DebugList& list)
{
    ListWalk<DebugList> walk(list, &Object::Pipes::render);
    auto addObject = [](Object& object, ListWalk<DebugList>& walk)
    {
        if (!object.GetSpatialComponents().empty())
            walk.AppendItem(DebugListEntry{PipeEntryKind::Item, object.shared_from_this(), Rect()});
    };
    walk.Collect(root, false, addObject);
}

void CollectInputList(Object& root, HitTestList& list)
{
    ListWalk<HitTestList> walk(list, &Object::Pipes::input);
    auto addObject = [](Object& object, ListWalk<HitTestList>& walk)
    {
        if (!object.GetSpatialComponents().empty())
            walk.AppendItem(HitTestListEntry{PipeEntryKind::Item, object.shared_from_this(), Rect()});
    };
    walk.Collect(root, false, addObject);
}

// Each draw reads its component, then what the component points at, then the object's Transform:
// the replay starts loading each a few entries before the draw that needs it.
void PrefetchDrawEntries(const DrawList& list, std::size_t index)
{
    const auto ahead = [&list, index](std::size_t distance) -> const Components::Render*
    { return index + distance < list.size() ? list[index + distance].render : nullptr; };
    if (const Components::Render* render = ahead(3 * PrefetchDistance))
        render->PrefetchForDraw();
    if (const Components::Render* render = ahead(2 * PrefetchDistance))
        render->PrefetchLinkedForDraw();
    if (const Components::Render* render = ahead(PrefetchDistance))
        render->PrefetchTransformForDraw();
}

// The Clip entries of a kept list again, in list order, as the walk computed them: an entry of a
// RenderClipping narrows its outer clip to the component's global rectangle now.
void RefreshClips(RenderListCache& cache)
{
    DrawList& list = cache.list;
    for (std::uint32_t index : cache.clipEntries)
    {
        DrawListEntry& entry = list[index];
        const Rect outer = entry.outer ? list[entry.outer - 1].clip : Rect();
        if (!entry.clipping)
        {
            entry.clip = outer;
            continue;
        }
        const Rect own = entry.clipping->GetGlobalRect();
        entry.clip = IsNoClip(outer) ? own : GetIntersectRect(own, outer);
    }
}

void RebuildDrawList(const ObjectPtr& root, RenderListCache& cache)
{
    cache.list.clear();
    cache.clipEntries.clear();
    BuildRenderList(root, cache.list);
    for (std::size_t index = 0; index < cache.list.size(); ++index)
        if (cache.list[index].kind == PipeEntryKind::Clip)
            cache.clipEntries.push_back(static_cast<std::uint32_t>(index));
    cache.valid = true;
    cache.builtIn = drawListGeneration;
}

void ApplyClip(const Rect& clip)
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (renderSystem)
        renderSystem->SetClipRect(ToDeviceClip(clip, renderSystem->GetViewportScale()));
}

void DrawOutlines(Object& object, bool outlinePlain, std::uint32_t plainColour,
                  std::uint32_t interactiveColour)
{
    for (const Object::ComponentPtr& component : object.WalkComponents(ComponentKind::Spatial))
    {
        auto& spatial = static_cast<Components::Spatial&>(*component);
        if (!spatial.enabled.Get())
            continue;
        if (spatial.HasMouseCallbacks())
            spatial.DrawOutline(interactiveColour);
        else if (outlinePlain)
            spatial.DrawOutline(plainColour);
    }
}

void RunDebugRender(const ObjectPtr& root, std::uint32_t plainColour, std::uint32_t interactiveColour)
{
    IGame* game = GetGame();
    bool outlinePlain = plainColour == interactiveColour || (game && game->IsKeyDown(KeyCode::Shift));
    for (const DebugListEntry& entry : BuildDebugList(root))
    {
        if (entry.kind == PipeEntryKind::Clip)
        {
            ApplyClip(entry.clip);
            continue;
        }
        if (Components::Render* render = entry.object->GetRender())
            render->Draw();
        DrawOutlines(*entry.object, outlinePlain, plainColour, interactiveColour);
    }
}

} // namespace

void RunUpdatePipe(const ObjectPtr& object, float dt)
{
    if (!object)
        return;
    ObjectPtr keepAlive = object;
    UpdateObject(*keepAlive, dt);
}

void RunRenderPipe(const ObjectPtr& root, RenderListCache& cache, bool debug, std::uint32_t plainColour,
                   std::uint32_t interactiveColour)
{
    if (!root)
        return;
    ObjectPtr keepAlive = root;
    if (debug)
    {
        RunDebugRender(root, plainColour, interactiveColour);
        return;
    }
    if (!cache.valid || cache.builtIn != drawListGeneration)
        RebuildDrawList(root, cache);
    else
        RefreshClips(cache);
    // A draw may invalidate the list (a component created or destroyed): the rest waits for the
    // rebuild.
    for (std::size_t index = 0; cache.valid && index < cache.list.size(); ++index)
    {
        PrefetchDrawEntries(cache.list, index);
        DrawListEntry entry = cache.list[index];
        if (entry.kind == PipeEntryKind::Clip)
            ApplyClip(entry.clip);
        else
            entry.render->Draw();
    }
}

void MarkDrawListsStale()
{
    ++drawListGeneration;
}

const HitTestList& GetHitTestList(const ObjectPtr& root, HitTestListCache& cache)
{
    if (!cache.valid)
    {
        cache.list = root ? BuildInputList(root) : HitTestList();
        cache.valid = true;
        ++cache.builds;
    }
    return cache.list;
}

void BuildRenderList(const ObjectPtr& root, DrawList& list)
{
    if (root)
        CollectRenderList(*root, list);
}

DrawList BuildRenderList(const ObjectPtr& root)
{
    DrawList list;
    BuildRenderList(root, list);
    return list;
}

DebugList BuildDebugList(const ObjectPtr& root)
{
    DebugList list;
    if (root)
        CollectDebugList(*root, list);
    return list;
}

HitTestList BuildInputList(const ObjectPtr& root)
{
    HitTestList list;
    if (root)
        CollectInputList(*root, list);
    return list;
}

IntRect ToDeviceClip(const Rect& clip, const Vector& viewportScale)
{
    Vector p1(clip.p1.x * viewportScale.x, clip.p1.y * viewportScale.y);
    Vector p2(clip.p2.x * viewportScale.x, clip.p2.y * viewportScale.y);
    Vector size = p2 - p1;
    // Out-of-range and NaN values saturate instead of overflowing the conversion.
    auto half = [](float value) -> std::int32_t
    {
        double halved = std::trunc(std::trunc(double(value)) * 0.5);
        if (std::isnan(halved))
            return 0;
        if (halved >= 2147483647.0)
            return 2147483647;
        if (halved <= -2147483648.0)
            return -2147483647 - 1;
        return static_cast<std::int32_t>(halved);
    };
    IntRect device(half(p1.x), half(p1.y), half(size.x), half(size.y));
    // A size of (0, 0) would switch clipping off: a clip that shrinks to nothing (an empty
    // intersection, a sliver under one pixel) must hide everything instead.
    if (device.size.x <= 0 && device.size.y <= 0 && !IsNoClip(clip))
        device.size = IntegerVector(0, 1);
    return device;
}

} // namespace Kavo
