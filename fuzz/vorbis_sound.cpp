// Feeds arbitrary bytes to the sound reader as an Ogg Vorbis file, as the audio manager plays it:
// the format, the length, a static sound decoded whole, then streaming reads after a seek.
// Decoding a whole sound allocates what it decodes, up to audiere::MaxDecodedSoundBytes: run with
// -malloc_limit_mb=512 and -rss_limit_mb so that anything beyond it is a finding.
#include "fuzz/OggChecksums.h"
#include "platform/audiere/OpenAlStream.h"
#include "platform/audiere/audiere.h"

#include <cstdint>
#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    KavoFuzz::FixOggChecksums(bytes);
    audiere::FilePtr file(audiere::CreateMemoryFile(bytes.data(), static_cast<int>(size)));
    audiere::SampleSourcePtr source(audiere::OpenSampleSource(file));
    if (!source)
        return 0;
    audiere::Pcm pcm;
    if (!audiere::DescribePcm(*source, pcm))
        return 0;
    const int length = source->getLength();
    audiere::ReadAllPcm(*source, pcm, audiere::MaxDecodedSoundBytes);
    // Streaming: a seek into the sound, then a few buffers' worth.
    source->setPosition(length > 0 ? length / 2 : 0);
    std::vector<short> buffer(4096 * static_cast<std::size_t>(pcm.channels));
    for (int piece = 0; piece < 4 && source->read(4096, buffer.data()) > 0; ++piece)
    {
    }
    source->reset();
    source->read(4096, buffer.data());
    return 0;
}
