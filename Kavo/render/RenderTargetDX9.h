#pragma once

#include "Kavo/render/RenderTarget.h"

#include "platform/d3d9/d3d9.h"

namespace Kavo
{

class RenderDeviceDX9;

// The colour surface is level 0 of an RGBA32 render-target texture; the depth-stencil surface is D24S8,
// like the back buffer's.
class RenderTargetDX9 : public RenderTarget
{
public:
    RenderTargetDX9(RenderDeviceDX9& device, const IntegerVector& size, bool depth);
    ~RenderTargetDX9() override;

    void OnDeviceLost(RenderDevice& device) override;
    void OnDeviceReset(RenderDevice& device) override;

    // Null while the device is lost.
    IDirect3DSurface9* GetColorSurface() const { return colorSurface; }
    IDirect3DSurface9* GetDepthSurface() const { return depthSurface; }

private:
    void Create();
    void Release();

    RenderDeviceDX9& deviceDX9;
    IDirect3DSurface9* colorSurface = nullptr;
    IDirect3DSurface9* depthSurface = nullptr;
};

} // namespace Kavo
