// Scripts written to break the engine: each runs through the real script host (under the
// sanitizers in the test build) and must end in a reported error or a correct result, never in a
// crash, a panic or a leak, and the host must go on working afterwards.

#include "LuaTestSupport.h"

#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaCallback.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/ModelManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace KavoTest;
using Kavo::ScriptManager;

namespace
{

ScriptManager* Scripts() { return ScriptManager::GetInstance(); }

// An engine callback member, as engine classes expose them.
boost::function<void()> engineCallback;

struct FaultCase
{
    const char* name;
    const char* script;
    // A fragment of the one expected report; null when the script must run without any error.
    const char* reported;
    // Engine-side work after the script: the reads and calls the engine makes on its own.
    std::function<void()> engineStep;
};

const std::string testData = KAVO_TEST_DATA;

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
         Scripts()->SetGlobal("__undeclared", 1.0f);
         EXPECT_FALSE(Scripts()->HasGlobal("__undefined"));
         EXPECT_EQ(Scripts()->GetGlobalString("__undefined", "fallback"), "fallback");
         EXPECT_EQ(Scripts()->GetGlobalInt("__undefined", 7), 7);
         Scripts()->CallFunction("__undefined");
         Scripts()->RunString("return __undefined");
     }},
    {"number global beyond the int range", "__huge = 1e300 __nan = 0/0", nullptr, [] {
         EXPECT_EQ(Scripts()->GetGlobalInt("__huge"), 2147483647);
         EXPECT_EQ(Scripts()->GetGlobalInt("__nan", 5), 0);
     }},
    // The collector is stopped so that no step of it runs the finalizer earlier (where Lua drops the error).
    {"finalizer that raises, collected by the engine",
     "collectgarbage('stop') __doomed = setmetatable({}, { __gc = function() error('finalizer failed') end })",
     "finalizer failed", [] {
         Scripts()->RunString("__doomed = nil");
         Scripts()->CollectGarbage();
     }},
    {"finalizer that raises, collected at the end of a run",
     "collectgarbage('stop') __doomed = setmetatable({}, { __gc = function() error('late finalizer failed') end })",
     "late finalizer failed", [] {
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
         EXPECT_FALSE(Kavo::CallLuaFunctionOr(false, Scripts()->GetGlobal("__function")));
     }},

    // Callbacks that change themselves while they run.
    {"callback chain cleared by its own function",
     "__callback:Set(function() __callback:Clear() end) __callback:Add(function() __added = true end)",
     nullptr, [] {
         engineCallback();
         EXPECT_TRUE(engineCallback.empty());
         EXPECT_TRUE(luabind::object_cast<bool>(Scripts()->GetGlobal("__added")));
     }},
    {"callback replaced by its own function",
     "__callback:Set(function() __callback:Set(function() end) __replaced = true end)", nullptr, [] {
         engineCallback();
         EXPECT_TRUE(luabind::object_cast<bool>(Scripts()->GetGlobal("__replaced")));
     }},
    {"callback set to nil", "__callback:Set(function() end) __callback:Set(nil) __callback:Add(nil)", nullptr,
     [] { EXPECT_TRUE(engineCallback.empty()); }},
};

class LuaFaultCorpus : public ::testing::TestWithParam<FaultCase>
{
protected:
    void SetUp() override
    {
        engineCallback.clear();
        luabind::globals(Lua())["__callback"] = &engineCallback;
        luabind::globals(Lua())["__data"] = testData;
        luabind::globals(Lua())["__models"] = &Kavo::GetModelManager();
    }

    void TearDown() override
    {
        RunLua("setmetatable(_G, nil) collectgarbage('restart') __callback, __data, __models = nil, nil, nil\n"
               "collectgarbage()");
        engineCallback.clear();
    }
};

TEST_P(LuaFaultCorpus, EndsInAReportOrAResultAndTheHostGoesOn)
{
    const FaultCase& fault = GetParam();
    LuaErrors errors;
    RunLua(fault.script);
    if (fault.engineStep)
        fault.engineStep();
    if (fault.reported)
    {
        ASSERT_GE(errors.Count(), 1u);
        EXPECT_NE(errors.Line(0).find(fault.reported), std::string::npos) << errors.Line(0);
    }
    else
        EXPECT_EQ(errors.Count(), 0u) << errors.Line(0);
    EXPECT_EQ(lua_gettop(Lua()), 0);

    RunLua("setmetatable(_G, nil)");
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
        else
            upper = true;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaFaultCorpus, ::testing::ValuesIn(faultCases), CaseName);

} // namespace
