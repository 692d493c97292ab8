#pragma once

#include "Kavo/object/Components/HookGuard.h"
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

} // namespace Components
} // namespace Kavo
