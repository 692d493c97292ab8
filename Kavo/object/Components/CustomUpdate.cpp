/*
 * Forwards each update to an optional callback through a protected call.
 */
#include "Kavo/object/Components/CustomUpdate.h"

#include "Kavo/application/LuaCall.h"
#include "Kavo/object/Components/HookCalls.h"
#include "Kavo/object/ObjectMemory.h"

namespace Kavo
{
namespace Components
{

CustomUpdate::CustomUpdate(Object& owner) : Update(owner) {}

int CustomUpdate::GetUsedmemory() const
{
    return Update::GetUsedmemory() + GetCallbackUsedMemory();
}

std::string CustomUpdate::GetType() const
{
    return "Kavo::Components::CustomUpdate";
}

void CustomUpdate::OnUpdate(float elapsed)
{
    if (UpdateFunction.empty())
        return;
    // Declared before the call so that it is released after it: a callback that removes this
    // component does not destroy UpdateFunction while it is running.
    HookGuard guard(*this);
    ProtectedLuaCall("CustomUpdate.Update", [&] { UpdateFunction(elapsed); });
}

} // namespace Components
} // namespace Kavo
