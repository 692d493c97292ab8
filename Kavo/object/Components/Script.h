#pragma once

#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

#include <luabind/object.hpp>

#include <memory>
#include <string>

namespace Kavo
{

class ScriptProxy;

namespace Components
{

// Binds an object to one instance of a Lua class: engine code asks it whether the instance has a
// handler of a name and calls it. Every call goes through the Lua call helper: a handler that
// fails is reported and the engine goes on. The instance reaches its object as "o", a handle that
// does not own the object and is set to nil once the object has heard "OnDestroy".
class Script : public IComponent
{
public:
    explicit Script(Object& owner);
    ~Script() override;

    int GetUsedmemory() const override;
    std::string GetType() const override;

    // Adopts a Lua value as the instance; the previous instance hears "Deinit" afterwards.
    void SetHandler(const luabind::object& instance);
    luabind::object GetHandler() const;
    bool HasInstance() const { return instance != nullptr; }

    // True when the instance's member of that name is a Lua function.
    bool HasHandler(const std::string& name) const;
    // Call the handler as a method when the instance has it.
    void CallHandler(const std::string& name);
    void CallHandler(const std::string& name, float value);
    // The object goes to Lua as a handle that does not own it.
    void CallHandler(const std::string& name, Object& object);

    // Sets "o" to the object when it is nil; true when it did (the instance is new to the object).
    bool BindObject();
    // Sets "o" to nil.
    void ReleaseObject();

private:
    std::unique_ptr<ScriptProxy> instance;
};

} // namespace Components

inline Components::Script* Object::GetScript() const
{
    return static_cast<Components::Script*>(GetCached(Components::ComponentKind::Script));
}

} // namespace Kavo
