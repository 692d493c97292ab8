#pragma once

// The engine's collector stepping at every instruction of running Lua code, with finalizers
// pending that fail, that replace their own __gc from inside and that change the engine's state:
// whatever runs meanwhile must end without a panic, with the engine's call nesting back at 0 and
// Lua's own collector stopped, and every error of those finalizers reported once as a finalizer's.

#include "LuaTestSupport.h"

#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaCollector.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

namespace KavoTest
{

// While it lives the collector takes a step at every instruction of running Lua code.
class CollectorAtEveryInstruction
{
public:
    CollectorAtEveryInstruction() { Kavo::ScriptManager::GetInstance()->GetCollector().SetPacingForTests(0, 1); }
    ~CollectorAtEveryInstruction()
    {
        Kavo::ScriptManager::GetInstance()->GetCollector().SetPacingForTests(Kavo::LuaCollector::StepKilobytes,
                                                                             Kavo::LuaCollector::HookInstructions);
    }
    CollectorAtEveryInstruction(const CollectorAtEveryInstruction&) = delete;
    CollectorAtEveryInstruction& operator=(const CollectorAtEveryInstruction&) = delete;
};

// Between engine calls: no call is open and Lua's own collector is stopped.
inline void ExpectEngineAtRest(const std::string& after)
{
    EXPECT_EQ(0, Kavo::LuaCallDetail::CallNesting::Depth()) << "after " << after;
    EXPECT_EQ(0, lua_gc(Lua(), LUA_GCISRUNNING, 0)) << "Lua's own collector runs after " << after;
    EXPECT_EQ(0, lua_gettop(Lua())) << "after " << after;
}

// Makes garbage whose finalizers are left pending: __pending.Pend() makes them and steps the
// collector until the first of them ran. Kinds: one that fails; two sharing a metatable whose
// __gc replaces itself (for the other) with one that fails; one that gives its value a new failing
// __gc (it runs again a cycle later); one that calls __pending.Change (the test's change of engine
// state, none when nil). The errors carry a token; the sink sorts the reports that name it from
// the others.
class PendingFinalizers
{
public:
    static constexpr const char* Token = "#pending-gc#";

    PendingFinalizers()
    {
        Kavo::ScriptManager::GetInstance()->SetErrorSink([this](const std::vector<std::string>& report) {
            if (Mentions(report, Token))
                finalizerLines.push_back(report.front());
            else
                others.push_back(report);
        });
        RunLua(std::string("local token = '") + Token + "'\n" + R"(
            __pending = { ran = { failing = 0, replaced = 0 }, finalized = 0, changes = 0 }
            local P = __pending
            local failing, replaced = 'failing finalizer ' .. token, 'replaced finalizer ' .. token
            local function Fail(kind, message) P.ran[kind] = P.ran[kind] + 1 error(message, 0) end
            local function Failing() Fail('failing', failing) end
            function P.Pend()
                local count = function() P.finalized = P.finalized + 1 end
                setmetatable({}, { __gc = function() count() Failing() end })
                local shared = {}
                shared.__gc = function() count() shared.__gc = function() Fail('replaced', replaced) end end
                setmetatable({}, shared) setmetatable({}, shared)
                setmetatable({}, { __gc = function(self) count() setmetatable(self, { __gc = Failing }) end })
                setmetatable({}, { __gc = function() count() P.changes = P.changes + 1 if P.Change then P.Change() end end })
                local before = P.finalized
                repeat collectgarbage('step', 0) until P.finalized > before
            end)");
    }
    ~PendingFinalizers()
    {
        RunLua("__pending = nil");
        Kavo::ScriptManager::GetInstance()->SetErrorSink(nullptr);
    }
    PendingFinalizers(const PendingFinalizers&) = delete;
    PendingFinalizers& operator=(const PendingFinalizers&) = delete;

    static void Pend() { RunLua("__pending.Pend()"); }

    // After the pending finalizers have run (two engine collections): every report naming the token
    // is a finalizer's, each message's counts grow tenfold from report to report, and the last
    // counts account for the failures the finalizers counted. The engine counts a message for the
    // whole process, so the counts here do too.
    void ExpectReportedOnceAsFinalizers()
    {
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
        const std::string form = "Lua run-time error: a finalizer (__gc) failed ";
        for (const std::string& line : finalizerLines)
        {
            ASSERT_EQ(0u, line.find(form)) << "a finalizer's error reported as another call's: " << line;
            const std::size_t colon = line.find(": ", form.size());
            const std::string times = line.substr(form.size(), colon - form.size());
            const long count = times == "once" ? 1 : std::stol(times);
            long& last = LastReported()[line.substr(colon + 2)];
            EXPECT_GE(count, 10 * last) << "reported again before its count grew tenfold: " << line;
            last = count;
        }
        finalizerLines.clear();
        // A finalizer that escaped the guard fails with Lua's "error in __gc metamethod (...)".
        for (const char* kind : {"failing", "replaced"})
        {
            const std::string message = std::string(kind) + " finalizer " + Token;
            long& ran = Ran()[message];
            ran += Eval<int>(std::string("__pending.ran.") + kind);
            RunLua(std::string("__pending.ran.") + kind + " = 0");
            long reported = 0;
            for (const auto& [reportedMessage, count] : LastReported())
                reported += reportedMessage.find(message) != std::string::npos ? count : 0;
            EXPECT_LE(reported, ran) << message << ": more failures reported than ran";
            EXPECT_LT(ran, 10 * reported) << message << ": failed " << ran << " times, " << reported << " reported";
        }
    }

    // The first lines of the reports that do not name the token.
    std::vector<std::string> OtherLines() const
    {
        std::vector<std::string> lines;
        for (const std::vector<std::string>& report : others)
            lines.push_back(report.front());
        return lines;
    }

    std::vector<std::vector<std::string>> others;

private:
    static bool Mentions(const std::vector<std::string>& report, const std::string& fragment)
    {
        for (const std::string& line : report)
            if (line.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    // By message, for the process: the count of its last report, and how often it failed.
    static std::map<std::string, long>& LastReported()
    {
        static std::map<std::string, long> counts;
        return counts;
    }
    static std::map<std::string, long>& Ran()
    {
        static std::map<std::string, long> counts;
        return counts;
    }

    std::vector<std::string> finalizerLines;
};

} // namespace KavoTest
