/*
 * Helpers for tests that work with objects and Lua together. The Lua functions go through the one
 * script manager instance, so globals set by one helper are seen by the others and stay until
 * something clears them; ScopedLuaGlobals does that at the end of a scope. The object helpers
 * build small trees and attach scripts, and the two probe components count ticks or write draws to
 * a log, so that a test can see what the engine called and in which order.
 */
#pragma once

#include "Kavo/application/ScriptManager.h"
#include "Kavo/object/Components/Render.h"
#include "Kavo/object/Components/Script.h"
#include "Kavo/object/Components/Update.h"
#include "Kavo/object/LuaHandle.h"
#include "Kavo/object/ObjectCreation.h"

#include <functional>
#include <string>
#include <vector>

namespace KavoTest
{

inline lua_State* ObjectLua()
{
    return Kavo::ScriptManager::GetInstance()->GetLuaState();
}
inline void RunObjectLua(const std::string& text)
{
    Kavo::ScriptManager::GetInstance()->RunString(text);
}
// A global that was never set comes back as a nil object, so callers check the type or cast it.
inline luabind::object LuaGlobal(const char* name)
{
    return luabind::globals(ObjectLua())[name];
}

// Evaluates a Lua expression.
template <typename T> T Eval(const std::string& expression)
{
    // The text is pasted behind an assignment, so it must be a single expression and not a
    // statement. For example, "calls" runs as "__test_result = calls".
    RunObjectLua("__test_result = " + expression);
    T result = luabind::object_cast<T>(LuaGlobal("__test_result"));
    // The value has already been converted, and clearing the global keeps Lua from holding on to
    // an object that the expression returned.
    RunObjectLua("__test_result = nil");
    return result;
}

// The strings of a Lua array held in a global.
inline std::vector<std::string> LuaStrings(const char* global)
{
    std::vector<std::string> strings;
    luabind::object array = LuaGlobal(global);
    // Anything but a table, a missing global included, gives an empty vector, so a comparison with
    // the expected strings fails instead of the iteration.
    if (luabind::type(array) != LUA_TTABLE)
        return strings;
    for (luabind::iterator at(array), end; at != end; ++at)
        strings.push_back(luabind::object_cast<std::string>(*at));
    return strings;
}

// Collects the first line of each of the script host's error reports while it lives.
class ScriptReports
{
public:
    ScriptReports()
    {
        // The sink captures this object's address and takes the front of each report, so a report
        // must have at least one line.
        Kavo::ScriptManager::GetInstance()->SetErrorSink([this](const std::vector<std::string>& report)
                                                         { lines.push_back(report.front()); });
    }
    // The sink points into this object and must be gone before lines is destroyed. It is set to
    // null, and a sink installed earlier is not put back.
    ~ScriptReports() { Kavo::ScriptManager::GetInstance()->SetErrorSink(nullptr); }
    // A copy would remove the sink in its destructor while the first collector was still in use.
    ScriptReports(const ScriptReports&) = delete;
    ScriptReports& operator=(const ScriptReports&) = delete;

    // The reports so far, joined for a failure message; forgets them.
    std::string Take()
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += line + "\n";
        lines.clear();
        return joined;
    }

    std::vector<std::string> lines;
};

// Runs Lua chunks whose named globals are set to nil (and collected) when it goes.
class ScopedLuaGlobals
{
public:
    ScopedLuaGlobals() = default;
    ScopedLuaGlobals(const ScopedLuaGlobals&) = delete;
    ScopedLuaGlobals& operator=(const ScopedLuaGlobals&) = delete;
    // Setting the names to nil only drops the references. The collection that follows makes Lua
    // release the objects now, so that a test checking lifetimes is not disturbed by leftovers.
    ~ScopedLuaGlobals()
    {
        for (const std::string& name : names)
            luabind::globals(ObjectLua())[name] = luabind::nil;
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    void Run(const std::string& text, std::initializer_list<const char*> globals)
    {
        // The names are noted before the chunk runs, so globals it set before failing are still
        // cleared. A global the chunk sets but the caller does not list stays behind.
        names.insert(names.end(), globals.begin(), globals.end());
        RunObjectLua(text);
    }
    template <typename T> void Set(const char* name, const T& value)
    {
        names.push_back(name);
        luabind::globals(ObjectLua())[name] = value;
    }

private:
    std::vector<std::string> names;
};

// An object with a Script component whose instance is the Lua global of that name, bound to the
// object ("o", "Init").
inline Kavo::Components::Script* AttachScript(const Kavo::ObjectPtr& object, const char* global)
{
    auto* script = object->AddComponent<Kavo::Components::Script>("Script");
    // The global must already hold the instance, and the handler is set before InitScript so that
    // there is something to initialise.
    script->SetHandler(LuaGlobal(global));
    object->InitScript();
    return script;
}

// Without a parent the returned pointer is the caller's to keep; with one, the parent's list holds
// the child too and the result may be dropped. The name is set before attaching, so attach code
// already sees it.
inline Kavo::ObjectPtr MakeObject(const std::string& name, const Kavo::ObjectPtr& parent = Kavo::ObjectPtr())
{
    Kavo::ObjectPtr object = Kavo::CreateEmptyObject();
    object->SetName(name);
    if (parent)
        object->AttachTo(parent);
    return object;
}

// An Update component that runs a function on every tick.
class TickProbe : public Kavo::Components::Update
{
public:
    explicit TickProbe(Kavo::Object& owner, std::function<void(TickProbe&)> onTick = nullptr)
        : Update(owner), onTick(std::move(onTick))
    {
    }
    std::string GetType() const override { return "Test::TickProbe"; }
    void OnUpdate(float elapsed) override
    {
        // The counters change before the callback runs, so a callback reading ticks sees 1 on the
        // first update.
        ++ticks;
        lastStep = elapsed;
        if (onTick)
            onTick(*this);
    }
    // Only counts the call and leaves onTick in place, so a test can tell whether and how often
    // clearing was requested.
    void ClearFinishCallbacks() override { ++finishClears; }

    std::function<void(TickProbe&)> onTick;
    int ticks = 0;
    float lastStep = 0;
    int finishClears = 0;
};

// A Render component that records its draws in a shared log.
class DrawProbe : public Kavo::Components::Render
{
public:
    // The log is borrowed: it must not be null and must outlive the probe. Several probes can
    // share one, which gives their draws a common order.
    DrawProbe(Kavo::Object& owner, std::vector<std::string>* log, std::function<void()> onDraw = nullptr)
        : Render(owner), log(log), onDraw(std::move(onDraw))
    {
    }
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::DrawProbe"; }
    Kavo::Vector GetSize() const override { return Kavo::Vector(); }
    Kavo::Components::OrientedBox GetGlobalBox() const override { return Kavo::Components::OrientedBox(); }
    Kavo::Rect GetAABB() const override { return Kavo::Rect(); }
    // The sizes and boxes above are empty, so the probe reports itself as on screen whatever its
    // bounds say.
    bool IsOnScreen() const override { return true; }
    bool IsPointInside(const Kavo::Vector&) const override { return false; }
    void DrawOutline(std::uint32_t colour) override
    {
        // Eight hex digits and the terminator take 9 of the 16 characters; a colour of 0xff is
        // logged as "000000ff".
        char text[16];
        std::snprintf(text, sizeof text, "%08x", colour);
        log->push_back("outline " + GetObject().GetName() + " " + text);
    }

protected:
    void DrawComponent() override
    {
        // The row is written before the callback, so anything the callback logs comes after it.
        log->push_back("draw " + GetObject().GetName());
        if (onDraw)
            onDraw();
    }

private:
    std::vector<std::string>* log;
    std::function<void()> onDraw;
};

} // namespace KavoTest
