#pragma once

#include "Kavo/object/Components/ScriptCall.h"

namespace Kavo
{
namespace Components
{

// Calls the handler of that name of the object's script with the values, when the script has one
// (Script::CallHandler). A failing handler is reported and the caller goes on.
template <typename... Values> void CallScriptHandler(Object& object, const char* name, const Values&... values)
{
    if (Script* script = object.GetScript())
        script->CallHandler(name, values...);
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
