/*
 * Creates and releases the Direct3D 9 objects of a render target in step with its device.
 * Construction and reset lead to Create, loss and destruction to Release, and Release may run
 * repeatedly because it nulls each pointer.
 */
#include "Kavo/render/RenderTargetDX9.h"

#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderTextureDX9.h"

#include <utility>

namespace Kavo
{

RenderTargetDX9::RenderTargetDX9(RenderDeviceDX9& device, const IntegerVector& size, bool depth)
    : RenderTarget(device, size, depth), deviceDX9(device)
{
    // On a lost device the target starts empty and OnDeviceReset fills it.
    if (!device.IsLost())
        Create();
}

RenderTargetDX9::~RenderTargetDX9()
{
    Release();
}

void RenderTargetDX9::OnDeviceLost(RenderDevice&)
{
    Release();
}

void RenderTargetDX9::OnDeviceReset(RenderDevice&)
{
    Create();
}

void RenderTargetDX9::Create()
{
    Release();
    auto* colorTexture = new RenderTextureDX9(deviceDX9, size, RenderTexture::RGBA32, 32, true);
    texture.reset(colorTexture);
    // GetSurfaceLevel adds a reference to the surface, so Release must give it back separately
    // from the texture.
    if (IDirect3DTexture9* direct3DTexture = colorTexture->GetTexture())
        direct3DTexture->GetSurfaceLevel(0, &colorSurface);
    if (depth)
        deviceDX9.GetDirect3DDevice()->CreateDepthStencilSurface(static_cast<UINT>(size.x), static_cast<UINT>(size.y),
                                                                 D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                                 &depthSurface, nullptr);
}

void RenderTargetDX9::Release()
{
    if (depthSurface)
        std::exchange(depthSurface, nullptr)->Release();
    if (colorSurface)
        std::exchange(colorSurface, nullptr)->Release();
    texture.reset();
}

} // namespace Kavo
