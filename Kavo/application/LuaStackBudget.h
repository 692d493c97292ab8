#pragma once

// The native stack an engine call into Lua must find left on its thread. The engine's count of
// nested calls (CallNesting) cannot bound the stack: a coroutine starts Lua's count of nested C
// calls afresh from its resumer, while the engine calls back on the main thread, whose count does
// not include what the coroutine nested; and one Lua C level may take 9 KB (string.gsub's buffer).
// So every entry from the engine into Lua (calls, field look-ups, conversions that run
// metamethods, finalizers, collector steps) first asks whether the stack left below it holds Lua's
// worst case and the engine's frames, and refuses to enter Lua when it does not.

#include <cstddef>
#include <string>

struct lua_State;

namespace Kavo
{

class LuaStackBudget
{
public:
    // Lua 5.2 raises "C stack overflow" at 200 nested C calls on a thread (LUAI_MAXCCALLS) and
    // lets its error handling nest an eighth more.
    static constexpr std::size_t LuaCLevels = 200 + 200 / 8;
    // The most stack one such level takes: string.gsub calling back into Lua, with the 8 KB
    // buffer on its frame (9.2 KB measured; Lua's own frames are the same in every build).
    static constexpr std::size_t LuaLevelBytes = 10 * 1024;
    // The engine's frames between two checks and under a report: luabind, the engine's hook
    // routes and the report with its traceback and the console measured 3 to 25 KB in the test
    // build; ten times the most.
    static constexpr std::size_t EngineBytes = 256 * 1024;
    static constexpr std::size_t Margin = LuaCLevels * LuaLevelBytes + EngineBytes;

    // The bytes of stack the calling thread has left below this call; SIZE_MAX when the
    // thread's stack bounds are not known. The bounds are found once per thread.
    static std::size_t Left();
    static bool HasRoom() { return Left() >= Margin; }

    // "<refused>: Lua calls from the engine ran out of stack", where refused says what did not
    // happen ("OnDetach was not called").
    static std::string Refusal(const std::string& refused);
    // Reports the refusal on the thread given (or the main one).
    static void Report(const std::string& refused, lua_State* thread = nullptr);
    // Throws std::runtime_error with the refusal unless HasRoom: for an entry inside an engine
    // function that scripts call, where the exception becomes the Lua error of that call.
    static void Require(const std::string& refused);
};

} // namespace Kavo
