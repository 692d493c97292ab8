// Every bound method, property accessor and function (the binding walk, tests/support/BindingWalk.h)
// called from Lua while the engine's collector steps at every instruction and finalizers are
// pending that fail, that replace their own __gc from inside, and that change the engine's state
// (set a text, detach the object a call works on, destroy an object with a tree and a script,
// drop a match-3 board). Each call runs in its own top-level run inside a pcall, with arguments
// made from the parameters' luabind type names. After each: no call nesting is left open, Lua's own
// collector is stopped, no finalizer's error came out of the call; at the end every finalizer error
// was reported once as a finalizer's. Run under the sanitizers in the test build. The walk is
// split into shards that CTest runs side by side, each in a process of its own.

#include "CollectorStress.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/BindingWalk.h"
#include "tests/support/OptionsRecord.h"

#include "Kavo/application/ApplicationWin.h"
#include "Kavo/application/Options.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace KavoTest;

namespace
{

// The walk is split into that many shards, CTest runs them side by side.
constexpr int Shards = 8;

// Calls the walk does not make, each with its reason.
const std::map<std::string, std::string> skippedCalls = {
    {"Application.ShowMessage", "a modal message box waits for a person"},
};

// Lua expressions for the parameters' luabind type names; a type not here and not a bound class
// (made by W.Make) gets nil.
const std::map<std::string, std::string> argumentExpressions = {
    {"bool", "true"},
    {"int", "1"},
    {"unsigned int", "1"},
    {"char", "65"},
    {"custom [float]", "0.5"},
    {"custom [double]", "0.5"},
    {"custom [Kavo::InputEventType::Type]", "0"},
    {"custom [Kavo::ViewportLayout::Type]", "0"},
    {"custom [Kavo::EHorisontalJustify]", "0"},
    {"custom [Kavo::EVerticalJustify]", "0"},
    {"std::string", "W.text"},
    {"path", "W.Make('path')"},
    {"luabind::object", "W.Function"},
    {"luabind::argument", "nil"},
};

// The walk's helpers: makers of each class's values ("self" and arguments), the victims that the
// state-changing finalizers work on, and one call of the walk under pcall.
const char* const walkHelpers = R"(
    __walk = { fns = {}, args = {}, sources = {}, leaked = {}, calls = 0, text = 'walk' }
    local W = __walk
    W.Function = function() W.calls = W.calls + 1 return true end
    local function Attached(o) if o then o:AttachTo(W.scene) end return o end
    local function Component(type, name)
        return function() return Attached(CreateObject()):AddComponent('Kavo::Components::' .. type, name) end
    end
    W.makers = {
        Object = function() return Attached(CreateObject()) end,
        Text = function() return Attached(CreateText('Caption')) end,
        ObjectGrid = function() return Attached(CreateObject(Vector(10, 10))) end,
        ObjectGridCell = function() return W.makers.ObjectGrid():GetCell(0, 0) end,
        Trigger = function() return Attached(CreateObject('Button')) end,
        Board = function() return W.Board() end,
        Cell = function() local b = W.Board() return b and b:GetCell(1, 1) end,
        Chip = function() local b = W.Board() return b and b:GetCell(1, 1):GetChip() end,
        CellsLocker = function() local b = W.Board() return b and b:GetCellsLocker() end,
        Application = function() return W.app end,
        Options = function() return W.options end,
        Game = function() return GetGame() end,
        IGame = function() return GetGame() end,
        ScriptManager = function() return GetScriptManager() end,
        Pipes = function() return W.makers.Object().pipes end,
        Switch = function() return W.makers.Object().pipes.update end,
        Model = function() return Kavo.Model() end,
        DataStorage = function() return Kavo.DataStorage() end,
        Texture = function() return Texture('textures/walk') end,
        Sprite = function() return Sprite(Texture('textures/walk')) end,
        path = function() return boost.filesystem.path(W.folder .. '/walk') end,
        Package = function() return Kavo.Storage():LoadPackage(W.folder, true) end,
        Transform = Component('Transform', 'Transform'),
        IComponent = Component('Transform', 'Transform'),
        Update = Component('Update', 'Update'),
        Action = Component('Action', 'Action'),
        IAction = Component('Action', 'Action'),
        KeyChanger = Component('KeyChanger', 'KeyChanger'),
        Temporal = Component('KeyChanger', 'KeyChanger'),
        IChanger = Component('KeyChanger', 'KeyChanger'),
        Input = Component('Input', 'Input'),
        Script = Component('Script', 'Script'),
        ChildControl = Component('ChildControl', 'ChildControl'),
        Rectangle = Component('Rectangle', 'Rectangle'),
        Spatial = Component('Rectangle', 'Rectangle'),
        Polygon = Component('Polygon', 'Polygon'),
        SpriteComponent = Component('Sprite', 'Sprite'),
        Render = Component('Sprite', 'Sprite'),
        SpatialGridElement = Component('SpatialGridElement', 'Element'),
        SpriteAnimation = Component('SpriteAnimation', 'SpriteAnimation'),
        TextureAnimation = Component('TextureAnimation', 'TextureAnimation'),
        ChildAnimation = Component('ChildAnimation', 'ChildAnimation'),
        RenderOrder = Component('RenderOrder', 'RenderOrder'),
        RenderClipping = Component('RenderClipping', 'RenderClipping'),
        Line = Component('Line', 'Line'),
        CustomRender = Component('CustomRender', 'CustomRender'),
        CustomUpdate = Component('CustomUpdate', 'CustomUpdate'),
        ViewportAnchor = Component('ViewportAnchor', 'ViewportAnchor'),
        Audio = Component('Audio', 'Audio'),
    }
    -- A value of the class: its maker's, else its Lua constructor's without arguments, else nil.
    function W.Make(class)
        local maker = W.makers[class]
        if not maker then
            local constructor = W.classes[class]
            if not constructor then return nil end
            maker = function() return constructor() end
        end
        local ok, value = pcall(maker)
        return ok and value or nil
    end
    -- A callback of that class holding a function: read from a property of that class.
    function W.Callback(class)
        local source = W.sources[class]
        local owner = source and W.Make(source[1])
        local callback = owner and owner[source[2]]
        if callback then callback:Set(W.Function) end
        return callback
    end
    function W.Board()
        if not W.board then
            W.board = CreateObject('Levels/HostileBoard')
            Attached(W.board)
        end
        return W.board
    end
    -- An object with a child, a script instance and a detach hook, only the walk names it.
    function W.Victim()
        if not W.victim then
            local victim = Attached(CreateObject())
            Attached(CreateObject()):AttachTo(victim)
            victim:AddComponent('Kavo::Components::Script', 'Script'):SetHandler({ OnDestroy = W.Function })
            victim:SetOnDetach(W.Function)
            W.victim = victim
        end
    end
    -- The finalizers' change of engine state: a text set, the call's own object detached, the
    -- victim detached and dropped, and every tenth time the board.
    function W.Change()
        W.changes = (W.changes or 0) + 1
        W.caption:SetText('changed ' .. W.changes)
        local current = W.current
        if type(current) == 'userdata' then
            local found, detach = pcall(function() return current.Detach end)
            if found and detach then pcall(detach, current) end
        end
        if W.victim then W.victim:Detach() W.victim = nil end
        if W.changes % 10 == 0 and W.board then W.board:Detach() W.board = nil end
    end
    function W.Run(index)
        W.Victim()
        local ok, message = pcall(function()
            local args = table.pack(W.args[index]())
            W.current = args[1]
            return W.fns[index](table.unpack(args, 1, args.n))
        end)
        W.current = nil
        if not ok and tostring(message):find(__pendingToken, 1, true) then
            W.leaked[#W.leaked + 1] = tostring(message)
        end
    end
)";

class LuaCollectorStress : public GuiFixture
{
protected:
    LuaCollectorStress()
    {
        // The level files are copied: the walk saves models and objects where they came from.
        CopyFolder(boost::filesystem::path(KAVO_TEST_DATA) / "match3", folder.Path());
        WriteModel("Button", "<Model TYPE=\"Kavo::GUI::Trigger\">" + StatesRecord("States", {"Default"}) +
                                 StatesRecord("PressedStates", {"Default"}) + "</Model>");
        Kavo::ScriptManager::GetInstance()->SetStorage(&storage);
        luabind::globals(Lua())["__pendingToken"] = std::string(PendingFinalizers::Token);
        RunLua(walkHelpers);
        luabind::object walk = luabind::globals(Lua())["__walk"];
        walk["scene"] = game.GetRootObject();
        walk["folder"] = folder.Path().string();
        walk["app"] = static_cast<Kavo::Application*>(&app);
        walk["options"] = &options;
        RunLua("__walk.caption = CreateText('Caption') __walk.caption:AttachTo(__walk.scene)");
    }
    ~LuaCollectorStress() override
    {
        RunLua("__walk, __pendingToken = nil");
        options.OnChange.clear();
        for (Kavo::Application::Callback* callback :
             {&app.OnFocusGain, &app.OnFocusLost, &app.OnExit, &app.OnLocalizationChange})
            callback->clear();
        Kavo::ScriptManager::GetInstance()->SetStorage(nullptr);
        ClearScene();
    }

    static void CopyFolder(const boost::filesystem::path& from, const boost::filesystem::path& to)
    {
        for (const auto& entry : boost::filesystem::recursive_directory_iterator(from))
        {
            const boost::filesystem::path target = to / boost::filesystem::relative(entry.path(), from);
            if (boost::filesystem::is_directory(entry.path()))
                boost::filesystem::create_directories(target);
            else
                boost::filesystem::copy_file(entry.path(), target);
        }
    }

    Kavo::ApplicationWin app;
    Kavo::Options options{CompleteOptionsRecord()};

    // The Lua expression of an argument of that luabind type.
    static std::string Argument(const std::string& type, const std::set<std::string>& classes)
    {
        const std::string base = BaseType(type);
        const auto fixed = argumentExpressions.find(base);
        if (fixed != argumentExpressions.end())
            return fixed->second;
        if (base.compare(0, 9, "assigned<") == 0)
            return "W.Callback('" + base.substr(9, base.size() - 10) + "')";
        const std::string shared = "custom [boost::shared_ptr<";
        if (base.compare(0, shared.size(), shared) == 0)
        {
            const std::string cpp = base.substr(shared.size(), base.size() - shared.size() - 2);
            return "W.Make('" + cpp.substr(cpp.rfind(':') + 1) + "')";
        }
        return classes.count(base) ? "W.Make('" + base + "')" : "nil";
    }

    // Lua making the arguments of the overload (self made from its class), as a function's body.
    static std::string Arguments(const Overload& overload, const std::set<std::string>& classes)
    {
        std::vector<std::string> types = TypesOf(overload);
        std::string list;
        for (std::size_t i = 1; i < types.size(); ++i)
        {
            const std::string base = BaseType(types[i]);
            // Passed by luabind itself.
            if (base == "lua_State" || base == "luabind::argument")
                continue;
            const bool self = i == 1 && overload.kind != Overload::Kind::Function && classes.count(base);
            list += (list.empty() ? "" : ", ") + (self ? "W.Make('" + overload.className + "')" : Argument(types[i], classes));
        }
        return "return " + list;
    }

    // The shard that walks the overload: from its place and signature alone, the same in every
    // process (the walk's order is not: Lua seeds its string hashes anew in each state).
    static int ShardOf(const Overload& overload)
    {
        std::uint32_t hash = 2166136261u;
        for (const std::string& part : {overload.where, overload.signature})
            for (const char c : part + '\n')
                hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return int(hash % Shards);
    }

    // The overloads the walk calls, in its order; notes in __walk where each callback class is read.
    std::vector<Overload> WalkedOverloads()
    {
        lua_State* L = Lua();
        const std::map<std::string, std::string> classPaths = ClassPaths(L);
        luabind::object sources = luabind::globals(L)["__walk"]["sources"];
        std::vector<Overload> calls;
        for (const Overload& overload : AllOverloads(L, CallbackClassNames(L)))
        {
            // A constructor is called through its class.
            if (skippedCalls.count(overload.where) || overload.name == "__gc" || overload.name == "__finalize" ||
                (overload.name == "__init" && !classPaths.count(overload.className)))
                continue;
            if (overload.kind == Overload::Kind::Setter)
            {
                const std::vector<std::string> types = TypesOf(overload);
                const std::string value = types.size() > 2 ? BaseType(types[2]) : std::string();
                if (value.compare(0, 9, "assigned<") == 0)
                {
                    luabind::object source = luabind::newtable(L);
                    source[1] = overload.className;
                    source[2] = overload.name;
                    sources[value.substr(9, value.size() - 10)] = source;
                }
            }
            calls.push_back(overload);
        }
        return calls;
    }

    // Stores the functions and argument makers of the shard's calls in __walk; those calls.
    std::vector<Overload> PrepareWalk(int shard)
    {
        lua_State* L = Lua();
        std::set<std::string> classes;
        for (const auto& entry : ClassNames(L))
            classes.insert(entry.first);
        luabind::object walk = luabind::globals(L)["__walk"];
        std::string constructors = "__walk.classes = {\n";
        for (const auto& [name, path] : ClassPaths(L))
            constructors += "  ['" + name + "'] = " + path + ",\n";
        RunLua(constructors + "}");
        luabind::object classObjects = walk["classes"];

        std::vector<Overload> calls;
        luabind::object functions = walk["fns"];
        std::string makers = "local W = __walk local args = W.args\n";
        for (const Overload& overload : WalkedOverloads())
        {
            if (ShardOf(overload) != shard)
                continue;
            calls.push_back(overload);
            functions.push(L);
            if (overload.name == "__init")
                luabind::object(classObjects[overload.className]).push(L);
            else
                PushOverloadFunction(L, overload);
            lua_rawseti(L, -2, int(calls.size()));
            lua_pop(L, 1);
            makers += "args[" + std::to_string(calls.size()) + "] = function() " + Arguments(overload, classes) + " end\n";
        }
        RunLua(makers);
        return calls;
    }
};

class LuaCollectorStressShard : public LuaCollectorStress, public ::testing::WithParamInterface<int>
{
};

// Together the shards walk every overload that the walk calls, each once.
TEST_F(LuaCollectorStress, TheShardsTogetherWalkEveryBoundCall)
{
    const std::vector<Overload> calls = WalkedOverloads();
    ASSERT_GT(calls.size(), 2000u) << "the walk found too few bindings";
    const auto key = [](const Overload& overload) { return overload.where + ": " + overload.signature; };
    std::multiset<std::string> walked, sharded;
    for (const Overload& overload : calls)
        walked.insert(key(overload));
    for (int shard = 0; shard < Shards; ++shard)
    {
        std::size_t inShard = 0;
        for (const Overload& overload : PrepareWalk(shard))
        {
            sharded.insert(key(overload));
            ++inShard;
        }
        EXPECT_GT(inShard, 0u) << "shard " << shard << " walks nothing";
    }
    std::vector<std::string> missing, extra;
    std::set_difference(walked.begin(), walked.end(), sharded.begin(), sharded.end(), std::back_inserter(missing));
    std::set_difference(sharded.begin(), sharded.end(), walked.begin(), walked.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << "walked by no shard:" << Listed(missing);
    EXPECT_TRUE(extra.empty()) << "walked by more than one shard:" << Listed(extra);
}

TEST_P(LuaCollectorStressShard, EveryBoundCallEndsWithTheEngineAtRestAndFinalizerErrorsReportedAsFinalizers)
{
    const std::vector<Overload> calls = PrepareWalk(GetParam());
    PendingFinalizers pending;
    RunLua("__pending.Change = __walk.Change");
    std::size_t index = 0;
    for (const Overload& overload : calls)
    {
        ++index;
        SCOPED_TRACE(overload.where + ": " + overload.signature);
        PendingFinalizers::Pend();
        {
            const CollectorAtEveryInstruction stepping;
            RunLua("__walk.Run(" + std::to_string(index) + ")");
        }
        ExpectEngineAtRest(overload.where);
        if (HasFailure())
            break;
    }
    game.Update(0.02f);
    EXPECT_GT(Eval<int>("__pending.changes"), 0);
    EXPECT_EQ("", Eval<std::string>("table.concat(__walk.leaked, '\\n')")) << "a finalizer's error ended a call";
    pending.ExpectReportedOnceAsFinalizers();
}

INSTANTIATE_TEST_SUITE_P(Walk, LuaCollectorStressShard, ::testing::Range(0, Shards),
                         [](const ::testing::TestParamInfo<int>& info) { return "shard" + std::to_string(info.param); });

} // namespace
