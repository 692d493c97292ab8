/*
 * Checks the walks the engine makes over the object tree each frame: the update pass, the building
 * and replay of the draw list, and the hit test list. Probes on small trees write into two vectors
 * of the fixture, order for updates and draws for drawing, so a test can compare the exact
 * sequence of visits. Several tests change the tree from inside a hook or a draw, then check what
 * the running walk still visits and what the next one sees. The last test uses no fixture and
 * checks how a clip rectangle is turned into device coordinates.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/FramePipes.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::ObjectWeakPtr;

namespace
{

class FramePipesTest : public ::testing::Test
{
protected:
    ObjectPtr Root() { return game.GetRootObject(); }

    // A probe that writes "<object>.<component>" into the shared order log when it ticks.
    TickProbe* AddLoggingProbe(const ObjectPtr& object, const std::string& name,
                               std::function<void(TickProbe&)> then = nullptr)
    {
        // The label is built here and captured by value, so the probe can still log it after its
        // object has been detached.
        std::string label = object->GetName() + "." + name;
        return object->AddComponent<TickProbe>(name,
                                               [this, label, then](TickProbe& probe)
                                               {
                                                   // Logged before the action runs, so a probe that
                                                   // removes itself or detaches its object still
                                                   // appears in the order.
                                                   order.push_back(label);
                                                   if (then)
                                                       then(probe);
                                               });
    }

    // Builds a new list on each call and bypasses game.sceneDrawList, so it shows what the tree
    // yields now, not what was cached.
    std::vector<std::string> DrawList()
    {
        std::vector<std::string> names;
        for (const Kavo::DrawListEntry& entry : Kavo::BuildRenderList(Root()))
            names.push_back(entry.render->GetObject().GetName());
        return names;
    }

    // Members are destroyed in reverse order: both vectors go before the game and its tree, so a
    // probe must not log during teardown.
    TestGame game;
    std::vector<std::string> order;
    // Each DrawProbe gets a pointer to this vector and adds "draw <object>", or "outline <object>
    // <colour>" when debug rendering outlines it.
    std::vector<std::string> draws;
};

// The walk goes depth first: an object's own components, then its children, so Below ticks before
// its parent's sibling B. A disabled component is skipped alone, while a child whose update switch
// is off takes its whole subtree with it, as UnderPaused shows.
TEST_F(FramePipesTest, UpdateTicksComponentsInAddingOrderThenChildrenWhoseSwitchIsOn)
{
    ObjectPtr a = MakeObject("A", Root());
    ObjectPtr paused = MakeObject("Paused", Root());
    ObjectPtr b = MakeObject("B", Root());
    ObjectPtr below = MakeObject("Below", a);
    // Added as "z" then "a", so sorting by name would give a different order from the one
    // expected.
    AddLoggingProbe(Root(), "z");
    AddLoggingProbe(Root(), "a");
    AddLoggingProbe(a, "p");
    AddLoggingProbe(paused, "p");
    AddLoggingProbe(MakeObject("UnderPaused", paused), "p");
    AddLoggingProbe(b, "p");
    AddLoggingProbe(below, "p");
    auto* off = AddLoggingProbe(b, "off");
    off->enabled.Set(false);
    paused->pipes.update.Set(false);
    Root()->pipes.update.Set(false); // a root is updated whatever its switch says

    // Reset after the setup so that only the pass itself is counted.
    game.renderInvalidations = 0;
    Kavo::RunUpdatePipe(Root(), 0.125f);
    const std::vector<std::string> expected = {"Root.z", "Root.a", "A.p", "Below.p", "B.p"};
    EXPECT_EQ(expected, order);
    EXPECT_EQ(0.125f, static_cast<TickProbe*>(below->GetComponent("p"))->lastStep);
    EXPECT_EQ(0, game.renderInvalidations) << "what reshapes the draw lists marks them, not the pass";
}

TEST_F(FramePipesTest, ComponentsAndChildrenChangedByAHookTakeEffectAfterThePass)
{
    ObjectPtr object = MakeObject("O", Root());
    ObjectPtr laterSibling = MakeObject("Later", Root());
    AddLoggingProbe(laterSibling, "p");
    ObjectWeakPtr watchSibling = laterSibling;
    laterSibling.reset();
    // This hook runs while victim and last are still ahead on O, and Later is still ahead under
    // the root. The two removed ones must not tick although they were there when the pass began,
    // and last must still get its turn.
    AddLoggingProbe(object, "first",
                    [&](TickProbe& probe)
                    {
                        Kavo::Object& owner = probe.GetObject();
                        owner.RemoveComponent("victim");
                        owner.AddComponent<TickProbe>("added");
                        MakeObject("NewChild", owner.LockSelf());
                        Root()->GetChild("Later")->Detach();
                        probe.Remove(); // removes itself while it runs
                    });
    AddLoggingProbe(object, "victim");
    AddLoggingProbe(object, "last");

    Kavo::RunUpdatePipe(Root(), 0.125f);
    EXPECT_EQ((std::vector<std::string>{"O.first", "O.last"}), order);
    EXPECT_TRUE(watchSibling.expired()) << "freed once the pass let it go";
    EXPECT_FALSE(object->HasComponent("first"));
    auto* added = static_cast<TickProbe*>(object->GetComponent("added"));
    ASSERT_NE(nullptr, added);
    // Added during the pass, so it is on the object already but has to wait for the next pass to
    // tick.
    EXPECT_EQ(0, added->ticks);

    order.clear();
    AddLoggingProbe(object->GetChild("NewChild"), "p");
    Kavo::RunUpdatePipe(Root(), 0.125f);
    // The component "added" ticks in this pass too, but it has no logging action, so only its
    // counter shows it.
    EXPECT_EQ((std::vector<std::string>{"O.last", "NewChild.p"}), order);
    EXPECT_EQ(1, added->ticks);
}

// Unlike a sibling detached before its turn, an object already being updated completes its turn:
// its remaining component and its child still tick.
TEST_F(FramePipesTest, AnObjectDestroyedByItsOwnUpdateFinishesItsPassSafely)
{
    ObjectPtr doomed = MakeObject("Doomed", Root());
    ObjectPtr child = MakeObject("Child", doomed);
    AddLoggingProbe(doomed, "detach", [](TickProbe& probe) { probe.GetObject().Detach(); });
    AddLoggingProbe(doomed, "after");
    AddLoggingProbe(child, "p");
    ObjectWeakPtr watch = doomed;
    // With both local pointers gone, the detach leaves Doomed without an owner in the test or the
    // tree, so the pass itself must keep it alive until it is done.
    doomed.reset();
    child.reset();
    Kavo::RunUpdatePipe(Root(), 0.125f);
    EXPECT_EQ((std::vector<std::string>{"Doomed.detach", "Doomed.after", "Child.p"}), order);
    EXPECT_TRUE(watch.expired());
}

TEST_F(FramePipesTest, DrawListFollowsTheTreeAndSkipsSubtreesWhoseRenderSwitchIsOff)
{
    ObjectPtr a = MakeObject("A", Root());
    ObjectPtr hidden = MakeObject("Hidden", Root());
    ObjectPtr b = MakeObject("B", Root());
    // A1 and H1 are created inside this list; their parents own them once the loop ends.
    for (const ObjectPtr& object : {Root(), a, MakeObject("A1", a), hidden, MakeObject("H1", hidden), b})
        object->AddComponent<DrawProbe>("Render", &draws);
    // Has no render component, so it must add no entry to the list.
    MakeObject("Bare", a);
    hidden->pipes.render.Set(false);
    Root()->pipes.render.Set(false); // the root is always collected
    EXPECT_EQ((std::vector<std::string>{"Root", "A", "A1", "B"}), DrawList());

    game.Render();
    EXPECT_EQ((std::vector<std::string>{"draw Root", "draw A", "draw A1", "draw B"}), draws);
    EXPECT_TRUE(game.sceneDrawList.valid);
}

TEST_F(FramePipesTest, TheCachedDrawListIsRebuiltOnlyAfterAnInvalidation)
{
    ObjectPtr a = MakeObject("A", Root());
    a->AddComponent<DrawProbe>("Render", &draws);
    game.Render();
    ASSERT_EQ(1u, game.sceneDrawList.list.size());

    // A change that invalidates nothing is not seen until something does.
    a->GetRender()->enabled.Set(false);
    ObjectPtr b = MakeObject("B", Root());
    game.Render();
    // The vector was not cleared after the first frame, so a single entry means the second frame
    // drew nothing once A's render was switched off.
    EXPECT_EQ(std::vector<std::string>{"draw A"}, draws);
    b->AddComponent<DrawProbe>("Render", &draws);
    // Adding a render component marks the list invalid at once, but the rebuild waits for the next
    // Render.
    EXPECT_FALSE(game.sceneDrawList.valid);
    draws.clear();
    game.Render();
    EXPECT_EQ(std::vector<std::string>{"draw B"}, draws);
}

TEST_F(FramePipesTest, ADrawThatDestroysAnotherRenderStopsTheReplayUntilTheRebuild)
{
    ObjectPtr victim = MakeObject("Victim", Root());
    // Root is drawn before its children, so this removes a component whose entry is still ahead in
    // the running replay.
    Root()->AddComponent<DrawProbe>("Render", &draws, [&] { victim->RemoveComponent("Render"); });
    victim->AddComponent<DrawProbe>("Render", &draws);
    game.Render();
    EXPECT_EQ(std::vector<std::string>{"draw Root"}, draws);
    // The interrupted frame must not mark its list valid, or the next frame would replay it
    // instead of rebuilding.
    EXPECT_FALSE(game.sceneDrawList.valid);
    game.Render();
    EXPECT_EQ((std::vector<std::string>{"draw Root", "draw Root"}), draws);
}

// A kept list names components by pointer: a draw that takes later objects away (dropped for
// good, or detached and kept) or removes the clip they are drawn in leaves nothing dangling, and
// the next frame draws what is left.
TEST_F(FramePipesTest, ADrawThatTakesAwayLaterObjectsOrTheirClipLeavesTheKeptListSafe)
{
    ObjectPtr clipped = MakeObject("Clipped", Root());
    clipped->AddComponent<Kavo::Components::RenderClipping>("RenderClipping");
    ObjectPtr kept = MakeObject("Kept", clipped);
    ObjectPtr dropped = MakeObject("Dropped", clipped);
    ObjectPtr stays = MakeObject("Stays", clipped);
    for (const ObjectPtr& object : {kept, dropped, stays})
        object->AddComponent<DrawProbe>("Render", &draws);
    game.Render();
    ASSERT_EQ((std::vector<std::string>{"draw Kept", "draw Dropped", "draw Stays"}), draws);

    bool takeAway = true;
    // Clipped comes before its children in the list, so its draw runs while all three of their
    // entries are still to come.
    clipped->AddComponent<DrawProbe>("Render", &draws,
                                     [&]
                                     {
                                         if (!takeAway)
                                             return;
                                         // Cleared first, so the changes happen in one frame and
                                         // later draws leave the tree alone.
                                         takeAway = false;
                                         kept->Detach();
                                         dropped->Detach();
                                         // Detaching alone would leave this object alive through
                                         // the test's own pointer.
                                         dropped.reset();
                                         clipped->RemoveComponent("RenderClipping");
                                     });
    draws.clear();
    game.Render();
    game.Render();
    ASSERT_FALSE(draws.empty());
    // The frame that makes the changes may stop early, so only the last two entries, those of the
    // second frame, are compared.
    EXPECT_EQ((std::vector<std::string>{"draw Clipped", "draw Stays"}),
              std::vector<std::string>(draws.end() - 2, draws.end()));
}

TEST_F(FramePipesTest, HitTestListHoldsObjectsWithSpatialsAndFollowsTheInputSwitch)
{
    ObjectPtr a = MakeObject("A", Root());
    ObjectPtr deaf = MakeObject("Deaf", Root());
    a->AddComponent<DrawProbe>("Render", &draws);
    deaf->AddComponent<DrawProbe>("Render", &draws);
    MakeObject("Deep", deaf)->AddComponent<DrawProbe>("Render", &draws);
    MakeObject("NoSpatial", Root());

    auto names = [&]
    {
        std::vector<std::string> result;
        // Entries hold weak pointers, so the lock relies on the list being up to date, with each
        // object still alive.
        for (const Kavo::HitTestListEntry& entry : game.GetSceneHitTestList())
            result.push_back(entry.object.lock()->GetName());
        return result;
    };
    EXPECT_EQ((std::vector<std::string>{"A", "Deaf", "Deep"}), names());
    deaf->pipes.input.Set(false);
    EXPECT_FALSE(game.sceneHitTestList.valid);
    // Deep's own switch is still on, but it leaves the list together with its parent.
    EXPECT_EQ(std::vector<std::string>{"A"}, names());
    a->Detach();
    EXPECT_TRUE(names().empty());
}

TEST_F(FramePipesTest, DebugRenderOutlinesSpatialsByTheirMouseCallbacksAndShift)
{
    ObjectPtr clickable = MakeObject("Clickable", Root());
    ObjectPtr plain = MakeObject("Plain", Root());
    ObjectPtr off = MakeObject("Off", Root());
    // An empty callback is enough, since the outline depends on whether one is set and not on what
    // it does.
    clickable->AddComponent<DrawProbe>("Render", &draws)->OnMouseDown = [](Kavo::MouseButton::Type,
                                                                           Kavo::Vector) {};
    plain->AddComponent<DrawProbe>("Render", &draws);
    off->AddComponent<DrawProbe>("Render", &draws)->enabled.Set(false);

    game.Render(true);
    EXPECT_EQ((std::vector<std::string>{"draw Clickable", "outline Clickable aa00bb00", "draw Plain"}),
              draws);
    draws.clear();
    game.SetKeyDown(Kavo::KeyCode::Shift, true);
    game.Render(true);
    EXPECT_EQ((std::vector<std::string>{"draw Clickable", "outline Clickable aa00bb00", "draw Plain",
                                        "outline Plain aabbbbbb"}),
              draws);
    draws.clear();
    game.SetKeyDown(Kavo::KeyCode::Shift, false);
    Kavo::RenderListCache unused;
    // Shift is up again, yet Plain is outlined: the pipe outlines with the colours its caller
    // passes.
    Kavo::RunRenderPipe(Root(), unused, true, 0xff112233, 0xff112233);
    EXPECT_EQ((std::vector<std::string>{"draw Clickable", "outline Clickable ff112233", "draw Plain",
                                        "outline Plain ff112233"}),
              draws);
}

TEST(DeviceClipTest, ClipRectanglesAreScaledHalvedAndTruncated)
{
    struct Case
    {
        Kavo::Rect clip;
        Kavo::Vector scale;
        Kavo::IntRect expected;
    };
    // A Rect holds left, top, right and bottom; an IntRect holds position and size. Each value is
    // scaled, halved and cut towards zero: 10 * 1.5 / 2 = 7.5 gives 7. The size comes from the
    // unrounded width, not from rounded edges: 3.9 to 7.5 is 3.6 wide, and 1.8 gives 1, whereas
    // the cut edges 1 and 3 would give 2. An all-zero size stays reserved for no clipping, so a
    // clip cut down to nothing becomes 0 by 1. Values beyond int are held at its limits.
    const Case cases[] = {
        {Kavo::Rect(10, 20, 110, 220), Kavo::Vector(1, 1), Kavo::IntRect(5, 10, 50, 100)},
        {Kavo::Rect(10, 20, 110, 220), Kavo::Vector(1.5f, 0.5f), Kavo::IntRect(7, 5, 75, 50)},
        {Kavo::Rect(3.9f, -3.9f, 7.5f, 0), Kavo::Vector(1, 1), Kavo::IntRect(1, -1, 1, 1)},
        {Kavo::Rect(), Kavo::Vector(2, 2), Kavo::IntRect(0, 0, 0, 0)},
        // A clip that leaves no pixel hides everything instead of switching clipping off.
        {Kavo::Rect(10, 10, 9, 9), Kavo::Vector(1, 1), Kavo::IntRect(5, 5, 0, 1)},
        {Kavo::Rect(10, 10, 11, 11), Kavo::Vector(1, 1), Kavo::IntRect(5, 5, 0, 1)},
        {Kavo::Rect(0, 0, 1e30f, -1e30f), Kavo::Vector(1, 1),
         Kavo::IntRect(0, 0, 2147483647, -2147483647 - 1)},
    };
    for (const Case& test : cases)
    {
        Kavo::IntRect device = Kavo::ToDeviceClip(test.clip, test.scale);
        EXPECT_EQ(test.expected.position.x, device.position.x);
        EXPECT_EQ(test.expected.position.y, device.position.y);
        EXPECT_EQ(test.expected.size.x, device.size.x);
        EXPECT_EQ(test.expected.size.y, device.size.y);
    }
}

} // namespace
