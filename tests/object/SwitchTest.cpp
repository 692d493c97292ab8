/*
 * Exercises a boolean whose default value can be overridden by locks: a false lock wins over true
 * locks, and a true lock wins over the default. Lock returns a holder that keeps its lock until it
 * is reset, reassigned or destroyed. WatchedSwitch records what the change callback sees, so the
 * tests can tell a change of the current value from a change of the default hidden behind a lock.
 */
#include "Kavo/object/Switch.h"

#include <gtest/gtest.h>

#include <vector>

using Kavo::Switch;

namespace
{

// A switch whose callback counts and records the value it saw.
struct WatchedSwitch
{
    explicit WatchedSwitch(bool value) : target(value)
    {
        // The callback is set after construction, so the starting value is not recorded. It
        // captures this, so a WatchedSwitch must stay where it was built.
        target.SetOnChange([this] { seen.push_back(target.Get()); });
    }
    Switch target;
    std::vector<bool> seen;
};

TEST(SwitchTest, CurrentValueFollowsTheRuleForEveryValueAndLockCount)
{
    struct Case
    {
        bool value;
        int trueLocks;
        int falseLocks;
        bool expected;
    };
    const Case cases[] = {
        {true, 0, 0, true},  {false, 0, 0, false}, {true, 1, 0, true},  {false, 1, 0, true},
        {true, 0, 1, false}, {false, 0, 1, false}, {true, 2, 1, false}, {false, 1, 2, false},
    };
    for (const Case& c : cases)
    {
        Switch target(c.value);
        std::vector<Switch::LockHolder> holders;
        for (int i = 0; i < c.trueLocks; ++i)
            holders.push_back(target.Lock(true));
        for (int i = 0; i < c.falseLocks; ++i)
            holders.push_back(target.Lock(false));
        EXPECT_EQ(c.expected, target.Get()) << c.value << " " << c.trueLocks << " " << c.falseLocks;
        EXPECT_EQ(c.value, target.GetDefaultValue());
        holders.clear();
        EXPECT_EQ(c.value, target.Get());
    }
}

TEST(SwitchTest, CallbackFiresOnlyWhenTheCurrentValueChanges)
{
    WatchedSwitch off(false);
    {
        Switch::LockHolder on = off.target.Lock(true);
        EXPECT_EQ(std::vector<bool>{true}, off.seen);
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<bool>{true, false}), off.seen);

    WatchedSwitch held(true);
    {
        Switch::LockHolder first = held.target.Lock(false);
        Switch::LockHolder second = held.target.Lock(false);
        // Both calls change only the default behind the two locks, so the callback stays silent.
        // The default ends at true again, which is what the last release brings back.
        held.target.Set(false);
        held.target.Set(true);
        EXPECT_EQ(std::vector<bool>{false}, held.seen);
        first.Reset();
        EXPECT_EQ(std::vector<bool>{false}, held.seen);
    }
    EXPECT_EQ((std::vector<bool>{false, true}), held.seen);

    WatchedSwitch lockedOff(false);
    {
        Switch::LockHolder lock = lockedOff.target.Lock(false);
    }
    EXPECT_TRUE(lockedOff.seen.empty());
}

TEST(SwitchTest, CopiedHoldersEachHoldOneLock)
{
    WatchedSwitch watched(true);
    auto* copies = new std::vector<Switch::LockHolder>;
    copies->push_back(watched.target.Lock(false));
    Switch::LockHolder copy = copies->front();
    Switch::LockHolder another(copy);
    // This drops the first of three holders and the next line the second; the third alone must
    // keep the value false.
    copies->clear();
    copy.Reset();
    EXPECT_FALSE(watched.target.Get());
    delete copies;
    another.Reset();
    EXPECT_TRUE(watched.target.Get());
    EXPECT_EQ((std::vector<bool>{false, true}), watched.seen);
}

TEST(SwitchTest, HolderAssignmentReleasesTheHeldLockAndSelfAssignmentChangesNothing)
{
    WatchedSwitch watched(true);
    Switch::LockHolder target = watched.target.Lock(false);
    {
        Switch::LockHolder source = watched.target.Lock(false);
        // From here on target has a lock of its own, so the end of source's scope must not bring
        // the value back to true.
        target = source;
    }
    EXPECT_FALSE(watched.target.Get());
    Switch::LockHolder& alias = target;
    target = alias;
    EXPECT_FALSE(watched.target.Get());
    EXPECT_EQ(std::vector<bool>{false}, watched.seen);
    target.Reset();
    EXPECT_TRUE(watched.target.Get());
}

TEST(SwitchTest, LocksBeyondTheHundredTwentySeventhStillForceTheValue)
{
    Switch target(true);
    std::vector<Switch::LockHolder> holders;
    // 300 goes past 127 and 255, the largest counts a signed and an unsigned 8-bit number can
    // hold.
    for (int i = 0; i < 300; ++i)
    {
        holders.push_back(target.Lock(false));
        ASSERT_FALSE(target.Get()) << "lock " << i + 1;
    }
    holders.resize(1);
    EXPECT_FALSE(target.Get());
    holders.clear();
    EXPECT_TRUE(target.Get());
}

TEST(SwitchTest, CopyCarriesTheValueNotTheLocks)
{
    Switch source(true);
    Switch::LockHolder lock = source.Lock(false);

    Switch copied(source);
    // The source reads false because of its lock, yet the copy takes the default, true.
    EXPECT_TRUE(copied.Get());

    WatchedSwitch assigned(false);
    assigned.target = source;
    EXPECT_TRUE(assigned.target.Get());
    EXPECT_EQ(std::vector<bool>{true}, assigned.seen) << "the change is heard";

    Switch::LockHolder assignedLock = assigned.target.Lock(false);
    assigned.target = Switch(true);
    EXPECT_FALSE(assigned.target.Get()) << "the target keeps its own locks";
}

TEST(SwitchTest, AssigningASwitchWithACallbackCopiesTheCallback)
{
    int calls = 0;
    Switch source(false);
    source.SetOnChange([&] { ++calls; });
    Switch target(true);
    target = source;
    EXPECT_FALSE(target.Get());
    // The copied callback already hears the change from true to false made by this same
    // assignment.
    EXPECT_EQ(1, calls);
    target.Set(true);
    EXPECT_EQ(2, calls);
}

TEST(SwitchTest, EmptyCallbackRemovesTheCallback)
{
    int calls = 0;
    Switch target(true);
    target.SetOnChange(Switch::Callback());
    EXPECT_FALSE(target.HasOnChange());
    target.SetOnChange([&] { ++calls; });
    target.SetOnChange(Switch::Callback());
    target.Set(false);
    EXPECT_EQ(0, calls);
}

TEST(SwitchTest, HolderThatOutlivesItsSwitchReleasesNothing)
{
    auto* target = new Switch(true);
    Switch::LockHolder holder = target->Lock(false);
    Switch::LockHolder copy = holder;
    // Both holders now outlive the switch, so the assignment and the reset below have no switch
    // left to reach.
    delete target;
    EXPECT_FALSE(holder.IsHolding());
    copy = holder;
    holder.Reset();
}

TEST(SwitchTest, CallbackMayRemoveItselfWhileRunning)
{
    Switch target(true);
    int calls = 0;
    target.SetOnChange(
        [&]
        {
            ++calls;
            // This replaces the callable while its own body runs, so the switch may not destroy it
            // before it returns.
            target.SetOnChange(Switch::Callback());
        });
    target.Set(false);
    target.Set(true);
    EXPECT_EQ(1, calls);
}

} // namespace
