#pragma once

#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

#include <luabind/object.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Kavo
{

class ScriptProxy;

namespace Components
{

// Binds an object to one instance of a Lua class. Engine code extends itself by name: it asks
// the object's Script whether the instance has a handler of a hook's name and calls it through
// CallHandler, the only way components call scripts.
//
// How a call fails: every call goes through the Lua call helper (LuaCall.h). A missing handler is
// not called and gives the caller's fallback without a report. A handler that raises an error, a
// result that does not convert (a boolean hook that ends without `return`, a number where a
// boolean is expected) or a C++ exception on the way is reported through the script host and also
// gives the fallback; nothing reaches the engine code that made the call, which goes on.
//
// The instance reaches its object as "o", a handle that does not own the object and is set to nil
// once the object has heard "OnDestroy".
class Script : public IComponent
{
public:
    // The defaults from the owner's model: the model's ".lua" resource file and the last
    // component of its path as the class; an instance only when both are known.
    explicit Script(Object& owner);
    // "Path" (resolved against the owner's model) and "ClassName" from the record, else the
    // defaults above. Both constructors take only a class the game's scripts defined (a name from a
    // model reaches nothing else, LuaFunctionName.h), and run no file for a model from a web
    // package; a class that is refused or cannot be instantiated is reported, and the component
    // then stays without an instance.
    Script(Object& owner, const DataStorage& data);
    ~Script() override;

    int GetUsedmemory() const override;
    // "Path" and "ClassName" after the base's keys, each left out when it equals its default.
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    // Runs the file (once per process, when the path is not empty), calls the global class of that
    // name and installs the result as the instance; the previous instance hears "Deinit" after
    // that. A missing class, a failing constructor or a nil result is reported and gives false,
    // with the instance and both names left as they were.
    bool SetHandler(const std::string& className, const std::string& path = std::string());
    // Adopts a Lua value as the instance (nil leaves the component without one) and clears both
    // names; the previous instance hears "Deinit" afterwards.
    void SetHandler(const luabind::object& instance);
    // The instance, or an invalid object (nil in Lua) without one.
    luabind::object GetHandler() const;
    bool HasInstance() const { return instance != nullptr; }
    // Differs for every instance installed (0 without one): callers that cache what they learnt
    // about the instance compare it.
    std::uint64_t GetInstanceId() const { return instanceId; }

    const std::string& GetClassName() const { return className; }
    const std::string& GetPath() const { return path; }

    // The instance's member of that name: present (not nil), its value (nil when absent).
    bool Has(const std::string& name) const;
    luabind::object Get(const std::string& name) const;
    // The member converted; a member of another type (nil included), or no instance, throws
    // std::runtime_error, which a calling script receives as a Lua error.
    float GetNumber(const std::string& name) const;
    std::string GetString(const std::string& name) const;
    bool GetBool(const std::string& name) const;

    // True when the instance's member of that name is a Lua function.
    bool HasHandler(const std::string& name) const;

    // Calls the handler as a method (the instance first, then the arguments) when the instance
    // has it. Objects, components and switches go to Lua as handles, other values as copies.
    // The argument forms are defined in ScriptCall.h.
    void CallHandler(const std::string& name);
    template <typename First, typename... Rest>
    void CallHandler(const std::string& name, const First& first, const Rest&... rest);
    // The same for a hook that answers: the handler's first result converted to Result, or the
    // fallback when there is no such handler or the call fails (see the class comment).
    template <typename Result, typename... Args>
    Result CallHandlerOr(Result fallback, const std::string& name, const Args&... args);

    // Sets "o" to the object when it is nil; true when it did (the instance is new to the object).
    bool BindObject();
    // Sets "o" to nil.
    void ReleaseObject();

private:
    // A copy of the instance when it has the handler (a handler may replace the instance or
    // remove this component while it runs), else an invalid object.
    luabind::object FindHandler(const std::string& name) const;
    // Every look-up of the instance's fields: the instance's __index may run any script, so the
    // component and its object are held meanwhile, and a look-up after which the component has
    // left its object or holds another instance finds nothing (an invalid object). table, when
    // given, receives a copy of the instance the field was found in.
    luabind::object LookUp(const std::string& name, luabind::object* table = nullptr) const;
    std::string GetDefaultPath() const;
    std::string GetDefaultClassName() const;
    // The model's names: the class must be one the game's scripts defined (LuaFunctionName.h);
    // any other is an error row naming the model, and no instance is made. A model from a web
    // package names no script file (its path is an error row and ignored) and only the classes
    // the scripts listed for web content.
    void SetHandlerFromModel();
    void ReportModelName(const char* key, const std::string& value, const std::string& problem) const;
    bool MakeInstance(const luabind::object& maker, const std::string& newClassName, const std::string& newPath);

    std::unique_ptr<ScriptProxy> instance;
    std::uint64_t instanceId = 0;
    std::string className;
    std::string path;
};

} // namespace Components

inline Components::Script* Object::GetScript() const
{
    return static_cast<Components::Script*>(GetCached(Components::ComponentKind::Script));
}

} // namespace Kavo
