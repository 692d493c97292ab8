#pragma once

#include "platform/theoraplayer/TheoraOutputMode.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TheoraDataSource;
class TheoraVideoManager;

namespace TheoraPlayer
{
class TheoraStream;
}

// One video opened through the video manager. The manager's workers decode its frames ahead into a
// queue of precached frames; the caller advances the clip's clock with update and takes the frames
// that are due. All methods are for one (the caller's) thread; the clip guards what it shares with
// the workers itself.
//
// Only the picture is decoded: a sound track of the file is skipped.
class TheoraVideoClip
{
public:
    TheoraVideoClip(const TheoraVideoClip&) = delete;
    TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

    // The data source's name.
    const std::string& getName() const { return name; }
    // The size of the frames: the video's picture, not its coded frame (which is padded to multiples
    // of 16); half the picture's width in TH_BGRA.
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    float getFPS() const { return static_cast<float>(fps); }
    int getNumFrames() const { return static_cast<int>(frameCount); }
    // Seconds: the number of frames divided by the frame rate.
    float getDuration() const { return static_cast<float>(duration); }
    TheoraOutputMode getOutputMode() const { return outputMode; }
    // Frames decoded ahead: the number asked for, fewer when their buffers would pass 256 MiB together.
    int getNumPrecachedFrames() const { return precachedCount; }

    // Seconds from the start of the video (of the current round, when the clip restarts itself).
    float getTimePosition() const;
    // Moves the clock on while the clip plays. At the end the clock stops there, or starts a new
    // round with auto-restart.
    void update(float timeDelta);

    // The frame to show now, or null when none is due yet or a seek is being decoded. Frames whose
    // successor is due as well are dropped. The frame stays valid until popFrame, update or a seek.
    TheoraVideoFrame* getNextFrame();
    // Releases the frame getNextFrame gave, so its buffer can be decoded into again.
    void popFrame();
    // Decoded frames waiting in the queue; 0 while a seek is pending.
    int getNumReadyFrames() const;
    bool isSeekPending() const;
    // Blocks until no seek is pending and a frame is ready, for at most the manager's frame wait
    // time-out; false when it ran out, or when the video has no frame to give.
    bool waitForFrame();

    // True once the clock has reached the end; never with auto-restart.
    bool isDone() const;
    bool getAutoRestart() const;
    void setAutoRestart(bool restart);

    // Seeks are decoded by the workers: until the frame is there, getNextFrame gives nothing.
    // The position is kept within the video; a time at or past the end shows the last frame.
    void seek(float seconds);
    void seekToFrame(int frame);
    // Back to the first frame.
    void restart();
    void play();
    void pause();
    bool isPaused() const;

private:
    friend class TheoraVideoManager;

    TheoraVideoClip(TheoraVideoManager& manager, std::unique_ptr<TheoraDataSource> source,
                    std::unique_ptr<TheoraPlayer::TheoraStream> stream, TheoraOutputMode outputMode,
                    int precachedCount);
    ~TheoraVideoClip();

    // For the manager's workers: how much the clip needs a worker (0: not at all), and one step of
    // decoding, run by one worker at a time.
    int DecodingUrgency() const;
    void DecodeStep();

    void DecodeSeek(long target, unsigned generation);
    // Decodes up to the next picture; false at the end of the stream.
    bool DecodePicture(long& frameNumber);
    void ConvertInto(TheoraVideoFrame& frame, long number, int iteration);
    void Deliver(TheoraVideoFrame* frame, unsigned generation);
    void SeekTo(long frame, double seconds);
    bool IsDue(const TheoraVideoFrame& frame) const;
    bool DropLateFrames();
    void WakeWorkers();

    TheoraVideoManager& manager;
    std::unique_ptr<TheoraDataSource> source;
    std::unique_ptr<TheoraPlayer::TheoraStream> stream;
    std::string name;
    TheoraOutputMode outputMode;
    int width = 0;
    int height = 0;
    double fps = 0;
    long frameCount = 0;
    double duration = 0;
    int precachedCount = 0;

    mutable std::mutex mutex;
    std::condition_variable frameArrived;
    std::vector<std::unique_ptr<TheoraVideoFrame>> frames;
    std::deque<TheoraVideoFrame*> ready;
    std::vector<TheoraVideoFrame*> unused;
    double time = 0;
    int timeIteration = 0;
    bool paused = false;
    bool autoRestart = false;
    long seekFrame = 0;
    unsigned seekGeneration = 0;
    bool seekPending = false;
    bool endOfStream = false;
    // The last round decoded no frame at all: restarting would only spin.
    bool emptyRound = false;

    // Owned by the worker that runs DecodeStep.
    unsigned handledSeekGeneration = 0;
    int decodeIteration = 0;
    long framesThisRound = 0;
};
