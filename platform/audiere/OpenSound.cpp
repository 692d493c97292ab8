/*
 * Entry points that open a sound source on a device, either as a stream or as a decoded sound.
 * Both go through OpenOnDevice, which checks the arguments and settles the failure code, and
 * differ only in the opener they pass to it.
 */
#include "platform/audiere/OpenAlDecodedSound.h"
#include "platform/audiere/OpenAlStream.h"

namespace audiere
{
namespace
{

// Runs open(device, why) on the OpenAL device; failure (when given) says why nothing was opened.
template <typename Opened, typename Open>
Opened* OpenOnDevice(const AudioDevicePtr& device, const SampleSourcePtr& source, OpenSoundFailure* failure,
                     const Open& open)
{
    OpenSoundFailure ignored = OpenSoundFailure::None;
    OpenSoundFailure& why = failure ? *failure : ignored;
    // Set before anything can fail, so a null source, a device of another kind or an opener that
    // returns null without a reason all report Unplayable. An opener overwrites it when it knows
    // more, such as UnsupportedFormat.
    why = OpenSoundFailure::Unplayable;
    OpenAlDevicePtr openAl = dynamic_cast<OpenAlDevice*>(device.get());
    if (!openAl || !source)
        return nullptr;
    Opened* opened = open(openAl, why);
    // Replaces the Unplayable set above, which a successful opener may leave untouched.
    if (opened)
        why = OpenSoundFailure::None;
    return opened;
}

} // namespace

OutputStream* OpenSound(const AudioDevicePtr& device, const SampleSourcePtr& source, bool streaming,
                        OpenSoundFailure* failure)
{
    return OpenOnDevice<OutputStream>(device, source, failure,
                                      [&](const OpenAlDevicePtr& openAl, OpenSoundFailure& why) {
                                          return streaming ? OpenStreamingStream(openAl, source, why)
                                                           : OpenStaticStream(openAl, source, why);
                                      });
}

DecodedSound* DecodeSound(const AudioDevicePtr& device, const SampleSourcePtr& source, OpenSoundFailure* failure)
{
    return OpenOnDevice<DecodedSound>(device, source, failure,
                                      [&](const OpenAlDevicePtr& openAl, OpenSoundFailure& why) {
                                          return DecodeWhole(openAl, source, why);
                                      });
}

} // namespace audiere
