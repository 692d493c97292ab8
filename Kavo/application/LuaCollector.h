#pragma once

// The engine drives Lua's collector: script code runs only where the engine expects it.
//
// Lua's own automatic collection is stopped for good. Left running, it would take a step inside any
// allocation, also one that engine code makes through the Lua API (a binder building a table, a
// field look-up), and a step runs finalizers: script code, which may raise an error or free what
// that engine code is holding. Instead the collector steps only
//  - between the instructions of running Lua code (a count hook on every thread): a script that
//    allocates in a long loop still collects, as it would under Lua's own pacing;
//  - at the engine's safe points (the frame, the end of a top-level script run), where no Lua
//    function runs;
//  - when a script calls collectgarbage, which keeps its meaning for scripts ("stop" and "restart"
//    pause and resume the paced steps, "isrunning" tells which);
//  - in the engine's own full collections (ScriptManager::CollectGarbage).
// Every step runs under a protected call, and a finalizer's error is counted as a finalizer's
// (ScriptManager::RecordFinalizerError). Steps are paced by what was allocated since the last one,
// with Lua's own step multiplier, and wait between cycles as Lua's pause says.

struct lua_State;
struct lua_Debug;

namespace Kavo
{

class LuaCollector
{
public:
    // Instructions between two looks at the heap while Lua code runs.
    static constexpr int HookInstructions = 1000;
    // Growth of the heap, in kilobytes, that makes a step due.
    static constexpr int StepKilobytes = 16;

    // Stops automatic collection, installs the count hook and the scripts' collectgarbage.
    void Install(lua_State* L);
    // Takes a step when enough was allocated since the last one. Only where script code may run.
    void StepIfDue(lua_State* L);
    // At a safe point: gives the main thread its count hook again when a script removed every hook
    // there (a script's own hook stays).
    void RestoreHook(lua_State* L);
    // A full collection under a protected call; false when a finalizer's error ended it.
    bool CollectFully(lua_State* L);

    // While held (engine code lending a tree's values), no step is taken anywhere.
    class Hold
    {
    public:
        explicit Hold(LuaCollector& collector);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        LuaCollector& collector;
    };

    bool IsPausedByScripts() const { return pausedByScripts; }
    // For tests that drive the collector at (almost) every instruction: steps are due at that many
    // kilobytes of growth and the hook looks every that many instructions.
    void SetPacingForTests(int stepKilobytes, int hookInstructions);

private:
    static void CountHook(lua_State* L, lua_Debug* info);
    static int ScriptCollectGarbage(lua_State* L);
    // lua_gc(what, data) under a protected call; false when a finalizer's error ended it.
    bool ProtectedGc(lua_State* L, int what, int data, int& result);
    // A step of that many kilobytes' work; true when it ended a cycle.
    bool Step(lua_State* L, int kilobytes);
    void SettleAfterFullCollection(lua_State* L);
    static int HeapKilobytes(lua_State* L);

    int stepKilobytes = StepKilobytes;
    int hookInstructions = HookInstructions;
    int heapAtLastStep = 0;
    int holds = 0;
    bool pausedByScripts = false;
    bool stepping = false;
};

} // namespace Kavo
