// Builds a tree of 10,000 objects (a root, 100 groups of 99 leaves) with two Update components each,
// runs 300 update passes over it and tears it down; prints the time per object for each phase, the
// time per object per pass and the heap bytes per object. Usage: bench_object_tree [passes]

#include "Kavo/application/IGame.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectCreation.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

const int Groups = 100;
const int LeavesPerGroup = 99;
const int ComponentsPerObject = 2;

// Does what a game does when the update pass invalidates its draw lists.
class BenchGame : public Kavo::IGame
{
public:
    Kavo::ObjectPtr GetRootObject() const override { return root; }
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

    Kavo::ObjectPtr root;
    Kavo::RenderListCache caches[3];
};

class EmptyUpdate : public Kavo::Components::Update
{
public:
    using Update::Update;
    void OnUpdate(float) override {}
};

Kavo::ObjectPtr MakeObject(const Kavo::ObjectPtr& parent);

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

double NanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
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

    long estimate = 0;
    estimate += game.root->GetUsedMemory();
    for (const Kavo::ObjectPtr& node : *game.root->GetChildren())
    {
        estimate += node->GetUsedMemory();
        for (const Kavo::ObjectPtr& leaf : *node->GetChildren())
            estimate += leaf->GetUsedMemory();
    }

    start = Clock::now();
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
