#include "Kavo/application/LuaStackBudget.h"

#include "Kavo/application/ScriptManager.h"

#include "platform/win32/Windows.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Kavo
{

namespace
{

std::uintptr_t FindStackEnd()
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return low;
}

// The stack grows down: its end is the lowest address.
thread_local const std::uintptr_t stackEnd = FindStackEnd();

} // namespace

// The frame address, not a local's: with AddressSanitizer's detect_stack_use_after_return, locals
// live on a fake stack on the heap, while frames stay on the thread's stack.
std::size_t LuaStackBudget::Left()
{
    if (stackEnd == 0)
        return std::numeric_limits<std::size_t>::max();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here > stackEnd ? here - stackEnd : 0;
}

std::string LuaStackBudget::Refusal(const std::string& refused)
{
    return refused + ": Lua calls from the engine ran out of stack";
}

void LuaStackBudget::Report(const std::string& refused, lua_State* thread)
{
    ScriptManager::GetInstance()->ReportMessage(Refusal(refused), thread);
}

void LuaStackBudget::Require(const std::string& refused)
{
    if (!HasRoom())
        throw std::runtime_error(Refusal(refused));
}

} // namespace Kavo
