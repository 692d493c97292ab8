/*
 * Tests a component that runs a callback once after a delay in game time and then finishes.
 * Schedule adds such an action under the name "Delayed" with a callback that records the current
 * frame, and Run steps the game while noting when that name disappears from the object. Most tests
 * compare these two results with the frames worked out by hand. The remaining ones cover callbacks
 * that destroy their own surroundings, refused delays, saving, and use from a script.
 */
#include "tests/object/ObjectTestSupport.h"

#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Components::Action;

namespace
{

class ActionTest : public ::testing::Test
{
protected:
    // Steps the game frame by frame; records the frames in which the callback ran and the first
    // frame after which the action was gone.
    void Run(const std::vector<float>& steps)
    {
        for (float step : steps)
        {
            // Raised before the update, so a callback that runs in the first update records 1.
            // That leaves 0 free to mean "not gone yet" in goneAfter.
            ++frame;
            game.Update(step);
            if (goneAfter == 0 && !object->HasComponent("Delayed"))
                goneAfter = frame;
        }
    }
    // The returned pointer is good only until the action removes itself. The callback captures the
    // fixture, so it writes to the same frame counter and list that Run and the tests use.
    Action* Schedule(float delay)
    {
        return Kavo::Components::AddAction(*object, "Delayed", "ActionTest", [this] { calls.push_back(frame); },
                                           delay);
    }

    TestGame game;
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
    int frame = 0;
    int goneAfter = 0;
    std::vector<int> calls;
};

TEST_F(ActionTest, TheCallbackRunsOnceAfterTheDelayAndTheActionGoesOnTheNextUpdate)
{
    struct Case
    {
        float delay;
        std::vector<float> steps;
        std::vector<int> calls;
        int goneAfter;
    };
    // The steps and delays are sums of powers of two, so floats hold them exactly and a countdown
    // can land on 0. In the 0.375 case two steps of 0.25 overshoot the delay, so update 3 runs the
    // callback and update 4 removes the action.
    const Case cases[] = {
        {0, {0.125f, 0.125f, 0.125f}, {1}, 2},
        // Counts down 0.375, 0.25, 0.125, 0: the update in which it runs out does nothing else.
        {0.5f, {0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f}, {5}, 6},
        {0.375f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {3}, 4},
        // A zero step after the delay still counts as the run: one call, not two.
        {0, {0, 0.125f, 0.125f}, {1}, 2},
        {0.125f, {0.125f, 0, 0.125f, 0.125f}, {2}, 3},
        // Zero steps never count the delay down.
        {0.25f, {0, 0, 0.25f, 0.125f, 0.125f}, {4}, 5},
    };
    for (const Case& c : cases)
    {
        // The cases share one object. Each has enough steps for its action to be gone at the end,
        // so the name "Delayed" is free again for the next one.
        frame = goneAfter = 0;
        calls.clear();
        ASSERT_NE(nullptr, Schedule(c.delay));
        Run(c.steps);
        EXPECT_EQ(c.calls, calls) << "delay " << c.delay;
        EXPECT_EQ(c.goneAfter, goneAfter) << "delay " << c.delay;
    }
}

TEST_F(ActionTest, WithoutRemovalAFinishedActionStaysOffAndAnEmptyCallbackStillFinishes)
{
    // Built directly and not through AddAction, so nothing asks for its removal: it runs in update
    // 1, switches itself off and stays on the object.
    auto* kept = object->AddComponent<Action>("Kept", 0.0f, Action::Callback([this] { calls.push_back(frame); }),
                                              std::string("kept"));
    Action* empty = Kavo::Components::AddAction(*object, "Delayed", "empty", Action::Callback(), 0.125f);
    ASSERT_NE(nullptr, empty);
    Run({0.125f, 0.125f, 0.125f, 0.125f});
    EXPECT_EQ(std::vector<int>{1}, calls);
    ASSERT_EQ(kept, object->GetComponent("Kept"));
    EXPECT_FALSE(kept->enabled.Get());
    // The delay of 0.125 runs out in update 1, the empty callback has its turn in update 2, and
    // update 3 takes the action away.
    EXPECT_EQ(3, goneAfter);
}

TEST_F(ActionTest, ActionsOfADestroyedObjectNeverRunAndADetachedSubtreeRunsThemEmpty)
{
    ObjectPtr doomed = MakeObject("Doomed", object);
    ObjectPtr detached = MakeObject("Detached", object);
    ObjectPtr below = MakeObject("Below", detached);
    // Both actions have no delay, so they would run in the first update if they kept their
    // callbacks. The values -1 and -2 can't be mistaken for frame numbers.
    Kavo::Components::AddAction(*doomed, "A", "doomed", [this] { calls.push_back(-1); }, 0);
    Kavo::Components::AddAction(*below, "A", "detached", [this] { calls.push_back(-2); }, 0);
    doomed->Detach();
    // Detaching leaves the object alive through this pointer; letting go of it here is what
    // destroys the object and its action.
    doomed.reset();
    // The detach empties the callback of an action one level further down, and attaching the
    // subtree again does not bring it back.
    detached->Detach();
    ASSERT_TRUE(detached->AttachTo(object));
    Run({0.125f, 0.125f});
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(below->HasComponent("A")) << "the emptied action still finishes";
}

TEST_F(ActionTest, ACallbackMayRemoveItsActionOrDropItsObject)
{
    ObjectPtr child = MakeObject("Child", object);
    // The callback goes on to use its captured pointer after it removed its own action, so the
    // function object has to outlive the component while it runs.
    Kavo::Components::AddAction(*object, "Delayed", "removes itself",
                                [this] { object->RemoveComponent("Delayed"); calls.push_back(frame); }, 0);
    // The child is captured by reference, so the reset inside the callback clears the test's own
    // pointer and can drop the last hold on the object in the middle of its update.
    Kavo::Components::AddAction(*child, "Drop", "drops its object", [&child] { child->Detach(); child.reset(); },
                                0);
    Run({0.125f, 0.125f});
    EXPECT_EQ(std::vector<int>{1}, calls);
    // One frame earlier than usual, because the callback itself removed the action in the update
    // that ran it.
    EXPECT_EQ(1, goneAfter);
    EXPECT_EQ(nullptr, child);
    EXPECT_EQ(nullptr, object->GetChildren() ? object->GetChild("Child").get() : nullptr);
}

TEST_F(ActionTest, DelaysThatAreNegativeNaNOrInfiniteAreRefused)
{
    Action* action = Schedule(0.25f);
    for (float bad : {-0.125f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        LogCapture log;
        action->SetDelay(bad);
        EXPECT_EQ(1u, log.ErrorCount()) << bad;
        EXPECT_EQ(0.25f, action->GetDelay()) << bad;
    }
    LogCapture log;
    // A refused delay does not stop the action from being made: it exists with a delay of 0, and
    // the refusal costs one error row.
    Action* made = Kavo::Components::AddAction(*object, "Other", "bad", Action::Callback(), -1.0f);
    EXPECT_EQ(1u, log.ErrorCount());
    EXPECT_EQ(0.0f, made->GetDelay());
}

TEST_F(ActionTest, TheDelayChangesOnlyBeforeTheWorkStarts)
{
    Action* action = Schedule(0.125f);
    action->SetDelay(0.25f);
    Run({0.125f, 0.125f, 0.125f});
    EXPECT_EQ(std::vector<int>{3}, calls);
    // The callback ran in update 3, but the action is still on the object until update 4, so the
    // pointer can be used here.
    action->SetDelay(1); // started: no effect
    Run({0.125f});
    EXPECT_EQ(4, goneAfter);
}

TEST_F(ActionTest, ActionsAreNeverSavedAndTheFactoryMakesAnEmptyOne)
{
    Kavo::DataStorage record;
    // The type is filled in beforehand, so the check proves that Save empties the record and does
    // not just add nothing to it.
    record.Set("Type", std::string("Kavo::Components::Action"));
    Schedule(0.5f)->Save(record);
    EXPECT_TRUE(record.IsEmpty());

    Kavo::ObjectFactory factory;
    Kavo::RegisterObjectTypes(factory);
    auto made = factory.CreateComponent("Kavo::Components::Action", *object);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("Kavo::Components::Action", made->GetType());
    EXPECT_EQ(0.0f, static_cast<Action&>(*made).GetDelay());
}

TEST_F(ActionTest, ScriptsSetTheCallbackAndTheDelay)
{
    ScopedLuaGlobals lua;
    Action* action = Schedule(0);
    // Drops the recording callback, so that the function set by the script is the only one left to
    // run.
    action->OnFinish.clear();
    lua.Set("action", action);
    lua.Run("ran = 0\n"
            "action:SetDelay(0.125)\n"
            "action.OnFinish:Set(function() ran = ran + 1 end)\n",
            {"action", "ran"});
    EXPECT_EQ(0.125f, action->GetDelay());
    Run({0.125f, 0.125f, 0.125f});
    EXPECT_EQ(1, Eval<int>("ran"));
    EXPECT_EQ(3, goneAfter);
}

} // namespace
