#pragma once

#include "Kavo/application/HardwareColor.h"
#include "Kavo/application/Vector.h"

namespace Kavo
{

// The vertex layouts of the formats PosColor, PosColorTex and PosColorTex2: packed without gaps, exactly
// as the device's vertex declarations describe them.

struct VertexPosColor
{
    VertexPosColor() = default;
    VertexPosColor(const Vector& position, HardwareColor color) : position(position), color(color) {}

    Vector position;
    HardwareColor color;
};

struct VertexPosColorTex
{
    VertexPosColorTex() = default;
    VertexPosColorTex(const Vector& position, HardwareColor color, const Vector& tex)
        : position(position), color(color), tex(tex)
    {
    }

    Vector position;
    HardwareColor color;
    Vector tex;
};

struct VertexPosColorTex2
{
    Vector position;
    HardwareColor color;
    Vector tex1;
    Vector tex2;
};

static_assert(sizeof(VertexPosColor) == 12, "VertexPosColor must match its vertex declaration");
static_assert(sizeof(VertexPosColorTex) == 20, "VertexPosColorTex must match its vertex declaration");
static_assert(sizeof(VertexPosColorTex2) == 28, "VertexPosColorTex2 must match its vertex declaration");

} // namespace Kavo
