#pragma once

namespace Kavo
{
namespace Match3
{

// How an item decides whether it matches another one.
namespace MatchCondition
{
enum Type : int
{
    Forbidden = 0,
    SameName = 1,
    Any = 2,
    AnyOnUserSwap = 3,
    DeterminedByScript = 4,
};
}

// How a chip may move.
enum MovementCondition : int
{
    MC_STATIC = 0,
    MC_ONMATCH = 1,
    MC_FREE = 2,
    MC_FALLDOWNONLY = 3,
};

} // namespace Match3
} // namespace Kavo
