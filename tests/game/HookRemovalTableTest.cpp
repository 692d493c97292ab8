// Every place where the engine calls a script hook or looks up a script's value, against hooks that
// free what the engine is walking or holding there: the hook's own component, its object, the
// next component of its object, the next sibling object and the parent. Each case builds the same
// scene twice and drives the same frames (hover, mouse events, keys, update, moves, render, leave):
// once with no hostile hook, once with one. The hostile run must leave the sanitizers silent and
// report no error, and every other hook is heard as often as without the hostile act: exactly for
// the witness object beside the parent, never more for the others.
//
// Also the call's arguments: every handler that the engine calls with engine objects as arguments,
// against an instance whose look-up of the handler (its __index) or whose handler removes or clears
// each argument, or the object that answers; and the switch listeners: a script's listener runs
// beside the engine's own change callback, and is kept with the switch's object.

#include "GameTestSupport.h"
#include "ScenePlacing.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LogCapture.h"

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/Cell.h"
#include "Kavo/application/GameBase.h"
#include "Kavo/application/Log.h"
#include "Kavo/object/Components/ChildControl.h"
#include "Kavo/object/Components/CustomInput.h"
#include "Kavo/object/Components/CustomRender.h"
#include "Kavo/object/Components/CustomUpdate.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectCreation.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/ModelManager.h"
#include "Kavo/resources/Storage.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>

using namespace KavoTest;
using Kavo::GameBase;
using Kavo::InputEvent;
using Kavo::InputEventType;
using Kavo::ObjectPtr;
using Kavo::Vector;

namespace
{

// The hooks of each dressed object. Names are "<object>.<component>.<hook>"; a script instance's
// look-ups, which run its __index, are "<object>.Script.lookup <field>".
const char* const hookSites[] = {
    "A.Custom.CustomGetAABB",
    "A.Custom.Render",
    "A.Box.OnMouseEnter",
    "A.Box.OnMouseMove",
    "A.Box.OnMouseDown",
    "A.Box.OnMouseUp",
    "A.Box.OnMouseWheel",
    "A.Box.OnMouseLeave",
    "A.Input.OnEvent",
    "A.Updater.Update",
    "A.Action.OnFinish",
    "A.Script.OnUpdate",
    "A.Script.OnMouseEnter",
    "A.Script.OnMouseMove",
    "A.Script.OnMouseDown",
    "A.Script.OnMouseUp",
    "A.Script.OnMouseWheel",
    "A.Script.OnMouseLeave",
    "A.Script.OnInputEvent",
    "A.Script.OnPositionChange",
    "A.Script.OnChildPositionChange",
    "A.Script.lookup o",
    "A.Script.lookup OnUpdate",
    "A.Script.lookup OnMouseDown",
    "A.Script.lookup OnInputEvent",
    "A.Script.lookup OnPositionChange",
    "A.Script.lookup OnChildPositionChange",
};

const char* const hostileActs[] = {"own component", "own object", "next component", "next object", "parent"};

// The hooks, the acts and the script class of the dressed objects.
const char* const hookScript = R"(
heard, sites = {}, {}
-- A's components in adding order: the next one of each.
nextOf = { Custom = 'Extra', Extra = 'Box', Box = 'Input', Input = 'Updater', Updater = 'Control',
           Control = 'Script', Script = 'Custom', Action = 'Custom' }

function Act(site)
  acted = true
  local parent = GetGame():GetRootObject():GetChild('Parent')
  local a = parent:GetChild('A')
  if act == 'own component' then site.comp:Remove()
  elseif act == 'own object' then a:Detach()
  elseif act == 'next component' then a:RemoveComponent(nextOf[site.compName])
  elseif act == 'next object' then parent:GetChild('B'):Detach()
  elseif act == 'parent' then parent:Detach() end
  parent, a = nil, nil
  collectgarbage()
end

function Hear(name)
  if not heard then return end
  heard[name] = (heard[name] or 0) + 1
  if name == hostile and not acted then Act(sites[name]) end
end

function Site(object, compName, comp, hook)
  local name = object .. '.' .. compName .. '.' .. hook
  sites[name] = { comp = comp, compName = compName }
  return name
end

function Hook(object, compName, comp, hook, result)
  local name = Site(object, compName, comp, hook)
  return function() Hear(name) return result end
end

local handlers = {}
for _, hook in ipairs({ 'OnUpdate', 'OnMouseEnter', 'OnMouseMove', 'OnMouseDown', 'OnMouseUp', 'OnMouseWheel',
                        'OnMouseLeave', 'OnInputEvent', 'OnPositionChange', 'OnChildPositionChange' }) do
  handlers[hook] = function(self) Hear(rawget(self, 'name') .. '.Script.' .. hook) return false end
end
-- Every field of the instance is looked up through its __index.
local lookups = { __index = function(t, k)
  local name = rawget(t, 'name')
  if name then Hear(name .. '.Script.lookup ' .. k) end
  return handlers[k]
end }

function Dress(o)
  local n = o:GetName()
  local custom = o:GetComponent('Custom')
  custom.CustomGetAABB:Set(Hook(n, 'Custom', custom, 'CustomGetAABB', Rect(Vector(0, 0), Vector(100, 100))))
  custom.Render:Set(Hook(n, 'Custom', custom, 'Render'))
  local box = o:GetComponent('Box')
  for _, hook in ipairs({ 'OnMouseEnter', 'OnMouseLeave', 'OnMouseDown', 'OnMouseUp', 'OnMouseWheel', 'OnMouseMove' }) do
    box[hook]:Set(Hook(n, 'Box', box, hook))
  end
  local input = o:GetComponent('Input')
  input.OnEvent:Set(Hook(n, 'Input', input, 'OnEvent', false))
  local updater = o:GetComponent('Updater')
  updater.Update:Set(Hook(n, 'Updater', updater, 'Update'))
  local action = o:AddAction(0, Hook(n, 'Action', nil, 'OnFinish'))
  sites[n .. '.Action.OnFinish'].comp = action
  local script = o:GetScript()
  for hook in pairs(handlers) do
    Site(n, 'Script', script, hook)
    Site(n, 'Script', script, 'lookup ' .. hook)
  end
  Site(n, 'Script', script, 'lookup o')
  script:SetHandler(setmetatable({ name = n }, lookups))
end
)";

InputEvent Mouse(InputEventType::Type type, const Vector& position, int wheel = 0)
{
    return InputEvent(type, 0, Kavo::MouseButton::Left, position, wheel);
}

using Heard = std::map<std::string, int>;

bool IsQuery(const std::string& hook)
{
    return hook.find("CustomGetAABB") != std::string::npos || hook.find(".lookup ") != std::string::npos;
}

class HookScene : public ::testing::Test
{
public:
    HookScene()
    {
        Kavo::SetObjectFactory(&factory);
        Kavo::RegisterObjectTypes(factory);
        game.SetHost(&host);
        game.Init();
        ObjectPtr scene = game.GetRootObject();
        if (!scene->GetInput())
            scene->AddComponent<Kavo::Components::CustomInput>("Input");
    }
    ~HookScene() override
    {
        Clear();
        game.Shutdown();
        Kavo::SetObjectFactory(nullptr);
    }

    // The parent with A and B, and the witness W beside it: each with every kind of hook.
    void Build(const std::string& hostile, const std::string& act)
    {
        RunLua(hookScript);
        RunLua("hostile, act, acted = '" + hostile + "', '" + act + "', false");
        ObjectPtr scene = game.GetRootObject();
        ObjectPtr parent = PlaceObject("Parent", scene, Vector());
        const ObjectPtr dressed[] = {Dressed("A", parent, Vector(100, 100)),
                                     Dressed("B", parent, Vector(400, 100)),
                                     Dressed("W", scene, Vector(700, 100))};
        RunLua("local scene = GetGame():GetRootObject()\n"
               "Dress(scene:GetChild('Parent'):GetChild('A')) Dress(scene:GetChild('Parent'):GetChild('B'))\n"
               "Dress(scene:GetChild('W'))");
        for (const ObjectPtr& object : dressed)
            object->InitScript();
    }

    // The frames: hover, mouse events over A, keys, update, moves of A and its child, render, and
    // the mouse leaving; then one more frame.
    void Drive()
    {
        const Vector over(110, 110);
        MoveMouse(over);
        for (InputEventType::Type type :
             {InputEventType::MouseMove, InputEventType::MouseDown, InputEventType::MouseUp})
            Send(Mouse(type, over));
        Send(Mouse(InputEventType::MouseWheel, over, 1));
        Send(InputEvent(InputEventType::KeyDown, Kavo::KeyCode::A, L'a'));
        Send(InputEvent(InputEventType::KeyUp, Kavo::KeyCode::A, L'a'));
        game.Update(0.1f);
        Nudge();
        game.Render();
        MoveMouse(Vector(1000, 1000));
        game.Update(0.1f);
        game.Render();
    }

    Heard TakeHeard()
    {
        Heard heard;
        const luabind::object table = luabind::globals(Lua())["heard"];
        for (luabind::iterator entry(table), end; entry != end; ++entry)
            heard[luabind::object_cast<std::string>(entry.key())] = luabind::object_cast<int>(*entry);
        return heard;
    }

    void Clear()
    {
        for (const ObjectPtr& child : game.GetRootObject()->WalkChildren())
            child->Detach();
        // The objects that Lua temporaries still hold go now, and their hooks hear it first.
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        RunLua("heard, sites, hostile, act, acted, nextOf = nil, nil, nil, nil, nil, nil");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    void MoveMouse(const Vector& position)
    {
        host.MoveMouse(position);
        game.UpdateSpatialComponentUnderMouse();
    }
    void Send(InputEvent event) { game.OnInputEvent(event); }

    Kavo::ObjectFactory factory;
    FakeGameHost host;
    GameBase game;

private:
    // The components in the order that "the next component" follows, a child to move and an empty
    // Script (the Lua side dresses them).
    static ObjectPtr Dressed(const std::string& name, const ObjectPtr& parent, const Vector& position)
    {
        ObjectPtr object = PlaceObject(name, parent, position);
        object->AddComponent<Kavo::Components::CustomRender>("Custom");
        object->AddComponent<Kavo::Components::Rectangle>("Extra")->Set(
            Kavo::Rect(Vector(200, 200), Vector(210, 210)));
        object->AddComponent<Kavo::Components::Rectangle>("Box")->Set(
            Kavo::Rect(Vector(0, 0), Vector(100, 100)));
        object->AddComponent<Kavo::Components::CustomInput>("Input");
        object->AddComponent<Kavo::Components::CustomUpdate>("Updater");
        object->AddComponent<Kavo::Components::ChildControl>("Control");
        object->AddComponent<Kavo::Components::Script>("Script");
        PlaceObject("Kid", object, Vector());
        return object;
    }

    // Moves A a little and its child, looked up afresh (a hook may have taken either away).
    void Nudge()
    {
        ObjectPtr parent = game.GetRootObject()->GetChild("Parent");
        ObjectPtr a = parent ? parent->GetChild("A") : ObjectPtr();
        if (!a)
            return;
        if (Kavo::Components::Transform* transform = a->GetTransform())
            transform->SetPositionBy(Vector(1, 0));
        if (ObjectPtr kid = a->GetChild("Kid"))
            if (Kavo::Components::Transform* transform = kid->GetTransform())
                transform->SetPositionBy(Vector(1, 0));
    }
};

class HookRemovalTable : public HookScene,
                         public ::testing::WithParamInterface<std::tuple<const char*, const char*>>
{
};

TEST_P(HookRemovalTable, FreesNothingInUseAndEveryOtherHookIsHeardAsWithoutIt)
{
    const std::string site = std::get<0>(GetParam());
    const std::string act = std::get<1>(GetParam());
    LuaErrors errors;
    LogCapture log;

    Build("", "");
    Drive();
    const Heard quiet = TakeHeard();
    Clear();
    ASSERT_GT(quiet.count(site), 0u) << "the frames reach " << site;
    ASSERT_EQ(0u, errors.Count()) << errors.Line();

    Build(site, act);
    Drive();
    const Heard hostile = TakeHeard();
    EXPECT_TRUE(Eval<bool>("acted"));
    Clear();

    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    for (const LogCapture::Row& row : log.Rows())
        EXPECT_NE(Kavo::Log::ErrorLabel, row.label) << row.message;
    Heard hooks = quiet;
    hooks.insert(hostile.begin(), hostile.end());
    for (const auto& entry : hooks)
    {
        const std::string& hook = entry.first;
        if (IsQuery(hook) || hook == site)
            continue;
        const int quietCount = quiet.count(hook) ? quiet.at(hook) : 0;
        const int hostileCount = hostile.count(hook) ? hostile.at(hook) : 0;
        // A draw that frees a Render leaves the rest of that frame's draw list to the rebuild.
        if (hook.compare(0, 2, "W.") == 0 && hook != "W.Custom.Render")
            EXPECT_EQ(quietCount, hostileCount) << hook;
        else
            EXPECT_LE(hostileCount, quietCount) << hook;
    }
}

std::string HookCaseName(const ::testing::TestParamInfo<std::tuple<const char*, const char*>>& info)
{
    return ToCaseName((std::string(std::get<0>(info.param)) + " " + std::get<1>(info.param)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Sites, HookRemovalTable,
                         ::testing::Combine(::testing::ValuesIn(hookSites), ::testing::ValuesIn(hostileActs)),
                         HookCaseName);

// --- The call's arguments ---

// The hostile instances: once "handler" names their hook, its look-up (where = 'look-up') or the
// handler itself (where = 'handler') runs Act once, and a match condition says yes (no before, so
// the board stays as it is built). Act runs the victims: those of the other places (whose =
// 'argument': what the call takes as its arguments) or the one at the instance's own place (whose =
// 'receiver': the object that answers), then lets Lua's temporaries go.
const char* const argumentScript = R"(
acted = false
local handlers = {}
local function answer(hook, result)
  return function(self)
    if handler ~= hook then return false end
    if where == 'handler' then Act(self) end
    return result
  end
end
for _, hook in ipairs({ 'OnChildAttach', 'OnChildDetach', 'OnChildPositionChange' }) do
  handlers[hook] = answer(hook, false)
end
handlers.IsMatching = answer('IsMatching', true)

function Act(instance)
  if acted then return end
  acted = true
  for at, victim in ipairs(victims) do
    if (whose == 'receiver') == (at == instance.at) then victim() end
  end
  collectgarbage()
end

function HostileInstance(at)
  return setmetatable({ at = at }, { __index = function(t, k)
    if k == handler and where == 'look-up' then Act(t) end
    return handlers[k]
  end })
end

-- Each cell of the list is a victim: its items are cleared. The chips of the places given hold
-- hostile instances.
function DressCells(cells, scripted)
  victims = {}
  for at, cell in ipairs(cells) do
    victims[at] = function() cell:Clear() end
  end
  for _, at in ipairs(scripted) do
    cells[at]:SetChip('Chips/Scripted')
    cells[at]:GetChip():GetScript():SetHandler(HostileInstance(at))
  end
  cells = nil
  collectgarbage()
end
)";

class CallArgumentScene;

struct ArgumentCase
{
    const char* name;
    // The handler that the hostile instances answer.
    const char* handler;
    std::function<void(CallArgumentScene&)> build;
    // The engine's call; its objects are held by the scene's root (and cells by the test).
    std::function<void(CallArgumentScene&)> drive;
};

class CallArgumentScene : public HookScene,
                          public ::testing::WithParamInterface<std::tuple<ArgumentCase, const char*, const char*>>
{
public:
    CallArgumentScene()
    {
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = &models;
        services.storage = &storage;
        storage.Mount(boost::filesystem::path(KAVO_TEST_DATA) / "match3", true);
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
    }
    ~CallArgumentScene() override
    {
        board.reset();
        cells.clear();
        RunLua("victims, handler, where, whose, acted, test_board = nil, nil, nil, nil, nil, nil");
        Clear();
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        Kavo::DataServices& services = Kavo::GetDataServices();
        services.modelManager = nullptr;
        services.storage = nullptr;
    }

    // Two cells below the root, of the chips given; the scripted places are hostile.
    void MakeCells(const char* first, const char* second, const char* scripted)
    {
        for (const char* chip : {first, second})
        {
            Kavo::DataStorage record;
            Kavo::DataStorage item;
            item.Set("Path", std::string(chip));
            record.Set("Chip", item);
            Kavo::Match3::CellPtr cell = Kavo::CreateObject<Kavo::Match3::Cell>(
                record, std::string("Cells/Background"), [] { return std::string("Chips/Red"); }, [] {});
            ASSERT_TRUE(cell);
            cell->AttachTo(game.GetRootObject());
            cells.push_back(cell);
        }
        SetCellsInLua(cells);
        RunLua(std::string("DressCells(cells, {") + scripted + "})");
    }

    // The board of three by three cells, every chip scripted.
    void MakeBoard()
    {
        board = boost::dynamic_pointer_cast<Kavo::Match3::Board>(Kavo::CreateObject("Levels/HostileBoard"));
        ASSERT_TRUE(board);
        board->AttachTo(game.GetRootObject());
        Frames(16);
        ASSERT_TRUE(board->IsShown());
        std::vector<Kavo::Match3::CellPtr> all;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                all.push_back(board->GetCellSafe(i, j));
        SetCellsInLua(all);
        RunLua("DressCells(cells, {1, 2, 3, 4, 5, 6, 7, 8, 9})");
        Frames(16);
        luabind::globals(Lua())["test_board"] = board;
    }

    // A parent with a ChildControl and a hostile Script, and its child "Kid".
    void MakeFamily()
    {
        ObjectPtr parent = PlaceObject("Parent", game.GetRootObject(), Vector());
        parent->AddComponent<Kavo::Components::ChildControl>("Control");
        parent->AddComponent<Kavo::Components::Script>("Script");
        PlaceObject("Kid", parent, Vector());
        RunLua("local parent = GetGame():GetRootObject():GetChild('Parent')\n"
               "parent:GetScript():SetHandler(HostileInstance(1))\n"
               "victims = {\n"
               "  function() GetGame():GetRootObject():GetChild('Parent'):Detach() end,\n"
               "  function() local kid = GetGame():GetRootObject():GetChild('Parent->Kid')\n"
               "             if kid then kid:Detach() end end }");
    }

    // The objects that the engine's own work then runs on, held by nothing but the tree.
    static Kavo::Object* Find(const char* path, const ObjectPtr& root)
    {
        return root->GetChild(path).get();
    }

    void Frames(int count)
    {
        for (int n = 0; n < count; ++n)
            game.Update(0.0625f);
    }

    Kavo::ModelManager models;
    Kavo::Storage storage;
    std::vector<Kavo::Match3::CellPtr> cells;
    Kavo::Match3::BoardPtr board;

private:
    static void SetCellsInLua(const std::vector<Kavo::Match3::CellPtr>& list)
    {
        luabind::object table = luabind::newtable(Lua());
        for (std::size_t at = 0; at < list.size(); ++at)
            table[at + 1] = list[at];
        luabind::globals(Lua())["cells"] = table;
    }
};

const ArgumentCase argumentCases[] = {
    {"match condition asked of the scripted chip", "IsMatching",
     [](CallArgumentScene& t) { t.MakeCells("Chips/Red", "Chips/Red", "1"); },
     [](CallArgumentScene& t) { t.cells[0]->IsMatching(*t.cells[1], true); }},
    {"match condition answered for the other chip", "IsMatching",
     [](CallArgumentScene& t) { t.MakeCells("Chips/Red", "Chips/Red", "2"); },
     [](CallArgumentScene& t) { t.cells[0]->IsMatching(*t.cells[1], true); }},
    {"board swap test", "IsMatching", [](CallArgumentScene& t) { t.MakeBoard(); },
     [](CallArgumentScene& t) {
         t.board->TestPossibleInterchange(Kavo::Match3::CellCoord(1, 1), Kavo::Match3::CellCoord(1, 2), true);
     }},
    {"board swap test from a script", "IsMatching", [](CallArgumentScene& t) { t.MakeBoard(); },
     [](CallArgumentScene&) {
         RunLua("local C = Kavo.Match3.Board.CellCoord\n"
                "test_board:TestPossibleInterchange(C(1, 1), C(1, 2), true)");
     }},
    {"board match walk", "IsMatching", [](CallArgumentScene& t) { t.MakeBoard(); },
     [](CallArgumentScene& t) {
         t.board->TestAllCellsForMatches();
         t.Frames(32);
     }},
    {"child position change", "OnChildPositionChange", [](CallArgumentScene& t) { t.MakeFamily(); },
     [](CallArgumentScene& t) {
         Kavo::Object* kid = CallArgumentScene::Find("Parent->Kid", t.game.GetRootObject());
         kid->GetTransform()->SetPositionBy(Vector(1, 0));
     }},
    {"child detach", "OnChildDetach", [](CallArgumentScene& t) { t.MakeFamily(); },
     [](CallArgumentScene& t) { CallArgumentScene::Find("Parent->Kid", t.game.GetRootObject())->Detach(); }},
    {"child attach", "OnChildAttach", [](CallArgumentScene& t) { t.MakeFamily(); },
     [](CallArgumentScene& t) {
         Kavo::Object* parent = CallArgumentScene::Find("Parent", t.game.GetRootObject());
         PlaceObject("Kid", parent->LockSelf(), Vector());
     }},
};

TEST_P(CallArgumentScene, FreesNothingTheCallConvertsOrItsCallerUses)
{
    const ArgumentCase& test = std::get<0>(GetParam());
    LuaErrors errors;
    LogCapture log;
    RunLua(argumentScript);
    RunLua(std::string("where, whose = '") + std::get<1>(GetParam()) + "', '" + std::get<2>(GetParam()) + "'");
    test.build(*this);
    ASSERT_FALSE(HasFatalFailure());
    RunLua(std::string("handler = '") + test.handler + "'");
    test.drive(*this);
    EXPECT_TRUE(Eval<bool>("acted")) << "the call reached its handler";
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
    for (const LogCapture::Row& row : log.Rows())
        EXPECT_NE(Kavo::Log::ErrorLabel, row.label) << row.message;
}

std::string ArgumentCaseName(
    const ::testing::TestParamInfo<std::tuple<ArgumentCase, const char*, const char*>>& info)
{
    return ToCaseName((std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param) + " clears " +
                       std::get<2>(info.param))
                          .c_str());
}

const char* const argumentWheres[] = {"look-up", "handler"};
const char* const argumentVictims[] = {"argument", "receiver"};

INSTANTIATE_TEST_SUITE_P(Calls, CallArgumentScene,
                         ::testing::Combine(::testing::ValuesIn(argumentCases), ::testing::ValuesIn(argumentWheres),
                                            ::testing::ValuesIn(argumentVictims)),
                         ArgumentCaseName);

// --- Switch listeners ---

class SwitchListeners : public HookScene
{
public:
    // A script callback that counts into "changes": scripts cannot make engine callbacks, so a
    // key changer's finish callback on the object carries the function.
    void Listen(const std::string& object, const std::string& pipe)
    {
        RunLua("changes = 0\n"
               "local o = GetGame():GetRootObject():GetChild('" +
               object +
               "')\n"
               "local carrier = o:AddComponent('Kavo::Components::KeyChanger', 'Carrier')\n"
               "carrier.OnFinish:Set(function() changes = changes + 1 end)\n"
               "o.pipes." +
               pipe + ":SetOnChange(carrier.OnFinish)");
    }
};

// The engine's own change callback keeps its work: the draw lists and the hit-test lists follow the
// pipes that a script listens to.
TEST_F(SwitchListeners, RunBesideTheEnginesOwnChangeCallback)
{
    LuaErrors errors;
    Build("", "");
    const Vector over(110, 110);
    MoveMouse(over);
    game.Render();
    ASSERT_NE(nullptr, game.GetSpatialComponentUnderMouse());
    ASSERT_EQ("A", game.GetSpatialComponentUnderMouse()->GetObject().GetName());

    Listen("W", "render");
    RunLua("heard = {} GetGame():GetRootObject():GetChild('W').pipes.render:Set(false)");
    game.Render();
    EXPECT_EQ(1, Eval<int>("changes"));
    EXPECT_EQ(0, Eval<int>("heard['W.Custom.Render'] or 0")) << "the draw list left W out";
    EXPECT_EQ(1, Eval<int>("heard['A.Custom.Render'] or 0"));

    Listen("Parent", "input");
    RunLua("GetGame():GetRootObject():GetChild('Parent').pipes.input:Set(false)");
    MoveMouse(Vector(112, 112));
    EXPECT_EQ(1, Eval<int>("changes"));
    EXPECT_EQ(nullptr, game.GetSpatialComponentUnderMouse()) << "the hit-test list left A out";
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
}

// A listener whose function names the switch's own object is kept with that object: once no
// script variable holds the object, a collection frees it.
TEST_F(SwitchListeners, AreKeptWithTheSwitchesObject)
{
    LuaErrors errors;
    for (const char* pipe : {"update", "render", "input"})
    {
        ObjectPtr lonely = Kavo::CreateEmptyObject();
        lonely->SetName("Lonely");
        const Kavo::ObjectWeakPtr watch = lonely;
        luabind::globals(Lua())["lonely"] = lonely;
        lonely.reset();
        RunLua(std::string("local carrier = lonely:AddComponent('Kavo::Components::KeyChanger', 'Carrier')\n"
                           "local o = lonely\n"
                           "carrier.OnFinish:Set(function() return o:GetName() end)\n"
                           "lonely.pipes.") +
               pipe +
               ":SetOnChange(carrier.OnFinish)\n"
               "lonely:GetComponent('Carrier').enabled:SetOnChange(carrier.OnFinish)\n"
               "lonely = nil");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        EXPECT_TRUE(watch.expired()) << pipe;
    }
    EXPECT_EQ(0u, errors.Count()) << errors.Line();
}

} // namespace
