// Scripts written to break the engine: each runs through the real script host (under the
// sanitizers in the test build) and must end in a reported error or a correct result, never in a
// crash, a panic or a leak, and the host must go on working afterwards.

#include "CollectorStress.h"
#include "LuaTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/OptionsRecord.h"
#include "tests/gui/GuiTestSupport.h"

#include "Kavo/application/ApplicationWin.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/application/Options.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <cctype>
#include <functional>

using namespace KavoTest;
using Kavo::ScriptManager;

namespace
{

ScriptManager* Scripts() { return ScriptManager::GetInstance(); }

// An engine callback member, as engine classes expose them.
boost::function<void()> engineCallback;

// One row of the table below. A null reported demands an empty list of reports, and an empty
// engineStep is skipped. Each row runs twice, once plainly and once with the collector under
// stress, so its script must set up what it needs and not count on what an earlier run left
// behind.
struct FaultCase
{
    // Labels the at-rest checks of the stress run. CaseNameOf receives the whole row to make the
    // test's name, and gtest wants those names to be unique.
    const char* name;
    const char* script;
    // A fragment of the one expected report; null when the script must run without any error.
    const char* reported;
    // Engine-side work after the script: the reads and calls the engine makes on its own.
    std::function<void()> engineStep;
};

// SetUp hands this path to the scripts as "__data"; the row about a package's root path loads it.
const std::string testData = KAVO_TEST_DATA;

// A script that checks its own result does so with assert, so a wrong value becomes a Lua error,
// which is reported and fails a row that expects no report. Many rows drop an owner and call
// collectgarbage() between taking a handle and using it: a handle that did not keep its target
// alive would then touch something already gone. Globals with two leading underscores carry values
// from the script to the engine step, which runs after the script's locals have gone.
const FaultCase faultCases[] = {
    // Handles into records whose containers grow, shrink or die.
    {"child record kept over inserts",
     "local d = Kavo.DataStorage() local c = d:GetData('a')\n"
     "for i = 1, 64 do d:Set('k' .. i, Kavo.DataStorage()) end\n"
     "c:Set('x', 1) assert(d:GetData('a'):GetInt('x') == 1)",
     nullptr, nullptr},
    {"child record outliving its owner",
     "local c = Kavo.DataStorage():GetData('a') collectgarbage()\n"
     "c:Set('x', 2) assert(c:GetInt('x') == 2 and c:GetInt('missing') == 0)",
     nullptr, nullptr},
    {"child record removed from its owner",
     "local d = Kavo.DataStorage() local c = d:GetData('a') d:Remove('a') d:Set('a', 'text') collectgarbage()\n"
     "c:Set('x', 3) assert(c:GetInt('x') == 3 and not d:GetData('a'):Has('x'))",
     nullptr, nullptr},
    {"model child record outliving the model",
     "local m = Kavo.Model() local c = m:GetData('a')\n"
     "for i = 1, 64 do m:Set('k' .. i, Kavo.DataStorage()) end\n"
     "m = nil collectgarbage() c:Set('x', 4) assert(c:GetInt('x') == 4)",
     nullptr, nullptr},
    {"model unregistered while a script holds it",
     "local m = __models:GetModel('corpus/held') m:Set('x', 1) __models:UnregisterModel('corpus/held')\n"
     "collectgarbage() assert(m:GetInt('x') == 1 and not __models:IsModelRegistered('corpus/held'))",
     nullptr, nullptr},
    {"parent model unregistered while a script holds it",
     "local c = __models:GetModel('corpus/child') c:Set('PARENT', 'corpus/parent') local p = c:GetParent()\n"
     "__models:UnregisterModel('corpus/parent') __models:UnregisterModel('corpus/child') collectgarbage()\n"
     "p:Set('y', 2) assert(p:GetInt('y') == 2)",
     nullptr, nullptr},
    {"model of a collected data-driven object",
     "local m = DataDriven():GetModel() collectgarbage() assert(not m:Has('x'))", nullptr, nullptr},
    {"texture handle of a collected sprite",
     "local t = Sprite(Texture('textures/missing')):GetTexture() collectgarbage()\n"
     "assert(t:GetPath() == 'textures/missing')",
     nullptr, nullptr},
    {"sprite made for a new owner and never taken", "CreateSprite(Texture('textures/missing')) collectgarbage()",
     nullptr, nullptr},
    {"vector returned by its own method", "local v = Vector(3, 4):Normalize() collectgarbage() assert(math.abs(v.x - 0.6) < 1e-6)",
     nullptr, nullptr},
    {"path returned by its own method",
     "local p = boost.filesystem.path('a/b.txt'):replace_extension(boost.filesystem.path('.xml'))\n"
     "collectgarbage() assert(p:string() == 'a/b.xml')",
     nullptr, nullptr},
    {"element reference over a growing vector",
     "local v = vector_Vector() v:push_back(Vector(1, 2)) local r = v:get_ref(0)\n"
     "for i = 1, 100 do v:push_back(Vector(i, i)) end\n"
     "r.x = 7 assert(v:at(0).x == 7)",
     nullptr, nullptr},
    {"element reference outliving its vector variable",
     "local v = vector_Vector() v:push_back(Vector(1, 2)) local r = v:get_ref(0) v = nil collectgarbage()\n"
     "r.y = 6 assert(r.y == 6 and r:GetLength() > 6)",
     nullptr, nullptr},
    {"iterator over a vector that grows in the loop",
     "local v = vector_string() v:push_back('a') local n = 0\n"
     "for s in v:get_iterator() do n = n + 1 if n < 5 then v:push_back('b') end end assert(n == 5)",
     nullptr, nullptr},
    {"iterator over a temporary vector",
     "local n = 0\n"
     "for p in CreateSpline(Vector(), Vector(1, 1), Vector(2, 2), Vector(3, 3), 40):get_iterator() do\n"
     "  collectgarbage() n = n + 1 end\n"
     "assert(n == 41)",
     nullptr, nullptr},
    {"root path of a collected package",
     "local s = Kavo.Storage() local r = s:LoadPackage(__data, true):GetRootPath() s = nil collectgarbage()\n"
     "assert(#r:string() > 0)",
     nullptr, nullptr},

    // Values the script host must not trust.
    {"proxy of a number", "local p = ScriptProxy(5) assert(not p:Has('x')) p = nil collectgarbage()", nullptr,
     nullptr},
    {"proxy whose table raises on every read",
     "local p = ScriptProxy(setmetatable({}, { __index = function(_, k) error('no field ' .. k) end }))\n"
     "p:Has('a')",
     "no field a", nullptr},
    {"strict globals",
     "setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end,\n"
     "                   __newindex = function(_, k) error('assignment to undeclared global ' .. k, 2) end })",
     "undeclared global __undeclared", [] {
         // The metatable's __newindex raises on a name that _G does not hold yet, so this write
         // has to give the first report. Its text, "assignment to undeclared global __undeclared",
         // holds the fragment that the row names.
         Scripts()->SetGlobal("__undeclared", 1.0f);
         EXPECT_FALSE(Scripts()->HasGlobal("__undefined"));
         // The metatable's __index raises on the missing name, and the getters must still answer
         // with the caller's own fallback: the text here and 7 below.
         EXPECT_EQ(Scripts()->GetGlobalString("__undefined", "fallback"), "fallback");
         EXPECT_EQ(Scripts()->GetGlobalInt("__undefined", 7), 7);
         // The missing name is now used as a function and from a script's text; in neither case
         // may the raised error leave the script host and reach this code.
         Scripts()->CallFunction("__undefined");
         Scripts()->RunString("return __undefined");
     }},
    {"number global beyond the int range", "__huge = 1e300 __nan = 0/0", nullptr, [] {
         // 1e300 lies far beyond the int range; the value expected is the largest int, not one
         // that wrapped around.
         EXPECT_EQ(Scripts()->GetGlobalInt("__huge"), 2147483647);
         // The global exists and is a number, so the fallback 5 does not apply: not-a-number has
         // to convert to 0.
         EXPECT_EQ(Scripts()->GetGlobalInt("__nan", 5), 0);
     }},
    // The collector is stopped so that no step of it runs the finalizer earlier (where Lua drops the error).
    {"finalizer that raises, collected by the engine",
     "collectgarbage('stop') __doomed = setmetatable({}, { __gc = function() error('finalizer failed') end })",
     "finalizer failed", [] {
         // Dropping the global only makes the table garbage. The collection on the next line runs
         // its finalizer, and the error has to come out as a report, not through this C++ code.
         Scripts()->RunString("__doomed = nil");
         Scripts()->CollectGarbage();
     }},
    {"finalizer that raises, collected at the end of a run",
     "collectgarbage('stop') __doomed = setmetatable({}, { __gc = function() error('late finalizer failed') end })",
     "late finalizer failed", [] {
         // The request comes before the run that drops the last reference, so the collection is
         // already asked for when that run ends and happens there, with no explicit call to
         // collect.
         Scripts()->RequestGarbageCollection();
         Scripts()->RunString("__doomed = nil");
     }},
    {"precompiled chunk", "__dumped = string.dump(function() return 1 end)", "binary chunk",
     [] { Scripts()->RunString(Scripts()->GetGlobalString("__dumped")); }},
    {"precompiled chunk loaded by the script",
     "local dumped = string.dump(function() return 1 end)\n"
     "assert(load('return 2')() == 2 and load('return x', 'c', 't', { x = 3 })() == 3)\n"
     "assert(load(dumped) == nil and loadstring(dumped) == nil and load(dumped, 'c', 'b') == nil)\n"
     "local chunk, message = load(dumped) error(message)",
     "binary chunk", nullptr},
    {"error object with a text of its own",
     "error(setmetatable({}, { __tostring = function() return 'a custom error' end }))", "a custom error",
     nullptr},
    {"error object whose text fails",
     "error(setmetatable({}, { __tostring = function() error('no text') end }))",
     "(error object is a table value)", nullptr},
    {"boolean hook that answers nil", "function __hook() end", "function '__hook' returned nil where a boolean",
     [] { EXPECT_TRUE(Kavo::CallLuaGlobalOr(true, "__hook")); }},
    {"boolean function that answers a table", "__function = function() return {} end",
     "returned a table value where a boolean", [] {
         // The wrong answer gives the caller's default, here false, along with the report; the row
         // above does the same with the default true.
         EXPECT_FALSE(Kavo::CallLuaFunctionOr(false, Scripts()->GetGlobal("__function")));
     }},

    // Callbacks that change themselves while they run.
    {"callback chain cleared by its own function",
     "__callback:Set(function() __callback:Clear() end) __callback:Add(function() __added = true end)",
     nullptr, [] {
         // Runs the chain as the engine does. The first function clears the chain while it runs,
         // yet the second one, added behind it, must still run in this same call, which "__added"
         // shows. Only after the call is the member seen to be empty.
         engineCallback();
         EXPECT_TRUE(engineCallback.empty());
         EXPECT_TRUE(luabind::object_cast<bool>(Scripts()->GetGlobal("__added")));
     }},
    {"callback replaced by its own function",
     "__callback:Set(function() __callback:Set(function() end) __replaced = true end)", nullptr, [] {
         // The script sets "__replaced" after the inner Set, so the flag appears only if the
         // running function survives being replaced and goes on to its end.
         engineCallback();
         EXPECT_TRUE(luabind::object_cast<bool>(Scripts()->GetGlobal("__replaced")));
     }},
    {"callback set to nil", "__callback:Set(function() end) __callback:Set(nil) __callback:Add(nil)", nullptr,
     [] { EXPECT_TRUE(engineCallback.empty()); }},
};

// Gives each case the engine's callback, the data path and the model manager as script globals,
// and takes them away afterwards. The Lua state and the static callback outlive the fixture, so
// what a case left in them would reach the next one.
class LuaFaultCorpus : public ::testing::TestWithParam<FaultCase>
{
protected:
    void SetUp() override
    {
        engineCallback.clear();
        // The global holds the address of the static member, so Set, Add and Clear in a script
        // change the same callback that the engine steps call and inspect.
        luabind::globals(Lua())["__callback"] = &engineCallback;
        luabind::globals(Lua())["__data"] = testData;
        // This is the engine's own manager and not a copy, so a model that a script makes in it
        // stays registered after the case; the rows that use it unregister the models they made.
        luabind::globals(Lua())["__models"] = &Kavo::GetModelManager();
    }

    void TearDown() override
    {
        // A case may have left a strict metatable on _G or the collector stopped, so both are
        // undone before the globals are dropped. The full collection at the end frees what the
        // case still left behind, so that its finalizers run here and not in the middle of a later
        // test.
        RunLua("setmetatable(_G, nil) collectgarbage('restart') __callback, __data, __models = nil, nil, nil\n"
               "collectgarbage()");
        // A function still in the static member would keep the Lua values it names alive until the
        // next SetUp.
        engineCallback.clear();
    }
};

// The first report holds the expected fragment; with none expected, nothing was reported.
void ExpectReported(const std::vector<std::string>& firstLines, const char* fragment)
{
    if (fragment)
    {
        // On an empty list ASSERT_GE returns from this helper, which keeps the index below valid.
        // It does not end the test: the caller goes on with its remaining checks.
        ASSERT_GE(firstLines.size(), 1u);
        // Later lines are not compared, so a row whose engine step makes several failing calls
        // only has to get its first report right.
        EXPECT_NE(firstLines[0].find(fragment), std::string::npos) << firstLines[0];
    }
    else
        EXPECT_EQ(firstLines, std::vector<std::string>());
}

// Turns the collected reports into a plain list, so that the plain run and the stress run are
// judged by the same function.
void ExpectReported(const LuaErrors& errors, const char* fragment)
{
    std::vector<std::string> firstLines;
    for (std::size_t i = 0; i < errors.Count(); ++i)
        firstLines.push_back(errors.Line(i));
    ExpectReported(firstLines, fragment);
}

// The same script and engine work with the collector stepping at every instruction and finalizers
// pending that fail or change state (CollectorStress.h): it ends alike, the engine is at rest after
// each part, and the finalizers' errors are reported as theirs only.
void ExpectAlikeUnderCollectorStress(const char* name, const char* script, const std::function<void()>& engineStep,
                                     const char* reported, const char* change = nullptr)
{
    // Made before the script runs and kept to the end, because the checks below ask it which
    // reports belong to the finalizers and which do not.
    PendingFinalizers pending;
    // The order matters: the engine corpus passes a change that assigns a field of the "__pending"
    // table, so that table has to exist by now, and the field has to be set before the finalizers
    // are left pending on the next line.
    if (change)
        RunLua(change);
    PendingFinalizers::Pend();
    {
        // The block bounds the stepping. When it closes, the script and the engine's step are
        // done, and the clean-up and the comparisons below run without a collector step at every
        // instruction.
        const CollectorAtEveryInstruction stepping;
        RunLua(script);
        // Checked here and once more after the engine's step, under different labels, so that a
        // failure tells which of the two left the engine in a wrong state.
        ExpectEngineAtRest(name);
        if (engineStep)
            engineStep();
        ExpectEngineAtRest(std::string(name) + " and the engine's step");
    }
    // A strict metatable left by the script would make the use of a missing global raise in the
    // checks below.
    RunLua("setmetatable(_G, nil)");
    // The script's own reports are judged by the rule of the plain run, with the finalizers'
    // reports left out; the finalizers are then checked by themselves. A row that expects no
    // report therefore still passes while the pending finalizers fail.
    ExpectReported(pending.OtherLines(), reported);
    pending.ExpectReportedOnceAsFinalizers();
}

TEST_P(LuaFaultCorpus, EndsInAReportOrAResultAndTheHostGoesOn)
{
    const FaultCase& fault = GetParam();
    LuaErrors errors;
    RunLua(fault.script);
    if (fault.engineStep)
        fault.engineStep();
    ExpectReported(errors, fault.reported);
    // A top above zero would mean that a call from the engine pushed a value and did not take it
    // off again. Such values would pile up over the life of the state.
    EXPECT_EQ(lua_gettop(Lua()), 0);

    RunLua("setmetatable(_G, nil)");
    // A plain sum is enough to show that the host can still compile a text, run it and bring a
    // number back.
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
}


// Hands over the parts of the same row, so a script has to give the same report, or the same
// silence, as in the plain run.
TEST_P(LuaFaultCorpus, EndsAlikeWithTheCollectorAtEveryInstructionAndFinalizersPending)
{
    const FaultCase& fault = GetParam();
    ExpectAlikeUnderCollectorStress(fault.name, fault.script, fault.engineStep, fault.reported);
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaFaultCorpus, ::testing::ValuesIn(faultCases), CaseNameOf<FaultCase>);

} // namespace

// The same, through a real game base with its object factory, models and controls: scripts that
// keep what the object model hands them (callbacks, sprites, switches) past its owner, or make
// engine objects that only the engine may make.
namespace
{

// Declared ahead because the two types name each other: the case takes the fixture in its step's
// signature, and the fixture has the case as its parameter type.
class EngineFaultCorpus;

// Like FaultCase, but its step receives the running fixture and so can run frames or drop trees. A
// pointer to a member function such as &EngineFaultCorpus::RunFrame fits as well: std::function
// calls it on the fixture it is given. A step left null is skipped.
struct EngineFaultCase
{
    const char* name;
    const char* script;
    // A fragment of the one expected report; null when the script must run without any error.
    const char* reported;
    // Engine-side work after the script.
    std::function<void(EngineFaultCorpus&)> engineStep;
};

// Sets up what the engine rows need around one game: models that scripts create by name, a script
// file, the standard dialogs and a set of Lua helpers. It takes WithParamInterface and not
// TestWithParam, because GuiFixture already brings the gtest base class and TestWithParam would
// add a second one. The public members are the ones the rows' steps use from outside the class.
class EngineFaultCorpus : public GuiFixture, public ::testing::WithParamInterface<EngineFaultCase>
{
protected:
    EngineFaultCorpus()
    {
        // Both sets of states hold just "Default". The control rows create this model, keep its
        // callbacks or its enabled switch, and then let the control go.
        WriteModel("Button", "<Model TYPE=\"Kavo::GUI::Trigger\">" + StatesRecord("States", {"Default"}) +
                                 StatesRecord("PressedStates", {"Default"}) + "</Model>");
        // The two composition rows create this model to reach GetAnimation().OnFinish. It names
        // one child, A, with a single layer that runs from 0 to 1; the child's own model, Comp/A,
        // is written next.
        WriteModel("Comp", "<Model TYPE=\"Kavo::Object\" AfterEffectsCompositionDurationWorkaround=\"1\">"
                           "<Array NAME=\"Children\"><Value>*/A</Value></Array>"
                           "<Array NAME=\"AfterEffectsCompositionLayersWorkaround\">"
                           "<Data ChildRelativeName=\"A\" InPoint=\"0\" OutPoint=\"1\"/></Array></Model>");
        WriteModel("Comp/A", "<Model TYPE=\"Kavo::Object\"/>");
        // The row that copies OnMouseDown creates "Target" and assigns to its component
        // "Rectangle", so the object made from this look must have one.
        WriteLook("Target");
        // Included by the row whose detach hook runs a script file. The mark "file" then stands in
        // "__heard" between the marks of the two hooks and shows when the file ran.
        folder.WriteFile("Scripts/Hear.lua", "__hear('file')");
        // The script manager is a singleton that outlives the fixture and gets only the address of
        // the storage, so the destructor has to set it back to null.
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        // The engine's standard dialogs.
        storage.Mount("../data", false);
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        // Scripts cannot add this one by type name; the board adds one for its own input.
        Kavo::ObjectPtr withInput = Kavo::CreateEmptyObject();
        withInput->AddComponent<Kavo::Components::CustomInput>("Input");
        withInput->AttachTo(game.GetRootObject());
        // Used by the custom input row, which removes the component and then writes to the
        // callback it kept. The global is a handle on an object of the scene, so the destructor
        // drops it before it clears the scene.
        luabind::globals(Lua())["__withInput"] = withInput;
        // In "__expectError" the last argument of find turns patterns off, so dots and brackets in
        // a message match literally. As it catches the error, one script can check many failing
        // calls without a report for each. In "__makeTree" the detach hook names the child that
        // holds it, so the child stays in a cycle after the script lets go of it. Both hooks read
        // the name when they run, so their marks also prove that the state they use is still
        // there.
        RunLua("function __scene() return GetGame():GetRootObject() end\n"
               "function __expectError(f, fragment)\n"
               "  local ok, message = pcall(f)\n"
               "  assert(not ok and tostring(message):find(fragment, 1, true), tostring(message))\n"
               "end\n"
               "function __hear(what) __heard[#__heard + 1] = what end\n"
               // A root "R" with a child "C" whose script instance (with its name as state) and
               // detach hook tell what they hear.
               "function __makeTree()\n"
               "  __heard = {}\n"
               "  local root, child = CreateObject(), CreateObject()\n"
               "  root:SetName('R') child:SetName('C') child:AttachTo(root)\n"
               "  local instance = { name = 'C' }\n"
               "  function instance:OnDestroy() __hear('OnDestroy ' .. self.name) end\n"
               "  child:AddComponent('Kavo::Components::Script', 'Script'):SetHandler(instance)\n"
               "  child:SetOnDetach(function() __hear('OnDetach ' .. child:GetName()) end)\n"
               "  return root, child, instance\n"
               "end");
    }
    ~EngineFaultCorpus() override
    {
        // Handles and hooks are dropped and collected while the storage and the scene still exist;
        // only then are those two taken away. Some rows leave the collector stopped or in
        // generational mode, so the mode and the running state are put back before the full
        // collection, for the tests that follow.
        RunLua("__withInput, __scene, __expectError, __kept = nil, nil, nil, nil\n"
               "__hear, __heard, __makeTree, __tree = nil, nil, nil, nil\n"
               "collectgarbage('incremental') collectgarbage('restart') collectgarbage()");
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        ClearScene();
    }

public:
    // A frame of the game and a click at (200, 200).
    void RunFrame()
    {
        game.Update(0.02f);
        // The row that copies OnMouseDown moves its Target to (200, 200), so this is the click
        // that sets "__clicked" there.
        MoveMouse(Kavo::Vector(200, 200));
        Click();
        game.Update(0.02f);
    }

    // The tree whose root the script left in "__tree" goes once drop has run (it lets go of
    // "__tree", and may leave finalizers pending) and "__kept" is let go of after the next
    // collection: the root and its children expire, and "__heard" holds what the tree's hooks
    // heard, each once, with the state they keep.
    void ExpectTreeGoes(const char* drop, const char* heard)
    {
        // The list holds weak pointers so that it does not keep the tree alive itself. The block
        // below ends the strong ones, root and the loop's child, before drop runs; one that lived
        // longer would make the expiry checks at the end fail.
        std::vector<boost::weak_ptr<Kavo::Object>> tree;
        {
            const auto root = luabind::object_cast<Kavo::ObjectPtr>(Kavo::ScriptManager::GetInstance()->GetGlobal("__tree"));
            tree.push_back(root);
            // Takes the direct children only, which covers the whole of a "__makeTree" tree: the
            // root R and its one child C.
            for (const Kavo::ObjectPtr& child : *root->GetChildren())
                tree.push_back(child);
        }
        RunLua(drop);
        // The tree need not go in this collection: a finalizer that runs during it may put a new
        // handle into "__kept". Only when that is dropped, on the next line, must nothing hold the
        // tree any more. The restart undoes the stop with which some rows begin.
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        RunLua("__kept = nil collectgarbage('restart')");
        // A tree that came back to life in the collection above, or is only partly let go by the
        // first round, gets a second collection and frame before it is judged.
        for (int round = 0; round < 2; ++round)
        {
            Kavo::ScriptManager::GetInstance()->CollectGarbage();
            RunFrame();
        }
        for (const auto& object : tree)
            EXPECT_TRUE(object.expired());
        // The marks are joined in the order they came, so one comparison covers three things. For
        // "OnDetach C,OnDestroy C", both hooks ran, neither ran twice, and the detach came before
        // the end.
        EXPECT_EQ(heard, Eval<std::string>("table.concat(__heard, ',')"));
    }
};

// How the trees of __makeTree go.
const char* const treeHeard = "OnDetach C,OnDestroy C";

// A free function, so that the rows whose tree needs no more than the loss of its global can share
// it as their step.
void ExpectTreeDropped(EngineFaultCorpus& corpus)
{
    corpus.ExpectTreeGoes("__tree = nil", treeHeard);
}

// The options and the application belong to no object: a callback copied onto them from an
// object's part keeps its functions by itself, so the object they name stays while they hold them.
void ExpectOwnerlessCopiesWork(EngineFaultCorpus& corpus)
{
    Kavo::Options options(CompleteOptionsRecord());
    Kavo::ApplicationWin app;
    // Lua receives only the addresses of these two locals and does not own them, so the globals
    // have to be cleared before the function returns.
    luabind::globals(Lua())["__options"] = &options;
    luabind::globals(Lua())["__app"] = static_cast<Kavo::Application*>(&app);
    RunLua("__heard = {} __copyOntoOwnerless(__options, __app)");
    // The object and its sound were locals of the script function, so after that run only the
    // copied callbacks can still hold them. Two collections with frames in between give the copies
    // the chance to lose their function before it is called.
    for (int round = 0; round < 2; ++round)
    {
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        corpus.RunFrame();
    }
    // The change of width has to call OnChange, which gives the first of the four expected marks.
    // The loop below adds one each for focus gained, focus lost and exit. Each mark is the name
    // read from the object, so an object that had gone would not give it.
    options.SetScreenWidth(100);
    for (const Kavo::Application::Callback* callback : {&app.OnFocusGain, &app.OnFocusLost, &app.OnExit})
        Kavo::CallIfSet(*callback);
    EXPECT_EQ("Named,Named,Named,Named", Eval<std::string>("table.concat(__heard, ',')"));
    // The copied functions name the object and so keep it alive. The callbacks are emptied one by
    // one, since each copy holds its function by itself, and the last run then drops the remaining
    // globals.
    options.OnChange.clear();
    app.OnFocusGain.clear();
    app.OnFocusLost.clear();
    app.OnExit.clear();
    RunLua("__copyOntoOwnerless, __options, __app = nil");
}

// In the kept-callback rows that try several writes, all but one go through "__expectError", which
// swallows the error. The last write stands bare, so it ends the script and gives the report that
// the row names. Lua keeps an object with a finalizer until a cycle after the one that finalized
// it, so two collectgarbage() calls in a row finish what a single one only starts.
const EngineFaultCase engineFaultCases[] = {
    // Callback properties kept past their owners.
    {"mouse callbacks of a removed rectangle",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local r = o:AddComponent('Kavo::Components::Rectangle', 'Hit')\n"
     "local names = { 'OnMouseEnter', 'OnMouseLeave', 'OnMouseDown', 'OnMouseUp', 'OnMouseWheel',\n"
     "                'OnMouseMove' }\n"
     "local kept = {} for _, name in ipairs(names) do kept[name] = r[name] end\n"
     "o:RemoveComponent('Hit') collectgarbage()\n"
     "for _, name in ipairs(names) do\n"
     "  __expectError(function() kept[name]:Set(function() end) end, 'Rectangle is not attached')\n"
     "end\n"
     "kept.OnMouseDown:Set(function() end)",
     "Kavo::Components::Rectangle is not attached", nullptr},
    {"render and box callbacks of a removed custom render",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local c = o:AddComponent('Kavo::Components::CustomRender', 'Draw')\n"
     "local render, box = c.Render, c.CustomGetAABB\n"
     "o:RemoveComponent('Draw') collectgarbage()\n"
     "__expectError(function() box:Set(function() return Rect() end) end, 'is not attached')\n"
     "render:Set(function() end)",
     "Kavo::Components::CustomRender is not attached", &EngineFaultCorpus::RunFrame},
    {"update callback of a removed custom update",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local update = o:AddComponent('Kavo::Components::CustomUpdate', 'Tick').Update\n"
     "o:RemoveComponent('Tick') collectgarbage()\n"
     "update:Set(function() end)",
     "Kavo::Components::CustomUpdate is not attached", &EngineFaultCorpus::RunFrame},
    {"event callback of a removed custom input",
     "local onEvent = __withInput:GetComponent('Input').OnEvent\n"
     "__withInput:RemoveComponent('Input') collectgarbage()\n"
     "onEvent:Clear()",
     "Kavo::Components::CustomInput is not attached", &EngineFaultCorpus::RunFrame},
    {"composition's finish callback after its object goes",
     "local o = CreateObject('Comp') local onFinish = o:GetAnimation().OnFinish\n"
     "o = nil collectgarbage() collectgarbage()\n"
     "onFinish:Set(function() end)",
     "is destroyed", nullptr},
    {"composition's finish callback after a reload",
     "local o = CreateObject('Comp') o:AttachTo(__scene()) local onFinish = o:GetAnimation().OnFinish\n"
     "o:PullDataFrom(o:GetModel(), true) collectgarbage()\n"
     "onFinish:Set(function() end)",
     "Composition is destroyed", &EngineFaultCorpus::RunFrame},
    {"control callbacks after the control is destroyed",
     "local b = CreateObject('Button') b:AttachTo(__scene())\n"
     "local names = { 'OnMouseEnter', 'OnMouseLeave', 'OnMouseDown', 'OnMouseUp', 'OnMouseWheel',\n"
     "                'OnKeyDown', 'OnKeyUp', 'OnCharacter', 'OnPressedStateChange' }\n"
     "local kept = {} for _, name in ipairs(names) do kept[name] = b[name] end\n"
     "b:SetName('Gone') b:Detach() b = nil collectgarbage() collectgarbage()\n"
     "for _, name in ipairs(names) do\n"
     "  __expectError(function() kept[name]:Clear() end, 'Object \"Gone\" is destroyed')\n"
     "end\n"
     "kept.OnKeyDown:Set(function() end)",
     "Object \"Gone\" is destroyed", &EngineFaultCorpus::RunFrame},
    {"callback copied from an owner that goes",
     "local a = CreateObject('Target') a:AttachTo(__scene()) a:GetTransform():SetPosition(Vector(200, 200))\n"
     "local target, b = a:GetComponent('Rectangle'), CreateObject()\n"
     "b:AddComponent('Kavo::Components::Rectangle', 'Hit').OnMouseDown:Set(function() __clicked = true end)\n"
     "target.OnMouseDown = b:GetComponent('Hit').OnMouseDown assert(not target.OnMouseDown:IsEmpty())\n"
     "b = nil collectgarbage() collectgarbage()",
     nullptr, [](EngineFaultCorpus& corpus) {
         // The click has to run the function that was set on b's rectangle and copied to the
         // target's, although b has been dropped and collected twice before this frame.
         corpus.RunFrame();
         // The comparison inside the Lua text turns a missing global into false, so a click that
         // never arrived fails the check instead of giving Eval a nil to convert.
         EXPECT_TRUE(Eval<bool>("__clicked == true"));
         RunLua("__clicked = nil");
     }},

    {"frame animation callbacks copied from an object that goes before the tree their function names",
     "local root, child = __makeTree() __tree = root\n"
     "local sourceObject = CreateObject()\n"
     "for _, kind in ipairs({ 'SpriteAnimation', 'TextureAnimation', 'ChildAnimation' }) do\n"
     "  local source = sourceObject:AddComponent('Kavo::Components::' .. kind, kind)\n"
     "  source.OnFinish:Set(function() return root end)\n"
     "  local target = child:AddComponent('Kavo::Components::' .. kind, kind)\n"
     "  target.OnFinish = source.OnFinish assert(not target.OnFinish:IsEmpty(), kind)\n"
     "end",
     nullptr, &ExpectTreeDropped},
    {"options' and application's callbacks copied from a part of an object that goes",
     "function __copyOntoOwnerless(options, app)\n"
     "  local o = CreateObject() o:SetName('Named')\n"
     "  local sound = o:AddComponent('Kavo::Components::Audio', 'Sound')\n"
     "  sound.OnFinish:Set(function() __heard[#__heard + 1] = o:GetName() end)\n"
     "  options.OnChange = sound.OnFinish app.OnFocusGain = sound.OnFinish\n"
     "  app.OnFocusLost = options.OnChange app.OnExit = app.OnFocusLost\n"
     "end",
     nullptr, &ExpectOwnerlessCopiesWork},

    // Sprites of sprite components.
    {"sprite of a removed sprite component",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local c = o:AddComponent('Kavo::Components::Sprite', 'Look')\n"
     "c:SetSprite(Sprite(Texture('textures/missing')))\n"
     "local s = c:GetSprite() o:RemoveComponent('Look') collectgarbage()\n"
     "s:SetColorTo(0xFF00FF00)",
     "Kavo::Components::Sprite is not attached", &EngineFaultCorpus::RunFrame},
    {"sprite that its component replaced",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local c = o:AddComponent('Kavo::Components::Sprite', 'Look')\n"
     "c:SetSprite(Sprite(Texture('textures/one')))\n"
     "local s = c:GetSprite() c:SetSprite(Sprite(Texture('textures/two'))) collectgarbage()\n"
     "assert(c:GetSprite():GetTexture():GetPath() == 'textures/two')\n"
     "s:GetTextureSize()",
     "Sprite is replaced", &EngineFaultCorpus::RunFrame},
    {"sprite removed through nil",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local c = o:AddComponent('Kavo::Components::Sprite', 'Look')\n"
     "c:SetSprite(Sprite(Texture('textures/one')))\n"
     "local s = c:GetSprite() c:SetSprite(nil) assert(c:GetSprite() == nil) collectgarbage()\n"
     "s:GetSize()",
     "Sprite is replaced", &EngineFaultCorpus::RunFrame},
    {"sprite given to a component stays the script's",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local c = o:AddComponent('Kavo::Components::Sprite', 'Look')\n"
     "__kept = Sprite(Texture('textures/mine')) c:SetSprite(__kept) __kept:SetColorTo(0xFF00FF00)\n"
     "assert(c:GetSprite():GetColor(0) == 0xFFFFFFFF, 'the component draws its own copy')\n"
     "o:RemoveComponent('Look') o = nil collectgarbage()\n"
     "__kept:SetColorTo(0xFF0000FF) assert(__kept:GetTexture():GetPath() == 'textures/mine')",
     nullptr, &EngineFaultCorpus::RunFrame},
    {"character sprite of a text that is destroyed",
     "local t = CreateText('Caption') t:SetText('ab') local s = t:GetCharacter(0):GetSprite()\n"
     "t = nil collectgarbage() collectgarbage()\n"
     "s:GetColor(0)",
     "not attached", nullptr},

    // Switches assigned from other owners' switches.
    {"update switch taken from an object that goes",
     "local a = CreateObject() a:AttachTo(__scene()) local b = CreateObject()\n"
     "b.pipes.update:Set(false) a.pipes.update = b.pipes.update b = nil collectgarbage() collectgarbage()\n"
     "assert(not a.pipes.update:Get()) a.pipes.update:Set(true) a.pipes.update:Set(false)\n"
     "a.pipes.render = Switch(false) a.pipes.input = a.pipes.render assert(not a.pipes.input:Get())",
     nullptr, &EngineFaultCorpus::RunFrame},
    {"enabled switch taken from a control that goes",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local r = o:AddComponent('Kavo::Components::Rectangle', 'Hit')\n"
     "local b = CreateObject('Button') b.enabled:Set(false)\n"
     "r.enabled = b.enabled b = nil collectgarbage() collectgarbage()\n"
     "assert(not r.enabled:Get()) r.enabled:Set(true) r.enabled:Set(false)",
     nullptr, &EngineFaultCorpus::RunFrame},
    {"enabled switch taken from a removed component",
     "local o = CreateObject() o:AttachTo(__scene())\n"
     "local r = o:AddComponent('Kavo::Components::Rectangle', 'Hit')\n"
     "local source = o:AddComponent('Kavo::Components::Audio', 'Sound') source.enabled:Set(false)\n"
     "r.enabled = source.enabled o:RemoveComponent('Sound') collectgarbage()\n"
     "r.enabled:Set(true) r.enabled:Set(false)",
     nullptr, &EngineFaultCorpus::RunFrame},

    // Engine classes that only the engine makes.
    {"bare object", "local o = Object()", "Object cannot be constructed by a script: use CreateObject()",
     nullptr},
    {"bare grid", "local g = ObjectGrid()",
     "ObjectGrid cannot be constructed by a script: use CreateObject(cellSize)", nullptr},
    {"bare grid cell", "local c = ObjectGridCell()",
     "ObjectGridCell cannot be constructed by a script: use GetCell", nullptr},
    {"bare objects of every derived class",
     "local names = { 'Text', 'IControl', 'Control', 'Trigger', 'TextBox', 'IStates', 'States' }\n"
     "for _, name in ipairs(names) do\n"
     "  __expectError(function() return _G[name]() end, name .. ' cannot be constructed by a script')\n"
     "end\n"
     "local classes = { Kavo.GUI.ListBox, Kavo.Match3.Board, Match3.Cell, Chip, Components.ICellItem }\n"
     "for _, class in ipairs(classes) do\n"
     "  __expectError(function() return class() end, 'cannot be constructed by a script: use CreateObject')\n"
     "end\n"
     "__expectError(function() return Kavo.Profile() end, 'use CreateProfile')\n"
     "__expectError(function() return Match3.CellJob('job') end, 'cannot be constructed by a script')\n"
     "__expectError(function() return Anchor(1, 2) end, 'Anchor cannot be constructed by a script')\n"
     "assert(CreateObject():GetName() ~= nil and CreateText('Caption') ~= nil)",
     nullptr, nullptr},

    // Trees that only their own scripts hold, made and dropped while the collector steps and the
    // engine collects in between; the hooks of the ones going make and drop more.
    {"script-held trees churned under collections",
     "local function Tree(n)\n"
     "  local root = CreateObject() local child = CreateObject() child:AttachTo(root)\n"
     "  root:SetOnDetach(function() return root, child end)\n"
     "  child:AddAction(1000, function() return child:GetName() .. root:GetName() end)\n"
     "  if n > 0 then child:SetOnDetach(function() local t = Tree(n - 1) t:AttachTo(__scene()) t:Detach() end) end\n"
     "  return root\n"
     "end\n"
     "function __churn(count)\n"
     "  for i = 1, count do\n"
     "    local t = Tree(i % 3) t:AttachTo(__scene()) t:Detach() collectgarbage('step', 4)\n"
     "  end\n"
     "end",
     nullptr, [](EngineFaultCorpus& corpus) {
         // Makes 300 trees in six rounds of 50. The depth is i % 3, so it goes 1, 2, 0 and round
         // again: the child's hook in a tree of depth 2 makes one of depth 1, whose hook makes one
         // of depth 0, and that one has no such hook, which ends the recursion. The script steps
         // the collector after each tree, so the engine's collection at the end of a round can
         // find a cycle half done.
         for (int round = 0; round < 6; ++round)
         {
             RunLua("__churn(50)");
             Kavo::ScriptManager::GetInstance()->CollectGarbage();
             corpus.RunFrame();
         }
         // The destructor's list does not name "__churn", so the row clears it itself.
         RunLua("__churn = nil");
     }},

    // Trees that only scripts hold, while Lua runs finalizers of its own at the engine's collection.
    {"finalizer that fails in the script's own collection before the engine collects",
     "collectgarbage('stop') __tree = __makeTree()", "finalizer failed", [](EngineFaultCorpus& corpus) {
         // The row has stopped the collector, but a full collection that is asked for still runs,
         // and here it meets the failing finalizer. The assert around pcall demands that the error
         // does not come out of collectgarbage, so it can show up only as the report that the row
         // names.
         corpus.ExpectTreeGoes("__tree = nil\n"
                               "setmetatable({}, { __gc = function() error('finalizer failed') end })\n"
                               "assert(pcall(collectgarbage))",
                               treeHeard);
     }},
    {"finalizers that fail in every collection", "collectgarbage('stop') __tree = __makeTree()",
     "finalizer failed again", [](EngineFaultCorpus& corpus) {
         // The six tables become garbage while the collector is stopped, so none of their
         // finalizers has run when the engine begins to collect. The errors then arise during the
         // same collection that has to let the tree go.
         corpus.ExpectTreeGoes("__tree = nil\n"
                               "for i = 1, 6 do setmetatable({}, { __gc = function() error('finalizer failed again') end }) end",
                               treeHeard);
     }},
    {"finalizers left pending between the collector's steps", "__tree = __makeTree()", nullptr,
     [](EngineFaultCorpus& corpus) {
         // Steps by the smallest amount until at least one of the 200 finalizers has run. The
         // assert makes sure that others still wait, so the engine's collection starts in the
         // middle of Lua's own finalizing. Without it the row could pass with nothing left
         // pending.
         corpus.ExpectTreeGoes("__tree = nil __ran = 0\n"
                               "for i = 1, 200 do setmetatable({}, { __gc = function() __ran = __ran + 1 end }) end\n"
                               "repeat collectgarbage('step', 0) until __ran > 0\n"
                               "assert(__ran < 200, 'no finalizer left pending')",
                               treeHeard);
     }},
    // The collector finalizes the newest first, a few per step: the oldest stays pending.
    {"handle made by a pending finalizer while the engine collects", "__tree = __makeTree()", nullptr,
     [](EngineFaultCorpus& corpus) {
         // Once the global is cleared, this script holds the tree only through the first
         // finalizer, which closes over "saved". Its table is the oldest of 201, so it is still
         // waiting when the loop stops, and the assert checks that. The finalizer then runs while
         // the engine collects and makes a new handle on C in "__kept", which ExpectTreeGoes lets
         // go of after that first collection.
         corpus.ExpectTreeGoes("local saved = __tree __tree = nil __ran = 0\n"
                               "setmetatable({}, { __gc = function() __kept = saved:GetChild('C') end })\n"
                               "for i = 1, 200 do setmetatable({}, { __gc = function() __ran = __ran + 1 end }) end\n"
                               "repeat collectgarbage('step', 0) until __ran > 0\n"
                               "assert(__kept == nil, 'the handle was made before the engine collects')",
                               treeHeard);
     }},
    {"script file run by a hook while the tree goes",
     "local root, child = __makeTree() __tree = root\n"
     "child:SetOnDetach(function() __hear('OnDetach C') GetScriptManager():IncludeFile('Scripts/Hear.lua') end)",
     nullptr, [](EngineFaultCorpus& corpus) { corpus.ExpectTreeGoes("__tree = nil", "OnDetach C,file,OnDestroy C"); }},
    {"collector in generational mode", "collectgarbage('generational') __tree = __makeTree()", nullptr,
     &ExpectTreeDropped},
    {"collector switched back to incremental mode", "collectgarbage('generational') __tree = __makeTree()", nullptr,
     [](EngineFaultCorpus& corpus) {
         // The tree is made, dropped and stepped over in generational mode, and the mode changes
         // only then, so the engine's collection finds a tree that has been through both modes.
         corpus.ExpectTreeGoes("__tree = nil collectgarbage('step', 0) collectgarbage('incremental')", treeHeard);
     }},

    // Callbacks copied from one object to another, and lists of objects: kept with the object
    // they are copied to, owned as handles own.
    {"callback copied from an object that goes before the tree its function names",
     "local root, child = __makeTree() __tree = root\n"
     "local target = child:AddComponent('Kavo::Components::Rectangle', 'Hit')\n"
     "local sourceObject = CreateObject()\n"
     "local source = sourceObject:AddComponent('Kavo::Components::Rectangle', 'Hit')\n"
     "source.OnMouseDown:Set(function() return root end)\n"
     "local sound = sourceObject:AddComponent('Kavo::Components::Audio', 'Sound')\n"
     "sound.OnFinish:Set(function() end) sound.OnFinish:Add(function() return child end)\n"
     "local targetSound = child:AddComponent('Kavo::Components::Audio', 'Sound')\n"
     "target.OnMouseDown = source.OnMouseDown targetSound.OnFinish = sound.OnFinish\n"
     "assert(not target.OnMouseDown:IsEmpty() and not targetSound.OnFinish:IsEmpty())",
     nullptr, &ExpectTreeDropped},
    {"standard dialog's button action copied onto another object",
     "local root, child = __makeTree() __tree = root\n"
     "local target = child:AddComponent('Kavo::Components::Rectangle', 'Hit')\n"
     "local dialog = CreateYesNoDialog('Sure?', function() return root end)\n"
     "__expectError(function() target.OnMouseDown = dialog:GetChild('YesButton').OnMouseDown end,\n"
     "              \"A standard dialog's action cannot be given to another object\")\n"
     "assert(target.OnMouseDown:IsEmpty())",
     nullptr, &ExpectTreeDropped},
    {"object lists kept in a child's own script",
     "local root, child, instance = __makeTree() __tree = root\n"
     "instance.children = root:GetChildren() instance.copy = vector_PObject(instance.children)\n"
     "instance.mine = vector_PObject() instance.mine:push_back(child) instance.mine:push_back(root)\n"
     "instance.mine:set(0, instance.copy:get(0))\n"
     "assert(instance.mine:size() == 2 and instance.children:back():GetName() == 'C')\n"
     "__expectError(function() instance.mine:get(2) end, 'the vector has no element 2')\n"
     "local gap = vector_PObject() rawset(gap, 1, false) assert(vector_PObject(gap):get(0) == false)",
     nullptr, &ExpectTreeDropped},

    // Hooks that recurse through the engine until Lua's C stack runs out.
    {"detach hook that detaches a new object for ever",
     "local function f() local o = CreateObject() o:SetOnDetach(f) o:AttachTo(CreateObject()) o:Detach() end f()",
     "Lua calls from the engine nested more than 32 deep", nullptr},
    {"script subclass of an engine object",
     "class 'Shaped' (Object) function Shaped:__init() Object.__init(self) end local s = Shaped()",
     "Object cannot be constructed by a script", nullptr},
};

// The plain run of the engine rows. Reports are compared before the closing frame, so they cover
// only the script and its step.
TEST_P(EngineFaultCorpus, EndsInAReportOrAResultAndTheEngineGoesOn)
{
    const EngineFaultCase& fault = GetParam();
    LuaErrors errors;
    RunLua(fault.script);
    if (fault.engineStep)
        fault.engineStep(*this);
    ExpectReported(errors, fault.reported);
    EXPECT_EQ(lua_gettop(Lua()), 0);

    // Rows leave objects in the scene whose callbacks, sprites or switches came from owners now
    // gone. Updating them and clicking makes the engine use those parts once more, after the
    // script has let go of its locals.
    RunFrame();
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
}


// The change keeps caption and victim for itself. Its first call detaches victim and sets it to
// nil, so a later call only sets the caption's text again and does not touch an object already
// dropped.
TEST_P(EngineFaultCorpus, EndsAlikeWithTheCollectorAtEveryInstructionAndFinalizersPending)
{
    const EngineFaultCase& fault = GetParam();
    // The finalizers set a text and detach and drop an object of the scene.
    const char* change = "local caption, victim = CreateText('Caption'), CreateObject()\n"
                         "caption:AttachTo(__scene()) victim:AttachTo(__scene())\n"
                         "__pending.Change = function()\n"
                         "  caption:SetText('changed') if victim then victim:Detach() victim = nil end\n"
                         "end";
    // The shared helper takes a step without arguments, so the lambda binds the fixture. The
    // lambda itself is never empty, which means the helper's own test always passes, and the check
    // for a row without a step has to be made inside it.
    ExpectAlikeUnderCollectorStress(fault.name, fault.script, [&] { if (fault.engineStep) fault.engineStep(*this); },
                                    fault.reported, change);
    RunFrame();
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EngineFaultCorpus, ::testing::ValuesIn(engineFaultCases), CaseNameOf<EngineFaultCase>);

} // namespace
