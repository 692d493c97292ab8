#pragma once

#include "Kavo/application/IntRect.h"
#include "Kavo/object/Components/Update/FrameAnimation.h"
#include "Kavo/render/Texture.h"

#include <vector>

namespace Kavo
{

class Sprite;

namespace Components
{

// Plays a list of frames, each a texture and a rectangle of it, on the sprite of the owner's
// render component (a Sprite component). An owner without a render component gets a Sprite
// component of its own (not saved) once it is built, so that one a model lists is not doubled.
class TextureAnimation : public FrameAnimation
{
public:
    struct Frame
    {
        TextureHandle texture;
        IntRect rect;
    };

    // Not cyclic, forward, no frames.
    explicit TextureAnimation(Object& owner);
    // Reads the mode keys, "Frames" (records of "Texture", "X", "Y", "SizeX", "SizeY"),
    // "RandomStartIndex" and "Index"; without a period the whole run takes a second.
    TextureAnimation(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    // The same index only restarts the clock.
    void SetIndexTo(int target) override;
    int GetFrameCount() const override { return int(frames.size()); }
    int GetFramesCount() const { return GetFrameCount(); }
    const std::vector<Frame>& GetFrames() const { return frames; }

private:
    void AddSpriteWhenMissing();
    Kavo::Sprite* GetRenderSprite() const;

    std::vector<Frame> frames;
    bool randomStartIndex = false;
};

} // namespace Components
} // namespace Kavo
