/*
 * Checks the Script component, which ties a Lua instance to an object. Small Lua classes are
 * defined as globals, attached or built by name and called from C++; results are read back from
 * Lua globals, the captured reports and the log. ScriptTest covers calls, replacing an instance,
 * and what scripts can reach after their object is destroyed. ScriptFilesTest adds a temporary
 * folder as storage, so that a component can take its file and class from its model's path. Many
 * tests end by checking that no script error was reported, so expected reports have to be taken
 * out before that.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/ScriptCall.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Storage.h"
#include "Kavo/application/LuaFunctionName.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Components::Script;

namespace
{

class ScriptTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the holder of the Lua globals goes first, then
    // the reports, and the game last.
    TestGame game;
    ScriptReports reports;
    ScopedLuaGlobals lua;
};

// Script files in a mounted folder that both the model lookups and the script host read.
class ScriptFilesTest : public ScriptTest
{
protected:
    ScriptFilesTest()
    {
        // Mounted first, then handed out as a raw pointer to both users, so each of them has to be
        // reset in the destructor.
        storage.Mount(folder.Path(), true);
        Kavo::GetDataServices().storage = &storage;
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
    }
    ~ScriptFilesTest() override
    {
        // storage is a member and dies after this body, so both pointers are cleared while it
        // still exists.
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        Kavo::GetDataServices().storage = nullptr;
    }

    // An object bound to the model of that path (the model needs no file).
    static ObjectPtr ObjectOfModel(const std::string& modelPath)
    {
        return Kavo::CreateObject<Kavo::Object>(modelPath);
    }

    // Declared before storage, so the folder is still there when storage is destroyed.
    TempFolder folder = TempFolder::Unique();
    Kavo::Storage storage;
};

// One call of CallHandlerOr: the handler's name, the value to fall back on, the answer due, and
// whether a script error is to be reported.
struct HookCase
{
    const char* handler;
    bool fallback;
    bool expected;
    bool reported;
};

TEST_F(ScriptTest, BooleanHooksAnswerOrGiveTheirDefaultAndOnlyFailuresAreReported)
{
    // Hooks has a handler for each outcome: a real answer, no answer, an answer that is not a
    // boolean, and an error. Count is a member that is not a function.
    lua.Run("Hooks = { Count = 3 }\n"
            "function Hooks:Yes() return true end\n"
            "function Hooks:No() return false end\n"
            "function Hooks:Nothing() end\n"
            "function Hooks:Number() return 1 end\n"
            "function Hooks:Fails() error('hook broke') end",
            {"Hooks"});
    ObjectPtr object = MakeObject("Hooked", game.GetRootObject());
    Script* script = AttachScript(object, "Hooks");

    // Yes and No get the opposite fallback, so the result can only be the handler's own. A missing
    // handler and a member that is not a function give the fallback in silence; nil, a number or
    // an error gives it with a report.
    const HookCase cases[] = {
        {"Yes", false, true, false},    {"No", true, false, false},    {"Nothing", false, false, true},
        {"Nothing", true, true, true},  {"Number", false, false, true}, {"Fails", true, true, true},
        {"Missing", true, true, false}, {"Count", false, false, false},
    };
    for (const HookCase& hook : cases)
    {
        SCOPED_TRACE(std::string(hook.handler) + (hook.fallback ? " falling back to true" : " falling back to false"));
        EXPECT_EQ(hook.expected, script->CallHandlerOr(hook.fallback, hook.handler));
        // Take also empties the reports, so a later case does not see this one's lines.
        std::string reported = reports.Take();
        EXPECT_EQ(hook.reported, !reported.empty()) << reported;
    }
    EXPECT_TRUE(script->HasHandler("Yes"));
    EXPECT_FALSE(script->HasHandler("Count")) << "a number is no handler";
    EXPECT_TRUE(script->Has("Count"));
    EXPECT_FALSE(script->HasHandler("Missing"));
    EXPECT_FALSE(script->Has("Missing"));

    // CallHandler has no fallback to answer with, but here too the error ends as a report and does
    // not reach the caller.
    script->CallHandler("Fails", 1.5f);
    EXPECT_NE(std::string::npos, reports.Take().find("hook broke"));
}

TEST_F(ScriptTest, AComponentWithoutInstanceHasNoHandlersAndReportsNothing)
{
    ObjectPtr object = MakeObject("Plain", game.GetRootObject());
    Script* script = object->AddComponent<Script>("Script");
    // No script was named or attached, so there is no instance. Calls by name and a whole frame
    // must then pass in silence, and CallHandlerOr gives its fallback.
    EXPECT_FALSE(script->HasInstance());
    EXPECT_FALSE(script->HasHandler("OnUpdate"));
    EXPECT_TRUE(script->CallHandlerOr(true, "OnInputEvent"));
    script->CallHandler("OnUpdate", 0.125f);
    game.Update(0.125f);
    object.reset();
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(ScriptTest, HandlersGetTheInstanceFirstThenObjectsAsHandlesAndValuesAsCopies)
{
    // Record writes into position to show whether the caller's value changes, and stores the
    // object in a global to use it after its end.
    lua.Run("Receiver = {}\n"
            "function Receiver:Record(object, position, count, flag, text)\n"
            "  position.x = 99\n"
            "  seen = { tostring(self == Receiver), object:GetName(), tostring(position.y), tostring(count),\n"
            "           tostring(flag), text }\n"
            "  kept = object\n"
            "end",
            {"Receiver", "seen", "kept"});
    ObjectPtr object = MakeObject("Sender", game.GetRootObject());
    Script* script = AttachScript(object, "Receiver");
    Kavo::Vector position(1.5f, 2.5f);
    script->CallHandler("Record", *object, position, 7, true, std::string("words"));
    // The first entry shows that self is the Receiver table itself and not a copy of it.
    const std::vector<std::string> expected = {"true", "Sender", "2.5", "7", "true", "words"};
    EXPECT_EQ(expected, LuaStrings("seen"));
    EXPECT_EQ(1.5f, position.x) << "the handler changed its own copy";

    // Both the scene's hold and the test's own have to go before the object is destroyed; the
    // handle kept by Lua does not keep it alive.
    object->Detach();
    object.reset();
    // pcall catches the error inside Lua, so its text can be compared and no report is made.
    lua.Run("ok, message = pcall(function() return kept:GetName() end)", {"ok", "message"});
    EXPECT_EQ("Object \"Sender\" is destroyed", Eval<std::string>("message"));
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(ScriptTest, AHandlerMayRemoveItsScriptReplaceItsInstanceOrReleaseItsObject)
{
    // Each of the first three handlers pulls away something its own call rests on and collects
    // garbage at once, so whatever the call failed to hold on to would be gone before it returns.
    lua.Run("Leaver = {}\n"
            "function Leaver:Remove() self.o:RemoveComponent('Script') collectgarbage() return true end\n"
            "function Leaver:Replace() self.o:GetScript():SetHandler({}) collectgarbage() return true end\n"
            "function Leaver:Release() self.o:Detach() collectgarbage() return true end\n"
            "function Leaver:Deinit() deinits = (deinits or 0) + 1 end",
            {"Leaver", "deinits"});
    for (const char* handler : {"Remove", "Replace", "Release"})
    {
        SCOPED_TRACE(handler);
        ObjectPtr object = MakeObject("Leaver", game.GetRootObject());
        Kavo::ObjectWeakPtr watch = object;
        Script* script = AttachScript(object, "Leaver");
        // All three rounds share the Leaver table, so its handle is cleared here and the handlers
        // can only use one that is set after this line.
        RunObjectLua("Leaver.o = nil");
        object->InitScript();
        // Drops the test's own handle, so that Release gives up the scene's hold in the middle of
        // the call with no other one kept here. After the call the script pointer may no longer be
        // valid, so only the returned value is used.
        object.reset();
        EXPECT_TRUE(script->CallHandlerOr(false, handler));
        // Remove and Replace leave the object in the scene, so it is detached here to end with the
        // round. After Release there need be nothing left to lock.
        if (ObjectPtr left = watch.lock())
            left->Detach();
        EXPECT_TRUE(watch.expired());
    }
    // One Deinit for each round: on removal, on replacement and on the object's end. The empty
    // table that Replace puts in has no Deinit to add.
    EXPECT_EQ(3, Eval<int>("deinits"));
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(ScriptTest, SetHandlerInstallsTheNewInstanceBeforeTheOldHearsDeinitAndKeepsAllOnFailure)
{
    // First's Deinit logs which instance the holder has at that moment. Broken raises an error
    // while constructing and Empty returns nil, two ways to get no instance; Nowhere, used below,
    // is not defined at all.
    lua.Run("log = {}\n"
            "First = setmetatable({}, { __call = function() return { name = 'first', Deinit = function(self)\n"
            "  table.insert(log, 'Deinit first, current ' .. holder:GetScript():GetHandler().name) end } end })\n"
            "Second = setmetatable({}, { __call = function() return { name = 'second' } end })\n"
            "Broken = setmetatable({}, { __call = function() error('cannot construct') end })\n"
            "Empty = setmetatable({}, { __call = function() return nil end })",
            {"log", "First", "Second", "Broken", "Empty", "holder"});
    ObjectPtr object = MakeObject("Holder", game.GetRootObject());
    lua.Set("holder", object);
    Script* script = object->AddComponent<Script>("Script");

    ASSERT_TRUE(script->SetHandler("First"));
    EXPECT_EQ("First", script->GetClassName());
    // The id tells instances apart: it is not 0 while there is one, differs for the next one, and
    // is 0 again when there is none.
    const std::uint64_t firstId = script->GetInstanceId();
    EXPECT_NE(0u, firstId);
    // A failed SetHandler must leave the class name and the instance as they were, so the old one
    // may not be given up until the new one has been built.
    for (const char* failing : {"Broken", "Empty", "Nowhere"})
    {
        SCOPED_TRACE(failing);
        EXPECT_FALSE(script->SetHandler(failing));
        EXPECT_FALSE(reports.Take().empty());
        EXPECT_EQ("First", script->GetClassName());
        EXPECT_EQ(firstId, script->GetInstanceId());
    }
    ASSERT_TRUE(script->SetHandler("Second"));
    EXPECT_EQ(std::vector<std::string>{"Deinit first, current second"}, LuaStrings("log"));
    EXPECT_NE(firstId, script->GetInstanceId());

    RunObjectLua("ok, message = pcall(function() holder:GetScript():SetHandler('Broken') end)");
    EXPECT_FALSE(Eval<bool>("ok")) << "a script's failing SetHandler is a Lua error of that script";
    EXPECT_NE(std::string::npos, Eval<std::string>("message").find("Broken"));
    // These two names were not listed with the lua holder, so they are cleared by hand.
    RunObjectLua("ok = nil message = nil");
    // Takes out what the failing call may have reported, so the last check sees only what follows.
    reports.Take();

    // An empty Lua object takes the instance away. This is a valid request and not a failure, so
    // nothing is reported.
    script->SetHandler(luabind::object());
    EXPECT_FALSE(script->HasInstance());
    EXPECT_EQ(0u, script->GetInstanceId());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(ScriptTest, ScriptsReadTheInstanceMembersAndGetErrorsForOtherTypes)
{
    // Try turns a result into text, so an answer of false or nil reads as "false" or "nil" and
    // stays apart from "error", which stands for a raised Lua error.
    lua.Run("Members = { number = 2.5, text = 'words', flag = false, table = {} }\n"
            "function Try(f) local ok, result = pcall(f) return ok and tostring(result) or 'error' end",
            {"Members", "Try", "results", "bare"});
    ObjectPtr object = MakeObject("Reader", game.GetRootObject());
    AttachScript(object, "Members");
    lua.Set("reader", object);
    RunObjectLua("local s = reader:GetScript()\n"
                 "results = { Try(function() return s:GetNumber('number') end),\n"
                 "            Try(function() return s:GetString('text') end),\n"
                 "            Try(function() return s:GetBool('flag') end),\n"
                 "            Try(function() return s:Has('table') end),\n"
                 "            Try(function() return s:Get('missing') end),\n"
                 "            Try(function() return s:GetNumber('table') end),\n"
                 "            Try(function() return s:GetBool('missing') end),\n"
                 "            Try(function() return s:GetString('flag') end),\n"
                 "            Try(function() return s:GetHandler() == Members end) }");
    // A missing member reads as nil through Get, but GetBool raises an error for it, and the typed
    // getters also do so for a value of another type.
    const std::vector<std::string> expected = {"2.5", "words", "false", "true", "nil",
                                               "error", "error", "error", "true"};
    EXPECT_EQ(expected, LuaStrings("results"));

    // The new component has no instance. Asking for the handler or a member's presence then gives
    // nil or false, but GetNumber has no value to give and raises an error.
    object->RemoveComponent("Script");
    object->AddComponent<Script>("Script");
    RunObjectLua("local s = reader:GetScript()\n"
                 "bare = { Try(function() return s:GetHandler() end), Try(function() return s:Has('number') end),\n"
                 "         Try(function() return s:GetNumber('number') end) }");
    EXPECT_EQ((std::vector<std::string>{"nil", "false", "error"}), LuaStrings("bare"));
}

TEST_F(ScriptTest, InstancesKeptByScriptsCannotReachTheirDestroyedObject)
{
    // grabbed is a copy of the handle kept outside the instance, so clearing the instance's "o"
    // would not be enough to cut it off.
    lua.Run("Kept = {}\n"
            "function Kept:Init(o) grabbed = self.o end\n"
            "Replaced = {}",
            {"Kept", "Replaced", "grabbed", "results"});
    ObjectPtr object = MakeObject("Gone", game.GetRootObject());
    Script* script = AttachScript(object, "Kept");
    // The replaced instance keeps its "o"; the object's death cuts it all the same.
    script->SetHandler(LuaGlobal("Replaced"));
    object->InitScript();
    object->Detach();
    object.reset();
    RunObjectLua("local function Try(f) local ok, message = pcall(f) return ok and 'ok' or message end\n"
                 "results = { Try(function() return Kept.o:GetName() end),\n"
                 "            Try(function() return grabbed:GetName() end),\n"
                 "            tostring(Replaced.o) }");
    // The two stored handles still exist and name the object in their error, while the current
    // instance's "o" is gone altogether.
    const std::vector<std::string> expected = {"Object \"Gone\" is destroyed", "Object \"Gone\" is destroyed",
                                               "nil"};
    EXPECT_EQ(expected, LuaStrings("results"));
}

TEST_F(ScriptFilesTest, TheModelsScriptFileAndClassAreTheDefaults)
{
    KavoTest::LogCapture log;
    // The file counts its own runs, so running it again for the second object would show as 2.
    folder.WriteFile("Menus/Options.lua", "ScriptTestOptionsRuns = (ScriptTestOptionsRuns or 0) + 1\n"
                                          "Options = setmetatable({}, { __call = function()\n"
                                          "  return { from = 'Options.lua' } end })");
    // A model's script can also lie in a folder of the model's name, as ComponentResource.lua. The
    // class is still named after the model, here Side.
    folder.WriteFile("Panels/Side/ComponentResource.lua",
                     "Side = setmetatable({}, { __call = function() return { from = 'ComponentResource' } end })");
    // The chunk is empty: the call only lists the globals that the files and the last step will
    // define.
    lua.Run("", {"ScriptTestOptionsRuns", "Options", "Side", "Elsewhere"});

    ObjectPtr first = ObjectOfModel("Menus/Options");
    Script* firstScript = first->AddComponent<Script>("Script");
    ObjectPtr second = ObjectOfModel("Menus/Options");
    Script* secondScript = second->AddComponent<Script>("Script");
    EXPECT_EQ("Menus/Options.lua", firstScript->GetPath());
    EXPECT_EQ("Options", firstScript->GetClassName());
    ASSERT_TRUE(firstScript->HasInstance());
    EXPECT_EQ(1, Eval<int>("ScriptTestOptionsRuns")) << "one file, one run";
    EXPECT_FALSE(firstScript->GetHandler() == secondScript->GetHandler()) << "each object has its own instance";

    ObjectPtr side = ObjectOfModel("Panels/Side");
    Script* sideScript = side->AddComponent<Script>("Script");
    EXPECT_EQ("Panels/Side/ComponentResource.lua", sideScript->GetPath());
    EXPECT_EQ("ComponentResource", luabind::object_cast<std::string>(sideScript->Get("from")));

    // Without a file, an owner-only component has no instance; one from data still tries the class.
    ObjectPtr bare = ObjectOfModel("Menus/Elsewhere");
    EXPECT_FALSE(bare->AddComponent<Script>("Script")->HasInstance());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
    // The record is empty, but passing one makes the component try the class even without a file.
    // The failure goes to the log and not to the script reports, which were checked just before.
    Kavo::DataStorage record;
    EXPECT_FALSE(bare->AddComponent<Script>("Script", record)->HasInstance());
    EXPECT_TRUE(log.Contains("Script of \"Menus/Elsewhere\": ClassName \"Elsewhere\" names no script class"));
    RunObjectLua("Elsewhere = setmetatable({}, { __call = function() return {} end })");
    EXPECT_TRUE(bare->AddComponent<Script>("Script", record)->HasInstance()) << "the class may come from elsewhere";
}

// A model's class name (its "ClassName", or the model's own name by default) makes an instance only
// of what the game's scripts defined; the standard library and the engine's bindings are never
// called, and each refused name is one error row.
TEST_F(ScriptFilesTest, ModelClassNamesReachOnlyClassesTheScriptsDefined)
{
    KavoTest::LogCapture log;
    // made counts constructor calls, so a refused name has to leave it at 0. Indexed adds 100 in
    // its __index, which would show if the lookup ran that metamethod. CallsLibrary and Quit put a
    // library function behind a name that the script did define.
    lua.Run("made = 0\n"
            "function MakerFunction() made = made + 1 return {} end\n"
            "MakerTable = setmetatable({}, { __call = function() made = made + 1 return {} end })\n"
            "Makers = { Inner = MakerFunction }\n"
            "class 'DeclaredClass'\n"
            "function DeclaredClass:__init() made = made + 1 end\n"
            "Indexed = setmetatable({}, { __index = function() made = made + 100 return MakerFunction end })\n"
            "CallsLibrary = setmetatable({}, { __call = collectgarbage })\n"
            "Quit = collectgarbage",
            {"made", "MakerFunction", "MakerTable", "Makers", "DeclaredClass", "Indexed", "CallsLibrary", "Quit"});
    struct Case
    {
        std::string className;
        bool makes;
    };
    // A dotted path works through plain tables, as in Makers.Inner, but not by way of _G. Quit is
    // refused although a script set it, so the function behind the name counts and not just the
    // name. The last entry is one byte longer than MaxScriptNameBytes.
    const Case cases[] = {
        {"MakerFunction", true},
        {"MakerTable", true},
        {"Makers.Inner", true},
        {"DeclaredClass", true},
        {"collectgarbage", false},
        {"os.exit", false},
        {"os.time", false},
        {"_G.MakerFunction", false},
        {"dofile", false},
        {"Quit", false},
        {"GetScriptManager", false},
        {"ScriptManager", false},
        {"CallsLibrary", false},
        {"Indexed.Maker", false},
        {"MakerFunction()", false},
        {std::string(Kavo::MaxScriptNameBytes + 1, 'M'), false},
    };
    ObjectPtr object = ObjectOfModel("Forms/Holder");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className.substr(0, 40));
        RunObjectLua("made = 0");
        Kavo::DataStorage record;
        record.Set("ClassName", c.className);
        // The log runs on over all cases, so each one counts only the rows it adds itself.
        const std::size_t errorsBefore = log.ErrorCount();
        // A refused name still gives a component, only one without an instance, so script can be
        // used here in either case.
        Script* script = object->AddComponent<Script>("Named", record);
        EXPECT_EQ(c.makes, script->HasInstance());
        EXPECT_EQ(c.makes ? 1 : 0, Eval<int>("made"));
        EXPECT_EQ(c.makes ? 0u : 1u, log.ErrorCount() - errorsBefore);
        // Only the first 40 characters are compared, which is enough to recognise the overlong
        // name too.
        if (!c.makes)
            EXPECT_TRUE(log.Contains("Script of \"Forms/Holder\": ClassName \"" + c.className.substr(0, 40)));
        // Takes the component away, so the next case can add its own under the same name.
        object->RemoveComponent("Named");
    }
    // The model's own name is a class name too: a model named after a library function makes nothing.
    folder.WriteFile("Forms/collectgarbage.lua", "made = made + 10");
    // The file defines no class, so the default name leads to the library function. The file adds
    // 10 to made, and exactly 10 shows that it ran once.
    ObjectPtr named = ObjectOfModel("Forms/collectgarbage");
    RunObjectLua("made = 0");
    EXPECT_FALSE(named->AddComponent<Script>("Script")->HasInstance());
    EXPECT_EQ(10, Eval<int>("made")) << "the model's file runs; the library function is not called";
    EXPECT_TRUE(log.Contains("ClassName \"collectgarbage\" names no script class or function"));
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

TEST_F(ScriptFilesTest, RecordsNamePathAndClassAndSaveKeepsOnlyWhatDiffersFromTheDefaults)
{
    folder.WriteFile("Forms/Extra.lua", "Extra = setmetatable({}, { __call = function() return {} end })");
    folder.WriteFile("Forms/Options.lua", "Options = setmetatable({}, { __call = function() return {} end })");
    lua.Run("", {"Extra", "Options"});
    ObjectPtr object = ObjectOfModel("Forms/Options");

    Kavo::DataStorage record;
    // A path that starts with "./" is taken relative to the owner, so the record has to know the
    // owner's path: beside Forms/Options, ./Extra.lua becomes Forms/Extra.lua.
    record.SetOwnerPathProvider([] { return std::string("Forms/Options"); });
    record.Set("Path", "./Extra.lua");
    record.Set("ClassName", "Extra");
    Script* named = object->AddComponent<Script>("Named", record);
    EXPECT_EQ("Forms/Extra.lua", named->GetPath());
    ASSERT_TRUE(named->HasInstance());
    Kavo::DataStorage saved;
    named->Save(saved);
    EXPECT_EQ("Kavo::Components::Script", saved.Get("Type", ""));
    // The resolved path is saved, not the "./" form that was read.
    EXPECT_EQ("Forms/Extra.lua", saved.Get("Path", "<none>"));
    EXPECT_EQ("Extra", saved.Get("ClassName", "<none>"));

    // An empty record names nothing, so path and class follow the model: Forms/Options.lua and
    // Options.
    Script* following = object->AddComponent<Script>("Following", Kavo::DataStorage());
    ASSERT_TRUE(following->HasInstance());
    Kavo::DataStorage defaults;
    // An old value in the target shows whether Save erases the entry or merely skips it.
    defaults.Set("Path", "stale");
    following->Save(defaults);
    EXPECT_FALSE(defaults.Has("Path")) << "a value equal to its default is erased";
    EXPECT_FALSE(defaults.Has("ClassName"));

    // An adopted instance saves empty names; loading them back gives no instance and no report.
    following->SetHandler(LuaGlobal("Options"));
    Kavo::DataStorage adopted;
    following->Save(adopted);
    EXPECT_EQ("", adopted.Get("Path", "<none>"));
    EXPECT_EQ("", adopted.Get("ClassName", "<none>"));
    EXPECT_FALSE(object->AddComponent<Script>("Reloaded", adopted)->HasInstance());
    EXPECT_TRUE(reports.lines.empty()) << reports.Take();
}

} // namespace
