/*
 * Drives a KeyChanger through timed keys and checks what it writes to the Transform on the same
 * object, when its run ends and what is left afterwards. The fixture supplies a game, an object
 * with a changer and a Transform, and a counter raised by OnFinish. Time reaches a changer in two
 * ways: game.Update steps it as a frame does, while SetTime and SetProgress put it at a point at
 * once. The case table steps by binary fractions such as 0.25 and 0.375, so its results can be
 * compared exactly. Later tests go through saved records, Lua and the object factory.
 */
#include "tests/object/ObjectTestSupport.h"

#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/Action/Action.h"
#include "Kavo/object/Components/Update/KeyChanger.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace KavoTest;
using Kavo::Alpha;
using Kavo::Angle;
using Kavo::ObjectPtr;
using Kavo::Scale;
using Kavo::Vector;
using Kavo::Components::KeyChanger;
using Kavo::Components::Transform;

namespace
{

// Members are built in the order of their declaration: the object needs the game's root and the
// changer needs the object. A new member that uses another must stand below it.
class KeyChangerTest : public ::testing::Test
{
protected:
    // The body runs after the member initialisers, so the changer is already on the object when
    // its Transform arrives. A changer therefore has to look for the Transform later than in its
    // own construction.
    KeyChangerTest() { transform = object->AddComponent<Transform>("Transform"); }

    // Also called from a member initialiser, before finishes has its value. The lambda holds just
    // the fixture's address and touches the counter when a run ends. Changers made here share that
    // one counter.
    KeyChanger* AddChanger(const ObjectPtr& owner)
    {
        KeyChanger* changer = owner->AddComponent<KeyChanger>("Changer");
        changer->OnFinish = [this] { ++finishes; };
        return changer;
    }

    TestGame game;
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
    Transform* transform = nullptr;
    KeyChanger* changer = AddChanger(object);
    int finishes = 0;
};

// Both readers have the same signature, so the case table can hold either as a plain function
// pointer.
float PositionX(const Transform& transform) { return transform.GetPosition().x; }
float AlphaValue(const Transform& transform) { return transform.GetAlpha(); }

// A line from x 0 to x 10 over one second: x is ten times the time, so 0.25 gives 2.5.
void TenAlongX(KeyChanger& changer)
{
    changer.SetKey(Vector(0, 0), 0);
    changer.SetKey(Vector(10, 0), 1);
}

TEST_F(KeyChangerTest, RunsOverKeyListsGiveExactValuesAtEachUpdate)
{
    struct Case
    {
        const char* name;
        std::function<void(KeyChanger&)> setUp;
        float (*read)(const Transform&);
        // Seconds added by each update, not running times; values holds the reading taken after
        // the step of the same index.
        std::vector<float> steps;
        std::vector<float> values;
        int finishes;
    };
    // Four quarters complete a one-second run; the fifth shows that the end value stays and
    // OnFinish is not called again.
    const std::vector<float> quarters(5, 0.25f);
    // Running times are the sums of the steps. Cyclic: the third 0.375 reaches 1.125, which wraps
    // to 0.125 and gives 1.25. Back and forth takes two seconds: 1.25 lies 0.25 into the way back,
    // so 7.5, while the long step overshoots to 3 and ends at 0. Backward with keys at 0.5 and 1:
    // after 0.25 the timeline stands at 0.75, halfway between 4 and 8, so 6; from 0.5 down it
    // holds the first key's 4.
    const Case cases[] = {
        {"forward", TenAlongX, PositionX, quarters, {2.5f, 5, 7.5f, 10, 10}, 1},
        {"backward",
         [](KeyChanger& c) { TenAlongX(c); c.SetForwardMode(false); },
         PositionX, quarters, {7.5f, 5, 2.5f, 0, 0}, 1},
        {"a zero first step gives the first key", TenAlongX, PositionX, {0, 0.5f}, {0, 5}, 0},
        {"cyclic wraps",
         [](KeyChanger& c) { TenAlongX(c); c.SetCyclicMode(true); },
         PositionX, {0.375f, 0.375f, 0.375f, 0.375f}, {3.75f, 7.5f, 1.25f, 5}, 0},
        {"cyclic back and forth",
         [](KeyChanger& c) { TenAlongX(c); c.SetCyclicMode(true); c.SetPingPongMode(true); },
         PositionX, std::vector<float>(9, 0.25f), {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f}, 0},
        {"back and forth once: a whole pass back, ending where it began",
         [](KeyChanger& c) { TenAlongX(c); c.SetPingPongMode(true); },
         PositionX, std::vector<float>(9, 0.25f), {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 0}, 1},
        {"back and forth once in one long step",
         [](KeyChanger& c) { TenAlongX(c); c.SetPingPongMode(true); },
         PositionX, {0.5f, 2.5f}, {5, 0}, 1},
        {"before the first key: its value",
         [](KeyChanger& c) { c.SetKey(Alpha(0.5f), 1); c.SetKey(Alpha(1), 2); },
         AlphaValue, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.75f, 1, 1}, 1},
        {"a backward run ends on the first key",
         [](KeyChanger& c) { c.SetKey(Vector(4, 0), 0.5f); c.SetKey(Vector(8, 0), 1); c.SetForwardMode(false); },
         PositionX, quarters, {6, 4, 4, 4, 4}, 1},
        {"between three keys",
         [](KeyChanger& c) { c.SetKey(Vector(0, 0), 0); c.SetKey(Vector(8, 0), 0.5f); c.SetKey(Vector(4, 0), 1.5f); },
         PositionX, {0.25f, 0.25f, 0.5f, 0.5f}, {4, 8, 6, 4}, 1},
        {"a single key holds from the start", [](KeyChanger& c) { c.SetKey(Vector(3, 0), 0.5f); },
         PositionX, {0.125f, 0.5f}, {3, 3}, 1},
    };
    for (const Case& c : cases)
    {
        // A finished changer stays on its object, switched off, unless it was told to go, so the
        // previous one must be taken away before its name is used again.
        object->RemoveComponent("Changer");
        // No case expects these values, so a changer that writes nothing cannot pass on what the
        // case before it left behind.
        transform->SetPosition(Vector(-1, -1));
        transform->SetAlpha(Alpha(-1));
        finishes = 0;
        changer = AddChanger(object);
        c.setUp(*changer);
        std::vector<float> values;
        for (float step : c.steps)
        {
            game.Update(step);
            values.push_back(c.read(*transform));
        }
        EXPECT_EQ(c.values, values) << c.name;
        EXPECT_EQ(c.finishes, finishes) << c.name;
        // A run that reported its end has switched its changer off; a cyclic or unfinished one is
        // still on.
        EXPECT_EQ(c.finishes == 0, changer->enabled.Get()) << c.name;
    }
}

TEST_F(KeyChangerTest, KeysStaySortedWithOneKeyPerTime)
{
    // Time 0.5 is given before time 0, yet the list read below is in order of time.
    changer->SetKey(Alpha(0.25f), 0.5f);
    changer->SetKey(Alpha(0.5f), 0);
    changer->SetKey(Alpha(0.75f), 0.5f); // replaces
    // Four keys share the span from 1 to 2 in steps of (2 - 1) / 4 = 0.25. The last one lies a
    // step before the end, at 1.75, and that is the duration.
    changer->SetKeys(std::vector<Alpha>{Alpha(0), Alpha(0.125f), Alpha(0.375f), Alpha(1)}, 1, 2);
    std::vector<std::pair<float, float>> keys;
    for (const KeyChanger::AlphaKey& key : changer->GetAlphaKeys())
        keys.push_back({key.first, float(key.second)});
    EXPECT_EQ((std::vector<std::pair<float, float>>{
                  {0, 0.5f}, {0.5f, 0.75f}, {1, 0}, {1.25f, 0.125f}, {1.5f, 0.375f}, {1.75f, 1}}),
              keys);
    EXPECT_EQ(1.75f, changer->GetDuration());
    // The duration is the latest time over the keys of all kinds: a position key at 2.5 extends a
    // changer whose alpha keys end at 1.75.
    changer->SetKey(Vector(1, 1), 2.5f);
    EXPECT_EQ(2.5f, changer->GetDuration());
}

TEST_F(KeyChangerTest, AnglesInterpolateWithoutWrapping)
{
    // Zero and a full turn are the same direction, so interpolation along the shortest way would
    // stay at 0. Half a turn at time 0.5 shows that the plain numbers are interpolated.
    const float turn = 2 * float(M_PI);
    changer->SetKey(Angle(0), 0);
    changer->SetKey(Angle(turn), 1);
    changer->SetTime(0.5f);
    EXPECT_EQ(turn / 2, float(transform->GetAngle()));
    changer->SetTime(0.75f);
    EXPECT_EQ(turn * 0.75f, float(transform->GetAngle()));
}

TEST_F(KeyChangerTest, TimesAndProgressThatAreNegativeNaNOrInfiniteAreRefused)
{
    TenAlongX(*changer);
    // Puts x at 5, the value that the refused calls below must leave alone.
    changer->SetProgress(0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (float bad : {-0.25f, nan, infinity, -infinity})
    {
        // The four setters must log one error each and change nothing. A time that got through
        // would move x away from 5, and a key stored later than 1 would lengthen the duration.
        LogCapture log;
        changer->SetTime(bad);
        changer->SetProgress(bad);
        changer->SetKey(Vector(99, 0), bad);
        changer->SetKeys(std::vector<Vector>{Vector(99, 0)}, bad, 1);
        EXPECT_EQ(4u, log.ErrorCount()) << bad;
        EXPECT_EQ(5.0f, transform->GetPosition().x) << bad;
        EXPECT_EQ(1.0f, changer->GetDuration()) << bad;
        EXPECT_TRUE(changer->enabled.Get()) << bad;
    }
    // Zero itself is in range and is accepted.
    changer->SetProgress(0);
    EXPECT_EQ(0.0f, transform->GetPosition().x);
    // A huge time is a whole number of laps: no overflow.
    changer->SetCyclicMode(true);
    // Laps last one second, so 3e9 leaves no remainder and the pose is that of the start. The
    // number is beyond a signed 32-bit integer, which ends near 2.1e9.
    changer->SetTime(3e9f);
    EXPECT_EQ(0.0f, transform->GetPosition().x);
}

// Here removal and detaching come before OnFinish, so a callback cannot count on the changer being
// on its object or the object having a parent. The object must live through the callback even when
// the tree has let go of it: with detach alone, the callback still has to find the changer on it.
TEST_F(KeyChangerTest, TheEndOfARunRemovesAndDetachesBeforeItsCallbackFromInsideTheUpdatePass)
{
    struct Case
    {
        bool remove;
        bool detach;
    };
    for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
    {
        ObjectPtr owner = MakeObject("Ending", object);
        owner->AddComponent<Transform>("Transform");
        // Watches the owner without keeping it alive, so that its lifetime depends on the tree and
        // on the changer's ending.
        boost::weak_ptr<Kavo::Object> weakOwner = owner;
        KeyChanger* ending = owner->AddComponent<KeyChanger>("Changer");
        TenAlongX(*ending);
        ending->SetRemoveOnFinish(c.remove);
        ending->SetDetachObjectOnFinish(c.detach);
        std::vector<std::pair<bool, bool>> seenInCallback;
        ending->OnFinish = [&]
        {
            ObjectPtr alive = weakOwner.lock();
            seenInCallback.push_back({alive && alive->HasComponent("Changer"), alive && alive->GetParentPointer()});
        };
        owner.reset(); // only the tree holds it
        // Four updates end the run; a second callback in the remaining two would add another entry
        // to the list.
        for (int i = 0; i < 6; ++i)
            game.Update(0.25f);
        EXPECT_EQ((std::vector<std::pair<bool, bool>>{{!c.remove, !c.detach}}), seenInCallback);
        // With removal alone the owner is still a child of the object, so it is taken off before
        // the next case.
        if (ObjectPtr left = weakOwner.lock())
            left->Detach();
    }
}

TEST_F(KeyChangerTest, SettingTheTimeOfAChangerThatIsOffOnlySetsThePose)
{
    TenAlongX(*changer);
    changer->SetRemoveOnFinish(true);
    // On an enabled changer SetTime can end the run, as the script test shows. With enabled off,
    // progress 1 moves x to 10 but neither reports the end nor removes the changer.
    changer->enabled.Set(false);
    changer->SetTime(0.5f);
    EXPECT_EQ(5.0f, transform->GetPosition().x);
    changer->SetProgress(1);
    EXPECT_EQ(10.0f, transform->GetPosition().x);
    EXPECT_EQ(0, finishes);
    EXPECT_EQ(changer, object->GetComponent("Changer"));
}

TEST_F(KeyChangerTest, RewindToEndReportsTheEndOnceAndTheNextUpdateEndsTheRun)
{
    TenAlongX(*changer);
    changer->SetRemoveOnFinish(true);
    game.Update(0.25f);
    // Jumps from 0.25 to the end, sets the pose and calls OnFinish at once, but leaves the removal
    // to the next update. That update must not report the end a second time.
    changer->RewindToEnd();
    EXPECT_EQ(10.0f, transform->GetPosition().x);
    EXPECT_EQ(1, finishes);
    EXPECT_TRUE(changer->enabled.Get());
    game.Update(0.25f);
    EXPECT_EQ(1, finishes);
    EXPECT_FALSE(object->HasComponent("Changer"));
}

TEST_F(KeyChangerTest, ResetRestartsOnlyWhenSwitchedOnAgain)
{
    TenAlongX(*changer);
    for (int i = 0; i < 4; ++i)
        game.Update(0.25f);
    EXPECT_FALSE(changer->enabled.Get());
    // Takes the time back to the start and leaves enabled off, so the next update moves nothing
    // and x stays at 10. Once switched on, one step of 0.25 gives 2.5.
    changer->Reset();
    game.Update(0.25f);
    EXPECT_EQ(10.0f, transform->GetPosition().x);
    changer->enabled.Set(true);
    game.Update(0.25f);
    EXPECT_EQ(2.5f, transform->GetPosition().x);
}

TEST_F(KeyChangerTest, WithoutDurationOrTransformNothingIsSetAndNothingEnds)
{
    // A lone key at time 0 makes a duration of 0: its value is not applied, alpha keeps its 1 and
    // the run does not end. The single key in the case table lies at 0.5 and so has a duration to
    // run through.
    changer->SetKey(Alpha(0.5f), 0);
    for (int i = 0; i < 3; ++i)
        game.Update(0.25f);
    EXPECT_EQ(1.0f, float(transform->GetAlpha()));
    EXPECT_TRUE(changer->enabled.Get());

    ObjectPtr bare = MakeObject("Bare", object);
    KeyChanger* alone = AddChanger(bare);
    TenAlongX(*alone);
    for (int i = 0; i < 5; ++i)
        game.Update(0.25f);
    // The one finish comes from the changer without a Transform: its time still runs for a second
    // and it reports its end. The changer with duration 0 adds none.
    EXPECT_EQ(1, finishes);
}

TEST_F(KeyChangerTest, SavedKeysAndModesLoadBack)
{
    Kavo::DataStorage data;
    data.Set("IsCyclic", true);
    data.Set("Direction", -1);
    Kavo::DataStorage::DataList keys(7);
    const char* const types[] = {"Vector", "Anchor", "Angle", "Scale", "Scale", "Alpha", "Wobble"};
    // Times rise in halves from 0, so Alpha, the last known type, lies at 2.5 and Wobble at 3. X
    // and Y are written to each record, whether its type uses them or not.
    for (int i = 0; i < 7; ++i)
    {
        keys[i].Set("Type", std::string(types[i]));
        keys[i].Set("Time", 0.5f * float(i));
        keys[i].Set("X", 2.0f);
        keys[i].Set("Y", 3.0f);
    }
    keys[2].Set("Value", std::string("90d"));
    // This record has X 2 and Y 3 as well; Value takes precedence, and the factor 0.5 is what gets
    // saved.
    keys[3].Set("Value", 0.5f);
    keys[5].Set("Value", 0.25f);
    data.SetDataArray("Keys", keys);
    // Built straight on the object without being added to it, so it lives on the stack and takes
    // up no component name.
    KeyChanger loaded(*object, data);
    EXPECT_TRUE(loaded.GetCyclicMode());
    EXPECT_FALSE(loaded.GetForwardMode());
    EXPECT_EQ(2.5f, loaded.GetDuration()) << "the unknown type is ignored";

    Kavo::DataStorage saved;
    loaded.Save(saved);
    // The default of 1 makes a missing Direction fail here instead of passing unnoticed.
    EXPECT_EQ(-1, saved.GetInt("Direction", 1)) << "a backward changer reloads backward";
    EXPECT_FALSE(saved.Has("IsPingPong"));
    const Kavo::DataStorage::DataList& records = saved.GetDataArray("Keys");
    ASSERT_EQ(6u, records.size());
    EXPECT_EQ("Angle", records[2].Get("Type"));
    EXPECT_NEAR(float(M_PI / 2), records[2].GetFloat("Value"), 1e-5f) << "saved with six digits";
    EXPECT_EQ(0.5f, records[3].GetFloat("X")) << "one-factor scale written as X/Y";
    EXPECT_EQ(2.0f, records[4].GetFloat("X"));
    EXPECT_EQ(3.0f, records[4].GetFloat("Y"));

    // The first save has turned 90d into radians and the single factor into X and Y, so a second
    // round must reproduce it exactly. The input record could not be compared this way.
    KeyChanger reloaded(*object, saved);
    Kavo::DataStorage again;
    reloaded.Save(again);
    EXPECT_EQ(saved, again);

    KeyChanger empty(*object);
    Kavo::DataStorage record;
    // Saving into a used record must erase its Keys when the changer has none, or the old entry
    // would be loaded with it.
    record.Set("Keys", std::string("stale"));
    empty.Save(record);
    EXPECT_FALSE(record.Has("Keys"));
}

TEST_F(KeyChangerTest, ScriptsBuildAndReadKeys)
{
    ScopedLuaGlobals lua;
    ScriptReports reports;
    lua.Set("changer", changer);
    // Two positions over the span from 0 to 1 land 0.5 apart, at 0 and 0.5, which gives the
    // duration 0.5. The other keys at 0.25 do not extend it.
    lua.Run("local Vector, Alpha, Scale, Angle = Vector, Alpha, Scale, Angle\n"
            "local list = vector_Vector()\n"
            "list:push_back(Vector(0, 0)) list:push_back(Vector(4, 0))\n"
            "changer:SetKeys(list, 0, 1)\n"
            "changer:SetKey(Alpha(0.5), 0.25)\n"
            "changer:SetKey(Scale(2), 0.25)\n"
            "changer:SetKey(Angle(1), 0.25)\n"
            "changer:SetForwardMode(false)\n"
            "changer:SetRemoveOnFinish(true)\n"
            "period = changer:GetUpdatePeriod()\n"
            "ended = 0\n"
            "changer.OnFinish:Set(function() ended = ended + 1 end)\n"
            "times = {}\n"
            "for key in changer:GetAlphaKeys() do times[#times + 1] = key.time .. '=' .. key.alpha.value end\n"
            "duration = changer:GetDuration()\n",
            {"changer", "ended", "times", "duration", "period"});
    EXPECT_EQ("", reports.Take());
    EXPECT_EQ(0.5f, Eval<float>("duration"));
    EXPECT_EQ((std::vector<std::string>{"0.25=0.5"}), LuaStrings("times"));
    EXPECT_FALSE(changer->GetForwardMode());
    // Half of 0.5 is 0.25 from either end, so the backward run also gives the midpoint 2 between 0
    // and 4. The scale has a single key and holds its value.
    changer->SetProgress(0.5f);
    EXPECT_EQ(2.0f, transform->GetPosition().x);
    EXPECT_EQ(2.0f, transform->GetScale().x);
    // Time 1 lies past the duration, so this call ends the run itself: the callback and the
    // removal need no update.
    RunObjectLua("changer:SetTime(1)");
    EXPECT_EQ(1, Eval<int>("ended"));
    EXPECT_EQ(0.0f, transform->GetPosition().x) << "a backward run ends where it began";
    EXPECT_FALSE(object->HasComponent("Changer"));
    EXPECT_EQ(0.0f, Eval<float>("period"));
}

TEST_F(KeyChangerTest, ACallbackAScriptKeepsAfterItsComponentWentRaisesAnError)
{
    ScopedLuaGlobals lua;
    ScriptReports reports;
    Kavo::Components::Action* action =
        Kavo::Components::AddAction(*object, "Delayed", "kept callback", Kavo::Components::Action::Callback(), 0);
    lua.Set("changer", changer);
    lua.Set("action", action);
    // The handles are taken while both components are on the object and used after they were
    // removed.
    lua.Run("changerFinish, actionFinish = changer.OnFinish, action.OnFinish", {"changerFinish", "actionFinish"});
    object->RemoveComponent("Changer");
    object->RemoveComponent("Delayed");
    Kavo::ScriptManager::GetInstance()->CollectGarbage();
    RunObjectLua("changerFinish:Set(function() end)");
    RunObjectLua("actionFinish:Set(function() end)");
    // Taken once for both calls, so the text must hold two errors, each naming its component's
    // type.
    const std::string reported = reports.Take();
    EXPECT_NE(std::string::npos, reported.find("KeyChanger is not attached")) << reported;
    EXPECT_NE(std::string::npos, reported.find("Action is not attached")) << reported;
}

TEST_F(KeyChangerTest, AChangerFromARecordWaitsItsDelayThenRunsAndGoes)
{
    Kavo::ObjectFactory factory;
    Kavo::RegisterObjectTypes(factory);
    Kavo::DataStorage record;
    record.Set("Delay", 0.125f);
    record.Set("RemoveOnFinish", true);
    Kavo::DataStorage::DataList keys(2);
    for (int i = 0; i < 2; ++i)
    {
        keys[i].Set("Type", std::string("Vector"));
        keys[i].Set("Time", 0.5f * float(i));
        keys[i].Set("X", 8.0f * float(i));
    }
    record.SetDataArray("Keys", keys);
    // Frees the name for the changer made from the record.
    object->RemoveComponent("Changer");
    auto made = factory.CreateComponent("Kavo::Components::KeyChanger", *object, record);
    ASSERT_NE(nullptr, made);
    ASSERT_NE(nullptr, object->AddComponent(made.release(), "Changer"));
    std::vector<float> seen;
    // The keys lead from 0 to 8 in half a second, so a step of 0.125 adds 2. Three updates of
    // waiting and four of running make seven.
    for (int i = 0; i < 7; ++i)
    {
        game.Update(0.125f);
        seen.push_back(transform->GetPosition().x);
    }
    // Three updates of the enabling action, then 2, 4, 6 and the end at 8.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 2, 4, 6, 8}), seen);
    EXPECT_TRUE(object->GetComponentMap().size() == 1u) << "only the Transform is left";
}

} // namespace
