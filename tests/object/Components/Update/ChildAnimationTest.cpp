/*
 * Checks frame animation over an object's children by building small trees under a test game's
 * root, running the update pipe with chosen time steps, and comparing the index, clock, child
 * pipes and finish count with worked values. The fixture supplies the tree, the component and a
 * shared finish counter, which tests that loop over cases reset for each case. Time steps and
 * rates are mostly binary fractions such as 0.125, so the clock can be compared exactly. An object
 * has to be attached below the root to be stepped, since updates start there.
 */
#include "tests/object/ObjectTestSupport.h"

#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KavoTest;
using Kavo::DataStorage;
using Kavo::ObjectPtr;
using Kavo::Components::ChildAnimation;

namespace
{

// The children are the frames; frames are stepped by updates of the whole tree.
class ChildAnimationTest : public ::testing::Test
{
protected:
    // The tree under the root holds the new object too, so a caller may drop the returned pointer
    // and still use a component added to it.
    ObjectPtr MakeOwner(int children)
    {
        ObjectPtr owner = MakeObject("Owner", game.GetRootObject());
        for (int i = 0; i < children; ++i)
            MakeObject("Frame" + std::to_string(i), owner);
        return owner;
    }

    ChildAnimation* AddAnimation(const ObjectPtr& owner)
    {
        auto* animation = owner->AddComponent<ChildAnimation>("Animation");
        // The callback writes to the fixture's counter. A test that assigns its own OnFinish
        // replaces this one and has to count for itself.
        animation->OnFinish = [this] { ++finishes; };
        return animation;
    }

    void Update(float dt) { Kavo::RunUpdatePipe(game.GetRootObject(), dt); }

    // The indices of the children whose three pipes are on; every other child has all three off.
    static std::vector<int> Shown(const ObjectPtr& owner)
    {
        // A child with only some pipes on is left out of the result and also fails the expectation
        // below, so a half-switched frame can't pass as hidden. EXPECT is needed here because the
        // fatal ASSERT macros don't work in a function that returns a value.
        std::vector<int> shown;
        int index = 0;
        for (const ObjectPtr& child : *owner->GetChildren())
        {
            const Kavo::Object::Pipes& pipes = child->pipes;
            if (pipes.update.Get() && pipes.render.Get() && pipes.input.Get())
                shown.push_back(index);
            else
                EXPECT_FALSE(pipes.update.Get() || pipes.render.Get() || pipes.input.Get()) << "child " << index;
            ++index;
        }
        return shown;
    }

    TestGame game;
    int finishes = 0;
};

TEST_F(ChildAnimationTest, StepsOnceCyclicallyOrBackAndForthInEitherDirection)
{
    struct Case
    {
        const char* name;
        bool cyclic;
        bool pingPong;
        bool forward;
        int start;
        std::vector<int> frames; // the frame after each update
        // Also decides the expected finish count: a run still enabled at the end has finished zero
        // times, any other exactly once, even though updates go on after its last frame.
        bool runningAtEnd;
    };
    // With three frames, going back and forth shows an end frame once per turn: from 0 the steps
    // give 1, 2, 1, 0, not 1, 2, 2, 1. Plain cycling jumps across the end, so backward from 0
    // gives 2.
    const Case cases[] = {
        {"once", false, false, true, 0, {1, 2, 2, 2}, false},
        {"once backward", false, false, false, 2, {1, 0, 0, 0}, false},
        {"back and forth without cyclic ends like once", false, true, true, 0, {1, 2, 2, 2}, false},
        {"cyclic", true, false, true, 0, {1, 2, 0, 1, 2, 0}, true},
        {"cyclic backward", true, false, false, 0, {2, 1, 0, 2, 1, 0}, true},
        {"cyclic back and forth", true, true, true, 0, {1, 2, 1, 0, 1, 2, 1}, true},
        {"cyclic back and forth backward", true, true, false, 2, {1, 0, 1, 2, 1, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        finishes = 0;
        ObjectPtr owner = MakeOwner(3);
        ChildAnimation* animation = AddAnimation(owner);
        animation->SetFPS(8);
        animation->SetCyclic(c.cyclic);
        animation->SetPingPong(c.pingPong);
        animation->SetForward(c.forward);
        animation->SetIndexTo(c.start);
        std::vector<int> frames;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
        {
            // At 8 frames per second a period is 0.125, so each update is exactly one step.
            Update(0.125f);
            frames.push_back(animation->GetIndex());
            EXPECT_EQ(std::vector<int>{animation->GetIndex()}, Shown(owner));
        }
        EXPECT_EQ(c.frames, frames);
        EXPECT_EQ(c.runningAtEnd, animation->enabled.Get());
        EXPECT_EQ(c.runningAtEnd ? 0 : 1, finishes);
        // Takes this case's tree out from under the root, so later cases don't update it as well.
        owner->Detach();
    }
}

TEST_F(ChildAnimationTest, StepsOneFramePerPeriodAndKeepsTheRemainder)
{
    ObjectPtr owner = MakeOwner(5);
    ChildAnimation* animation = AddAnimation(owner);
    animation->SetFPS(8);
    animation->SetCyclic(true);
    // Each update is half a period, so the index moves on every second one: 0, 1, 1, 2, with
    // nothing left on the clock after the fourth.
    const int frames[] = {0, 1, 1, 2};
    for (int frame : frames)
    {
        Update(0.0625f);
        EXPECT_EQ(frame, animation->GetIndex());
    }
    // 0.4375 / 0.125 = 3.5 periods: from frame 2 the steps are 3, 4, 0, and the half period left
    // is 0.0625.
    Update(0.4375f);
    EXPECT_EQ(0, animation->GetIndex()) << "three and a half periods step three frames and wrap";
    EXPECT_EQ(0.0625f, animation->GetClock());
}

TEST_F(ChildAnimationTest, IndexStepsAndProgressWrapAroundTheFrames)
{
    ObjectPtr owner = MakeOwner(6);
    ChildAnimation* animation = AddAnimation(owner);
    animation->SetIndexBy(-1);
    EXPECT_EQ(5, animation->GetIndex());
    // 13 modulo 6 frames is 1; the step of -1 above wrapped from 0 to 5 in the same way.
    animation->SetIndexTo(13);
    EXPECT_EQ(1, animation->GetIndex());
    EXPECT_EQ(std::vector<int>{1}, Shown(owner));

    // Leaves five frames, so the frame count used from here on has to follow the current children.
    owner->GetChildren()->back()->Detach();
    animation->SetFPS(8);
    struct Case
    {
        bool forward;
        float progress;
        int index;
        float clock;
    };
    // Progress times five frames gives whole frames plus a part of a period: 0.25 * 5 = 1.25, so
    // index 1 and clock 0.25 * 0.125 = 0.03125. Backward counts from the last frame, so 0.5 gives
    // 4 - 2 = 2. Progress 1 stays on the final frame with a zero clock instead of wrapping to the
    // first.
    const Case cases[] = {
        {true, 0.5f, 2, 0.0625f}, {false, 0.5f, 2, 0.0625f}, {true, 0.25f, 1, 0.03125f},
        {true, 1, 4, 0},          {false, 1, 0, 0},          {false, 0, 4, 0},
        {true, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        animation->SetForward(c.forward);
        animation->SetProgressTo(c.progress);
        EXPECT_EQ(c.index, animation->GetIndex()) << c.progress << (c.forward ? " forward" : " backward");
        EXPECT_EQ(c.clock, animation->GetClock()) << c.progress << (c.forward ? " forward" : " backward");
    }
    // Five frames at 8 per second last 5 / 8 = 0.625 seconds.
    EXPECT_EQ(0.625f, animation->GetDuration());
}

TEST_F(ChildAnimationTest, FromDataARunOverAllChildrenTakesASecond)
{
    ObjectPtr owner = MakeOwner(3);
    // The data names no rate, so it comes from the child count: 3 children give 3 frames per
    // second.
    DataStorage data;
    data.Set("Index", 1);
    data.Set("IsPingPong", true);
    auto* animation = owner->AddComponent<ChildAnimation>("Animation", data);
    EXPECT_EQ(3.0f, animation->GetFPS());
    EXPECT_EQ(1.0f, animation->GetDuration());
    EXPECT_EQ(std::vector<int>{1}, Shown(owner));

    DataStorage saved;
    animation->Save(saved);
    EXPECT_EQ(1, saved.GetInt("Index"));
    EXPECT_TRUE(saved.GetBool("IsPingPong"));
    // Flags left at their defaults, not cyclic and forward, are not written, while the derived
    // rate is.
    EXPECT_FALSE(saved.Has("IsCyclic"));
    EXPECT_FALSE(saved.Has("IsForward"));
    EXPECT_EQ(3.0f, saved.GetFloat("FPS"));
}

TEST_F(ChildAnimationTest, WithoutChildrenOrPeriodNothingHangsOrDividesByZero)
{
    ChildAnimation* none = AddAnimation(MakeOwner(0));
    none->SetCyclic(true);
    none->SetIndexBy(1);
    none->SetProgressTo(0.5f);

    // Without a period a cyclic animation takes one step per update; a run that is not cyclic goes
    // through all its frames in its first update, and a callback that restarts it waits for the next.
    ChildAnimation* cyclic = AddAnimation(MakeOwner(3));
    cyclic->SetCyclic(true);
    ChildAnimation* once = AddAnimation(MakeOwner(3));
    // Captures the local pointer by reference, which holds because the updates that call it run
    // within this test.
    once->OnFinish = [&] {
        ++finishes;
        once->enabled.Set(true);
    };
    Update(0.125f);
    // With no frames the index is -1, whatever the earlier index and progress calls asked for.
    EXPECT_EQ(-1, none->GetIndex());
    EXPECT_EQ(1, cyclic->GetIndex());
    EXPECT_EQ(2, once->GetIndex());
    EXPECT_EQ(1, finishes);
    Update(0.125f);
    EXPECT_EQ(2, cyclic->GetIndex());
    EXPECT_EQ(2, finishes);
    EXPECT_TRUE(once->enabled.Get());
}

TEST_F(ChildAnimationTest, AFinishedRunRemovesTheComponentOrDetachesItsObjectUnlessRestarted)
{
    struct Case
    {
        const char* name;
        bool remove;
        bool detach;
        bool restart;
    };
    const Case cases[] = {
        {"remove", true, false, false},
        {"detach", false, true, false},
        {"both", true, true, false},
        {"restarted by its callback", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        finishes = 0;
        ObjectPtr owner = MakeOwner(2);
        Kavo::ObjectWeakPtr watched = owner;
        ChildAnimation* animation = AddAnimation(owner);
        animation->SetFPS(8);
        animation->SetRemoveOnFinish(c.remove);
        animation->SetDetachObjectOnFinish(c.detach);
        animation->OnFinish = [this, animation, restart = c.restart] {
            ++finishes;
            if (restart)
                animation->enabled.Set(true);
        };
        // Drops the test's own strong reference, so the weak pointer expires if the finished run
        // detaches the object.
        owner.reset();
        Update(0.125f);
        Update(0.125f);
        Update(0.125f);
        // The component may be gone by now, so the checks below go through the object and not
        // through the animation pointer.
        ObjectPtr still = watched.lock();
        // Three updates are enough to show that a stopped run doesn't finish again, while one
        // restarted by its callback finishes twice.
        EXPECT_EQ(c.restart ? 2 : 1, finishes);
        // A restart cancels both removal and detaching, even with both flags set.
        EXPECT_EQ(c.detach && !c.restart, !still);
        if (still)
        {
            EXPECT_EQ(c.remove && !c.restart, !still->HasComponent("Animation"));
            still->Detach();
        }
    }
}

TEST_F(ChildAnimationTest, DetachingTheObjectEmptiesTheFinishCallback)
{
    ObjectPtr owner = MakeOwner(2);
    ChildAnimation* animation = AddAnimation(owner);
    owner->Detach();
    // The local owner keeps the object alive after detaching, so the component can still be read.
    // The callback was set by AddAnimation, so an empty one shows that detaching cleared it.
    EXPECT_TRUE(animation->OnFinish.empty());
}

} // namespace
