/*
 * Registers the target as a listener of its device for exactly its own lifetime, so the device
 * must outlive it.
 */
#include "Kavo/render/RenderTarget.h"

#include "Kavo/render/RenderDevice.h"
#include "Kavo/render/RenderTexture.h"

namespace Kavo
{

RenderTarget::RenderTarget(RenderDevice& device, const IntegerVector& size, bool depth)
    : device(device), size(size), depth(depth)
{
    device.AddListener(this);
}

RenderTarget::~RenderTarget()
{
    device.RemoveListener(this);
}

} // namespace Kavo
