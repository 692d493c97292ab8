#pragma once

namespace Kavo
{

// How much the developer shortcuts may do; the game sets it from the script global DEBUG_LEVEL.
struct CheatLevel
{
    enum Type : int
    {
        None = 0,
        Test = 1,
        Debug = 2,
    };
};

} // namespace Kavo
