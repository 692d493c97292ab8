// Builds a tree of 10,000 objects (a root, 100 groups of 99 leaves) with two Update components each,
// runs 300 update passes over it and tears it down; prints the time per object for each phase, the
// time per object per pass and the heap bytes per object. Usage: bench_object_tree [passes]
//
// bench_object_tree transform [frames]: the same tree with a Transform on every object. Each frame
// moves the root and reads every object's global position, angle, scale and alpha; prints the time
// per object of a frame's global-transform updates, then the values computed per frame when only one
// group moves (the other groups keep their cached values).
//
// bench_object_tree animation [updates]: a child animation of 8 frames at 2e7 frames a second (cyclic,
// and once more back and forth); prints the median and worst time of one update pass of 0.125 s, in
// which each animation counts 2.5 million steps.

#include "Kavo/application/IGame.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Root, groups and leaves add up to 1 + 100 + 100 * 99 = 10,000 objects. main repeats this sum to
// turn its totals into figures per object, so a change to the shape built in BuildTree has to be
// matched there.
const int Groups = 100;
const int LeavesPerGroup = 99;
const int ComponentsPerObject = 2;

// Does what a game does when the update pass invalidates its draw lists.
class BenchGame : public Kavo::IGame
{
public:
    Kavo::ObjectPtr GetRootObject() const override { return root; }
    // The three Invalidate calls count towards whichever phase is being timed when the engine
    // calls this.
    void InvalidateRenderLists() override
    {
        for (Kavo::RenderListCache& cache : caches)
            cache.Invalidate();
    }
    void InvalidateSpatialLists() override {}
    Kavo::Components::Spatial* GetSpatialComponentUnderMouse() const override { return nullptr; }
    void ResetSpatialComponentUnderMouse() override {}
    void UpdateSpatialComponentUnderMouse() override {}
    Kavo::Components::Input* GetFocusedInputComponent(Kavo::InputEventType::Type) const override { return nullptr; }
    void SetFocusedInputComponent(Kavo::InputEventType::Type, Kavo::Components::Input*) override {}
    void OnInputComponentDestroyed(const Kavo::Components::Input*) override {}
    void OnSpatialComponentDestroyed(const Kavo::Components::Spatial*) override {}
    bool IsKeyDown(Kavo::KeyCode::Type) const override { return false; }

    // Each mode drops this pointer before it calls SetGame(nullptr), so the objects are torn down
    // while a game is still registered.
    Kavo::ObjectPtr root;
    // Nothing in this program fills these caches; they only give InvalidateRenderLists something
    // to invalidate.
    Kavo::RenderListCache caches[3];
};

// With an empty OnUpdate, the update figure is the cost of reaching each component and making the
// virtual call, not of any work done inside it.
class EmptyUpdate : public Kavo::Components::Update
{
public:
    using Update::Update;
    void OnUpdate(float) override {}
};

Kavo::ObjectPtr MakeObject(const Kavo::ObjectPtr& parent);

// Grows the tree from the top down: a group is attached to the root before its leaves are attached
// to the group. The local handles are dropped at once, because a parent's child list keeps its
// children alive. That is why resetting the returned root pointer is enough to tear down the whole
// tree.
Kavo::ObjectPtr BuildTree()
{
    Kavo::ObjectPtr root = MakeObject(Kavo::ObjectPtr());
    for (int group = 0; group < Groups; ++group)
    {
        Kavo::ObjectPtr node = MakeObject(root);
        for (int leaf = 0; leaf < LeavesPerGroup; ++leaf)
            MakeObject(node);
    }
    return root;
}

// A null parent marks the root, which stays unattached. The components are added before AttachTo,
// so an object enters the tree complete.
Kavo::ObjectPtr MakeObject(const Kavo::ObjectPtr& parent)
{
    Kavo::ObjectPtr object = Kavo::CreateEmptyObject();
    for (int i = 0; i < ComponentsPerObject; ++i)
        object->AddComponent<EmptyUpdate>("Update");
    if (parent)
        object->AttachTo(parent);
    return object;
}

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of the system time during a run can't distort
// a result.
double NanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// --- Transform mode ---

using Kavo::Components::Transform;

// Appends the new Transform to the list, so right after a call transforms.back() belongs to the
// object just made; BuildPlacedTree relies on this. The list holds plain pointers that own nothing
// and are good only while the tree lives.
Kavo::ObjectPtr MakePlacedObject(const Kavo::ObjectPtr& parent, std::vector<Transform*>& transforms, float x,
                                 float y)
{
    Kavo::ObjectPtr object = Kavo::CreateEmptyObject();
    Transform* transform = object->AddComponent<Transform>("Transform");
    transform->SetPosition(Kavo::Vector(x, y));
    transforms.push_back(transform);
    if (parent)
        object->AttachTo(parent);
    return object;
}

Kavo::ObjectPtr BuildPlacedTree(std::vector<Transform*>& transforms, std::vector<Kavo::ObjectPtr>& groups)
{
    Kavo::ObjectPtr root = MakePlacedObject(Kavo::ObjectPtr(), transforms, 512, 384);
    // The turn and the scale on the root make a child's global position more than a sum of
    // offsets, so the timed updates include that arithmetic.
    transforms.back()->SetAngle(0.125f);
    transforms.back()->SetScale(Kavo::Scale(1.5f, 1.5f));
    for (int group = 0; group < Groups; ++group)
    {
        // Groups lie on a 10 x 10 grid with a step of 64: group 37 has column 7 and row 3, so its
        // local position is (448, 192).
        Kavo::ObjectPtr node = MakePlacedObject(root, transforms, float(group % 10) * 64, float(group / 10) * 64);
        // Has to come before the leaf loop, after which transforms.back() would be the last leaf
        // and no longer the group.
        transforms.back()->SetAlpha(0.5f);
        groups.push_back(node);
        // Leaves use the same layout with a step of 4: the last one, leaf 98, sits at (32, 36).
        for (int leaf = 0; leaf < LeavesPerGroup; ++leaf)
            MakePlacedObject(node, transforms, float(leaf % 10) * 4, float(leaf / 10) * 4);
    }
    return root;
}

// What a frame's draw and hit tests read of every object.
float ReadGlobals(const std::vector<Transform*>& transforms)
{
    // The sum is returned and ends up in the printed checksum, so the compiler can't drop the
    // reads as unused.
    float sum = 0;
    for (const Transform* transform : transforms)
        sum += transform->GetGlobalPosition().x + float(transform->GetGlobalAngle()) +
               transform->GetGlobalScale().x + float(transform->GetGlobalAlpha());
    return sum;
}

// Times three phases over the same tree: the root moves, nothing moves, one group moves. Each
// frame reads every object's globals, so the phases differ only in how much has to be computed
// again.
int RunTransformMode(int frames)
{
    BenchGame game;
    Kavo::SetGame(&game);
    std::vector<Transform*> transforms;
    std::vector<Kavo::ObjectPtr> groups;
    game.root = BuildPlacedTree(transforms, groups);
    const int objects = int(transforms.size());
    Transform& root = *game.root->GetTransform();
    // Reading once before the clock starts fills the cached values, so the first timed frame isn't
    // charged for the first computation of the tree.
    float sink = ReadGlobals(transforms);

    Clock::time_point start = Clock::now();
    // The counter covers all transforms and keeps running across the phases, so a phase's share is
    // the difference between two readings.
    std::uint64_t computedBefore = Transform::GetGlobalComputations();
    for (int frame = 0; frame < frames; ++frame)
    {
        // The x step alternates between +1 and -1 while y grows by 0.5, so each frame is a real
        // move yet the root doesn't wander off sideways. After 300 frames x is back at 512 and y
        // is 384 + 150 = 534.
        root.SetPositionBy(Kavo::Vector(frame % 2 ? -1.0f : 1.0f, 0.5f));
        sink += ReadGlobals(transforms);
    }
    double moving = NanosecondsSince(start);
    std::uint64_t computedMoving = Transform::GetGlobalComputations() - computedBefore;

    start = Clock::now();
    for (int frame = 0; frame < frames; ++frame)
        sink += ReadGlobals(transforms);
    double still = NanosecondsSince(start);

    computedBefore = Transform::GetGlobalComputations();
    start = Clock::now();
    for (int frame = 0; frame < frames; ++frame)
    {
        // Takes the groups in turn and starts over after the last: frames 0, 100 and 200 all move
        // group 0. Over 300 frames each group moves three times, 0.75 in all.
        groups[std::size_t(frame) % groups.size()]->GetTransform()->SetPositionBy(Kavo::Vector(0.25f, 0));
        sink += ReadGlobals(transforms);
    }
    double oneGroup = NanosecondsSince(start);
    std::uint64_t computedOneGroup = Transform::GetGlobalComputations() - computedBefore;

    game.root.reset();
    // These handles also own the group objects, so they must go too before the game is
    // unregistered; otherwise the groups would outlive the root and the game's registration.
    groups.clear();
    Kavo::SetGame(nullptr);

    std::printf("objects: %d with a Transform (root, %d groups of %d leaves), %d frames\n", objects, Groups,
                LeavesPerGroup, frames);
    std::printf("root moves:     %8.1f ns per object per frame (drop and recompute the positions)\n",
                moving / frames / objects);
    std::printf("nothing moves:  %8.1f ns per object per frame (cached reads)\n", still / frames / objects);
    std::printf("one group moves: %7.1f ns per object per frame\n", oneGroup / frames / objects);
    std::printf("global values computed per frame: root moves %.0f, one group moves %.0f (the group and its %d "
                "leaves; the other groups keep their cached values)\n",
                double(computedMoving) / frames, double(computedOneGroup) / frames, LeavesPerGroup);
    std::printf("(checksum %g)\n", double(sink));
    return 0;
}

// --- Animation mode ---

Kavo::Components::ChildAnimation* MakeAnimated(const Kavo::ObjectPtr& parent, bool pingPong)
{
    // The eight frame objects are attached before the animation is added, so it never meets an
    // owner without children. The returned pointer doesn't own the animation, which lives as long
    // as the parent's tree does.
    Kavo::ObjectPtr owner = Kavo::CreateEmptyObject();
    for (int frame = 0; frame < 8; ++frame)
        Kavo::CreateEmptyObject()->AttachTo(owner);
    auto* animation = owner->AddComponent<Kavo::Components::ChildAnimation>("Animation");
    animation->SetCyclic(true);
    animation->SetPingPong(pingPong);
    animation->SetFPS(2e7f);
    owner->AttachTo(parent);
    return animation;
}

// Both animations run in the same pass, so each measured time covers the two together and can't be
// split between the modes.
int RunAnimationMode(int updates)
{
    BenchGame game;
    Kavo::SetGame(&game);
    game.root = Kavo::CreateEmptyObject();
    Kavo::Components::ChildAnimation* cyclic = MakeAnimated(game.root, false);
    Kavo::Components::ChildAnimation* pingPong = MakeAnimated(game.root, true);
    Kavo::RunUpdatePipe(game.root, 0.125f); // warm-up
    std::vector<double> times;
    for (int update = 0; update < updates; ++update)
    {
        const Clock::time_point start = Clock::now();
        // 0.125 is a power of two and so exact in a float; the step brings no rounding error of
        // its own.
        Kavo::RunUpdatePipe(game.root, 0.125f);
        times.push_back(NanosecondsSince(start) / 1e6);
    }
    // Read before the reset below, because both animations belong to the tree and die with it.
    const int shown[] = {cyclic->GetIndex(), pingPong->GetIndex()};
    game.root.reset();
    Kavo::SetGame(nullptr);
    // Sorting puts the median in the middle and the worst time last. With 1000 updates the median
    // is entry 500, the upper of the two middle ones.
    std::sort(times.begin(), times.end());
    std::printf("two child animations of 8 frames at 2e7 frames a second (cyclic; back and forth), updates of "
                "0.125 s: %d updates\n",
                updates);
    std::printf("one update pass: median %.4f ms, worst %.4f ms (frames shown at the end: %d, %d)\n",
                times[times.size() / 2], times.back(), shown[0], shown[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "transform") == 0)
        return RunTransformMode(argc > 2 ? std::atoi(argv[2]) : 300);
    // At least one update is needed, because RunAnimationMode reads the middle and last entries of
    // its list of times. atoi returns 0 for text that isn't a number, and the clamp turns that
    // into 1.
    if (argc > 1 && std::strcmp(argv[1], "animation") == 0)
        return RunAnimationMode(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000);
    int passes = argc > 1 ? std::atoi(argv[1]) : 300;
    BenchGame game;
    Kavo::SetGame(&game);
    const int objects = 1 + Groups + Groups * LeavesPerGroup;

    // The first build also pays for the process's first touch of its heap pages; the second
    // reuses the heap the first teardown gave back.
    std::size_t heapBefore = mallinfo2().uordblks;
    Clock::time_point start = Clock::now();
    game.root = BuildTree();
    double coldBuild = NanosecondsSince(start);
    // Taken while the first tree is still alive, so the growth since heapBefore is what the tree
    // holds.
    std::size_t heapAfter = mallinfo2().uordblks;
    game.root.reset();
    start = Clock::now();
    game.root = BuildTree();
    double build = NanosecondsSince(start);

    Kavo::RunUpdatePipe(game.root, 0.0625f); // warm-up
    start = Clock::now();
    for (int pass = 0; pass < passes; ++pass)
        Kavo::RunUpdatePipe(game.root, 0.0625f);
    double update = NanosecondsSince(start);

    // Adds up the objects' own estimates outside the timed sections. The walk covers root, groups
    // and leaves, exactly the three levels BuildTree makes; a deeper tree would need a deeper
    // walk.
    long estimate = 0;
    estimate += game.root->GetUsedMemory();
    for (const Kavo::ObjectPtr& node : *game.root->GetChildren())
    {
        estimate += node->GetUsedMemory();
        for (const Kavo::ObjectPtr& leaf : *node->GetChildren())
            estimate += leaf->GetUsedMemory();
    }

    start = Clock::now();
    // The only handle main holds on the tree, so this one call destroys all objects and its time
    // is the teardown figure.
    game.root.reset();
    double teardown = NanosecondsSince(start);
    Kavo::SetGame(nullptr);

    std::printf("objects: %d, %d components each, %d update passes\n", objects, ComponentsPerObject, passes);
    std::printf("build:     %8.1f ns per object (first build, fresh heap pages: %.1f)\n", build / objects,
                coldBuild / objects);
    std::printf("update:    %8.1f ns per object per pass (%.3f ms per pass)\n", update / passes / objects,
                update / passes / 1e6);
    std::printf("teardown:  %8.1f ns per object\n", teardown / objects);
    std::printf("heap:      %8.1f bytes per object (GetUsedMemory estimate %.1f)\n",
                double(heapAfter - heapBefore) / objects, double(estimate) / objects);
    return 0;
}
