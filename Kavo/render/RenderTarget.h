#pragma once

#include "Kavo/application/IntegerVector.h"
#include "Kavo/render/RenderDeviceListener.h"

#include <memory>

namespace Kavo
{

class RenderTexture;

// An off-screen colour target with an optional depth-stencil surface. Its device objects exist only while
// the device is ready: they go with a loss and come back with the reset.
class RenderTarget : public RenderDeviceListener
{
public:
    RenderTarget(RenderDevice& device, const IntegerVector& size, bool depth);
    ~RenderTarget() override;

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    const IntegerVector& GetSize() const { return size; }
    bool HasDepth() const { return depth; }
    // Null while the device is lost.
    RenderTexture* GetTexture() const { return texture.get(); }

protected:
    RenderDevice& device;
    IntegerVector size;
    bool depth;
    std::unique_ptr<RenderTexture> texture;
};

} // namespace Kavo
