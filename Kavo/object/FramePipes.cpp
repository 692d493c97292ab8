#include "Kavo/object/FramePipes.h"

#include "Kavo/application/IGame.h"
#include "Kavo/object/Components/Render.h"
#include "Kavo/object/Components/ScriptCall.h"
#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"

#include <cmath>

namespace Kavo
{

using Components::ComponentKind;

namespace
{

// A paused object's changer still runs, so that it can switch the object's update pipe on again.
void StepPipesChanger(Object& object, float dt)
{
    if (PipesChanger* changer = object.pipes.changer.get())
        changer->Update(dt, object);
}

void UpdateObject(Object& object, float dt)
{
    if (IGame* game = GetGame())
        game->InvalidateRenderLists();
    for (const Object::ComponentPtr& component : object.WalkComponents(ComponentKind::Update))
        static_cast<Components::Update&>(*component).Tick(dt);
    if (Components::Script* script = object.GetScript())
        script->CallHandler("OnUpdate", dt);
    StepPipesChanger(object, dt);
    for (const ObjectPtr& child : object.WalkChildren())
    {
        if (child->pipes.update.Get())
            UpdateObject(*child, dt);
        else
            StepPipesChanger(*child, dt);
    }
}

// The walks below call no engine hooks, so they read the live lists.
template <typename Visit>
void ForEachChildWithSwitchOn(const Object& object, Switch Object::Pipes::*pipe, Visit&& visit)
{
    if (const Object::Children* children = object.GetChildren())
        for (const ObjectPtr& child : *children)
            if ((child->pipes.*pipe).Get())
                visit(child);
}

void CollectRenderList(const ObjectPtr& object, DrawList& list)
{
    if (Components::Render* render = object->GetRender())
        list.push_back({PipeEntryKind::Item, render, Rect()});
    ForEachChildWithSwitchOn(*object, &Object::Pipes::render,
                             [&](const ObjectPtr& child) { CollectRenderList(child, list); });
}

void CollectDebugList(const ObjectPtr& object, DebugList& list)
{
    if (!object->GetSpatialComponents().empty())
        list.push_back({PipeEntryKind::Item, object, Rect()});
    ForEachChildWithSwitchOn(*object, &Object::Pipes::render,
                             [&](const ObjectPtr& child) { CollectDebugList(child, list); });
}

void CollectInputList(const ObjectPtr& object, HitTestList& list)
{
    if (!object->GetSpatialComponents().empty())
        list.push_back({PipeEntryKind::Item, object, Rect()});
    ForEachChildWithSwitchOn(*object, &Object::Pipes::input,
                             [&](const ObjectPtr& child) { CollectInputList(child, list); });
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
    if (!cache.valid)
    {
        cache.list.clear();
        BuildRenderList(root, cache.list);
        cache.valid = true;
    }
    // A draw may invalidate the list (a component created or destroyed): the rest waits for the
    // rebuild.
    for (std::size_t index = 0; cache.valid && index < cache.list.size(); ++index)
    {
        DrawListEntry entry = cache.list[index];
        if (entry.kind == PipeEntryKind::Clip)
            ApplyClip(entry.clip);
        else
            entry.render->Draw();
    }
}

const HitTestList& GetHitTestList(const ObjectPtr& root, HitTestListCache& cache)
{
    if (!cache.valid)
    {
        cache.list = root ? BuildInputList(root) : HitTestList();
        cache.valid = true;
    }
    return cache.list;
}

void BuildRenderList(const ObjectPtr& root, DrawList& list)
{
    if (root)
        CollectRenderList(root, list);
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
        CollectDebugList(root, list);
    return list;
}

HitTestList BuildInputList(const ObjectPtr& root)
{
    HitTestList list;
    if (root)
        CollectInputList(root, list);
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
    return IntRect(half(p1.x), half(p1.y), half(size.x), half(size.y));
}

} // namespace Kavo
