#pragma once

#include "Kavo/object/Components/Update/Temporal.h"
#include "Kavo/render/AudioManager.h"

#include <string>

namespace Kavo
{

class Options;

namespace Components
{

// Where audio components find the sound device and the volume factors. Empty entries mean the
// running application's audio manager and its current profile's options; tests set their own.
struct AudioServices
{
    AudioManager* audioManager = nullptr;
    const Options* options = nullptr;
};
AudioServices& GetAudioServices();

// A sound of an object: it plays while the component is on, its object lies in one of the game's
// trees and the update pipes of its object and of every ancestor are on, and stops (keeping its
// place, and giving its voice back) as soon as one of these no longer holds: an object detached and
// still held is silent until it is attached again. Its volume is its own times the options' factor
// of its volume group; its pan may follow the object's position on the screen. When the sound ends
// the component lets its stream go, switches itself off, removes and detaches as its flags say,
// then calls OnFinish; switched on again, it plays its sound anew. Without a sound device every
// component ends at its first update. A sound that plays once and gets no voice when it starts is
// dropped: it ends at the next update, and stays dropped whatever is switched meanwhile. A paused
// sound resumed while every voice of the device is taken keeps its place and tries again at each
// update until it gets one, and so does a cyclic sound started then.
class Audio : public Temporal
{
public:
    explicit Audio(Object& owner);
    // Reads "Cyclic", "GetPanFromObjectPosition", "Volume", "HorizontalPan", "Pitch", "Path"
    // (else the model's resource file with ".ogg"), "VolumeFactorName" and "Streaming" after the
    // keys of Temporal; may start the sound at once.
    Audio(Object& owner, const DataStorage& data);
    // Stops the stream; the manager's cache entry becomes free.
    ~Audio() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;
    void OnUpdate(float elapsed) override;
    void ClearFinishCallbacks() override { OnFinish.clear(); }

    virtual bool IsPlaying() const;
    virtual void SetCyclic(bool cyclic);
    virtual bool IsCyclic() const { return isCyclic; }
    virtual void SetVolume(float newVolume);
    // The component's own volume, without the group's factor.
    virtual float GetVolume() const { return volume; }
    // -1 left to 1 right; values outside are clamped, NaN counts as the centre.
    virtual void SetHorizontalPan(float pan);
    virtual float GetHorizontalPan() const { return horizontalPan; }
    // Stored only (an error row says so); the sound is not affected.
    virtual void SetVerticalPan(float pan);
    virtual float GetVerticalPan() const { return verticalPan; }
    virtual void SetPitchShift(float newPitch);
    virtual float GetPitchShift() const { return pitch; }
    virtual void OnEnabledChange();

    // A component that holds a stream (playing or stopped) keeps it: the new path is used only by
    // one that has not played yet or whose sound has ended.
    void SetFile(const std::string& newPath, bool isStreaming);
    const std::string& GetFilePath() const { return path; }
    bool IsStreaming() const { return streaming; }
    void SetVolumeFactorName(const std::string& name);
    const std::string& GetVolumeFactorName() const { return volumeFactorName; }
    // Takes effect at the next update.
    void SetPanGettingFromObjectPosition(bool fromPosition) { panFromPosition = fromPosition; }
    bool GetPanGettingFromObjectPosition() const { return panFromPosition; }

    // Plays, opening the sound the first time, while the component is active; stops otherwise.
    // The object model calls it when an update pipe switch above changes and when the object or
    // an ancestor is attached or detached.
    void UpdatePlayback();
    // Empty until the sound has been opened, and again once it has ended.
    const audiere::OutputStreamPtr& GetStream() const { return sound.GetStream(); }

    Callback OnFinish;

private:
    void Initialise();
    bool IsActive() const;
    void UpdateVolume();
    void UpdatePanFromPosition();
    bool PansFromPosition() const;
    void Pause();
    void Resume();
    // Asks again for a voice when the sound waits for one; false when it does not wait.
    bool TryAgainForVoice();

    std::string path;
    bool streaming = false;
    bool isCyclic = false;
    bool panFromPosition = false;
    float volume = 1;
    float horizontalPan = 0;
    float verticalPan = 0;
    float pitch = 1;
    // Told to play, it found every voice of the device taken.
    bool waitsForVoice = false;
    // Stopped where it was while inactive; it plays on from there once active again.
    bool paused = false;
    AudioManager::SoundHandle sound;
    std::string volumeFactorName = "Default";
};

} // namespace Components
} // namespace Kavo
