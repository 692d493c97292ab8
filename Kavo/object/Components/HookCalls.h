#pragma once

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/Components/Script.h"

namespace Kavo
{
namespace Components
{

// Calls the handler of that name of the object's script with the values, when the script has one.
// A failing handler is reported and the caller goes on.
template <typename... Values> void CallScriptHandler(Object& object, const char* name, const Values&... values)
{
    Script* script = object.GetScript();
    if (script && script->HasHandler(name))
        CallLuaMethod(script->GetHandler(), name, values...);
}

// Keeps a component and its object alive while hooks run that may remove the component or release
// the object (nothing is kept of an object being destroyed or a component that is not attached).
class HookGuard
{
public:
    explicit HookGuard(IComponent& component);

private:
    ObjectPtr object;
    Object::ComponentPtr self;
};

} // namespace Components
} // namespace Kavo
