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
inline luabind::object LuaGlobal(const char* name)
{
    return luabind::globals(ObjectLua())[name];
}

// Evaluates a Lua expression.
template <typename T> T Eval(const std::string& expression)
{
    RunObjectLua("__test_result = " + expression);
    T result = luabind::object_cast<T>(LuaGlobal("__test_result"));
    RunObjectLua("__test_result = nil");
    return result;
}

// An object with a Script component whose instance is the Lua global of that name, bound to the
// object ("o", "Init").
inline Kavo::Components::Script* AttachScript(const Kavo::ObjectPtr& object, const char* global)
{
    auto* script = object->AddComponent<Kavo::Components::Script>("Script");
    script->SetHandler(LuaGlobal(global));
    object->InitScript();
    return script;
}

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
        ++ticks;
        lastStep = elapsed;
        if (onTick)
            onTick(*this);
    }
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
    DrawProbe(Kavo::Object& owner, std::vector<std::string>* log, std::function<void()> onDraw = nullptr)
        : Render(owner), log(log), onDraw(std::move(onDraw))
    {
    }
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::DrawProbe"; }
    Kavo::Vector GetSize() const override { return Kavo::Vector(); }
    Kavo::Components::OrientedBox GetGlobalBox() const override { return Kavo::Components::OrientedBox(); }
    Kavo::Rect GetAABB() const override { return Kavo::Rect(); }
    bool IsOnScreen() const override { return true; }
    bool IsPointInside(const Kavo::Vector&) const override { return false; }
    void DrawOutline(std::uint32_t colour) override
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", colour);
        log->push_back("outline " + GetObject().GetName() + " " + text);
    }

protected:
    void DrawComponent() override
    {
        log->push_back("draw " + GetObject().GetName());
        if (onDraw)
            onDraw();
    }

private:
    std::vector<std::string>* log;
    std::function<void()> onDraw;
};

} // namespace KavoTest
