// Render state, clearing and drawing of the Direct3D 9 device.

#include "Kavo/render/RenderDeviceDX9.h"

#include "Kavo/application/Matrix.h"
#include "Kavo/render/GeometryBatch.h"
#include "Kavo/render/RenderTargetDX9.h"
#include "Kavo/render/RenderTextureDX9.h"
#include "Kavo/render/ShaderDX9.h"
#include "Kavo/render/VertexBufferDX9.h"

namespace Kavo
{
namespace
{

// The engine's values of these enumerations are the Direct3D ones minus 1.
D3DPRIMITIVETYPE ToDirect3D(PrimitiveType::Type type)
{
    // The range check comes before the cast because callers pass a plain int cast to the
    // enumeration. TriangleStrip, 4, becomes 5, while a value outside 0 to 5 is drawn as a
    // triangle list.
    return type >= PrimitiveType::PointList && type <= PrimitiveType::TriangleFan
               ? static_cast<D3DPRIMITIVETYPE>(type + 1)
               : D3DPT_TRIANGLELIST;
}

// Blend factors need a table because Direct3D puts the colour factors between one and source
// alpha: SrcAlpha is 2 here but 5 there, so adding 1 would pick a colour factor. Zero and unknown
// values both end in the default case.
DWORD ToDirect3D(BlendFactor::Type factor)
{
    switch (factor)
    {
    case BlendFactor::One: return D3DBLEND_ONE;
    case BlendFactor::SrcAlpha: return D3DBLEND_SRCALPHA;
    case BlendFactor::InvSrcAlpha: return D3DBLEND_INVSRCALPHA;
    case BlendFactor::DestAlpha: return D3DBLEND_DESTALPHA;
    case BlendFactor::InvDestAlpha: return D3DBLEND_INVDESTALPHA;
    default: return D3DBLEND_ZERO;
    }
}

DWORD ToDirect3D(CompareFunction::Type function)
{
    // LessEqual, 3, becomes D3DCMP_LESSEQUAL, 4. A value outside the enumeration compares for
    // equality.
    return function >= CompareFunction::Never && function <= CompareFunction::Always ? DWORD(function) + 1
                                                                                      : DWORD(D3DCMP_EQUAL);
}

DWORD ToDirect3D(StencilOperation::Type operation)
{
    // An operation outside the enumeration leaves the stencil value as it is.
    return operation >= StencilOperation::Keep && operation <= StencilOperation::Decrement
               ? DWORD(operation) + 1
               : DWORD(D3DSTENCILOP_KEEP);
}

// Sets shrinking and enlarging alike; the mip filter keeps whatever the device has.
void SetFilter(IDirect3DDevice9* device, DWORD stage, D3DTEXTUREFILTERTYPE filter)
{
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
}

// Clamping keeps a sample at the edge of a texture from wrapping round and mixing in texels of the
// opposite edge.
void SetClamp(IDirect3DDevice9* device, DWORD stage)
{
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

} // namespace

// Brings the device and this object's record of it to one known state. RenderSystem::OnDeviceReset
// assumes the same blend states, so a change to the blending here must be made there too.
void RenderDeviceDX9::SetDefaultStates()
{
    // Direct3D forgets every binding in a reset; so does the device.
    for (int stage = 0; stage < StageCount; ++stage)
        device->SetTexture(stage, nullptr);
    // These are plain pointers to the engine's textures, so they must be dropped together with the
    // device's own bindings.
    boundTextures.fill(nullptr);
    paletteBound = false;
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Everything is drawn flat, in order: Direct3D's depth test (on with an automatic depth-stencil
    // surface) would only cost time.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    // Stages 0 and 1 take textures and stages 2 and 3 their palettes, because SetTexture puts the
    // palette of a stage two stages higher.
    for (DWORD stage = 0; stage < 4; ++stage)
        SetClamp(device, stage);
    // A palette lookup must return one exact entry; linear filtering would mix neighbouring
    // colours. SetTexture changes the filter of the texture's own stage but not of the palette's,
    // so this setting has to hold from here on.
    SetFilter(device, 2, D3DTEXF_POINT);
    SetFilter(device, 3, D3DTEXF_POINT);
}

void RenderDeviceDX9::SetViewport(const IntRect& rect)
{
    // The casts need a position and size of 0 or more: -1 would turn into 4294967295.
    const D3DVIEWPORT9 viewport = {static_cast<DWORD>(rect.position.x), static_cast<DWORD>(rect.position.y),
                                   static_cast<DWORD>(rect.size.x), static_cast<DWORD>(rect.size.y), 0.0f, 1.0f};
    device->SetViewport(&viewport);
}

void RenderDeviceDX9::SetScissorEnabled(bool enabled)
{
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, enabled ? TRUE : FALSE);
}

void RenderDeviceDX9::SetScissorRect(const IntRect& rect)
{
    // Direct3D wants edges rather than a size, with right and bottom exclusive: position (10, 20)
    // and size (100, 50) give 10, 20, 110, 70. The rectangle has no effect until SetScissorEnabled
    // turns the test on.
    const RECT scissor = {rect.position.x, rect.position.y, rect.position.x + rect.size.x,
                          rect.position.y + rect.size.y};
    device->SetScissorRect(&scissor);
}

// Widens the 2D matrix to the 4x4 one the shaders take. Points are row vectors, so the translation
// in m[2] moves to the fourth row: x becomes x * m[0][0] + y * m[1][0] + m[2][0]. Z and w pass
// through unchanged.
void RenderDeviceDX9::SetViewProjection(const Matrix& m)
{
    const float rows[16] = {m.m[0][0], m.m[0][1], 0, 0, m.m[1][0], m.m[1][1], 0, 0,
                            0,         0,         1, 0, m.m[2][0], m.m[2][1], 0, 1};
    // The copy is kept because SetShader hands it to each shader that becomes current later.
    std::copy(std::begin(rows), std::end(rows), viewProjection);
    if (currentShader)
        currentShader->SetMatrix("view_proj", viewProjection);
}

// Binds a texture and, if it has one, its palette, then picks the built-in shader that fits. A
// stage out of range is ignored and null unbinds the stage.
void RenderDeviceDX9::SetTexture(int stage, RenderTexture* texture)
{
    if (stage < 0 || stage >= StageCount)
        return;
    paletteBound = false;
    auto* textureDX9 = static_cast<RenderTextureDX9*>(texture);
    boundTextures[stage] = textureDX9;
    if (textureDX9)
    {
        device->SetTexture(stage, textureDX9->GetTexture());
        if (IDirect3DTexture9* palette = textureDX9->GetPaletteTexture())
        {
            // The palette of stage 0 goes to stage 2 and that of stage 1 to stage 3.
            device->SetTexture(stage + 2, palette);
            // The texels are palette indices here, so they must not be blended: halfway between 10
            // and 20 lies index 15, which may be an unrelated colour.
            SetFilter(device, stage, D3DTEXF_POINT);
            paletteBound = true;
        }
        else
            SetFilter(device, stage, D3DTEXF_LINEAR);
    }
    else
        device->SetTexture(stage, nullptr);
    // This must come last, as the choice depends on paletteBound.
    ChooseAutoShader();
}

// Removes a dying texture from every stage that holds it. The texture must still be intact,
// because it is asked for its palette here.
void RenderDeviceDX9::OnTextureDeleted(RenderTextureDX9* texture)
{
    bool wasBound = false;
    for (int stage = 0; stage < StageCount; ++stage)
    {
        if (boundTextures[stage] != texture)
            continue;
        boundTextures[stage] = nullptr;
        wasBound = true;
        // Without a device there is nothing to unbind, but the record above still has to be
        // cleared, or it would keep a dangling pointer.
        if (!device)
            continue;
        device->SetTexture(stage, nullptr);
        if (texture->GetPaletteTexture() && stage + 2 < StageCount)
            device->SetTexture(stage + 2, nullptr);
    }
    // Losing a texture without a palette does not change which shader fits, so the choice is made
    // again just for one with a palette.
    if (wasBound && texture->GetPaletteTexture())
    {
        paletteBound = false;
        ChooseAutoShader();
    }
}

// Null returns to the back buffer and depth-stencil surface saved by the device. Direct3D sets the
// viewport to the whole new target here, so a caller that wants another viewport must set it
// afterwards.
void RenderDeviceDX9::SetRenderTarget(RenderTarget* target)
{
    auto* targetDX9 = static_cast<RenderTargetDX9*>(target);
    device->SetRenderTarget(0, targetDX9 ? targetDX9->GetColorSurface() : savedBackBuffer);
    device->SetDepthStencilSurface(targetDX9 ? targetDX9->GetDepthSurface() : savedDepthStencil);
}

void RenderDeviceDX9::SetAlphaBlendEnabled(bool enabled)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, enabled ? TRUE : FALSE);
}

void RenderDeviceDX9::SetBlendFunc(BlendFactor::Type source, BlendFactor::Type destination)
{
    device->SetRenderState(D3DRS_SRCBLEND, ToDirect3D(source));
    device->SetRenderState(D3DRS_DESTBLEND, ToDirect3D(destination));
}

void RenderDeviceDX9::SetColorWriteMask(bool red, bool green, bool blue, bool alpha)
{
    // A channel left out of the mask keeps its old value in the target. Red and alpha alone, for
    // example, give 1 | 8 = 9.
    const DWORD mask = (red ? D3DCOLORWRITEENABLE_RED : 0) | (green ? D3DCOLORWRITEENABLE_GREEN : 0) |
                       (blue ? D3DCOLORWRITEENABLE_BLUE : 0) | (alpha ? D3DCOLORWRITEENABLE_ALPHA : 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
}

void RenderDeviceDX9::SetStencilEnabled(bool enabled)
{
    device->SetRenderState(D3DRS_STENCILENABLE, enabled ? TRUE : FALSE);
}

void RenderDeviceDX9::SetStencilFunc(CompareFunction::Type function, unsigned reference, unsigned mask)
{
    device->SetRenderState(D3DRS_STENCILFUNC, ToDirect3D(function));
    // Reference and mask are cut to the 8 bits of a stencil value, so 256 becomes 0. Both the
    // reference and the stored value are masked before they are compared.
    device->SetRenderState(D3DRS_STENCILREF, reference & 0xFF);
    device->SetRenderState(D3DRS_STENCILMASK, mask & 0xFF);
}

void RenderDeviceDX9::SetStencilOps(StencilOperation::Type fail, StencilOperation::Type depthFail,
                                    StencilOperation::Type pass)
{
    device->SetRenderState(D3DRS_STENCILFAIL, ToDirect3D(fail));
    // With the depth test off, as SetDefaultStates leaves it, this operation does not come into
    // play.
    device->SetRenderState(D3DRS_STENCILZFAIL, ToDirect3D(depthFail));
    device->SetRenderState(D3DRS_STENCILPASS, ToDirect3D(pass));
}

void RenderDeviceDX9::Clear(unsigned flags, unsigned color, float depth, unsigned stencil)
{
    // The flag bits equal Direct3D's own, so they need no mapping. With no rectangles given, the
    // clear reaches just the current viewport.
    device->Clear(0, nullptr, flags & ClearFlags::All, color, depth, stencil & 0xFF);
}

void RenderDeviceDX9::BeginScene()
{
    ClearStencilOfWholeTarget();
    device->BeginScene();
}

// Stencil clipping counts nesting depths up from 0 in every frame; a reset, a first frame or a frame cut
// short between a push and its pop would leave other values behind.
void RenderDeviceDX9::ClearStencilOfWholeTarget()
{
    // The call adds a reference to the surface, which is why it is released below once its size is
    // known. Without a depth-stencil surface there is no stencil to clear.
    IDirect3DSurface9* depthStencil = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&depthStencil)) || !depthStencil)
        return;
    D3DSURFACE_DESC desc{};
    depthStencil->GetDesc(&desc);
    depthStencil->Release();
    // A clear stops at the viewport, so the viewport is widened to the whole surface and put back
    // afterwards. Otherwise stencil values outside a smaller viewport would survive.
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    const D3DVIEWPORT9 whole = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    device->SetViewport(&whole);
    // Depth is cleared with it: the depth test is off, and the packed depth-stencil buffer clears whole far
    // faster than its stencil bits alone.
    device->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetViewport(&viewport);
}

void RenderDeviceDX9::EndScene()
{
    device->EndScene();
}

void RenderDeviceDX9::Present()
{
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Draws what has been written to the buffer: the counts come from the used bytes, not from its
// capacity. A null buffer, or one without a Direct3D buffer behind it, draws nothing.
void RenderDeviceDX9::DrawVertexBuffer(VertexBuffer* buffer)
{
    auto* bufferDX9 = static_cast<VertexBufferDX9*>(buffer);
    if (!bufferDX9 || !bufferDX9->GetVertexBuffer())
        return;
    BindVertexBuffer(bufferDX9);
    const PrimitiveDescriptor& descriptor = bufferDX9->GetDescriptor();
    const unsigned vertexBytes = bufferDX9->GetUsedVertexBytes();
    const unsigned primitives = descriptor.GetPrimitiveCount(vertexBytes, bufferDX9->GetUsedIndexBytes());
    const D3DPRIMITIVETYPE type = ToDirect3D(static_cast<PrimitiveType::Type>(descriptor.type));
    if (primitives > 0 && descriptor.indexed)
        device->DrawIndexedPrimitive(type, 0, 0, descriptor.GetVertexCount(vertexBytes), 0, primitives);
    else if (primitives > 0)
        device->DrawPrimitive(type, 0, primitives);
    // The device holds a reference to a bound buffer, so it is unbound as soon as the draw is
    // issued.
    BindVertexBuffer(nullptr);
}

// Draws straight from the batch's own memory, without a vertex buffer. The indices are 16 bits
// wide. An empty batch still switches the vertex format, and with it perhaps the shader.
void RenderDeviceDX9::DrawGeometry(const GeometryBatch& batch)
{
    const PrimitiveDescriptor& descriptor = batch.GetDescriptor();
    SetVertexFormat(descriptor.format);
    const unsigned primitives = batch.GetPrimitiveCount();
    if (primitives == 0)
        return;
    const D3DPRIMITIVETYPE type = ToDirect3D(static_cast<PrimitiveType::Type>(descriptor.type));
    const UINT stride = static_cast<UINT>(descriptor.stride);
    if (descriptor.indexed)
        device->DrawIndexedPrimitiveUP(type, 0, batch.GetVertexCount(), primitives, batch.GetIndexData(),
                                       D3DFMT_INDEX16, batch.GetVertexData(), stride);
    else
        device->DrawPrimitiveUP(type, primitives, batch.GetVertexData(), stride);
}

void RenderDeviceDX9::SetVertexFormat(int format)
{
    if (format == currentVertexFormat)
        return;
    // The format is recorded before ChooseAutoShader reads it, and even without a device. Formats
    // outside 1 to 3 get no declaration.
    currentVertexFormat = format;
    if (device)
        device->SetVertexDeclaration(format > VertexFormat::None && format < VertexFormat::Count ? declarations[format]
                                                                                                 : nullptr);
    ChooseAutoShader();
}

// Must run after every change of vertex format or palette use, the two values it depends on.
void RenderDeviceDX9::ChooseAutoShader()
{
    SetAutoShader(GetBuiltInShader(GetShaderKind(currentVertexFormat, paletteBound)));
}

// Null unbinds vertices and indices but leaves the vertex format and shader in place, so the next
// buffer of the same format needs no new declaration.
void RenderDeviceDX9::BindVertexBuffer(VertexBuffer* buffer)
{
    if (!device)
        return;
    auto* bufferDX9 = static_cast<VertexBufferDX9*>(buffer);
    if (bufferDX9)
    {
        SetVertexFormat(bufferDX9->GetDescriptor().format);
        device->SetStreamSource(0, bufferDX9->GetVertexBuffer(), 0,
                                static_cast<UINT>(bufferDX9->GetDescriptor().stride));
        device->SetIndices(bufferDX9->GetIndexBuffer());
    }
    else
    {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
}

void RenderDeviceDX9::SetShader(Shader* shader)
{
    auto* shaderDX9 = static_cast<ShaderDX9*>(shader);
    if (shaderDX9 == currentShader)
        return;
    currentShader = shaderDX9;
    if (!device)
        return;
    if (shaderDX9)
    {
        shaderDX9->Apply();
        device->SetVertexShader(shaderDX9->GetVertexShader());
        device->SetPixelShader(shaderDX9->GetPixelShader());
        // SetViewProjection reaches just the shader that is current at the time, so a newly chosen
        // one has to be given the stored matrix here.
        shaderDX9->SetMatrix("view_proj", viewProjection);
    }
    else
    {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}

// The shader is unbound first, while its object still exists, and then removed from the device's
// other records even if it was not current.
void RenderDeviceDX9::OnShaderDeleted(ShaderDX9* shader)
{
    if (shader == currentShader)
        SetShader(nullptr);
    ForgetShader(shader);
}

} // namespace Kavo
