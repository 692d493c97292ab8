#include "Kavo/Gameplays/Match3/StateAnimation.h"

namespace Kavo
{
namespace Match3
{

namespace
{
StateAnimationAccess* installedAccess = nullptr;
}

StateAnimationAccess* GetStateAnimationAccess()
{
    return installedAccess;
}

void SetStateAnimationAccess(StateAnimationAccess* access)
{
    installedAccess = access;
}

} // namespace Match3
} // namespace Kavo
