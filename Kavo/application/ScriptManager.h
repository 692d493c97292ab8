#pragma once

#include "Kavo/application/CollectionPacing.h"
#include "Kavo/application/LuaCollector.h"
#include "Kavo/application/LuaFinalizerErrors.h"
#include "Kavo/application/LuaHeap.h"

#include <luabind/object.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

struct lua_State;

namespace Kavo
{

class Package;
class Storage;

// The process-wide Lua host: owns the one Lua state (never closed), runs script files and text,
// answers questions about globals and reports Lua run-time errors.
class ScriptManager
{
public:
    struct CurrentScript
    {
        std::string path;
        Package* package = nullptr;
    };

    // Receives the lines of one error report: "Lua run-time error: <message>", then the traceback
    // lines. The console installs its own; the default writes error rows to the log.
    using ErrorSink = std::function<void(const std::vector<std::string>& lines)>;

    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;
    ~ScriptManager();

    static ScriptManager* GetInstance();

    // Runs the pending binders first, so the first caller binds the whole engine.
    lua_State* GetLuaState();

    // The storage whose packages RunFile searches; set by the owner of the storage.
    void SetStorage(Storage* storage);
    Storage* GetStorage() const { return storage; }

    void RunFile(const std::string& path, Package* package = nullptr);
    void IncludeFile(const std::string& path);
    void RunString(const std::string& text);
    void CallFunction(const std::string& name);

    // The global of that name, read as scripts read it (through an __index of _G) but protected:
    // a failing look-up is reported and reads as nil.
    luabind::object GetGlobal(const std::string& name);
    bool HasGlobal(const std::string& name);
    // A missing global or one of another type gives the fallback; a number is truncated toward
    // zero and saturates at the ends of the int range.
    std::string GetGlobalString(const std::string& name, const std::string& fallback = std::string());
    int GetGlobalInt(const std::string& name, int fallback = 0);
    void SetGlobal(const std::string& name, float value);

    int GetUsedMemory();
    // The engine drives Lua's collector (LuaCollector.h).
    LuaCollector& GetCollector() { return collector; }
    // A limit on the bytes the Lua state holds (0: none); tests make scripts run out of memory.
    void SetHeapLimit(std::size_t bytes) { heap.SetLimit(bytes); }
    // A full collection under a protected call. With a collection hook, the hook runs it (the
    // object model frees trees that only scripts hold there). Finalizers' errors are reported
    // after it (ReportFinalizerErrors).
    void CollectGarbage();
    // collect answers whether the collection ended without a finalizer's error.
    using CollectionHook = void (*)(lua_State* L, const std::function<bool()>& collect);
    void SetCollectionHook(CollectionHook hook) { collectionHook = hook; }
    // A full collection must not run inside a finalizer or a hook: engine code asks for one here
    // and it runs at the next safe point, where no Lua function is running: at the end of a
    // top-level RunFile/RunString, or at a frame's CollectRequestedGarbage when the pacing allows
    // (CollectionPacing: a frame's cost does not grow with the script heap).
    void RequestGarbageCollection();
    // Asks the collection check, at the next safe point, whether a collection is needed (an
    // object that got a Lua value while it had no parent may have been given one since).
    void RequestCollectionCheck() { collectionCheckRequested = true; }
    using CollectionCheck = bool (*)();
    void SetCollectionCheck(CollectionCheck check) { collectionCheck = check; }
    // The frame's safe point: runs a requested collection when the pacing allows it and reports
    // the finalizers' errors.
    void CollectRequestedGarbage();
    // How many collections CollectGarbage ran so far.
    int GetCollectionCount() const { return collectionCount; }

    // Counts a finalizer's error (finalizers run guarded, LuaFinalizerGuard.h); reported at the
    // next safe point or collection.
    void RecordFinalizerError(const std::string& message) { finalizerErrors.Record(message); }
    // Reports each finalizer error that is due (LuaFinalizerErrors), one line each.
    void ReportFinalizerErrors();

    CurrentScript& GetCurrentScript() { return currentScript; }
    void AttachDebugger(const std::string& name);
    bool IsDebuggerAttached() const { return debuggerAttached; }

    // Reports a message as a run-time error, with the thread's traceback. Also where Lua has no
    // memory left: then without the traceback.
    void ReportMessage(const std::string& message, lua_State* thread = nullptr);
    // Reports the error value on top of the thread's stack (left in place); no thread: the main one.
    void OnRunTimeError(lua_State* thread = nullptr);
    // The text of the error value on top of the thread's stack (left in place).
    std::string ErrorMessageOnTop(lua_State* thread = nullptr);
    // The message handler of the engine's calls into Lua: reports the error with its traceback.
    static int OnLuabindError(lua_State* L);
    // Whether the message handler reported the error value on top of the thread's stack (Lua does
    // not call it for memory errors and errors in the handler itself); forgets the handler's error.
    bool TakeHandlerReport(lua_State* thread);
    std::string GetTraceback(lua_State* thread = nullptr);

    void SetErrorSink(ErrorSink sink);
    // How many errors were reported so far and the first line of the last one (without the
    // prefix), for showing a failure where the player sees it.
    int GetReportedErrorCount() const { return reportedErrorCount; }
    const std::string& GetLastError() const { return lastError; }

    // Runs the file of the running script's path from the package mounted before its own.
    void RunParentFile();

private:
    struct OpenedScript
    {
        bool found = false;
        Package* package = nullptr;
        std::string text;
    };

    ScriptManager();
    static ScriptManager* CreateInstance();

    void RegisterOwnInterface();
    OpenedScript OpenScript(const std::string& path, Package* package);
    Package* FindParentPackage(Package* package);
    void RunChunk(const std::string& text, const std::string& chunkName);
    // Calls the loaded chunk on top: Lua's status, LUA_OK after a C++ exception it reported.
    int CallChunk();
    // Where no Lua function runs: runs a requested collection (when paced, only if the pacing
    // allows it) and reports the finalizers' errors.
    void CollectAtSafePoint(bool paced);
    void Report(const std::string& message, const std::vector<std::string>& traceback);
    static int ReportProtected(lua_State* L);

    LuaHeap heap;
    lua_State* L = nullptr;
    LuaCollector collector;
    std::set<std::string> includedPaths;
    CurrentScript currentScript;
    int reportedErrorCount = 0;
    std::string lastError;
    bool debuggerAttached = false;
    bool collectionRequested = false;
    bool collectionCheckRequested = false;
    CollectionHook collectionHook = nullptr;
    CollectionCheck collectionCheck = nullptr;
    CollectionPacing pacing;
    int collectionCount = 0;
    LuaFinalizerErrors finalizerErrors;
    int runDepth = 0;
    Storage* storage = nullptr;
    ErrorSink errorSink;
};

// The field of that name, looked up through a protected call (an __index metamethod may fail; a
// value that cannot be indexed gives nil). A failure is reported and gives nil. An empty object
// (one without a Lua state) gives an empty object.
luabind::object GetLuaField(const luabind::object& object, const std::string& name);

// luabind::type, with LUA_TNONE for an empty object (luabind::type would dereference its null state).
int LuaTypeOf(const luabind::object& value);
// True for nil and for an empty object.
bool IsLuaAbsent(const luabind::object& value);

// True when the field of that name of the object is a Lua function.
bool IsLuaFunction(const luabind::object& object, const std::string& name);

} // namespace Kavo
