#pragma once

#include "Kavo/application/IntRect.h"
#include "Kavo/application/Rect.h"
#include "Kavo/object/Object.h"

#include <cstdint>
#include <vector>

namespace Kavo
{

namespace Components
{
class Render;
class RenderClipping;
} // namespace Components

// The three passes over an object tree that the game runs every frame. The update pass walks the
// tree; the render and hit-test passes run over flat lists built from the tree and cached by the
// game until something invalidates them (IGame::InvalidateRenderLists / InvalidateSpatialLists).
//
// Every list has two kinds of entries: a component or object, and a clip rectangle (global
// coordinates) that holds from that entry on; an all-zero rectangle means no clipping.
enum class PipeEntryKind : std::uint8_t
{
    Item,
    Clip,
};

struct DrawListEntry
{
    PipeEntryKind kind;
    Components::Render* render; // the Render component to draw (Item)
    Rect clip;
    // Where a Clip entry's rectangle comes from, so that a kept list can take it afresh: the
    // RenderClipping whose global rectangle it narrows the outer clip to (null: it restores the
    // outer clip), and the outer clip's entry (its index + 1; 0: none, the all-zero rectangle).
    const Components::RenderClipping* clipping = nullptr;
    std::uint32_t outer = 0;
};
using DrawList = std::vector<DrawListEntry>;

// Objects that have Spatial components, for hit tests.
struct HitTestListEntry
{
    PipeEntryKind kind;
    ObjectWeakPtr object;
    Rect clip;
};
using HitTestList = std::vector<HitTestListEntry>;

// Built on every debug render, never kept.
struct DebugListEntry
{
    PipeEntryKind kind;
    ObjectPtr object;
    Rect clip;
};
using DebugList = std::vector<DebugListEntry>;

// The game keeps one per root; an invalidation clears the list (its capacity stays) and the
// flag, and the next pass rebuilds it. A kept list is also rebuilt when the tree or its drawing
// components changed since it was built (MarkDrawListsStale); otherwise the render pass only takes
// its clip rectangles afresh, so objects that moved keep their places.
struct RenderListCache
{
    bool valid = false;
    DrawList list;
    // The draw-list generation (MarkDrawListsStale) the list was built in.
    std::uint64_t builtIn = 0;
    // The indices of the list's Clip entries, in list order.
    std::vector<std::uint32_t> clipEntries;

    void Invalidate()
    {
        valid = false;
        list.clear();
        clipEntries.clear();
    }
};

struct HitTestListCache
{
    bool valid = false;
    HitTestList list;
    // Counts the builds: a walk that runs hooks compares it to see whether the list it walks was
    // built again meanwhile.
    std::uint64_t builds = 0;

    void Invalidate()
    {
        valid = false;
        list.clear();
    }
};

// One update of the object and its subtree: the Update components tick in adding order, the
// script hears "OnUpdate", then each child whose update switch is on is updated. The object's own
// switch is not tested. Components and children that the called code adds or removes take effect
// after the pass; removed ones are not visited.
void RunUpdatePipe(const ObjectPtr& object, float dt);

// Every kept draw list is stale from now on: its next render pass rebuilds it. Called after a
// change of what the lists hold: an object attached or detached; a Render, RenderOrder or
// RenderClipping added to or removed from an object; a Render's ClippingIgnore. Unlike
// IGame::InvalidateRenderLists it does not stop a replay under way (nothing the list points at is
// gone).
void MarkDrawListsStale();

// Draws a tree from the cache (rebuilt when it is not valid or stale; otherwise its clip
// rectangles are taken afresh from their RenderClipping components). In debug mode it builds the debug
// list instead and also outlines each enabled Spatial: in interactiveColour when it has mouse
// callbacks, otherwise in plainColour when both colours are equal or Shift is down.
void RunRenderPipe(const ObjectPtr& root, RenderListCache& cache, bool debug, std::uint32_t plainColour,
                   std::uint32_t interactiveColour);

// The hit-test list from the cache, rebuilt when it is not valid.
const HitTestList& GetHitTestList(const ObjectPtr& root, HitTestListCache& cache);

// The lists, built from the root (its own switches are not tested); children and followers are
// gated by their render (draw and debug lists) or input (hit-test list) switch.
void BuildRenderList(const ObjectPtr& root, DrawList& list);
DrawList BuildRenderList(const ObjectPtr& root);
DebugList BuildDebugList(const ObjectPtr& root);
HitTestList BuildInputList(const ObjectPtr& root);

// The device clip of a clip rectangle: its corners scaled by the viewport scale, then halved
// (scene units to render units) and truncated toward zero. Only the all-zero rectangle switches
// clipping off; any other rectangle that leaves no pixel gives a clip that hides everything.
IntRect ToDeviceClip(const Rect& clip, const Vector& viewportScale);

} // namespace Kavo
