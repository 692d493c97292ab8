#pragma once

namespace Kavo
{

// The enumerations that describe a draw and the render state to the device. The values are the ones
// passed across the device interface; each device maps them to its own constants.

struct PrimitiveType
{
    enum Type : int
    {
        PointList = 0,
        LineList = 1,
        LineStrip = 2,
        TriangleList = 3,
        TriangleStrip = 4,
        TriangleFan = 5,
    };
};

struct VertexFormat
{
    enum Type : int
    {
        None = 0,
        PosColor = 1,
        PosColorTex = 2,
        PosColorTex2 = 3,
    };
    static constexpr int Count = PosColorTex2 + 1;
};

struct BlendFactor
{
    enum Type : int
    {
        Zero = 0,
        One = 1,
        SrcAlpha = 2,
        InvSrcAlpha = 3,
        DestAlpha = 4,
        InvDestAlpha = 5,
    };
};

struct CompareFunction
{
    enum Type : int
    {
        Never = 0,
        Less = 1,
        Equal = 2,
        LessEqual = 3,
        Greater = 4,
        NotEqual = 5,
        GreaterEqual = 6,
        Always = 7,
    };
};

struct StencilOperation
{
    enum Type : int
    {
        Keep = 0,
        Zero = 1,
        Replace = 2,
        IncrementSaturate = 3,
        DecrementSaturate = 4,
        Invert = 5,
        Increment = 6,
        Decrement = 7,
    };
};

// The built-in shader pairs, one per vertex format and palette use.
struct ShaderKind
{
    enum Type : int
    {
        None = 0,
        PosColor = 1,
        PosColorTex = 2,
        PosColorTex2 = 3,
        PosColorTexPal = 4,
        PosColorTex2Pal = 5,
    };
    static constexpr int Count = PosColorTex2Pal + 1;
};

// Bits of a clear; other bits are ignored.
struct ClearFlags
{
    enum Type : unsigned
    {
        Target = 1,
        Depth = 2,
        Stencil = 4,
    };
    static constexpr unsigned All = Target | Depth | Stencil;
};

} // namespace Kavo
