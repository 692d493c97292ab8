#pragma once

#include "Kavo/object/Object.h"

#include <array>

namespace Kavo
{

class Model;

namespace Match3
{

// The board's border and decoration prototypes, one per key of the board's model, never drawn
// themselves (render pipe off).
struct BorderPieceSet
{
    static constexpr int Count = 17;
    static const char* const Keys[Count];

    // Makes every prototype; false (with an error row) when a key is missing or its object
    // cannot be made.
    bool Load(const Model& model);

    std::array<ObjectPtr, Count> pieces;
};

} // namespace Match3
} // namespace Kavo
