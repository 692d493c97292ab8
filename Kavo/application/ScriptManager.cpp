#include "Kavo/application/ScriptManager.h"

#include "Kavo/application/BinderRegistry.h"
#include "Kavo/application/LuaBinding.h"
#include "Kavo/application/LuaCall.h"
#include "Kavo/application/LuaDebugLibrary.h"
#include "Kavo/application/LuaExceptionBarrier.h"
#include "Kavo/application/LuaFinalizerGuard.h"
#include "Kavo/application/LuaFunctionName.h"
#include "Kavo/application/LuaStackBudget.h"
#include "Kavo/application/Log.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/resources/Storage.h"

#include <lauxlib.h>
#include <lualib.h>

#include <cstring>
#include <mutex>

namespace Kavo
{

namespace
{

const char* const errorPrefix = "Lua run-time error: ";

// Registry key (its address) of the error value the message handler reported last.
const char handlerReportKey = 0;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;)
    {
        std::string::size_type end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

void WriteToLog(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        GetLog()->WriteError(line);
}

void RunParentFileOfCurrentScript() { ScriptManager::GetInstance()->RunParentFile(); }

// Precompiled chunks can crash the virtual machine, so the loaders scripts call take text only.
// Extra arguments are passed on as they came: an explicit nil environment differs from none.
const char* const textOnlyLoaders = R"lua(
local rawload, rawloadfile = load, loadfile
load = function(chunk, name, mode, ...) return rawload(chunk, name, "t", ...) end
loadfile = function(file, mode, ...) return rawloadfile(file, "t", ...) end
dofile = function(file) local chunk = assert(rawloadfile(file, "t")) return chunk() end
if loadstring then loadstring = load end
)lua";

void LimitLoadersToText(lua_State* L)
{
    if (luaL_loadbufferx(L, textOnlyLoaders, std::strlen(textOnlyLoaders), EngineChunkName, "t") !=
            LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK)
        lua_pop(L, 1);
}

} // namespace

ScriptManager* ScriptManager::GetInstance()
{
    static std::once_flag once;
    static ScriptManager* instance = nullptr;
    std::call_once(once, [] { instance = CreateInstance(); });
    return instance;
}

ScriptManager* ScriptManager::CreateInstance()
{
    static ScriptManager manager;
    return &manager;
}

ScriptManager::ScriptManager() : L(heap.NewState()), errorSink(&WriteToLog)
{
    luaL_openlibs(L);
    collector.Install(L);
    LuaFinalizerGuard::Install(L);
    LuaDebugLibrary::Restrict(L);
    lua_pushboolean(L, 0);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &handlerReportKey);
    LimitLoadersToText(L);
    luabind::open(L);
    luabind::set_pcall_callback(&ScriptManager::OnLuabindError);
    RegisterOwnInterface();
}

// The Lua state stays open: objects destroyed later at exit may still release references into it.
ScriptManager::~ScriptManager() = default;

void ScriptManager::RegisterOwnInterface()
{
    using namespace luabind;
    module(L)[
        class_<ScriptManager>("ScriptManager")
            .def("IncludeFile", &ScriptManager::IncludeFile)
            .def("GetLastError", &ScriptManager::GetLastError)
            .def("GetReportedErrorCount", &ScriptManager::GetReportedErrorCount),
        def("GetScriptManager", &ScriptManager::GetInstance),
        def("do_resource_map_parent_file", &RunParentFileOfCurrentScript)
    ];
}

lua_State* ScriptManager::GetLuaState()
{
    BinderRegistry::GetInstance()->RunPending();
    LuaFinalizerGuard::GuardNewClasses(L);
    LuaExceptionBarrier::GuardNewClasses(L);
    return L;
}

void ScriptManager::SetStorage(Storage* newStorage) { storage = newStorage; }

void ScriptManager::RunFile(const std::string& path, Package* package)
{
    OpenedScript script = OpenScript(path, package);
    if (!script.found)
    {
        GetLog()->WriteWarning("Script file not found: " + path);
        return;
    }
    // A web package's files are whatever its server sends; code from there is never run.
    if (script.package && script.package->GetType() == PackageType::Web)
    {
        GetLog()->WriteError("Script not run, it comes from a web package: " + path);
        return;
    }
    currentScript.path = path;
    currentScript.package = script.package;
    GetLuaState();

    ++runDepth;
    // "@path": Lua names the file, not the chunk's first line, in its errors and tracebacks.
    RunChunk(script.text, "@" + path);
    --runDepth;
    if (runDepth == 0)
        CollectAtSafePoint(false);
}

void ScriptManager::IncludeFile(const std::string& path)
{
    if (includedPaths.insert(path).second)
        RunFile(path, nullptr);
}

void ScriptManager::RunString(const std::string& text)
{
    GetLuaState();
    ++runDepth;
    RunChunk(text, text);
    --runDepth;
    if (runDepth == 0)
        CollectAtSafePoint(false);
}

// An error that reaches the chunk's end is reported unless it is the very value the message
// handler reported on its way (an engine call into Lua failed inside a bound function, and luabind
// raised its error again). Errors reported and handled earlier in the run do not count: what was
// reported is told by the value, and the enclosing run's pending one is put back afterwards.
void ScriptManager::RunChunk(const std::string& text, const std::string& chunkName)
{
    if (!LuaStackBudget::HasRoom())
    {
        LuaStackBudget::Report(chunkName[0] == '@' ? "script " + chunkName.substr(1) + " was not run"
                                                   : std::string("script text was not run"));
        return;
    }
    const int top = lua_gettop(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &handlerReportKey);
    lua_pushboolean(L, 0);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &handlerReportKey);
    // Text only: Lua does not check precompiled chunks, and a damaged one can crash the VM.
    int status = luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t");
    if (status == LUA_OK)
        status = CallChunk();
    if (status != LUA_OK && !TakeHandlerReport(L))
        OnRunTimeError();
    lua_pushvalue(L, top + 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &handlerReportKey);
    lua_settop(L, top);
}

// The last catch of the console's lines and the start-up files. Every C function that Lua calls
// converts C++ exceptions into Lua errors (LuaExceptionBarrier.h); one that got through anyway is
// reported here, without Lua (whose frames it skipped), and the game goes on.
int ScriptManager::CallChunk()
{
    std::string escaped;
    try
    {
        return lua_pcall(L, 0, LUA_MULTRET, 0);
    }
    catch (const std::exception& error)
    {
        escaped = error.what();
    }
    catch (...)
    {
        escaped = "unknown C++ exception";
    }
    Report("a C++ exception went through the script's frames: " + escaped, {});
    return LUA_OK;
}

void ScriptManager::CallFunction(const std::string& name)
{
    GetLuaState();
    CallLuaGlobal(name);
}

// Globals are read through the protected field look-up: a script may give _G an __index that
// raises errors (the strict-globals idiom), and an unprotected read would make Lua panic.
luabind::object ScriptManager::GetGlobal(const std::string& name)
{
    return GetLuaField(luabind::globals(GetLuaState()), name);
}

bool ScriptManager::HasGlobal(const std::string& name) { return !IsLuaAbsent(GetGlobal(name)); }

std::string ScriptManager::GetGlobalString(const std::string& name, const std::string& fallback)
{
    luabind::object value = GetGlobal(name);
    return LuaTypeOf(value) == LUA_TSTRING ? luabind::object_cast<std::string>(value) : fallback;
}

int ScriptManager::GetGlobalInt(const std::string& name, int fallback)
{
    luabind::object value = GetGlobal(name);
    return LuaTypeOf(value) == LUA_TNUMBER ? TruncateToInt(luabind::object_cast<double>(value)) : fallback;
}

namespace
{

int SetGlobalField(lua_State* L)
{
    lua_setglobal(L, lua_tostring(L, 1));
    return 0;
}

} // namespace

// Protected as the reads are: _G may have a __newindex that raises errors.
void ScriptManager::SetGlobal(const std::string& name, float value)
{
    GetLuaState();
    if (!LuaStackBudget::HasRoom())
    {
        LuaStackBudget::Report("global \"" + name + "\" was not set");
        return;
    }
    int top = lua_gettop(L);
    lua_pushcfunction(L, &SetGlobalField);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, value);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK)
        OnRunTimeError();
    lua_settop(L, top);
}

int ScriptManager::GetUsedMemory() { return lua_gc(L, LUA_GCCOUNT, 0); }

// A finalizer (__gc) that raises an error makes an unprotected collection panic. Finalizers run
// guarded, so only one that escaped the guard (a __gc set into a metatable after it was given,
// since the last collection) ends a collection in an error; it is counted as the guarded ones are.
void ScriptManager::CollectGarbage()
{
    const auto collect = [this] { return collector.CollectFully(L); };
    LuaFinalizerGuard::GuardAll(L);
    LuaFinalizerGuard::RunDeferred(L);
    const auto started = CollectionPacing::Clock::now();
    if (collectionHook)
        collectionHook(L, collect);
    else
        collect();
    ++collectionCount;
    pacing.Collected(GetUsedMemory(), started, CollectionPacing::Clock::now());
    ReportFinalizerErrors();
}

void ScriptManager::RequestGarbageCollection() { collectionRequested = true; }

void ScriptManager::CollectRequestedGarbage() { CollectAtSafePoint(true); }

// A safe point is one where no Lua function runs: a top-level run that a hook starts (an
// IncludeFile in the middle of the engine's walk) leaves the request for the next one.
void ScriptManager::CollectAtSafePoint(bool paced)
{
    lua_Debug running;
    if (lua_getstack(L, 0, &running))
        return;
    LuaFinalizerGuard::RunDeferred(L);
    if (collectionCheckRequested)
    {
        collectionCheckRequested = false;
        if (collectionCheck && collectionCheck())
            collectionRequested = true;
    }
    if (collectionRequested && (!paced || pacing.Allows(GetUsedMemory(), CollectionPacing::Clock::now())))
    {
        collectionRequested = false;
        CollectGarbage();
    }
    else
        collector.StepIfDue(L);
    collector.RestoreHook(L);
    ReportFinalizerErrors();
}

void ScriptManager::ReportFinalizerErrors()
{
    for (const std::string& line : finalizerErrors.TakeReports())
        Report(line, {});
}

void ScriptManager::AttachDebugger(const std::string&) { debuggerAttached = true; }

void ScriptManager::SetErrorSink(ErrorSink sink) { errorSink = sink ? std::move(sink) : ErrorSink(&WriteToLog); }

namespace
{

int ConvertToString(lua_State* L)
{
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

// The text of a value with a __tostring metamethod; the metamethod runs protected and may fail.
// Without the stack for it, the report names the value's type instead.
bool TextOfMetamethod(lua_State* L, std::string& text)
{
    if (!LuaStackBudget::HasRoom() || !luaL_getmetafield(L, -1, "__tostring"))
        return false;
    lua_pop(L, 1);
    lua_pushcfunction(L, &ConvertToString);
    lua_pushvalue(L, -2);
    bool converted = lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING;
    if (converted)
    {
        std::size_t length = 0;
        const char* characters = lua_tolstring(L, -1, &length);
        text.assign(characters, length);
    }
    lua_pop(L, 1);
    return converted;
}

} // namespace

std::string ScriptManager::ErrorMessageOnTop(lua_State* thread)
{
    lua_State* L = thread ? thread : this->L;
    if (lua_gettop(L) == 0)
        return "(no error value)";
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        std::string text;
        if (TextOfMetamethod(L, text))
            return text;
        return std::string("(error object is a ") + lua_typename(L, type) + " value)";
    }
    lua_pushvalue(L, -1); // lua_tolstring turns a number into a string in place
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message(text, length);
    lua_pop(L, 1);
    return message;
}

void ScriptManager::OnRunTimeError(lua_State* thread)
{
    Report(ErrorMessageOnTop(thread), SplitLines(GetTraceback(thread)));
}

namespace
{

struct ReportedMessage
{
    ScriptManager* host;
    const std::string* message;
};

} // namespace

void ScriptManager::ReportMessage(const std::string& message, lua_State* thread)
{
    lua_State* T = thread ? thread : L;
    const int top = lua_gettop(T);
    ReportedMessage reported{this, &message};
    // The error sink is engine code: whatever it throws stays on this side.
    lua_pushcfunction(T, &LuaExceptionBarrier::Guarded<&ScriptManager::ReportProtected>);
    lua_pushlightuserdata(T, &reported);
    if (lua_pcall(T, 1, 0, 0) != LUA_OK)
        Report(message, {});
    lua_settop(T, top);
}

// Pushing the message and building the traceback allocate: a memory error must not escape.
int ScriptManager::ReportProtected(lua_State* L)
{
    const ReportedMessage& reported = *static_cast<const ReportedMessage*>(lua_touserdata(L, 1));
    luaL_traceback(L, L, nullptr, 1);
    const std::string traceback = lua_tostring(L, -1);
    reported.host->Report(*reported.message, SplitLines(traceback));
    return 0;
}

void ScriptManager::Report(const std::string& message, const std::vector<std::string>& traceback)
{
    ++reportedErrorCount;
    lastError = message;
    std::vector<std::string> lines{errorPrefix + lastError};
    lines.insert(lines.end(), traceback.begin(), traceback.end());
    errorSink(lines);
}

int ScriptManager::OnLuabindError(lua_State* L)
{
    // Runs as Lua's message handler: nothing may be thrown through Lua's C frames.
    try
    {
        GetInstance()->OnRunTimeError(L);
    }
    catch (...)
    {
    }
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &handlerReportKey);
    return 1;
}

bool ScriptManager::TakeHandlerReport(lua_State* thread)
{
    lua_rawgetp(thread, LUA_REGISTRYINDEX, &handlerReportKey);
    const bool reported = lua_rawequal(thread, -1, -2) != 0;
    lua_pop(thread, 1);
    lua_pushboolean(thread, 0);
    lua_rawsetp(thread, LUA_REGISTRYINDEX, &handlerReportKey);
    return reported;
}

// Built by the C API, not by the script-visible debug.traceback: a script may have replaced or
// guarded the global "debug", and reports are also made outside protected calls.
std::string ScriptManager::GetTraceback(lua_State* thread)
{
    lua_State* L = thread ? thread : this->L;
    int top = lua_gettop(L);
    luaL_traceback(L, L, nullptr, 0);
    std::string traceback = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : std::string();
    lua_settop(L, top);
    return traceback;
}

void ScriptManager::RunParentFile()
{
    CurrentScript current = currentScript;
    if (Package* parent = FindParentPackage(current.package))
        RunFile(current.path, parent);
}

// Where scripts come from: the given package, or the first package of the storage that holds
// the file.
ScriptManager::OpenedScript ScriptManager::OpenScript(const std::string& path, Package* package)
{
    OpenedScript script;
    std::unique_ptr<MemoryStream> stream;
    if (package)
    {
        stream = package->OpenFile(path);
        script.package = package;
    }
    else if (storage)
    {
        Storage::OpenedFile opened = storage->OpenFile(path);
        stream = std::move(opened.second);
        script.package = opened.first.get();
    }
    if (!stream)
        return OpenedScript();
    script.found = true;
    script.text.assign(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
    return script;
}

// The package mounted just before the given one (the next one in search order).
Package* ScriptManager::FindParentPackage(Package* package)
{
    if (!storage || !package)
        return nullptr;
    Package* previous = nullptr;
    for (const Storage::PackagePtr& mounted : storage->GetPackages())
    {
        if (mounted.get() == package)
            return previous;
        previous = mounted.get();
    }
    return nullptr;
}

namespace
{

int IndexField(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

} // namespace

luabind::object GetLuaField(const luabind::object& object, const std::string& name)
{
    lua_State* L = object.interpreter();
    if (!L)
        return luabind::object();
    int top = lua_gettop(L);
    int type = luabind::type(object);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        lua_pushnil(L);
    else if (!LuaStackBudget::HasRoom())
    {
        LuaStackBudget::Report("field \"" + name + "\" was not looked up", L);
        lua_pushnil(L);
    }
    else
    {
        lua_pushcfunction(L, &IndexField);
        object.push(L);
        lua_pushlstring(L, name.data(), name.size());
        if (lua_pcall(L, 2, 1, 0) != LUA_OK)
        {
            ScriptManager::GetInstance()->OnRunTimeError(L);
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
    luabind::object field(luabind::from_stack(L, -1));
    lua_settop(L, top);
    return field;
}

int LuaTypeOf(const luabind::object& value) { return value.interpreter() ? luabind::type(value) : LUA_TNONE; }

bool IsLuaAbsent(const luabind::object& value)
{
    int type = LuaTypeOf(value);
    return type == LUA_TNONE || type == LUA_TNIL;
}

bool IsLuaFunction(const luabind::object& object, const std::string& name)
{
    return LuaTypeOf(GetLuaField(object, name)) == LUA_TFUNCTION;
}

} // namespace Kavo
