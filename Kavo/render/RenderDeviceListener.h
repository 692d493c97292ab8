#pragma once

namespace Kavo
{

class RenderDevice;

// A device resource that must follow the device through a loss: it releases what the device loses and
// makes it again after the reset. Listeners register with the device that made them.
class RenderDeviceListener
{
public:
    virtual ~RenderDeviceListener() = default;

    virtual void OnDeviceLost(RenderDevice& device) = 0;
    virtual void OnDeviceReset(RenderDevice& device) = 0;
};

} // namespace Kavo
