#pragma once

// The board's hook calls. Included only by the board's own source files.

#include "Kavo/Gameplays/Match3/Board.h"
#include "Kavo/Gameplays/Match3/CellCoordBinding.h"
#include "Kavo/application/LuaMainThread.h"
#include "Kavo/object/Components/ScriptCall.h"

#include <tuple>

namespace Kavo
{
namespace Match3
{

inline void Board::CallHook(const std::string& name)
{
    if (!IsComplete())
    {
        boost::weak_ptr<Object> weakSelf = shared_from_this();
        DeferUntilComplete([this, weakSelf, name] {
            if (const ObjectPtr self = weakSelf.lock())
                CallHook(name);
        });
        return;
    }
    if (Components::Script* script = FindRequiredHook(name))
        script->CallHandler(name);
}

template <typename... Args> void Board::CallHook(const std::string& name, const Args&... args)
{
    if (!IsComplete())
    {
        boost::weak_ptr<Object> weakSelf = shared_from_this();
        // A hook that waits for the board keeps its Lua values on the main thread.
        DeferUntilComplete([this, weakSelf, name, kept = std::make_tuple(KeepArgument(args)...)] {
            if (const ObjectPtr self = weakSelf.lock())
                std::apply([&](const auto&... values) { CallHook(name, KeptArgument(values)...); }, kept);
        });
        return;
    }
    if (Components::Script* script = FindRequiredHook(name))
        script->CallHandler(name, args...);
}

// A failing hook, a missing one or one that gives no boolean counts as false.
template <typename... Args> bool Board::AskHook(const std::string& name, const Args&... args)
{
    if (!IsComplete())
        return false;
    Components::Script* script = FindRequiredHook(name);
    return script && script->CallHandlerOr(false, name, args...);
}

} // namespace Match3
} // namespace Kavo
