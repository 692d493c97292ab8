// Sound files that declare nonsense or decode to far more than they claim: each is refused or kept
// within bounds, never handed to the decoder in a state that makes it divide by zero, seek into the
// blue or decode into unbounded memory.
#include "AudioTestSupport.h"
#include "OggEditing.h"
#include "OggTone.h"
#include "platform/audiere/OpenAlStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace KavoTest;
using audiere::testing::DeviceKind;

namespace
{

// Every test that starts from Ogg bytes takes the same two steps: a memory file, then a sample
// source over it. A refusal comes back as a null source, so a test must assert on the pointer, or
// use bytes known to open, before calling through it.
audiere::SampleSourcePtr OpenSource(const std::vector<unsigned char>& bytes)
{
    audiere::FilePtr file = audiere::CreateMemoryFile(bytes.data(), static_cast<int>(bytes.size()));
    return audiere::OpenSampleSource(file);
}

// A path that cannot be opened gives an empty vector, not an error, so callers must check for that
// before they draw conclusions from the bytes. A relative path is taken from the working directory
// of the test process.
std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Joins two complete Ogg files into one with two sections. Logical streams in one file need
// different serial numbers, and EncodeOggTone writes 1 on every file, so the second becomes 2.
// This must happen before the join, because SetSerialNumber renumbers every page it finds. The
// arguments are copies, so callers can pass the same tone twice.
std::vector<unsigned char> Chained(std::vector<unsigned char> first, std::vector<unsigned char> second)
{
    SetSerialNumber(second, 2);
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Silence without end, or up to what it claims; counts the frames it hands out.
class EndlessSource : public audiere::SampleSource
{
public:
    // A claimedLength of 0 stands for a source that states no length.
    explicit EndlessSource(int claimedLength = 0) : claimedLength(claimedLength) {}

    void getFormat(int& channelCount, int& sampleRate, audiere::SampleFormat& format) override
    {
        channelCount = 2;
        sampleRate = 44100;
        format = audiere::SF_S16;
    }
    // Always fills the whole request and pays no heed to claimedLength, so only a limit kept by
    // the caller ends the reading. That lets a test tell a trusted claim from a real count of
    // decoded frames.
    int read(int frameCount, void* buffer) override
    {
        // A frame is two channels of 16 bits, hence 4 bytes: a request for 1000 frames clears 4000
        // bytes.
        std::memset(buffer, 0, static_cast<std::size_t>(frameCount) * 4);
        framesRead += frameCount;
        return frameCount;
    }
    void reset() override {}
    bool isSeekable() override { return false; }
    int getLength() override { return claimedLength; }
    void setPosition(int) override {}
    int getPosition() override { return 0; }

    const int claimedLength;
    // Neither reset nor setPosition touches this, so it is the total over the source's life. It is
    // wider than int so that a reader that runs on does not overflow it at once.
    long long framesRead = 0;
};

// Each case starts from a file that is sound in itself, spoils one property and expects no source
// at all. The last check turns this round: two sections of equal format must still open, so a
// blanket refusal of chained files would fail.
TEST(DamagedSound, FilesDeclaringImpossibleFormatsOrLengthsAreRefused)
{
    const std::vector<unsigned char> mono = EncodeOggTone({1, 441.0, 0.3, 0.5});
    const std::vector<unsigned char> stereo = EncodeOggTone({2, 441.0, 0.3, 0.5});
    // Seeking bisects a section's pages only when they span 64 KiB or more.
    const std::vector<unsigned char> longTone = EncodeOggTone({2, 441.0, 30.0, 0.5});
    ASSERT_GT(longTone.size(), 65536u);
    const struct
    {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
        // The input before damage. The chained cases are already wrong as built, so their damage
        // function does nothing.
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"sample rate 0", [](auto& b) { SetVorbisFormat(b, 1, 0); }, mono},
        {"no channels", [](auto& b) { SetVorbisFormat(b, 0, 44100); }, mono},
        {"sample rate 500 Hz", [](auto& b) { SetVorbisFormat(b, 1, 500); }, mono},
        {"sample rate 1 MHz", [](auto& b) { SetVorbisFormat(b, 1, 1000000); }, mono},
        {"sample rate beyond an int", [](auto& b) { SetVorbisFormat(b, 1, 0xFFFFFFF0u); }, mono},
        {"no frames (a seek would divide by the length)", [](auto& b) { SetDeclaredLength(b, 0); }, longTone},
        {"a negative length", [](auto& b) { SetDeclaredLength(b, -4096); }, longTone},
        {"more frames than an int counts", [](auto& b) { SetDeclaredLength(b, 1ll << 33); }, mono},
        {"sections of different channel counts", [](auto&) {}, Chained(mono, stereo)},
        {"sections of different sample rates", [](auto&) {}, Chained(mono, [&] {
             // The rate has to change before the files are joined, since SetVorbisFormat edits
             // only the first page of what it is given. After the join it would alter the first
             // section instead.
             auto second = mono;
             SetVorbisFormat(second, 1, 22050);
             return second;
         }())},
    };
    for (const auto& c : cases)
    {
        // The table is const and the damage works in place, so each case spoils its own copy.
        std::vector<unsigned char> bytes = c.bytes;
        c.damage(bytes);
        EXPECT_FALSE(OpenSource(bytes)) << c.name;
    }
    // A codebook whose tables cannot be built: libvorbis would later decode with half-built ones
    // and divide by zero (a seek, after a first read that failed).
    const std::vector<unsigned char> brokenCodebook = ReadBytes("data/audio/BrokenCodebook.ogg");
    // Without this check a missing data file would be read as no bytes, be refused as well, and
    // let the test pass without trying the codebook.
    ASSERT_FALSE(brokenCodebook.empty());
    EXPECT_FALSE(OpenSource(brokenCodebook));

    audiere::SampleSourcePtr sections = OpenSource(Chained(mono, mono));
    ASSERT_TRUE(sections) << "sections of one format are one sound";
    // Both sections count: two tones of 0.3 s at 44.1 kHz make about 26460 frames, not the 13230
    // of one.
    EXPECT_EQ(sections->getLength(), 2 * OpenSource(mono)->getLength());
}

// Checks only the range from 0 to the declared length, not the exact place a wild seek lands on.
// The second case declares half of the 44100 encoded frames, so the decoder holds real audio
// beyond the point that positions may reach.
TEST(DamagedSound, PositionsStayWithinTheDeclaredLength)
{
    std::vector<unsigned char> bytes = EncodeOggTone({1, 441.0, 1.0, 0.5});
    const int frames = OpenSource(bytes)->getLength();
    ASSERT_GT(frames, 40000);
    const struct
    {
        const char* name;
        int declared;
    } cases[] = {{"as encoded", frames}, {"less than it holds", frames / 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Writes an absolute value into the last page, so the same bytes serve both cases and the
        // second simply replaces the first.
        SetDeclaredLength(bytes, c.declared);
        audiere::SampleSourcePtr source = OpenSource(bytes);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->getLength(), c.declared);
        // Room for twice the encoded frames of one channel, which matches the oversized read
        // further down.
        std::vector<short> buffer(static_cast<std::size_t>(frames) * 2);

        // The int extremes catch arithmetic that would overflow before a clamp is applied; the
        // nearer values catch a missing clamp.
        for (int asked : {-100, INT_MIN, c.declared + 1000, INT_MAX})
        {
            source->setPosition(asked);
            const int position = source->getPosition();
            EXPECT_GE(position, 0) << asked;
            EXPECT_LE(position, c.declared) << asked;
        }
        source->read(frames * 2, buffer.data());
        EXPECT_LE(source->getPosition(), c.declared) << "after decoding past the declared end";

        source->reset();
        EXPECT_EQ(source->getPosition(), 0);
        EXPECT_GT(source->read(1000, buffer.data()), 0) << "plays again after the far seeks";
    }
}

// The limit of 1048576 bytes is 262144 stereo frames of 16 bits. The claims lie below, at and far
// above what is allowed, yet the source never ends, so each must be refused, whatever it claims.
TEST(DamagedSound, DecodingWholeStopsAtTheLimit)
{
    const std::size_t limit = 1 << 20;
    const std::size_t limitFrames = limit / 4;
    const struct
    {
        const char* name;
        int claimed;
    } cases[] = {{"claims nothing", 0}, {"claims less than the limit", 1000}, {"claims more", INT_MAX}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EndlessSource source(c.claimed);
        audiere::Pcm pcm;
        ASSERT_TRUE(audiere::DescribePcm(source, pcm));
        EXPECT_FALSE(audiere::ReadAllPcm(source, pcm, limit));
        EXPECT_TRUE(pcm.samples.empty());
        // An empty vector may still own its memory, so the capacity is checked as well as the
        // size.
        EXPECT_EQ(pcm.samples.capacity(), 0u) << "the decoded part is given back";
        // One frame past the limit may be read, since that is how a reader learns that the sound
        // goes on.
        EXPECT_LE(source.framesRead, static_cast<long long>(limitFrames) + 1);
    }

    // A sound of exactly the limit is whole; one frame more is not.
    const std::vector<unsigned char> bytes = EncodeOggTone({2, 441.0, 0.5, 0.5});
    const std::size_t toneBytes = static_cast<std::size_t>(OpenSource(bytes)->getLength()) * 4;
    // For 22050 frames toneBytes is 88200. Taking off 4 bytes removes exactly one stereo frame,
    // the smallest step that must turn success into refusal.
    for (const std::size_t allowed : {toneBytes, toneBytes - 4})
    {
        audiere::SampleSourcePtr tone = OpenSource(bytes);
        audiere::Pcm pcm;
        ASSERT_TRUE(audiere::DescribePcm(*tone, pcm));
        EXPECT_EQ(audiere::ReadAllPcm(*tone, pcm, allowed), allowed == toneBytes) << allowed;
        EXPECT_EQ(pcm.samples.size() * sizeof(short), allowed == toneBytes ? toneBytes : 0u);
    }
}

// Covers both ways to exceed MaxDecodedSoundBytes. A claim that is too long must be refused before
// a single frame is read; a source that claims nothing is caught while decoding, at most one frame
// past the limit. Streaming must accept the same sources, as it need not hold them whole.
TEST(DamagedSound, SoundsTooLongToDecodeWholeAreRefusedUnlessStreamed)
{
    audiere::testing::ScopedDeviceKind kind(DeviceKind::Loopback);
    audiere::AudioDevicePtr device = audiere::OpenDevice("");
    ASSERT_TRUE(device);
    const int framesInLimit = static_cast<int>(audiere::MaxDecodedSoundBytes / 4);
    const struct
    {
        const char* name;
        int claimed;
        long long mostFramesRead;
    } cases[] = {
        {"claims more than the limit", framesInLimit + 1, 0},
        {"claims nothing and never ends", 0, framesInLimit + 1LL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Held by its own reference, because framesRead is read after OpenSound has returned and
        // may have let go of the source.
        audiere::RefPtr<EndlessSource> source(new EndlessSource(c.claimed));
        audiere::OpenSoundFailure failure = audiere::OpenSoundFailure::None;
        EXPECT_FALSE(audiere::OpenSound(device, source.get(), false, &failure));
        EXPECT_EQ(failure, audiere::OpenSoundFailure::TooLongToDecode);
        EXPECT_LE(source->framesRead, c.mostFramesRead);

        audiere::OutputStreamPtr streamed = audiere::OpenSound(device, source.get(), true, &failure);
        EXPECT_TRUE(streamed);
        // The variable still holds TooLongToDecode from the refused call, so this also shows that
        // a success writes None over it.
        EXPECT_EQ(failure, audiere::OpenSoundFailure::None);
    }
}

} // namespace
