// Every metamethod of every bound class (the binding walk, tests/support/BindingWalk.h), in the
// metatables of its instances and of the class, used by a script on a handle whose target is gone
// (an object destroyed, a component removed, a component, switch, pipes or callback whose object
// was destroyed): each use is a Lua error with a message that the script's pcall gets. A C++
// exception that crossed Lua's frames would skip the pcall, leave Lua's C-call count raised (after
// some dozens, every pcall answers "C stack overflow") and leave a coroutine it passed unable to
// resume: so the uses run again a thousand times inside engine calls (hooks) and inside a coroutine
// that a hook resumes, and a plain pcall and a hook work afterwards.

#include "LuaTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/BindingWalk.h"

#include "Kavo/application/LuaCall.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <lua.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace KavoTest;
using luabind::detail::class_rep;

namespace
{

// How a script reaches each metamethod, on the stale value v with a second value w of its class
// and the key k: a field that touches the target (a property, else a method that is then called).
// Some operators have the value on the right: luabind's dispatch then finds no instance on the left.
const char* const staleHelpers = R"(
    __stale = { kept = {}, failures = {}, uses = 0 }
    local S = __stale
    local function Call(f, v) if type(f) == 'function' then return f(v) end return f end
    S.instanceUses = {
        __index = function(v, w, k) return Call(v[k], v) end,
        __newindex = function(v, w, k) v[k] = w end,
        __tostring = function(v) return tostring(v) end,
        __eq = function(v, w) return v == w end,
        __lt = function(v, w) return v < w end,
        __le = function(v) return 1 <= v end,
        __concat = function(v) return '' .. v end,
        __len = function(v) return #v end,
        __call = function(v) return v() end,
        __unm = function(v) return -v end,
        __add = function(v) return v + 1 end,
        __sub = function(v) return 1 - v end,
        __mul = function(v) return v * 2 end,
        __div = function(v) return 2 / v end,
        __mod = function(v) return v % 2 end,
        __pow = function(v) return v ^ 2 end,
    }
    -- The class object C with the stale value as the other operand.
    S.classUses = {
        __call = function(C, v) return C(v) end,
        __index = function(C, v) return C[v] end,
        __newindex = function(C, v) C.__staleField = v C.__staleField = nil end,
        __tostring = function(C, v) return tostring(C) .. tostring(v) end,
    }
    local function Attached(o) o:AttachTo(S.scene) return o end
    -- Two live values of a kind of stale value, and what makes them stale.
    S.kinds = {
        ['object destroyed'] = function(make)
            local a, b = make(), make()
            if not a or not b then return end
            -- Handles that do not own the objects (an owning one would keep them alive).
            local v = a:AddComponent('Kavo::Components::Transform', 'StaleTransform'):GetObject()
            local w = b:AddComponent('Kavo::Components::Transform', 'StaleTransform'):GetObject()
            return v, w, function() a:Detach() b:Detach() end
        end,
        ['component removed'] = function(make)
            local v, w = make(), make()
            if not v or not w then return end
            return v, w, function() v:GetObject():RemoveComponent('Stale') w:GetObject():RemoveComponent('Stale') end
        end,
        ['object of the component destroyed'] = function(make)
            local v, w = make(), make()
            if not v or not w then return end
            local a, b = v:GetObject(), w:GetObject()
            return v, w, function() a:Detach() b:Detach() end
        end,
        ['object of the member destroyed'] = function(make)
            local ownerV, v = make()
            local ownerW, w = make()
            if not v or not w then return end
            return v, w, function() ownerV:Detach() ownerW:Detach() end
        end,
    }
    S.makers = {}
    function S.Prepare(kind, maker)
        S.v, S.w, S.kill = nil, nil, nil
        local ok, v, w, kill = pcall(S.kinds[kind], S.makers[maker])
        if ok then S.v, S.w, S.kill = v, w, kill end
    end
    -- One use, recorded when it did not end in an error with a message.
    function S.Use(uses, name, v, w, k, where)
        S.uses = S.uses + 1
        local ok, message = pcall(uses[name], v, w, k)
        if ok or type(message) ~= 'string' or message == '' then
            S.failures[#S.failures + 1] = where .. ' ' .. name .. ': ' .. tostring(ok) .. ', ' .. tostring(message)
        end
    end
    function S.UseAll()
        for _, kept in ipairs(S.kept) do S.Use(S.instanceUses, kept[1], kept[2], kept[3], kept[4], kept[5]) end
    end
)";

// Makers of live values, by name: objects of each object class, components of each component class
// (named "Stale"), and members of an object.
const char* const staleMakers = R"(
    local S = __stale
    local function Attached(o) if o then o:AttachTo(S.scene) end return o end
    function S.ObjectMaker(make) return function() return Attached(make()) end end
    function S.ComponentMaker(type)
        return function() return Attached(CreateObject()):AddComponent(type, 'Stale') end
    end
    S.makers['Kavo::Text'] = S.ObjectMaker(function() return CreateText('Caption') end)
    S.makers['Kavo::ObjectGrid'] = S.ObjectMaker(function() return CreateObject(Vector(10, 10)) end)
    -- A callback member read from a property of a value of the owner maker's: with its object.
    function S.MemberMaker(owner, property, ofComponent)
        return function()
            local value = S.makers[owner]()
            if not value then return end
            return ofComponent and value:GetObject() or value, value[property]
        end
    end
    -- A part of a match-3 board, with the board.
    function S.BoardPart(part)
        return function()
            local board = Attached(CreateObject('Levels/HostileBoard'))
            return board, board and part(board)
        end
    end
    S.boardParts = {
        CellsLocker = S.BoardPart(function(b) return b:GetCellsLocker() end),
    }
    S.makers['pipes'] = function() local o = Attached(CreateObject()) return o, o.pipes end
    S.makers['switch'] = function() local o = Attached(CreateObject()) return o, o.pipes.update end
)";

// The classes with handle kinds whose own values this test does not make, each with the reason.
const std::map<std::string, std::string> notMadeHere = {
    {"IComponent", "abstract: a handle has the most derived class of its target"},
    {"Render", "abstract"},
    {"IAction", "abstract"},
    {"Spatial", "abstract"},
    {"IChanger", "abstract"},
    {"Temporal", "abstract"},
    {"IControl", "abstract"},
    {"IStates", "abstract"},
    {"IMatchable", "abstract"},
    {"ICellItem", "abstract"},
    {"boost_function_base", "abstract"},
    {"States", "a control's states record, made by the control from its model"},
    {"ObjectGridCell", "a grid's cell: the grid makes and keeps it"},
    {"Cell", "a board's cell: scripts hold it by a shared holder, it lives on detached"},
    {"Chip", "a board's chip: scripts hold it by a shared holder, it lives on detached"},
    {"Multilayered", "a board's cell item, made by the board from a level"},
    {"Chain", "a board's cell item, made by the board from a level"},
    {"Stone", "a board's cell item, made by the board from a level"},
    {"BonusChip", "a board's cell item, made by the board from a level"},
    {"CellJob", "a cell's job, made by the board"},
    {"CellDoNothing", "a cell's job, made by the board"},
    {"CellSlideItem", "a cell's job, made by the board"},
    {"CellProceedMatch", "a cell's job, made by the board"},
    {"CustomInput", "made by the application's factory only"},
    {"boost_function_void_InputEvent_bool", "the custom input's event function (see CustomInput)"},
    {"boost_function_void_MouseButton", "no object or component here has a property of it"},
    {"boost_function_void_int_Vector", "no object or component here has a property of it"},
};

// The parts of a match-3 board that scripts get as handles, made stale with their board.
const std::set<std::string> boardParts = {"CellsLocker"};

// Each bound class's instances can be stale in these ways.
std::vector<std::string> StaleKinds(const class_rep& type, const std::set<std::string>& callbackClasses)
{
    if (boardParts.count(type.name()))
        return {"object of the member destroyed"};
    if (DerivesFrom(type, "Object"))
        return {"object destroyed"};
    if (DerivesFrom(type, "IComponent"))
        return {"component removed", "object of the component destroyed"};
    const std::string name = type.name();
    if (name == "Pipes" || name == "Switch" || callbackClasses.count(name) || boardParts.count(name))
        return {"object of the member destroyed"};
    return {};
}

// The names of the functions in the metatable the registry reference names, but its finalizer.
std::vector<std::string> Metamethods(lua_State* L, int reference)
{
    std::vector<std::string> names;
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1) && std::string(lua_tostring(L, -2)) != "__gc")
            names.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

// The class of the luabind instance in the field of __stale, null for another value.
const class_rep* ClassOfField(lua_State* L, const std::string& field)
{
    luabind::object value = luabind::globals(L)["__stale"][field];
    value.push(L);
    const luabind::detail::object_rep* instance = luabind::detail::get_instance(L, -1);
    lua_pop(L, 1);
    return instance ? instance->crep() : nullptr;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class StaleHandleMetamethods : public GuiFixture
{
protected:
    StaleHandleMetamethods()
    {
        for (const auto& entry : boost::filesystem::recursive_directory_iterator(KAVO_TEST_DATA "/match3"))
        {
            const auto target = folder.Path() / boost::filesystem::relative(entry.path(), KAVO_TEST_DATA "/match3");
            if (boost::filesystem::is_directory(entry.path()))
                boost::filesystem::create_directories(target);
            else
                boost::filesystem::copy_file(entry.path(), target);
        }
        RunLua(staleHelpers);
        luabind::globals(Lua())["__stale"]["scene"] = game.GetRootObject();
        RunLua(staleMakers);
    }
    ~StaleHandleMetamethods() override
    {
        RunLua("__stale = nil");
        ClearScene();
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    // A field of the class that reaches the target: its first property, else its first method.
    static std::string TouchingKey(const std::vector<Overload>& members, const std::string& className, bool& property)
    {
        std::string method;
        for (const Overload& member : members)
        {
            if (member.className != className || member.name.compare(0, 2, "__") == 0)
                continue;
            if (member.kind == Overload::Kind::Getter)
            {
                property = true;
                return member.name;
            }
            if (member.kind == Overload::Kind::Method && method.empty())
                method = member.name;
        }
        property = false;
        return method;
    }

    // The makers of the class's values for the kind, names in __stale.makers (made here when
    // missing), to be tried in order.
    std::vector<std::string> MakersFor(const class_rep& type, const std::string& kind,
                                       const std::multimap<std::string, std::pair<const class_rep*, std::string>>& callbackSources)
    {
        const std::string name = type.name();
        if (kind == "object destroyed")
            return {ValueMaker(type)};
        if (kind == "component removed" || kind == "object of the component destroyed")
            return {ValueMaker(type), ModelComponentMaker(type)};
        if (boardParts.count(name))
        {
            RunLua("__stale.makers['board " + name + "'] = __stale.boardParts." + name);
            return {"board " + name};
        }
        if (name == "Pipes")
            return {"pipes"};
        if (name == "Switch")
            return {"switch"};
        std::vector<std::string> makers;
        const auto sources = callbackSources.equal_range(name);
        for (auto source = sources.first; source != sources.second; ++source)
        {
            const class_rep& owner = *source->second.first;
            const std::string maker = "callback " + name + " of " + owner.name() + "." + source->second.second;
            RunLua("__stale.makers[" + Quoted(maker) + "] = __stale.MemberMaker(" + Quoted(ValueMaker(owner)) + ", " +
                   Quoted(source->second.second) + ", " + (DerivesFrom(owner, "IComponent") ? "true" : "false") + ")");
            makers.push_back(maker);
        }
        return makers;
    }

    // The maker of live values of an object class or a component class, made when missing.
    std::string ValueMaker(const class_rep& type)
    {
        const std::string name = type.name();
        const std::string cppName = cppNames[&type];
        if (Eval<bool>("__stale.makers[" + Quoted(cppName) + "] ~= nil"))
            return cppName;
        if (DerivesFrom(type, "IComponent"))
            RunLua("__stale.makers[" + Quoted(cppName) + "] = __stale.ComponentMaker(" + Quoted(cppName) + ")");
        else
        {
            WriteModel("Stale/" + name, "<Model TYPE=\"" + cppName + "\"/>");
            RunLua("__stale.makers[" + Quoted(cppName) + "] = __stale.ObjectMaker(function() return CreateObject(" +
                   Quoted("Stale/" + name) + ") end)");
        }
        return cppName;
    }

    // A component made from a model's record (some are made only from data).
    std::string ModelComponentMaker(const class_rep& type)
    {
        const std::string model = "StaleComponents/" + std::string(type.name());
        WriteModel(model, "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\"><Data NAME=\"Stale\" Type=\"" +
                              cppNames[&type] + "\"/></Data></Model>");
        RunLua("__stale.makers[" + Quoted(model) + "] = function() local o = CreateObject(" + Quoted(model) +
               ") if not o then return end o:AttachTo(__stale.scene) return o:GetComponent('Stale') end");
        return model;
    }

    std::map<const class_rep*, std::string> cppNames;
};

TEST_F(StaleHandleMetamethods, EveryUseOfAStaleHandleIsALuaErrorAndLeavesLuaWhole)
{
    lua_State* L = Lua();
    const luabind::detail::class_registry& registry = *luabind::detail::class_registry::get_registry(L);
    const std::set<std::string> callbackClasses = CallbackClassNames(L);
    const std::vector<Overload> members = AllOverloads(L);
    const std::vector<const class_rep*> classes = BoundClasses(L);
    const std::vector<std::pair<std::string, std::string>> names = ClassNames(L);
    for (std::size_t index = 0; index < classes.size(); ++index)
        cppNames[classes[index]] = names[index].second;
    std::map<std::string, const class_rep*> classesByName;
    for (const class_rep* type : BoundClasses(L))
        classesByName[type->name()] = type;
    const std::map<std::string, std::string> classPaths = ClassPaths(L);
    RunLua("__stale.makers['Kavo::Object'] = __stale.ObjectMaker(CreateObject)");
    // Callback members are read from the properties of objects and components: each property that
    // gives one (read from a live value) is a source of handles of its class.
    std::multimap<std::string, std::pair<const class_rep*, std::string>> callbackSources;
    for (const Overload& member : members)
    {
        const auto owner = classesByName.find(member.className);
        if (member.kind != Overload::Kind::Getter || owner == classesByName.end() ||
            !(DerivesFrom(*owner->second, "Object") || DerivesFrom(*owner->second, "IComponent")))
            continue;
        RunLua("__stale.probe = nil local ok, value = pcall(__stale.makers[" + Quoted(ValueMaker(*owner->second)) +
               "]) if ok and value then __stale.probe = value." + member.name + " end");
        const class_rep* read = ClassOfField(L, "probe");
        if (read && callbackClasses.count(read->name()))
            callbackSources.emplace(read->name(), std::make_pair(owner->second, member.name));
    }
    RunLua("__stale.probe = nil");
    ClearScene();

    const std::vector<std::string> classMetamethods = Metamethods(L, registry.cpp_class());
    std::vector<std::string> unknownUses;
    std::vector<std::string> notMade;
    std::size_t staleClasses = 0;
    std::size_t instanceUses = 0;
    for (const class_rep* type : BoundClasses(L))
    {
        const std::string name = type->name();
        const std::vector<std::string> kinds = StaleKinds(*type, callbackClasses);
        if (kinds.empty())
            continue;
        const std::vector<std::string> metamethods = Metamethods(L, type->metatable_ref());
        bool property = false;
        const std::string key = TouchingKey(members, name, property);
        bool made = false;
        for (const std::string& kind : kinds)
        {
            SCOPED_TRACE(name + ", " + kind);
            bool prepared = false;
            for (const std::string& maker : MakersFor(*type, kind, callbackSources))
            {
                RunLua("__stale.Prepare(" + Quoted(kind) + ", " + Quoted(maker) + ")");
                prepared = ClassOfField(L, "v") == type && ClassOfField(L, "w") == type;
                if (prepared)
                    break;
            }
            if (!prepared)
                continue;
            made = true;
            RunLua("__stale.kill() __stale.kill = nil");
            Kavo::ScriptManager::GetInstance()->CollectGarbage();
            const std::string where = name + " (" + kind + ")";
            for (const std::string& metamethod : metamethods)
            {
                if (!Eval<bool>("__stale.instanceUses[" + Quoted(metamethod) + "] ~= nil"))
                {
                    unknownUses.push_back(name + " " + metamethod);
                    continue;
                }
                // A handle's own fields are the script's: setting one touches no target.
                if (metamethod == "__newindex" && !property)
                    continue;
                ++instanceUses;
                RunLua("local S = __stale S.kept[#S.kept + 1] = { " + Quoted(metamethod) + ", S.v, S.w, " +
                       Quoted(key) + ", " + Quoted(where) + " } S.Use(S.instanceUses, " + Quoted(metamethod) +
                       ", S.v, S.w, " + Quoted(key) + ", " + Quoted(where) + ")");
            }
            const auto path = classPaths.find(name);
            for (const std::string& metamethod : classMetamethods)
                if (path != classPaths.end() && Eval<bool>("__stale.classUses[" + Quoted(metamethod) + "] ~= nil"))
                    RunLua("local ok, message = pcall(__stale.classUses[" + Quoted(metamethod) + "], " + path->second +
                           ", __stale.v)");
                else if (path != classPaths.end())
                    unknownUses.push_back("class " + name + " " + metamethod);
        }
        if (made)
            ++staleClasses;
        else
            notMade.push_back(name);
    }
    EXPECT_EQ("", Eval<std::string>("table.concat(__stale.failures, '\\n')"));
    EXPECT_TRUE(unknownUses.empty()) << "metamethods the test does not know how to reach:" << Listed(unknownUses);
    std::vector<std::string> expectedNotMade;
    for (const auto& entry : notMadeHere)
        expectedNotMade.push_back(entry.first);
    std::sort(notMade.begin(), notMade.end());
    EXPECT_EQ(expectedNotMade, notMade) << "classes not made:" << Listed(notMade);
    EXPECT_GT(staleClasses, 40u);
    RecordProperty("StaleClasses", int(staleClasses));
    RecordProperty("Uses", int(instanceUses));

    // The uses again, a thousand times inside engine calls into Lua (hooks).
    RunLua("__stale.failures = {} __stale.uses = 0");
    RunLua("local S = __stale S.next = 0 function S.UseOne() S.next = S.next % #S.kept + 1 "
           "local kept = S.kept[S.next] S.Use(S.instanceUses, kept[1], kept[2], kept[3], kept[4], kept[5]) end");
    const luabind::object useOne = luabind::globals(L)["__stale"]["UseOne"];
    for (int call = 0; call < 1000; ++call)
        Kavo::CallLuaFunction(useOne);
    EXPECT_EQ(1000, Eval<int>("__stale.uses"));
    EXPECT_EQ("", Eval<std::string>("table.concat(__stale.failures, '\\n')"));
    EXPECT_TRUE(Eval<bool>("pcall(function() return true end)"));
    RunLua("__stale.answer = function() return pcall(function() return true end) end");
    EXPECT_TRUE(Kavo::CallLuaFunctionOr(false, luabind::object(luabind::globals(L)["__stale"]["answer"])));

    // Inside a coroutine that a hook resumes: every use, and the coroutine yields and resumes again.
    RunLua("local S = __stale S.co = coroutine.create(function() while true do S.UseAll() coroutine.yield() end end) "
           "S.resume = function() return coroutine.resume(S.co) end");
    luabind::object resume = luabind::globals(L)["__stale"]["resume"];
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_TRUE(Kavo::CallLuaFunctionOr(false, resume)) << "round " << round;
        EXPECT_EQ("suspended", Eval<std::string>("coroutine.status(__stale.co)")) << "round " << round;
    }
    EXPECT_EQ("", Eval<std::string>("table.concat(__stale.failures, '\\n')"));
    EXPECT_EQ(int(3 * instanceUses + 1000), Eval<int>("__stale.uses"));
}

} // namespace
