/*
 * Plays one video by passing a fixed set of frame buffers between the caller and the decoding
 * workers. A worker takes a buffer from unused, decodes into it without the lock and appends it to
 * ready; the caller's clock decides when the front of ready is due, and popping or dropping it
 * returns the buffer. A seek empties ready and raises a generation number, by which a worker
 * recognises that its result is stale. Frames carry the round they were decoded in, so the order
 * holds across automatic restarts.
 */
#include "platform/theoraplayer/TheoraVideoClip.h"

#include "platform/theoraplayer/PictureConverter.h"
#include "platform/theoraplayer/TheoraDataSource.h"
#include "platform/theoraplayer/TheoraStream.h"
#include "platform/theoraplayer/TheoraVideoManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// Clock comparisons allow for the rounding of float time steps that add up to a frame time.
constexpr double TimeTolerance = 1e-6;
// The frames decoded ahead hold at most this many bytes together (at least one frame is kept):
// the count comes from model data, and a thousand large frames would not fit in memory.
constexpr std::size_t PrecachedBytesBudget = 256u << 20;

// At 1920 x 1080 a frame takes 8,294,400 bytes, so 32 fit and a request for 50 is cut to 32. A
// clip of zero width, such as half of a one-pixel picture, would otherwise divide by zero.
int PrecachedCountWithinBudget(int wanted, int width, int height)
{
    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const std::size_t fitting = frameBytes == 0 ? PrecachedBytesBudget : PrecachedBytesBudget / frameBytes;
    return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(wanted), fitting)));
}
} // namespace

// Expects a stream that Open has accepted: the frame rate is then not zero and there is at least
// one frame. All buffers are allocated here and owned by frames; ready and unused only pass
// pointers to them around.
TheoraVideoClip::TheoraVideoClip(TheoraVideoManager& manager, std::unique_ptr<TheoraDataSource> dataSource,
                                 std::unique_ptr<TheoraPlayer::TheoraStream> theoraStream,
                                 TheoraOutputMode mode, int precached)
    : manager(manager), source(std::move(dataSource)), stream(std::move(theoraStream)), outputMode(mode),
      precachedCount(precached)
{
    name = source->repr();
    const th_info& info = stream->Info();
    width = static_cast<int>(mode == TH_BGRA ? info.pic_width / 2 : info.pic_width);
    height = static_cast<int>(info.pic_height);
    fps = static_cast<double>(info.fps_numerator) / info.fps_denominator;
    frameCount = stream->FrameCount();
    duration = static_cast<double>(frameCount) / fps;
    precachedCount = PrecachedCountWithinBudget(precached, width, height);
    for (int i = 0; i < precachedCount; ++i)
    {
        frames.push_back(std::make_unique<TheoraVideoFrame>(width, height));
        unused.push_back(frames.back().get());
    }
}

TheoraVideoClip::~TheoraVideoClip() = default;

float TheoraVideoClip::getTimePosition() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<float>(time);
}

void TheoraVideoClip::update(float timeDelta)
{
    // Written as a negated comparison so that NaN is turned away too.
    if (!(timeDelta > 0) || !std::isfinite(timeDelta))
        return;
    bool dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (paused)
            return;
        time += timeDelta;
        if (time >= duration)
        {
            if (autoRestart)
            {
                // A large step can cross several rounds: with a duration of 10, a clock of 30.5
                // gives 3 rounds and a position of 0.5. The cap on rounds keeps the conversion to
                // int in range.
                const double rounds = std::floor(time / duration);
                time = std::max(0.0, time - rounds * duration);
                timeIteration += static_cast<int>(std::min(rounds, 1e6));
            }
            else
                time = duration;
        }
        dropped = DropLateFrames();
    }
    if (dropped)
        WakeWorkers();
}

// Leaves the frame at the front of the queue, so repeated calls give the same one until it is
// popped or its successor falls due. Late frames are dropped here as well as in update, since
// workers may have added some in between.
TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
    TheoraVideoFrame* frame = nullptr;
    bool dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (seekPending)
            return nullptr;
        dropped = DropLateFrames();
        if (!ready.empty() && IsDue(*ready.front()))
            frame = ready.front();
    }
    if (dropped)
        WakeWorkers();
    return frame;
}

// Releases the front frame without checking that it is due, so call it only after getNextFrame
// gave a frame, and before the next update, which may already have dropped that one.
void TheoraVideoClip::popFrame()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (seekPending || ready.empty())
            return;
        unused.push_back(ready.front());
        ready.pop_front();
    }
    WakeWorkers();
}

int TheoraVideoClip::getNumReadyFrames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return seekPending ? 0 : static_cast<int>(ready.size());
}

bool TheoraVideoClip::isSeekPending() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return seekPending;
}

bool TheoraVideoClip::waitForFrame()
{
    const std::chrono::duration<double> timeout(manager.getFrameWaitTimeout());
    std::unique_lock<std::mutex> lock(mutex);
    // The end of the stream also ends the wait; otherwise a video with nothing more to give would
    // hold the caller for the whole time-out.
    frameArrived.wait_for(lock, timeout, [this] { return !seekPending && (!ready.empty() || endOfStream); });
    return !seekPending && !ready.empty();
}

bool TheoraVideoClip::isDone() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !autoRestart && time >= duration - TimeTolerance;
}

bool TheoraVideoClip::getAutoRestart() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return autoRestart;
}

void TheoraVideoClip::setAutoRestart(bool restart)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        autoRestart = restart;
    }
    // Workers leave a clip alone once its stream has ended; with auto-restart on, it has work for
    // them again.
    WakeWorkers();
}

void TheoraVideoClip::seek(float seconds)
{
    const long lastFrame = frameCount - 1;
    // The negated test sends NaN and negative times to the start.
    if (!(seconds > 0))
        SeekTo(0, 0.0);
    else if (seconds >= duration)
        SeekTo(lastFrame, lastFrame / fps);
    else
        SeekTo(std::min(static_cast<long>(std::floor(seconds * fps + TimeTolerance)), lastFrame), seconds);
}

void TheoraVideoClip::seekToFrame(int frame)
{
    // The clamp needs an upper bound of at least 0, which holds because a stream without frames
    // does not open.
    const long target = std::clamp(static_cast<long>(frame), 0L, frameCount - 1);
    SeekTo(target, target / fps);
}

void TheoraVideoClip::restart()
{
    SeekTo(0, 0.0);
}

void TheoraVideoClip::play()
{
    std::lock_guard<std::mutex> lock(mutex);
    paused = false;
}

void TheoraVideoClip::pause()
{
    std::lock_guard<std::mutex> lock(mutex);
    paused = true;
}

bool TheoraVideoClip::isPaused() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return paused;
}

// Only records the request; a worker carries it out in DecodeSeek. A second seek before then
// simply replaces the target. The frame a worker may be decoding is in neither queue, and comes
// back through the generation check.
void TheoraVideoClip::SeekTo(long frame, double seconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        seekFrame = frame;
        ++seekGeneration;
        seekPending = true;
        unused.insert(unused.end(), ready.begin(), ready.end());
        ready.clear();
        endOfStream = false;
        emptyRound = false;
        time = seconds;
        timeIteration = 0;
    }
    WakeWorkers();
}

// An earlier round is due whatever its time: the last frame of round 0 still precedes frame 0 of
// round 1.
bool TheoraVideoClip::IsDue(const TheoraVideoFrame& frame) const
{
    return frame.iteration < timeIteration ||
           (frame.iteration == timeIteration && frame.time <= time + TimeTolerance);
}

// Drops the front while the frame behind it is due too, so the newest due frame remains. At 25 fps
// with the clock at 0.1, frames 0 and 1 go and frame 2, due at 0.08, stays. The caller must hold
// the mutex.
bool TheoraVideoClip::DropLateFrames()
{
    bool dropped = false;
    while (ready.size() >= 2 && IsDue(*ready[1]))
    {
        unused.push_back(ready.front());
        ready.pop_front();
        dropped = true;
    }
    return dropped;
}

void TheoraVideoClip::WakeWorkers()
{
    manager.WakeWorkers();
}

int TheoraVideoClip::DecodingUrgency() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Unused buffers number at most precachedCount, so a new seek outranks any refill.
    if (seekPending && handledSeekGeneration != seekGeneration)
        return precachedCount + 1;
    if (unused.empty() || (endOfStream && (!autoRestart || emptyRound)))
        return 0;
    return static_cast<int>(unused.size());
}

void TheoraVideoClip::DecodeStep()
{
    unsigned generation;
    TheoraVideoFrame* frame;
    bool rewind = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (seekPending && handledSeekGeneration != seekGeneration)
        {
            // Marks the seek as taken while the lock is held, since DecodingUrgency compares the
            // same two numbers. A newer seek makes them differ again.
            handledSeekGeneration = seekGeneration;
            const long target = seekFrame;
            generation = seekGeneration;
            lock.unlock();
            DecodeSeek(target, generation);
            return;
        }
        if (unused.empty())
            return;
        if (endOfStream)
        {
            if (!autoRestart || emptyRound)
                return;
            endOfStream = false;
            rewind = true;
        }
        generation = seekGeneration;
        frame = unused.back();
        // Once out of unused, the buffer belongs to this worker alone, so decoding and converting
        // can run without the lock.
        unused.pop_back();
    }
    if (rewind)
    {
        stream->Rewind();
        // Frames of the new round get a higher iteration, or their small times would make them
        // look due during the round still playing.
        ++decodeIteration;
        framesThisRound = 0;
    }
    long number = 0;
    const bool decoded = DecodePicture(number);
    if (decoded)
    {
        ConvertInto(*frame, number, decodeIteration);
        ++framesThisRound;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A seek during decoding has already emptied the queue, so this frame belongs to the old
        // position and only its buffer is kept. The end-of-stream flags below follow the same
        // rule, or they would stop decoding at the new position.
        if (decoded && generation == seekGeneration)
            ready.push_back(frame);
        else
            unused.push_back(frame);
        if (!decoded && generation == seekGeneration)
        {
            endOfStream = true;
            emptyRound = framesThisRound == 0;
        }
    }
    frameArrived.notify_all();
}

// Decodes from the keyframe before the target up to it, converting only the target, or the last
// frame there is when the stream ends first.
void TheoraVideoClip::DecodeSeek(long target, unsigned generation)
{
    stream->SeekToFrame(target);
    decodeIteration = 0;
    framesThisRound = 0;
    long shown = -1;
    bool reachedEnd = false;
    // For target 100 with a keyframe at 64, 37 pictures are decoded and only the last is
    // converted. If the target's own packet is damaged, the next picture with a higher number
    // takes its place.
    for (long number; !reachedEnd;)
    {
        reachedEnd = !DecodePicture(number);
        if (!reachedEnd)
        {
            shown = number;
            if (number >= target)
                break;
        }
    }
    TheoraVideoFrame* frame;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Nothing has been taken yet, so a stale seek can just return; the newer one is still
        // pending and runs in the next step.
        if (generation != seekGeneration)
            return;
        if (shown < 0 || unused.empty())
        {
            // With nothing to show, the seek must still be closed, or callers would go on waiting
            // for it.
            seekPending = false;
            endOfStream = true;
            emptyRound = true;
            frameArrived.notify_all();
            return;
        }
        frame = unused.back();
        unused.pop_back();
    }
    // Iteration 0 matches the round count that SeekTo reset.
    ConvertInto(*frame, shown, 0);
    ++framesThisRound;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (generation != seekGeneration)
        {
            unused.push_back(frame);
            return;
        }
        ready.push_back(frame);
        seekPending = false;
        endOfStream = reachedEnd;
    }
    frameArrived.notify_all();
}

bool TheoraVideoClip::DecodePicture(long& frameNumber)
{
    for (;;)
    {
        switch (stream->DecodeNext(frameNumber))
        {
        case TheoraPlayer::TheoraStream::Step::Picture:
            return true;
        case TheoraPlayer::TheoraStream::Step::End:
            return false;
        case TheoraPlayer::TheoraStream::Step::NoPicture:
            // A damaged packet uses up its number, so the pictures after it keep their proper
            // times.
            break;
        }
    }
}

// Converts the picture the decoder holds now, so it must run before the next DecodeNext.
void TheoraVideoClip::ConvertInto(TheoraVideoFrame& frame, long number, int iteration)
{
    th_ycbcr_buffer planes;
    stream->Picture(planes);
    const th_info& info = stream->Info();
    TheoraPlayer::PictureArea area;
    area.x = static_cast<int>(info.pic_x);
    area.y = static_cast<int>(info.pic_y);
    area.width = width;
    area.height = height;
    TheoraPlayer::ConvertToBgrx(planes, info.pixel_fmt, area, frame.getBuffer());
    if (outputMode == TH_BGRA)
    {
        // Moves the area to the right half: in a 640-pixel picture the clip is 320 wide, and alpha
        // is read from 320 pixels further on. It goes in after the colour conversion, which writes
        // whole four-byte pixels.
        area.x += width;
        TheoraPlayer::CopyLumaToAlpha(planes[0], area, frame.getBuffer());
    }
    frame.number = number;
    frame.iteration = iteration;
    frame.time = number / fps;
}
