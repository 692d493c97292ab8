#include "platform/audiere/OpenAlStream.h"

namespace audiere
{

OutputStream* OpenSound(const AudioDevicePtr& device, const SampleSourcePtr& source, bool streaming,
                        OpenSoundFailure* failure)
{
    OpenSoundFailure ignored = OpenSoundFailure::None;
    OpenSoundFailure& why = failure ? *failure : ignored;
    why = OpenSoundFailure::Unplayable;
    OpenAlDevicePtr openAl = dynamic_cast<OpenAlDevice*>(device.get());
    if (!openAl || !source)
        return nullptr;
    OutputStream* stream = streaming ? OpenStreamingStream(openAl, source, why) : OpenStaticStream(openAl, source, why);
    if (stream)
        why = OpenSoundFailure::None;
    return stream;
}

} // namespace audiere
