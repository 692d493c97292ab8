/*
 * Tests the things that lie in cells: how chips decide whether they match, which state object they
 * show, how a bonus chip calls the Lua function named in its model, and how layered items count
 * down. Chips are made from models by name and then driven directly through their event methods,
 * without a cell or a board. The bonus chip test runs many values through one loop, with marker
 * functions in place of those that would end the process or touch files. What it checks is the
 * calls made, the markers and the log rows.
 */
#include "Match3TestSupport.h"

#include "Kavo/Gameplays/Match3/BonusChip.h"
#include "Kavo/Gameplays/Match3/Multilayered.h"
#include "Kavo/application/LuaFunctionName.h"
#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/Components/Script.h"

#include <lua.hpp>

using namespace Kavo::Match3;

namespace KavoTest
{

using ItemTest = Match3Fixture;

TEST_F(ItemTest, MatchTableOverConditionsAndUserSwap)
{
    using namespace MatchCondition;
    struct Case
    {
        Type a, b;
        bool sameModel, userSwap, expected;
    };
    // Forbidden beats everything, even the same model on a user swap. Any comes next and needs no
    // swap. AnyOnUserSwap needs the swap, and two such chips of one model do not match without it.
    // Two SameName chips go by the model alone.
    const Case cases[] = {
        {SameName, SameName, true, false, true},      {SameName, SameName, false, true, false},
        {SameName, AnyOnUserSwap, false, false, false}, {SameName, AnyOnUserSwap, false, true, true},
        {AnyOnUserSwap, AnyOnUserSwap, false, true, true}, {AnyOnUserSwap, AnyOnUserSwap, true, false, false},
        {Any, SameName, false, false, true},          {Any, AnyOnUserSwap, false, false, true},
        {Forbidden, Any, true, true, false},          {Any, Forbidden, true, true, false},
    };
    for (const Case& c : cases)
    {
        auto first = Kavo::CreateObject<Chip>(std::string("Chips/Red"));
        auto second = Kavo::CreateObject<Chip>(std::string(c.sameModel ? "Chips/Red" : "Chips/Blue"));
        first->SetMatchCondition(c.a);
        second->SetMatchCondition(c.b);
        EXPECT_EQ(c.expected, first->IsMatching(*second, c.userSwap)) << c.a << " " << c.b << " swap " << c.userSwap;
        // The answer must not depend on which chip is asked, so each row is checked from both
        // sides.
        EXPECT_EQ(c.expected, second->IsMatching(*first, c.userSwap)) << c.b << " " << c.a;
    }
}

TEST_F(ItemTest, FallDownOnlyChipMatchesNothingAndConditionsInheritAlongParent)
{
    auto crate = Kavo::CreateObject<Chip>(std::string("Chips/Crate"));
    auto joker = Kavo::CreateObject<Chip>(std::string("Chips/JokerChild"));
    EXPECT_EQ(MatchCondition::SameName, crate->GetMatchCondition());
    // Even with Any on both sides and a user swap, the crate must not match: its movement
    // condition is looked at before the match conditions can help.
    crate->SetMatchCondition(MatchCondition::Any);
    EXPECT_EQ(MC_FALLDOWNONLY, crate->GetMovementCondition());
    EXPECT_FALSE(crate->IsMatching(*joker, true));
    // The child gets Any from its parent model.
    EXPECT_EQ(MatchCondition::Any, joker->GetMatchCondition());
    EXPECT_EQ(MC_ONMATCH, joker->GetMovementCondition());
}

TEST_F(ItemTest, ScriptDecidesForEitherSideAndNoScriptMeansNoMatch)
{
    auto scripted = Kavo::CreateObject<Chip>(std::string("Chips/Scripted"));
    auto red = Kavo::CreateObject<Chip>(std::string("Chips/Red"));
    auto blue = Kavo::CreateObject<Chip>(std::string("Chips/Blue"));
    ASSERT_TRUE(scripted->GetScript() && scripted->GetScript()->HasInstance());
    EXPECT_TRUE(scripted->IsMatching(*red, true));
    EXPECT_FALSE(scripted->IsMatching(*red, false));
    EXPECT_FALSE(scripted->IsMatching(*blue, true));
    EXPECT_TRUE(red->IsMatching(*scripted, true)); // the other side's script answers
    // This chip now leaves the decision to a script it does not have, and blue has none either.
    // The result is no match rather than an error.
    red->SetMatchCondition(MatchCondition::DeterminedByScript);
    EXPECT_FALSE(red->IsMatching(*blue, true));
}

TEST_F(ItemTest, StatesFollowPointerAndMoveEvents)
{
    auto chip = Kavo::CreateObject<Chip>(std::string("Chips/Red"));
    auto shown = [&] { return chip->GetCurrentState(); };
    EXPECT_EQ(chip->GetState(IMatchable::NotSelected), shown());
    EXPECT_TRUE(shown()->pipes.render.Get());
    chip->OnMouseEnter();
    EXPECT_EQ(chip->GetState(IMatchable::NotSelectedMouseOver), shown());
    chip->OnSelect();
    // The pointer leaves while the chip is selected, so the selection stays and just the
    // mouse-over part is lost.
    chip->OnMouseLeave();
    EXPECT_EQ(chip->GetState(IMatchable::Selected), shown());
    chip->OnMoveStart();
    // While the chip moves, selecting and deselecting must not replace the Moving state.
    chip->OnSelect();
    chip->OnDeselect();
    EXPECT_EQ(chip->GetState(IMatchable::Moving), shown());
    int visible = 0;
    // A model need not have every state, so a missing one is skipped. Exactly one state object may
    // be drawn; two would lie on top of each other.
    for (int state = 0; state < IMatchable::StateCount; ++state)
        if (chip->GetState(IMatchable::State(state)) && chip->GetState(IMatchable::State(state))->pipes.render.Get())
            ++visible;
    EXPECT_EQ(1, visible);
}

TEST_F(ItemTest, PlayThroughStateWaitsForItsAnimationUnlessForced)
{
    FakeStateAnimations animations;
    SetStateAnimationAccess(&animations);
    auto chip = Kavo::CreateObject<Chip>(std::string("Chips/Red"));
    Kavo::Object& wrong = *chip->GetState(IMatchable::WrongMove);
    // Marks the WrongMove state as having a running animation, so leaving it has to wait until End
    // is called for it.
    animations.animated[&wrong] = true;

    chip->OnWrongMove();
    EXPECT_EQ(&wrong, chip->GetCurrentState().get());
    EXPECT_EQ(1, animations.rewinds[&wrong]);
    // The end of the animation brings the chip back to NotSelected without a further event.
    animations.End(wrong);
    EXPECT_EQ(chip->GetState(IMatchable::NotSelected), chip->GetCurrentState());

    // A looping play-through state never ends by itself; a forced change still leaves it.
    chip->OnWrongMove();
    // This change has to wait for the animation, so WrongMove is still shown.
    chip->OnMatched();
    EXPECT_EQ(&wrong, chip->GetCurrentState().get());
    // The forced change takes effect at once and also drops the waiting one. Otherwise the End
    // below would move the chip out of Selected.
    chip->SetState(chip->GetState(IMatchable::Selected), true);
    EXPECT_EQ(chip->GetState(IMatchable::Selected), chip->GetCurrentState());
    EXPECT_FALSE(wrong.pipes.render.Get());
    animations.End(wrong); // the pending switch was dropped
    EXPECT_EQ(chip->GetState(IMatchable::Selected), chip->GetCurrentState());
}

TEST_F(ItemTest, StateTheModelLacksKeepsTheShownStateAndLogs)
{
    auto chip = Kavo::CreateObject<Chip>(std::string("Chips/Plain"));
    // The model has none of the states these events ask for. Hiding the old state before looking
    // for the new one would leave nothing drawn.
    chip->OnSelect();
    chip->OnMatched();
    chip->OnMoveStart();
    EXPECT_EQ(chip->GetState(IMatchable::NotSelected), chip->GetCurrentState());
    EXPECT_TRUE(chip->GetCurrentState()->pipes.render.Get());
    EXPECT_TRUE(log.Contains("has no state \"Selected\""));
}

// The model's value names a function; it is never run as code. Code hidden in a value would set
// "ran", the sentinel.
// Stands in for the process-steering C functions a model could name (os.exit, os.execute, Quit, ...):
// it is a C function where they are, and running it leaves a mark instead of ending or changing
// anything.
int steeringFunctionRuns = 0;
int SteeringSentinel(lua_State*)
{
    ++steeringFunctionRuns;
    return 0;
}

// The constructor and destructor spell out the same functions in their Lua text. A name added here
// alone would be replaced but not put back after the test.
const char* const SteeringFunctions[] = {"os.exit",    "os.remove", "os.execute", "os.rename", "io.output",
                                         "io.open",    "debug.debug", "debug.sethook", "package.loadlib", "Quit"};

// Puts the sentinel in place of each steering function for the test's length.
class SteeringFunctionsReplaced
{
public:
    // The originals must be saved before the loop overwrites them; saving later would store the
    // sentinel.
    SteeringFunctionsReplaced()
    {
        scripts->RunString("SavedSteering = { os = os.exit, remove = os.remove, execute = os.execute, "
                           "rename = os.rename, output = io.output, open = io.open, debug = debug.debug, "
                           "sethook = debug.sethook, loadlib = package.loadlib, Quit = Quit }");
        for (const char* name : SteeringFunctions)
            Set(name);
        steeringFunctionRuns = 0;
    }
    ~SteeringFunctionsReplaced()
    {
        // Puts back each saved function and clears the helper table last, since the assignments
        // before it still read from it.
        scripts->RunString("os.exit, os.remove, os.execute, os.rename = SavedSteering.os, SavedSteering.remove, "
                           "SavedSteering.execute, SavedSteering.rename\n"
                           "io.output, io.open = SavedSteering.output, SavedSteering.open\n"
                           "debug.debug, debug.sethook = SavedSteering.debug, SavedSteering.sethook\n"
                           "package.loadlib, Quit = SavedSteering.loadlib, SavedSteering.Quit SavedSteering = nil");
    }

private:
    // Takes a plain global or one table and a field: "Quit" is set directly, "os.exit" as field
    // "exit" of table "os". Writing into the table itself means that other paths to it, such as
    // package.loaded.os, see the sentinel too.
    void Set(const std::string& name)
    {
        lua_State* L = scripts->GetLuaState();
        const std::string::size_type dot = name.find('.');
        if (dot == std::string::npos)
        {
            lua_pushcfunction(L, &SteeringSentinel);
            lua_setglobal(L, name.c_str());
            return;
        }
        lua_getglobal(L, name.substr(0, dot).c_str());
        lua_pushcfunction(L, &SteeringSentinel);
        lua_setfield(L, -2, name.substr(dot + 1).c_str());
        // lua_setfield has already popped the function, so one pop for the table leaves the stack
        // as it was.
        lua_pop(L, 1);
    }

    Kavo::ScriptManager* scripts = Kavo::ScriptManager::GetInstance();
};

TEST_F(ItemTest, BonusChipCallsTheFunctionItsModelNamesOnceAndRunsNoOtherValue)
{
    Kavo::ScriptManager* scripts = Kavo::ScriptManager::GetInstance();
    // Must come before the Lua text below. There Library.Exit takes the value of os.exit, which
    // has to be the sentinel by then.
    const SteeringFunctionsReplaced steering;
    // One name exactly at the limit and one a byte over it. Both become real functions below, so
    // their length is all that can decide between them.
    const std::string longest(Kavo::MaxScriptNameBytes, 'L');
    const std::string tooLong = longest + "L";
    scripts->RunString("function BonusFired(i, j) bonus_calls = bonus_calls .. i .. ',' .. j .. ';' end\n"
                       "Bonus = { Inner = { Fired = BonusFired } } NotAFunction = 3\n"
                       // A function kept where the standard library is, or reached only through a
                       // metamethod, is refused like the library itself.
                       "string.BonusFired = BonusFired\n"
                       "Indexed = setmetatable({}, { __index = function() ran = true return BonusFired end })\n"
                       "Inherited = setmetatable({}, { __index = { Fired = BonusFired } })\n"
                       "Callable = setmetatable({}, { __call = function() ran = true end })\n"
                       "Library = { Exit = os.exit, Print = print }\n" +
                       longest + " = BonusFired " + tooLong + " = BonusFired\n" + "class 'BonusClass'\n");
    const std::string deepPrint = [] {
        std::string name;
        // Adds 3 bytes at a time until 16 MiB is reached: 5592406 rounds, 16777218 bytes, plus 5
        // for "print". Walked step by step, the path would lead to a real function.
        while (name.size() < 16 * 1024 * 1024)
            name += "_G.";
        return name + "print";
    }();
    struct Case
    {
        std::string value;
        bool calls;
    };
    const Case cases[] = {
        {"BonusFired", true},
        {"Bonus.Inner.Fired", true},
        {longest, true},
        {"", false},
        {"NoSuchFunction", false},
        {"NotAFunction", false},
        {"Bonus.Missing.Fired", false},
        {"BonusFired(1, 2)", false},
        {"BonusFired;ran=true", false},
        {"BonusFired ran=true", false},
        {"ran=true --", false},
        {"BonusFired\nran=true", false},
        {"BonusFired ", false},
        {"Bonus..Fired", false},
        {".BonusFired", false},
        {"Bonus.", false},
        {"Bonus:Fired", false},
        {"Bonus[\"Inner\"].Fired", false},
        {"1Fired", false},
        {"end", false},
        {"(ran=true)", false},
        // The standard library, by any path into it, and the engine's own Lua loaders.
        {"os.exit", false},
        {"os.remove", false},
        {"os.execute", false},
        {"os.rename", false},
        {"io.output", false},
        {"io.open", false},
        {"debug.debug", false},
        {"debug.sethook", false},
        {"package.loadlib", false},
        {"package.loaded.os.exit", false},
        {"_G.BonusFired", false},
        {"_G._G.print", false},
        {"string.BonusFired", false},
        {"print", false},
        {"collectgarbage", false},
        {"require", false},
        {"dofile", false},
        {"loadfile", false},
        {"load", false},
        {"Library.Exit", false},
        {"Library.Print", false},
        // The engine's bindings: functions, classes and their namespaces.
        {"Quit", false},
        {"GetLog", false},
        {"GetScriptManager", false},
        {"LogClass", false},
        {"LogClass.WriteError", false},
        {"BonusClass", false},
        // Tables that answer only through metamethods.
        {"Indexed.Fired", false},
        {"Inherited.Fired", false},
        {"Callable", false},
        // Over-long names, also when they spell a path to a function.
        {tooLong, false},
        {deepPrint, false},
    };
    for (const Case& c : cases)
    {
        // Keeps failure messages short; one of the values is over 16 MiB long.
        const std::string shown = c.value.substr(0, 80);
        // Cleared for each case, so that a call or a mark from an earlier value cannot count for
        // this one.
        scripts->RunString("bonus_calls = '' ran = nil");
        auto bonus = Kavo::CreateObject<BonusChip>(std::string("Chips/Bonus"));
        bonus->GetModel().GetData().Set("OnUserSlide", c.value);
        // The value was changed in the model's data after the chip was made, so the chip has to
        // read its model again.
        bonus->PullDataFrom(bonus->GetModel(), false);
        const std::size_t errorsBefore = log.ErrorCount();
        const std::size_t rowsBefore = log.Rows().size();
        bonus->OnUserSlideFinish(2, 3, 2, 4);
        // A second slide must not call the function again: the expected text is "2,3;", without
        // "5,5;" after it. For a refused value it must not log a second error either.
        bonus->OnUserSlideFinish(5, 5, 5, 6);
        EXPECT_EQ(c.calls ? "2,3;" : "", scripts->GetGlobalString("bonus_calls", "?")) << shown;
        EXPECT_FALSE(scripts->HasGlobal("ran")) << shown;
        EXPECT_EQ(0, steeringFunctionRuns) << shown;
        EXPECT_EQ(c.calls ? 0u : 1u, log.ErrorCount() - errorsBefore) << shown;
        if (c.calls)
            continue;
        const std::vector<LogCapture::Row> rows = log.Rows();
        // Counts rows of every level, so a refusal may not add a warning or a note beside its one
        // error.
        ASSERT_EQ(rowsBefore + 1, rows.size()) << shown;
        const std::string& row = rows.back().message;
        // The row quotes the value, or its first MaxScriptNameBytes bytes and its length.
        const std::string quoted = c.value.size() <= Kavo::MaxScriptNameBytes
                                       ? c.value + "\""
                                       : c.value.substr(0, Kavo::MaxScriptNameBytes) + "... (" +
                                             std::to_string(c.value.size()) + " bytes)\"";
        EXPECT_EQ(0u, row.find("Bonus chip \"Chips/Bonus\": OnUserSlide \"" + quoted)) << shown;
        // Holds for the 16 MiB value too, which shows that the row is cut and not just that it
        // begins correctly.
        EXPECT_LT(row.size(), 2 * Kavo::MaxScriptNameBytes) << shown;
    }
}

TEST_F(ItemTest, LayersCountDownShowingOneAtATime)
{
    auto back = Kavo::CreateObject<Multilayered>(std::string("Items/Back"));
    auto visibleLayers = [&] {
        std::vector<int> shown;
        // An item without layers may have no list of children at all, so the loop checks the
        // pointer first.
        const Kavo::Object::Children* layers = back->GetChildren();
        for (std::size_t index = 0; layers && index < layers->size(); ++index)
            if ((*layers)[index]->pipes.render.Get())
                shown.push_back(int(index));
        return shown;
    };
    EXPECT_EQ(2, back->GetStateIndex());
    EXPECT_EQ(std::vector<int>{2}, visibleLayers());
    // Starting at 2, the matches give 1, 0 and -1. The index names the one layer drawn, and at -1
    // none is left.
    back->OnMatch();
    EXPECT_EQ(std::vector<int>{1}, visibleLayers());
    back->OnMatch();
    back->OnMatch();
    EXPECT_EQ(-1, back->GetStateIndex());
    EXPECT_TRUE(visibleLayers().empty());

    back->SetStateIndex(3); // beyond the layers: refused
    EXPECT_EQ(-1, back->GetStateIndex());
    EXPECT_EQ(1u, log.ErrorCount());

    auto empty = Kavo::CreateObject<Multilayered>(std::string("Items/Empty"));
    EXPECT_EQ(-1, empty->GetStateIndex());
    // The count goes on below -1 without an error, so a test for "no layers left" has to ask for
    // less than zero, not for -1.
    empty->OnMatch();
    EXPECT_EQ(-2, empty->GetStateIndex());
}

} // namespace KavoTest
