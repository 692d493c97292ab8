/*
 * Checks a component's start delay and the rule that ends its run. A delay keeps the component off
 * and places a separate enabling action on the same object; that action counts down in the
 * object's updates, then goes and lets the component run. RunProbe, a minimal subclass, counts its
 * own updates and ends its run on a chosen one. The tests follow both mechanisms through frames,
 * saving, detaching and destruction.
 */
#include "tests/object/ObjectTestSupport.h"

#include "Kavo/object/Components/Update/Temporal.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Components::Temporal;

namespace
{

// Ends its run on the update numbered endAt with the end-of-run rule.
class RunProbe : public Temporal
{
public:
    using Temporal::Temporal;
    std::string GetType() const override { return "Test::RunProbe"; }
    void OnUpdate(float) override
    {
        ++updates;
        // Must stay the last statement: after a removal or detaching inside EndRun, no member may
        // be touched.
        if (updates == endAt)
            EndRun(onFinish); // may destroy the probe
    }

    int updates = 0;
    // Zero means that the run does not end, since updates is at least 1 when it is compared.
    int endAt = 0;
    Callback onFinish;
};

class TemporalTest : public ::testing::Test
{
protected:
    // The object takes over the new probe, so the returned pointer holds until the probe is
    // removed or its object goes. The cast relies on AddComponent returning the component it was
    // given.
    RunProbe* Add(const Kavo::DataStorage& data, const ObjectPtr& owner)
    {
        return static_cast<RunProbe*>(owner->AddComponent(new RunProbe(*owner, data), "Probe"));
    }
    static Kavo::DataStorage WithDelay(float delay)
    {
        Kavo::DataStorage data;
        data.Set("Delay", delay);
        return data;
    }
    // The probe's Enabled value after each frame.
    std::vector<bool> EnabledPerFrame(const RunProbe& probe, int frames, float step)
    {
        std::vector<bool> seen;
        // The probe is read after each frame, so it must still exist when the last one is over.
        for (int i = 0; i < frames; ++i)
        {
            game.Update(step);
            seen.push_back(probe.enabled.Get());
        }
        return seen;
    }

    TestGame game;
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
};

using Flags = std::vector<bool>;

TEST_F(TemporalTest, ADelayKeepsTheComponentOffUntilItsEnablingActionHasGone)
{
    RunProbe* probe = Add(WithDelay(0.25f), object);
    EXPECT_FALSE(probe->enabled.Get());
    EXPECT_TRUE(object->HasComponent(Temporal::DelayedEnablingName));
    // The action counts 0.125 and 0, runs its empty call on the third update and goes on the
    // fourth, which releases the lock.
    EXPECT_EQ((Flags{false, false, false, true, true}), EnabledPerFrame(*probe, 5, 0.125f));
    EXPECT_FALSE(object->HasComponent(Temporal::DelayedEnablingName));
    // Switched on in the fourth update and first updated in the fifth: the frame that releases the
    // lock does not yet run the probe.
    EXPECT_EQ(1, probe->updates);
}

TEST_F(TemporalTest, TwoDelayedComponentsOnOneObjectEachWaitTheirOwnDelay)
{
    // The short one counts to 0 in the first update, calls in the second and goes in the third.
    // Both probes are added under the same name and read to the end, so the second must not
    // replace the first.
    RunProbe* shortWait = Add(WithDelay(0.125f), object);
    RunProbe* longWait = Add(WithDelay(0.5f), object);
    // The long one counts 0.375, 0.25, 0.125 and 0, calls on the fifth update and goes on the sixth.
    std::vector<Flags> seen;
    for (int i = 0; i < 6; ++i)
    {
        game.Update(0.125f);
        seen.push_back({shortWait->enabled.Get(), longWait->enabled.Get()});
    }
    EXPECT_EQ((std::vector<Flags>{{false, false}, {false, false}, {true, false}, {true, false}, {true, false},
                                  {true, true}}),
              seen);
}

TEST_F(TemporalTest, TheDelayWaitsForTheUpdatePipeAndSurvivesDetaching)
{
    RunProbe* probe = Add(WithDelay(0.125f), object);
    object->pipes.update.Set(false);
    // With the pipe off the action does not count either. The later wait takes the same three
    // updates as a fresh delay of 0.125, so none of it was used up, and detaching did not drop it.
    EXPECT_EQ((Flags{false, false, false}), EnabledPerFrame(*probe, 3, 0.125f));
    object->pipes.update.Set(true);
    object->Detach();
    ASSERT_TRUE(object->AttachTo(game.GetRootObject()));
    EXPECT_EQ((Flags{false, false, true}), EnabledPerFrame(*probe, 3, 0.125f));
}

TEST_F(TemporalTest, AComponentRemovedDuringItsDelayLeavesAHarmlessAction)
{
    Add(WithDelay(0.125f), object);
    object->RemoveComponent("Probe");
    // The action belongs to the object and outlives the probe, so it finds no component to enable.
    // The empty map shows that it still removes itself.
    for (int i = 0; i < 4; ++i)
        game.Update(0.125f);
    EXPECT_TRUE(object->GetComponentMap().empty());
    // And an object destroyed during the delay, its components in any order.
    ObjectPtr doomed = MakeObject("Doomed", object);
    Add(WithDelay(0.125f), doomed);
    doomed->Detach();
    // Lets go of the last reference after the tree's, which destroys the object, its probe and the
    // pending action together.
    doomed.reset();
    game.Update(0.125f);
}

TEST_F(TemporalTest, SavedDuringItsDelayItReloadsAsItsModelSays)
{
    for (bool enabledInModel : {true, false})
    {
        Kavo::DataStorage data = WithDelay(1);
        data.Set("Enabled", enabledInModel);
        data.Set("RemoveOnFinish", true);
        // The constructor already puts the enabling action on the object, though this probe is not
        // added to it. That is why each round removes the action by name at its end.
        RunProbe probe(*object, data);
        Kavo::DataStorage saved;
        probe.Save(saved);
        // The delay is left out, and Enabled is written as the record gave it, not as the off
        // state of the wait. A reloaded probe therefore starts at once if its model says on.
        EXPECT_FALSE(saved.Has("Delay"));
        EXPECT_EQ(enabledInModel, saved.GetBool("Enabled", true));
        EXPECT_TRUE(saved.GetBool("RemoveOnFinish", false));
        EXPECT_FALSE(saved.Has("DetachObjectOnFinish"));
        RunProbe reloaded(*object, saved);
        EXPECT_EQ(enabledInModel, reloaded.enabled.Get());
        EXPECT_TRUE(reloaded.GetRemoveOnFinish());
        object->RemoveComponent(Temporal::DelayedEnablingName);
    }
    object->AddComponent(new RunProbe(*object, WithDelay(1)), "Probe");
    // What the delay added beside the probe must be marked as ignored on push.
    for (const auto& entry : object->GetComponentMap())
        if (entry.first != "Probe")
            EXPECT_TRUE(object->IsIgnoredOnPush(entry.second.get())) << entry.first;
}

TEST_F(TemporalTest, DelaysThatAreNegativeNaNOrInfiniteAreRefusedAndTheComponentStartsOn)
{
    for (const char* text : {"-1", "nan", "inf"})
    {
        Kavo::DataStorage data;
        data.Set("Delay", std::string(text));
        LogCapture log;
        RunProbe probe(*object, data);
        EXPECT_EQ(1u, log.ErrorCount()) << text;
        EXPECT_TRUE(probe.enabled.Get()) << text;
        // A refused delay adds no enabling action, which is why the probe is on from its
        // construction.
        EXPECT_TRUE(object->GetComponentMap().empty()) << text;
    }
}

TEST_F(TemporalTest, TheEndOfARunRemovesOrDetachesAfterTheCallbackFromInsideTheUpdatePass)
{
    // The first three fields set up the run; removed and detached are what must be found after
    // three frames.
    struct Case
    {
        bool remove;
        bool detach;
        bool callbackRestarts;
        bool removed;
        bool detached;
    };
    // In the last case the callback switches the probe on again. That counts as a restart and
    // cancels both the removal and the detaching, although both are set.
    const Case cases[] = {
        {false, false, false, false, false}, {true, false, false, true, false}, {false, true, false, false, true},
        {true, true, false, true, true},     {true, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        ObjectPtr owner = MakeObject("Ending", object);
        boost::weak_ptr<Kavo::Object> weakOwner = owner;
        RunProbe* probe = Add(Kavo::DataStorage(), owner);
        probe->SetRemoveOnFinish(c.remove);
        probe->SetDetachObjectOnFinish(c.detach);
        probe->endAt = 2;
        int finishes = 0;
        std::vector<bool> attachedInCallback;
        // Called while the probe is on its object and the object is in the tree, the reverse of a
        // KeyChanger, whose removal and detaching come before its callback.
        probe->onFinish = [&, probe]
        {
            ++finishes;
            attachedInCallback.push_back(probe->IsAttached() && probe->GetObject().GetParentPointer() != nullptr);
            if (c.callbackRestarts)
                probe->enabled.Set(true);
        };
        owner.reset(); // only the tree holds it now
        // The second update ends the run. The third would reveal another report, also from the
        // restarted probe, whose count has then passed endAt.
        for (int i = 0; i < 3; ++i)
            game.Update(0.125f);
        EXPECT_EQ(1, finishes);
        EXPECT_EQ(std::vector<bool>{true}, attachedInCallback);
        ObjectPtr stillThere = weakOwner.lock();
        // The tree held the last reference, so detaching destroys the owner and the weak pointer
        // comes back empty.
        EXPECT_EQ(c.detached, stillThere == nullptr);
        if (stillThere)
        {
            EXPECT_EQ(c.removed, !stillThere->HasComponent("Probe"));
            stillThere->Detach();
        }
    }
}

} // namespace
