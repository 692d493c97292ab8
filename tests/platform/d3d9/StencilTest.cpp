/*
 * Checks the stencil buffer by what it lets through, since the tests do not read its values
 * directly. StencilProbe repaints the target with an equality test against a reference and looks
 * at one pixel. One test counts a clip polygon into the buffer and out again, the other runs
 * single stencil operations from known start values. The shader has to be chosen and the stencil
 * test enabled before the probe is called, because it sets neither.
 */
#include "DeviceFixture.h"

namespace KavoD3D9Test
{
namespace
{

// Draws green where the stencil value equals reference and tells whether (x, y) turned green.
class StencilProbe : public DeviceFixture
{
protected:
    // Leaves its render states behind: colour writes on, comparison EQUAL and pass operation KEEP.
    // A caller that wants to write stencil values afterwards has to set its own again.
    bool GreenWhereStencilEquals(DWORD reference, UINT x, UINT y)
    {
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILREF, reference);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // Clears the colour alone; clearing the stencil too would wipe out the value under test.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        DrawQuad(0, 0, Width, Height, 0xFF00FF00);
        return ReadRenderTarget().Rgb(x, y) == 0x00FF00;
    }
};

TEST_F(StencilProbe, EngineClipStackLimitsDrawingToThePushedPolygon)
{
    UseShader("poscolor");
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    // Push: count the clip polygon into the stencil buffer without touching colours.
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // The quad passes where the buffer holds 0 and raises it to 1, which is the reference for
    // drawing inside the polygon.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 0);
    device->SetRenderState(D3DRS_STENCILMASK, 0xFF);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    // Counts in the same way when the depth test fails, so the clip area does not depend on depth.
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawQuad(16, 12, 48, 36, 0xFFFFFFFF);
    EXPECT_EQ(ReadRenderTarget().Rgb(20, 20), 0u) << "colour writes were off";
    EXPECT_TRUE(GreenWhereStencilEquals(1, 20, 20));
    EXPECT_FALSE(GreenWhereStencilEquals(1, 4, 4));
    // Pop: count it back out; the stencil buffer is 0 everywhere again.
    device->SetRenderState(D3DRS_STENCILREF, 1);
    // The probe left the comparison at EQUAL, so with reference 1 just the pixels raised by the
    // push are lowered to 0.
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawQuad(16, 12, 48, 36, 0xFFFFFFFF);
    EXPECT_TRUE(GreenWhereStencilEquals(0, 20, 20));
    EXPECT_TRUE(GreenWhereStencilEquals(0, 4, 4));
}

TEST_F(StencilProbe, OperationsWorkOnEightBitsWithTheLowByteOfReferenceAndClearValue)
{
    // INCRSAT starts from 0x1FF, which clears to 255, and stays there, while INCR wraps 255 to 0
    // and DECR wraps 0 to 255. REPLACE stores the low byte of 0x107, which is 7.
    const struct
    {
        D3DSTENCILOP operation;
        DWORD start;  // the Clear value (low 8 bits used)
        DWORD reference;
        DWORD expected;
    } cases[] = {
        {D3DSTENCILOP_KEEP, 5, 0, 5},
        {D3DSTENCILOP_ZERO, 5, 0, 0},
        {D3DSTENCILOP_REPLACE, 5, 0x107, 7},
        {D3DSTENCILOP_INCRSAT, 0x1FF, 0, 255},
        {D3DSTENCILOP_DECRSAT, 0, 0, 0},
        {D3DSTENCILOP_INVERT, 0x0F, 0, 0xF0},
        {D3DSTENCILOP_INCR, 255, 0, 0},
        {D3DSTENCILOP_DECR, 0, 0, 255},
    };
    UseShader("poscolor");
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    for (const auto& c : cases)
    {
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, c.start);
        // Lets each pixel pass whatever its start value, so the pass operation is the one that
        // runs.
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILREF, c.reference);
        device->SetRenderState(D3DRS_STENCILPASS, c.operation);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        DrawQuad(0, 0, Width, Height, 0xFFFFFFFF);
        // A reference above 255 compares with its low byte.
        EXPECT_TRUE(GreenWhereStencilEquals(c.expected + 0x300, 10, 10)) << "operation " << c.operation;
    }
}

} // namespace
} // namespace KavoD3D9Test
