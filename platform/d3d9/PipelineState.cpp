/*
 * Keeps a copy of the Direct3D render and sampler states and turns them into GL calls as they are
 * set. SetRenderState stores the value, then Apply picks the function for its group, which reads
 * the group's states back from renderStates, because GL takes several of them in one call. Sampler
 * states go through ApplySampler into the GL sampler object of their stage. CreateSamplers has to
 * run before ResetToDefaults and SetSamplerState, since both write to those objects.
 */
#include "platform/d3d9/PipelineState.h"

#include "platform/d3d9/GlFunctions.h"

namespace KavoD3D9
{
namespace
{

// A value without a case, 0 included, becomes GL_ONE.
GLenum BlendFactor(DWORD blend)
{
    switch (blend)
    {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Serves both the depth and the stencil test. D3DCMP_ALWAYS has no case of its own and takes the
// default, as does 0.
GLenum CompareFunction(DWORD function)
{
    switch (function)
    {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The plain names do not pair up: Direct3D's INCR wraps and INCRSAT clamps, while GL's INCR
// clamps. At 255 in an 8-bit buffer, INCRSAT stays at 255 and INCR goes to 0.
GLenum StencilOperation(DWORD operation)
{
    switch (operation)
    {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP is handled by the default, together with modes that have no case.
GLint AddressMode(DWORD address)
{
    switch (address)
    {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Everything but point and none becomes linear, anisotropic filtering included.
GLint Filter(DWORD filter)
{
    return filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR;
}

void Switch(GLenum capability, bool enabled)
{
    if (enabled)
        Gl().Enable(capability);
    else
        Gl().Disable(capability);
}

} // namespace

void PipelineState::CreateSamplers()
{
    Gl().GenSamplers(StageCount, samplers.data());
}

// GL ignores the name 0 when deleting samplers, so zeroing the array makes a second call harmless.
void PipelineState::DestroySamplers()
{
    Gl().DeleteSamplers(StageCount, samplers.data());
    samplers.fill(0);
}

void PipelineState::ResetToDefaults(bool autoDepthStencil)
{
    // States not named below start at 0, which leaves blending, the stencil test and the scissor
    // test off and the stencil reference at 0.
    renderStates.fill(0);
    renderStates[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    renderStates[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    renderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    renderStates[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    renderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    renderStates[D3DRS_LIGHTING] = TRUE;
    renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    for (DWORD stage = 0; stage < StageCount; ++stage)
    {
        samplerStates[stage].fill(0);
        samplerStates[stage][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samplerStates[stage][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samplerStates[stage][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samplerStates[stage][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ApplySampler(stage);
    }
    // The defaults were written straight into renderStates without SetRenderState, so each group
    // has to be sent to GL here.
    ApplyBlend();
    ApplyStencil();
    ApplyDepth();
    ApplyCulling();
    ApplyColorWriteMask();
    Switch(GL_SCISSOR_TEST, false);
}

bool PipelineState::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // D3DRS_MAX_STATE itself is a valid index because the array has one element more. The unsigned
    // cast turns a negative value into a large one, which is refused too.
    if (static_cast<DWORD>(state) > D3DRS_MAX_STATE)
        return false;
    // The value must be stored first: the functions behind Apply read renderStates and are not
    // handed the new value.
    renderStates[state] = value;
    Apply(state);
    return true;
}

bool PipelineState::GetRenderState(D3DRENDERSTATETYPE state, DWORD& value) const
{
    // On failure the caller's value is left untouched.
    if (static_cast<DWORD>(state) > D3DRS_MAX_STATE)
        return false;
    value = renderStates[state];
    return true;
}

bool PipelineState::SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE type, DWORD value)
{
    // Stage 16 and type 14 are the first ones refused; nothing is stored or sent to GL then.
    if (stage >= StageCount || static_cast<DWORD>(type) >= SamplerStateCount)
        return false;
    samplerStates[stage][type] = value;
    ApplySampler(stage);
    return true;
}

// GL's clear obeys the write masks and the scissor test, which is why these get changed around it.
// Depth and stencil functions are sent again along with their masks. Blending and culling are not,
// so code that changes those in GL directly would leave them out of step with renderStates.
void PipelineState::RestoreWriteMasksAndScissorTest() const
{
    ApplyColorWriteMask();
    ApplyDepth();
    ApplyStencil();
    Switch(GL_SCISSOR_TEST, State(D3DRS_SCISSORTESTENABLE) != FALSE);
}

// One changed state sends its whole group again. Setting D3DRS_SRCBLEND alone, for example, calls
// BlendFunc with the new source factor and the stored D3DRS_DESTBLEND.
void PipelineState::Apply(D3DRENDERSTATETYPE state) const
{
    switch (state)
    {
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: ApplyBlend(); break;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK: ApplyStencil(); break;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: ApplyDepth(); break;
    case D3DRS_CULLMODE: ApplyCulling(); break;
    case D3DRS_COLORWRITEENABLE: ApplyColorWriteMask(); break;
    case D3DRS_SCISSORTESTENABLE: Switch(GL_SCISSOR_TEST, State(state) != FALSE); break;
    default: break; // Kept for GetRenderState only (lighting and other fixed-function states).
    }
}

void PipelineState::ApplyBlend() const
{
    Switch(GL_BLEND, State(D3DRS_ALPHABLENDENABLE) != FALSE);
    Gl().BlendFunc(BlendFactor(State(D3DRS_SRCBLEND)), BlendFactor(State(D3DRS_DESTBLEND)));
}

void PipelineState::ApplyStencil() const
{
    // The stencil buffer has 8 bits: reference and masks use their low byte.
    Switch(GL_STENCIL_TEST, State(D3DRS_STENCILENABLE) != FALSE);
    // GL would clamp a reference that is too large, so the low byte is taken first: 0x100 becomes
    // 0, not 255. The mask here affects only the comparison; StencilMask below limits writing.
    Gl().StencilFunc(CompareFunction(State(D3DRS_STENCILFUNC)), static_cast<GLint>(State(D3DRS_STENCILREF) & 0xFF),
                     State(D3DRS_STENCILMASK) & 0xFF);
    Gl().StencilOp(StencilOperation(State(D3DRS_STENCILFAIL)), StencilOperation(State(D3DRS_STENCILZFAIL)),
                   StencilOperation(State(D3DRS_STENCILPASS)));
    Gl().StencilMask(State(D3DRS_STENCILWRITEMASK) & 0xFF);
}

void PipelineState::ApplyDepth() const
{
    // D3DRS_ZENABLE has more than two values: comparing with D3DZB_FALSE lets D3DZB_USEW turn the
    // test on as well.
    Switch(GL_DEPTH_TEST, State(D3DRS_ZENABLE) != D3DZB_FALSE);
    Gl().DepthFunc(CompareFunction(State(D3DRS_ZFUNC)));
    // GL writes no depth while the depth test is off, whatever this mask says.
    Gl().DepthMask(State(D3DRS_ZWRITEENABLE) != FALSE ? GL_TRUE : GL_FALSE);
}

// Only ApplyCulling reads this flag, so an unchanged value needs no GL call and a changed one
// needs nothing but the culling sent again.
void PipelineState::SetUpright(bool uprightTarget)
{
    if (uprightTarget == upright)
        return;
    upright = uprightTarget;
    ApplyCulling();
}

void PipelineState::ApplyCulling() const
{
    // Direct3D's front faces are clockwise on screen. With the image stored upside down in GL, a clockwise
    // triangle is counter-clockwise in GL's window coordinates: GL's default front face.
    const DWORD mode = State(D3DRS_CULLMODE);
    // Any other mode, such as D3DCULL_NONE, turns culling off; the two calls below then have no
    // visible effect.
    Switch(GL_CULL_FACE, mode == D3DCULL_CW || mode == D3DCULL_CCW);
    Gl().FrontFace(upright ? GL_CW : GL_CCW);
    // The Direct3D mode names the winding to discard. D3DCULL_CW discards clockwise triangles,
    // which are the front faces, hence GL_FRONT. The default D3DCULL_CCW discards the back faces.
    // FrontFace has already allowed for the orientation, so this choice does not depend on it.
    Gl().CullFace(mode == D3DCULL_CW ? GL_FRONT : GL_BACK);
}

void PipelineState::ApplyColorWriteMask() const
{
    // One bit per channel: 0xF writes all four, 0x7 writes the colour and keeps the target's
    // alpha.
    const DWORD mask = State(D3DRS_COLORWRITEENABLE);
    Gl().ColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                   (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
}

// A sampler object bound to a texture unit overrides the texture's own parameters, so these
// settings belong to the stage and not to the texture.
void PipelineState::ApplySampler(DWORD stage) const
{
    const auto& states = samplerStates[stage];
    GlFunctions& gl = Gl();
    gl.SamplerParameteri(samplers[stage], GL_TEXTURE_WRAP_S, AddressMode(states[D3DSAMP_ADDRESSU]));
    gl.SamplerParameteri(samplers[stage], GL_TEXTURE_WRAP_T, AddressMode(states[D3DSAMP_ADDRESSV]));
    gl.SamplerParameteri(samplers[stage], GL_TEXTURE_MAG_FILTER, Filter(states[D3DSAMP_MAGFILTER]));
    // Textures have one level, so the mip filter plays no part.
    gl.SamplerParameteri(samplers[stage], GL_TEXTURE_MIN_FILTER, Filter(states[D3DSAMP_MINFILTER]));
}

} // namespace KavoD3D9
