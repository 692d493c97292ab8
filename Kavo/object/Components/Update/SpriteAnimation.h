#pragma once

#include "Kavo/application/IntRect.h"
#include "Kavo/object/Components/Update/FrameAnimation.h"
#include "Kavo/object/Lifeline.h"

#include <cstdint>

namespace Kavo
{

class Sprite;

namespace Components
{

class Sprite;

// Moves the texture rectangle of the owner's render sprite across a sheet of equally sized
// frames laid out in rows that all start at the first frame's x.
//
// The sprite is the one the owner's render component (a Sprite component) shows at the moment of
// use, found when it is first needed: so the order in which a model's components are made does
// not matter, and a sprite that its component replaced or deleted is never used. The first
// frame's rectangle is taken from that sprite when it is first found.
class SpriteAnimation : public FrameAnimation
{
public:
    // Cyclic, forward, one frame, frame 0.
    explicit SpriteAnimation(Object& owner);
    // Reads the mode keys, "NFrames", "RightBorder", "FirstFrameTextureX"/"Y",
    // "FirstFrameTextureIndex", "RandomStartFrame" and "Frame".
    SpriteAnimation(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;
    void ClearFinishCallbacks() override { OnFinish.clear(); }

    // Always sets the frame's rectangle, also for the frame shown.
    void SetIndexTo(int frame) override;
    void SetFrameTo(int frame) { SetIndexTo(frame); }
    void SetFrameBy(int step) { SetIndexBy(step); }
    int GetFrame() const { return index; }
    // Stores the count only.
    void SetNFrames(int count) { nFrames = count; }
    int GetNFrames() const { return nFrames; }
    int GetFrameCount() const override { return nFrames; }

    // The sprite animated now; null while the owner's render component is no Sprite component.
    Kavo::Sprite* GetSprite();
    // The rectangle of a frame on the sheet.
    IntRect GetFrameRect(int frame);
    // Null until the sprite was first found.
    const IntRect* GetFirstFrameRect() const { return started ? &firstFrameRect : nullptr; }

private:
    // Takes the first frame's rectangle from the sprite and shows the frame; false without sprite.
    bool Start();
    void StartWhenComplete();
    void ShowFrame();

    Components::Sprite* spriteComponent = nullptr;
    LifelinePtr spriteLine;
    int nFrames = 1;
    int rightBorder = 0;
    IntRect firstFrameRect;
    bool started = false;
    // What the data says of the first frame, used once the sprite is found.
    bool hasFirstX = false;
    bool hasFirstY = false;
    int firstX = 0;
    int firstY = 0;
    std::uint32_t firstIndex = 0;
};

} // namespace Components
} // namespace Kavo
