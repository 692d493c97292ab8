#include "platform/audiere/OpenAlStream.h"

namespace audiere
{

OutputStream* OpenSound(const AudioDevicePtr& device, const SampleSourcePtr& source, bool streaming)
{
    OpenAlDevicePtr openAl = dynamic_cast<OpenAlDevice*>(device.get());
    if (!openAl || !source)
        return nullptr;
    return streaming ? OpenStreamingStream(openAl, source) : OpenStaticStream(openAl, source);
}

} // namespace audiere
