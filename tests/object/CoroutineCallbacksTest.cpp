// Lua functions handed to the engine from inside a coroutine are kept on the main thread: every
// callback property the binding walk finds (tests/support/BindingWalk.h) and every bound call that
// keeps a Lua value, set from a coroutine that is then dropped and collected, runs on the main
// thread when the engine fires it; every value that a bound call returns holding Lua data, asked
// for in such a coroutine, works after it. And the way content authors wait for a callback in a
// coroutine ("resume me when it fires") goes on after its yield, whether or not the script still
// holds the coroutine. Run under the sanitizers in the test build, with freed memory filled
// (tests/CMakeLists.txt), so that a freed coroutine's thread is garbage when read.

#include "tests/application/LuaTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/BindingWalk.h"
#include "tests/support/CaseNames.h"
#include "tests/support/OptionsRecord.h"
#include "tests/support/SourceScan.h"
#include "tests/support/TempFolder.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/CellsLocker.h"
#include "Kavo/application/ApplicationWin.h"
#include "Kavo/application/Options.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/SpatialGrid.h"
#include "Kavo/object/Components/SpatialGridElement.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/MemoryPackage.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <chrono>
#include <thread>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace KavoTest;

namespace
{

// Fires the engine's member behind a callback handle of that Lua class, as engine code does.
using Fire = std::function<void(const luabind::object& handle)>;

template <typename Signature, typename... Args> Fire FireWith(Args... args)
{
    return [=](const luabind::object& handle) {
        auto* callback = luabind::object_cast<boost::function<Signature>*>(handle);
        if (callback && !callback->empty())
            (*callback)(args...);
    };
}

const std::map<std::string, Fire> firers = {
    {"boost_function_void", FireWith<void()>()},
    {"boost_function_void_int", FireWith<void(int)>(1)},
    {"boost_function_void_float", FireWith<void(float)>(0.5f)},
    {"boost_function_void_MouseButton", FireWith<void(Kavo::MouseButton::Type)>(Kavo::MouseButton::Left)},
    {"boost_function_void_Vector", FireWith<void(Kavo::Vector)>(Kavo::Vector(1, 2))},
    {"boost_function_void_int_Vector", FireWith<void(int, Kavo::Vector)>(1, Kavo::Vector(1, 2))},
    {"boost_function_void_MouseButton_Vector",
     FireWith<void(Kavo::MouseButton::Type, Kavo::Vector)>(Kavo::MouseButton::Left, Kavo::Vector(1, 2))},
    {"boost_function_void_Vector_Vector", FireWith<void(Kavo::Vector, Kavo::Vector)>(Kavo::Vector(), Kavo::Vector(1, 2))},
    {"boost_function_void_KeyCode", FireWith<void(Kavo::KeyCode::Type)>(Kavo::KeyCode::Enter)},
    {"boost_function_void_wchar_t", FireWith<void(wchar_t)>(L'a')},
    {"boost_function_Rect", FireWith<Kavo::Rect()>()},
    {"boost_function_void_InputEvent_bool",
     [](const luabind::object& handle) {
         auto* callback = luabind::object_cast<Kavo::Components::CustomInput::EventCallback*>(handle);
         bool handled = false;
         if (callback && !callback->empty())
             (*callback)(Kavo::InputEvent(Kavo::InputEventType::KeyDown, Kavo::KeyCode::Enter, 0), handled);
     }},
};


// Why the walk's other calls with a Lua value keep none of it.
const std::map<std::string, std::string> notKept = {
    {"SetArray", "copies the table's values into the record"},
    {"SetIntArray", "copies the table's values into the record"},
    {"SetFloatArray", "copies the table's values into the record"},
    {"SetBoolArray", "copies the table's values into the record"},
    {"SetDataArray", "copies the table's values into the record"},
    {"GetPath", "calls the cost function during the call only"},
    {"get_ref", "the parameter is the vector itself"},
    {"get_iterator", "the parameter is the vector itself"},
};

const char* const helpers = R"(
    __co = { heard = {}, owners = {} }
    local C = __co
    -- A function that tells (under key) whether it runs on the main thread.
    function C.Probe(key, result)
        return function()
            local _, isMain = coroutine.running()
            C.heard[key] = isMain == true
            return result
        end
    end
    -- Runs give(F) inside a coroutine that is dropped at once.
    function C.FromCoroutine(key, give, result)
        local co = coroutine.create(function() give(C.Probe(key, result)) end)
        local ok, message = coroutine.resume(co)
        assert(ok, message)
    end
    local function Attached(o) o:AttachTo(C.scene) return o end
    local function Component(type)
        return function() return Attached(CreateObject()):AddComponent('Kavo::Components::' .. type, type) end
    end
    C.makers = {
        Application = function() return C.app end,
        Options = function() return C.options end,
        CustomInput = function() return C.input end,
        Object = function() return Attached(CreateObject()) end,
        Switch = function() return Attached(CreateObject()).pipes.update end,
        Trigger = function() return Attached(CreateObject('Button')) end,
        Control = function() return Attached(CreateObject('Button')) end,
        IControl = function() return Attached(CreateObject('Button')) end,
        Audio = Component('Audio'),
        ChildAnimation = Component('ChildAnimation'),
        SpriteAnimation = Component('SpriteAnimation'),
        TextureAnimation = Component('TextureAnimation'),
        KeyChanger = Component('KeyChanger'),
        CustomRender = Component('CustomRender'),
        Polygon = Component('Polygon'),
        Rectangle = Component('Rectangle'),
        Spatial = Component('Rectangle'),
        SpriteComponent = Component('Sprite'),
        Render = Component('Sprite'),
    }
    function C.Owner(key, class)
        local maker = C.makers[class]
        C.owners[key] = maker and maker()
        return C.owners[key]
    end
)";

class CoroutineCallbacks : public GuiFixture
{
public:
    using GuiFixture::Key;

    CoroutineCallbacks()
    {
        storage.Mount("../data", false);
        storage.Mount(boost::filesystem::path(KAVO_TEST_DATA) / "match3", true);
        game.GetFontCache().Insert("Fonts/system", std::make_shared<GuiFont>());
        WriteModel("Button", "<Model TYPE=\"Kavo::GUI::Trigger\">" + StatesRecord("States", {"Default"}) +
                                 StatesRecord("PressedStates", {"Default"}) + "</Model>");
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        Kavo::GetDataServices().workers = &workers;
        input = Kavo::CreateEmptyObject();
        input->AddComponent<Kavo::Components::CustomInput>("Input");
        input->AttachTo(game.GetRootObject());
        RunLua(helpers);
        luabind::object co = luabind::globals(Lua())["__co"];
        co["scene"] = game.GetRootObject();
        co["app"] = static_cast<Kavo::Application*>(&app);
        co["options"] = &options;
        co["inputObject"] = input;
        co["package"] = boost::make_shared<Kavo::MemoryPackage>(saves.Path() / "0m", false);
        RunLua("__co.input = __co.inputObject:GetComponent('Input')");
    }
    ~CoroutineCallbacks() override
    {
        RunLua("__co, __coHandle, hostile = nil");
        options.OnChange.clear();
        for (Kavo::Application::Callback* callback :
             {&app.OnFocusGain, &app.OnFocusLost, &app.OnExit, &app.OnLocalizationChange})
            callback->clear();
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        workers.Shutdown();
        Kavo::GetDataServices().workers = nullptr;
        ClearScene();
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    static void CollectEverything()
    {
        RunLua("collectgarbage() collectgarbage()");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }
    void Frames(int count = 4)
    {
        for (int i = 0; i < count; ++i)
            game.Update(0.25f);
    }

    // What a probe of a callback of that class answers.
    static std::string ResultOf(const std::string& callbackClass)
    {
        if (callbackClass == "boost_function_Rect")
            return "Rect()";
        return callbackClass == "boost_function_void_InputEvent_bool" ? "false" : "nil";
    }

    // What each key's probe heard: "main", "coroutine" or "-" when it never ran.
    static std::string Heard(const std::string& key)
    {
        return Eval<std::string>("__co.heard['" + key + "'] == nil and '-' or (__co.heard['" + key +
                                 "'] and 'main' or 'coroutine')");
    }

    // A board of the level whose hooks run what the table "hostile" holds, shown and settled, as
    // __co.board.
    void MakeBoard()
    {
        board = boost::dynamic_pointer_cast<Kavo::Match3::Board>(Kavo::CreateObject("Levels/HostileBoard"));
        ASSERT_TRUE(board);
        board->AttachTo(game.GetRootObject());
        Frames(16);
        ASSERT_TRUE(board->IsShown());
        luabind::globals(Lua())["__co"]["board"] = board;
    }

    // Lets the workers run until the probe of the key was heard.
    void RunWorkersUntilHeard(const std::string& key)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Heard(key) == "-" && std::chrono::steady_clock::now() < deadline)
        {
            workers.StartIdleWorkers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            workers.RunMainThreadTasks();
        }
    }

    // Lets go of the board everywhere: it goes at the next collection.
    void DropBoard()
    {
        board->Detach();
        board.reset();
        RunLua("__co.board = nil");
        CollectEverything();
    }

    Kavo::ApplicationWin app;
    Kavo::Options options{CompleteOptionsRecord()};
    Kavo::WorkerPool workers{1};
    Kavo::ObjectPtr input;
    Kavo::Match3::BoardPtr board;
    KavoTest::TempFolder saves = KavoTest::TempFolder::Unique();
};

// Bound calls with a Lua value among their parameters, by name: how a coroutine hands one over
// (Lua run in the coroutine, with K the call's key and F the probe; what it makes goes into
// __co.owners[K]) and how the engine then fires it.
struct KeptValueCall
{
    const char* give;
    std::function<void(CoroutineCallbacks&, const std::string& key)> fire;
};

void RunOnOwner(const std::string& key, const std::string& method)
{
    RunLua("__co.owners['" + key + "']:" + method);
}

// Shows the dialog made for the key and closes it with Escape, which answers "no" or "cancel".
void AnswerDialog(CoroutineCallbacks& test, const std::string& key)
{
    RunOnOwner(key, "AttachTo(__co.scene)");
    test.Key(Kavo::KeyCode::Escape);
}

const std::map<std::string, KeptValueCall> keptValueCalls = {
    {"SetOnDetach",
     {"local o = __co.makers.Object() __co.owners[K] = o o:SetOnDetach(F)",
      [](CoroutineCallbacks&, const std::string& key) { RunOnOwner(key, "Detach()"); }}},
    {"AddAction",
     {"__co.makers.Object():AddAction(0, F)", [](CoroutineCallbacks& test, const std::string&) { test.Frames(); }}},
    {"SetHandler",
     {"local o = __co.makers.Object() __co.owners[K] = o\n"
      "o:AddComponent('Kavo::Components::Script', 'Script'):SetHandler({ OnDestroy = F })",
      [](CoroutineCallbacks&, const std::string& key) {
          RunOnOwner(key, "Detach()");
          RunLua("__co.owners['" + key + "'] = nil");
          CoroutineCallbacks::CollectEverything();
      }}},
    {"Start",
     {"__co.owners[K] = __co.board:GetCellsLocker() __co.owners[K]:Start(false, true, true, F, F)",
      [](CoroutineCallbacks& test, const std::string& key) {
          test.Frames();
          RunOnOwner(key, "Stop()");
      }}},
    // Each dialog is shown again before its answer, to have the keys.
    {"CreateInfoDialog", {"__co.owners[K] = CreateInfoDialog('Done', F)", &AnswerDialog}},
    {"CreateYesNoDialog", {"__co.owners[K] = CreateYesNoDialog('Sure?', F, F)", &AnswerDialog}},
    {"CreateEnterTextDialog", {"__co.owners[K] = CreateEnterTextDialog('Name?', F, F)", &AnswerDialog}},
    {"LoadTexturesInParallel",
     {"LoadTexturesInParallel(vector_string(), F)",
      [](CoroutineCallbacks& test, const std::string& key) { test.RunWorkersUntilHeard(key); }}},
    {"SaveToFileInParallel",
     {"Kavo.MemoryPackage.SaveToFileInParallel(__co.package, F)",
      [](CoroutineCallbacks& test, const std::string& key) { test.RunWorkersUntilHeard(key); }}},
    // A script's proxy of its own table: the engine reads the table through it.
    {"__init",
     {"__co.owners[K] = ScriptProxy(setmetatable({}, { __index = function() F() end }))",
      [](CoroutineCallbacks&, const std::string& key) { RunOnOwner(key, "Has('x')"); }}},
};

TEST_F(CoroutineCallbacks, EveryCallbackPropertySetInADroppedCoroutineRunsOnTheMainThread)
{
    LuaErrors errors;
    struct Property
    {
        std::string key, className, name, callbackClass;
    };
    std::vector<Property> properties;
    std::set<std::string> ownerless;
    std::set<std::string> walkedClasses;
    for (const Overload& setter : AllOverloads(Lua(), CallbackClassNames(Lua())))
    {
        const std::vector<std::string> types = TypesOf(setter);
        const std::string value = types.size() > 2 ? BaseType(types[2]) : std::string();
        if (setter.kind != Overload::Kind::Setter || value.compare(0, 9, "assigned<") != 0)
            continue;
        const Property property{setter.where, setter.className, setter.name, value.substr(9, value.size() - 10)};
        walkedClasses.insert(property.callbackClass);
        if (!Eval<bool>("__co.Owner('" + property.key + "', '" + property.className + "') ~= nil"))
        {
            ownerless.insert(property.className);
            continue;
        }
        // Set through the handle, and copied from a second handle set in the coroutine too.
        RunLua("__co.FromCoroutine('" + property.key + "', function(F)\n"
               "  local owner = __co.owners['" + property.key + "']\n"
               "  owner." + property.name + ":Set(F)\n"
               "end, " + ResultOf(property.callbackClass) + ")");
        properties.push_back(property);
    }
    // Switch:SetOnChange takes a callback too: a copy of one set in a coroutine.
    RunLua("__co.FromCoroutine('Switch.SetOnChange', function(F)\n"
           "  local source = __co.makers.Audio() source.OnFinish:Set(F)\n"
           "  __co.owners['Switch.SetOnChange'] = __co.makers.Switch()\n"
           "  __co.owners['Switch.SetOnChange']:SetOnChange(source.OnFinish)\n"
           "end)");
    CollectEverything();

    std::set<std::string> firedClasses;
    for (const Property& property : properties)
    {
        SCOPED_TRACE(property.key);
        const auto fire = firers.find(property.callbackClass);
        ASSERT_NE(fire, firers.end()) << "no way to fire " << property.callbackClass;
        RunLua("__coHandle = __co.owners['" + property.key + "']." + property.name);
        const luabind::object handle = luabind::globals(Lua())["__coHandle"];
        fire->second(handle);
        EXPECT_EQ("main", Heard(property.key));
        firedClasses.insert(property.callbackClass);
    }
    RunLua("__co.owners['Switch.SetOnChange']:Set(false)");
    EXPECT_EQ("main", Heard("Switch.SetOnChange"));
    EXPECT_EQ(walkedClasses, firedClasses) << "a callback class no property of a made owner has";
    EXPECT_GE(properties.size(), 40u) << "owners were made for too few callback properties";
    EXPECT_LE(ownerless.size(), 5u) << "callback properties of classes without a maker:" << Listed({ownerless.begin(), ownerless.end()});
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
}

} // namespace

namespace
{

TEST_F(CoroutineCallbacks, EveryBoundCallThatKeepsALuaValueGivenInADroppedCoroutineRunsItOnTheMainThread)
{
    MakeBoard();
    LuaErrors errors;
    std::set<std::string> names;
    std::vector<std::string> unclassified;
    for (const Overload& overload : AllOverloads(Lua(), CallbackClassNames(Lua())))
    {
        const std::vector<std::string> types = TypesOf(overload);
        // A member's first parameter is its object.
        const std::size_t first = overload.kind == Overload::Kind::Function ? 1 : 2;
        bool takesLuaValue = false;
        for (std::size_t i = first; i < types.size(); ++i)
            takesLuaValue = takesLuaValue || BaseType(types[i]) == "luabind::object";
        if (!takesLuaValue || notKept.count(overload.name))
            continue;
        if (!keptValueCalls.count(overload.name))
            unclassified.push_back(overload.where + ": " + overload.signature);
        names.insert(overload.name);
    }
    EXPECT_TRUE(unclassified.empty()) << "bound calls taking a Lua value that this test does not fire (add them to "
                                         "keptValueCalls or notKept):"
                                      << Listed(unclassified);
    for (const std::string& name : names)
    {
        const auto call = keptValueCalls.find(name);
        if (call == keptValueCalls.end())
            continue;
        RunLua("__co.FromCoroutine('" + name + "', function(F) local K = '" + name + "'\n" + call->second.give +
               "\nend)");
    }
    CollectEverything();
    for (const std::string& name : names)
    {
        const auto call = keptValueCalls.find(name);
        if (call == keptValueCalls.end())
            continue;
        SCOPED_TRACE(name);
        call->second.fire(*this, name);
        EXPECT_EQ("main", Heard(name));
    }
    EXPECT_EQ(keptValueCalls.size(), names.size()) << "a call of the table that the walk no longer finds";
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
}

} // namespace

// "Wait for the callback" as content authors write it: a coroutine hands the engine a function that
// resumes it, yields, and goes on when the engine fires that function.
namespace
{

struct WaitCase
{
    const char* name;
    // Lua run inside the coroutine before it yields, with Resume the function that resumes it;
    // what it makes goes into __co.owners.waited.
    const char* wait;
    std::function<void(CoroutineCallbacks&)> fire;
};

const WaitCase waitCases[] = {
    {"animation's finish",
     "local o = __co.makers.Object() CreateObject():AttachTo(o)\n"
     "o:AddComponent('Kavo::Components::ChildAnimation', 'Frames').OnFinish:Set(Resume)",
     [](CoroutineCallbacks& test) { test.Frames(); }},
    {"sound's finish", "__co.makers.Audio().OnFinish:Set(Resume)", [](CoroutineCallbacks& test) { test.Frames(); }},
    {"detach", "__co.owners.waited = __co.makers.Object() __co.owners.waited:SetOnDetach(Resume)",
     [](CoroutineCallbacks&) { RunOnOwner("waited", "Detach()"); }},
    {"dialog's answer", "__co.owners.waited = CreateYesNoDialog('Sure?', Resume)",
     [](CoroutineCallbacks& test) {
         RunOnOwner("waited", "AttachTo(__co.scene)");
         test.Key(Kavo::KeyCode::Enter);
     }},
    {"locker's stop",
     "__co.owners.waited = __co.board:GetCellsLocker()\n"
     "__co.owners.waited:Start(false, true, true, function() end, Resume)",
     [](CoroutineCallbacks& test) {
         test.Frames();
         RunOnOwner("waited", "Stop()");
     }},
    {"board hook", "hostile = { OnDestroy = Resume }",
     [](CoroutineCallbacks& test) { test.DropBoard(); }},
};

class WaitingCoroutines : public CoroutineCallbacks, public ::testing::WithParamInterface<WaitCase>
{
protected:
    // Starts the coroutine of the case; it yields once it handed the engine its function.
    static void StartWaiting(const WaitCase& waiting)
    {
        RunLua(std::string("__done = false\n"
                           "__waiting = coroutine.create(function()\n"
                           "  local me = coroutine.running()\n"
                           "  local function Resume() assert(coroutine.resume(me)) end\n") +
               waiting.wait +
               "\n  coroutine.yield()\n"
               "  __done = true\n"
               "end)\n"
               "assert(coroutine.resume(__waiting))\n"
               "assert(coroutine.status(__waiting) == 'suspended')");
    }
};

TEST_P(WaitingCoroutines, GoOnAfterTheirYieldWhenTheEngineFiresTheCallback)
{
    MakeBoard();
    LuaErrors errors;
    StartWaiting(GetParam());
    CollectEverything();
    EXPECT_FALSE(Eval<bool>("__done"));
    GetParam().fire(*this);
    EXPECT_TRUE(Eval<bool>("__done"));
    EXPECT_TRUE(Eval<bool>("coroutine.status(__waiting) == 'dead'"));
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    RunLua("__done, __waiting = nil");
}

TEST_P(WaitingCoroutines, GoOnWhenTheScriptDroppedTheCoroutineBeforeTheCallbackFires)
{
    MakeBoard();
    LuaErrors errors;
    StartWaiting(GetParam());
    RunLua("__waiting = nil");
    CollectEverything();
    GetParam().fire(*this);
    EXPECT_TRUE(Eval<bool>("__done"));
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    RunLua("__done = nil");
}

INSTANTIATE_TEST_SUITE_P(Callbacks, WaitingCoroutines, ::testing::ValuesIn(waitCases), CaseNameOf<WaitCase>);

} // namespace

// Values that bound calls return holding Lua data: the value classes whose members keep a Lua value
// (a MainThreadLuaValue, as the engine's sources declare them).
namespace
{

// By the holding class: how a coroutine asks for one (Lua run in the coroutine with K the class's
// key; the value goes into __co.owners[K]), and Lua that uses it afterwards.
struct ReturnedValueCall
{
    const char* ask;
    const char* use;
};

const std::map<std::string, ReturnedValueCall> returnedValueCalls = {
    {"LuaCell",
     {"__co.owners[K] = __co.grid:GetCell(Kavo.Components.SpatialGrid.CellIndex(1, 1))",
      "local elements = __co.owners[K].elements\n"
      "assert(#elements == 1, 'the cell lists its element')\n"
      "assert(elements[1]:GetSize().i == 1)"}},
    {"VectorElementPointer",
     {"local v = vector_Vector() v:push_back(Vector(3, 4)) __co.owners[K] = v:get_ref(0)",
      "assert(__co.owners[K].x == 3)"}},
};

// Holding classes that no bound call hands to Lua, and why.
const std::map<std::string, std::string> notReturned = {
    {"luabind_function_adapter", "engine code wraps a function it was given, for the length of a call"},
};

std::set<std::string> ClassesHoldingKeptLuaValues()
{
    std::set<std::string> holders;
    for (const StoredDeclaration& declaration : ScanStoredDeclarations(SourceRoot(), {"Kavo"}))
        if (declaration.kind == StoredDeclaration::Kind::Member &&
            declaration.text.compare(0, 19, "MainThreadLuaValue ") == 0 && declaration.owner != "MainThreadLuaValue")
            holders.insert(declaration.owner);
    return holders;
}

TEST_F(CoroutineCallbacks, EveryReturnedValueHoldingLuaDataAskedForInADroppedCoroutineWorksAfterItsCollection)
{
    LuaErrors errors;
    // A grid of 3 by 3 cells with one element on cell (1, 1).
    Kavo::ObjectPtr grid = Kavo::CreateEmptyObject();
    grid->AddComponent<Kavo::Components::Transform>("Transform");
    Kavo::DataStorage gridData;
    for (const char* key : {"SizeI", "SizeJ"})
        gridData.Set(key, 3);
    for (const char* key : {"CellOffsetI_Y", "CellOffsetJ_X"})
        gridData.Set(key, 10.0f);
    auto* cells = static_cast<Kavo::Components::SpatialGrid*>(
        grid->AddComponent(new Kavo::Components::SpatialGrid(*grid, gridData), "Grid"));
    Kavo::ObjectPtr piece = Kavo::CreateEmptyObject();
    piece->AddComponent<Kavo::Components::Transform>("Transform")->SetPosition(
        cells->GetPositionByIndex(Kavo::Components::SpatialGrid::CellIndex(1, 1)));
    piece->AddComponent(new Kavo::Components::SpatialGridElement(*piece, Kavo::DataStorage()), "Element");
    piece->AttachTo(grid);
    grid->AttachTo(game.GetRootObject());
    luabind::globals(Lua())["__co"]["gridObject"] = grid;
    RunLua("__co.grid = __co.gridObject:GetComponent('Grid')");

    std::vector<std::string> unlisted;
    for (const std::string& holder : ClassesHoldingKeptLuaValues())
        if (!returnedValueCalls.count(holder) && !notReturned.count(holder))
            unlisted.push_back(holder);
    EXPECT_TRUE(unlisted.empty()) << "classes keeping a Lua value that this test does not ask for (add them to "
                                     "returnedValueCalls or notReturned):"
                                  << Listed(unlisted);

    for (const auto& call : returnedValueCalls)
        RunLua("do local K = '" + call.first + "'\n"
               "  local co = coroutine.create(function() " + call.second.ask + " end)\n"
               "  assert(coroutine.resume(co))\n"
               "end");
    CollectEverything();
    for (const auto& call : returnedValueCalls)
    {
        SCOPED_TRACE(call.first);
        RunLua("do local K = '" + call.first + "'\n" + call.second.use + "\nend");
        // The value goes too, on the main thread.
        RunLua("__co.owners['" + call.first + "'] = nil");
    }
    CollectEverything();
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
}

} // namespace
