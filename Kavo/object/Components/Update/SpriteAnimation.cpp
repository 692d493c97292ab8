/*
 * Shows one frame of a sprite sheet at a time by moving the texture rectangle of the owner's
 * sprite. Start records the first frame's rectangle once a sprite exists; from then on SetIndexTo
 * wraps the index, and ShowFrame asks GetFrameRect for the place computed from that rectangle.
 * Until Start succeeds, index changes are kept and ShowFrame tries Start again.
 */
#include "Kavo/object/Components/Update/SpriteAnimation.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Object.h"
#include "Kavo/resources/DataStorage.h"

#include <cmath>
#include <limits>

namespace Kavo
{
namespace Components
{

SpriteAnimation::SpriteAnimation(Object& owner) : FrameAnimation(owner, true, 0)
{
    StartWhenComplete();
}

SpriteAnimation::SpriteAnimation(Object& owner, const DataStorage& data)
    : FrameAnimation(owner, data, true, 0),
      nFrames(data.GetInt("NFrames")),
      rightBorder(CheckedToInt(data.GetFloat("RightBorder", 0), std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max(), 0, DescribeKey("RightBorder"))),
      hasFirstX(data.Has("FirstFrameTextureX")),
      hasFirstY(data.Has("FirstFrameTextureY")),
      firstX(data.GetInt("FirstFrameTextureX", 0)),
      firstY(data.GetInt("FirstFrameTextureY", 0)),
      firstIndex(data.GetUnsigned("FirstFrameTextureIndex", 0))
{
    const int given = data.GetInt("Frame", 0);
    // Without a positive count there is nothing to wrap into, so the index stays 0.
    index = nFrames > 0 ? Wrap(StartIndex(data.GetBool("RandomStartFrame", false), given, nFrames), nFrames) : 0;
    // Has to come last: with a sprite already present this shows the frame at once, using the
    // index set above.
    StartWhenComplete();
}

void SpriteAnimation::StartWhenComplete()
{
    if (Start())
        return;
    // The Sprite component may come later in the model: try again once the object is built.
    LifelinePtr line = GetLifeline();
    // The callback may run after the component is gone, so it holds the lifeline and checks it
    // before touching this. It checks started too, because ShowFrame may have started the
    // animation in the meantime.
    GetObject().DeferUntilComplete(
        [line, this]
        {
            if (!line->IsCut() && !started)
                Start();
        });
}

Kavo::Sprite* SpriteAnimation::GetSprite()
{
    // spriteLine is null whenever spriteComponent is, so the pointer test must come first. Only
    // the component is cached; its sprite is asked for on each call, so a replaced sprite is
    // picked up.
    if (!spriteComponent || spriteLine->IsCut())
    {
        spriteComponent = dynamic_cast<Components::Sprite*>(GetObject().GetRender());
        spriteLine = spriteComponent ? spriteComponent->GetLifeline() : LifelinePtr();
    }
    return spriteComponent ? spriteComponent->GetSprite() : nullptr;
}

bool SpriteAnimation::Start()
{
    Kavo::Sprite* sprite = GetSprite();
    if (!sprite)
        return false;
    firstFrameRect = sprite->GetTextureRect();
    if (hasFirstX)
        firstFrameRect.position.x = firstX;
    if (hasFirstY)
        firstFrameRect.position.y = firstY;
    // Must be set before ShowFrame, which calls Start while this is false; the two would otherwise
    // call each other without end.
    started = true;
    // Moves the origin to a later frame of the sheet. With x and y 0, frames of 32 by 32 and a
    // border of 128, index 5 gives column 1, row 1, so frame 0 becomes the one at (32, 32) and
    // later rows start at x 32.
    if (firstIndex != 0 && firstIndex <= std::uint32_t(std::numeric_limits<int>::max()))
        firstFrameRect = GetFrameRect(int(firstIndex));
    ShowFrame();
    return true;
}

IntRect SpriteAnimation::GetFrameRect(int frame)
{
    const IntRect& first = firstFrameRect;
    const long long width = first.size.x;
    // The border is half the stored value, rounded up: 255 gives 128. A result of 0 means the full
    // texture width.
    int border = int(std::ceil(rightBorder / 2.0));
    if (border == 0)
    {
        Kavo::Sprite* sprite = GetSprite();
        border = sprite ? sprite->GetTextureSize().x : 0;
    }
    const long long x = first.position.x + frame * width;
    // Whole frames between the first frame's x and the border; a width of 0 gives 0 and so skips
    // the division below. With first x 16, width 32 and border 128 it is 112 / 32 = 3, so frame 4
    // lands in column 1, row 1, at x 48.
    const long long perRow = width > 0 ? (static_cast<long long>(border) - first.position.x) / width : 0;
    // A row narrower than one frame cannot wrap: the frames go on along the first row.
    if (x + width <= border || perRow <= 0)
        return IntRect(int(x), first.position.y, first.size.x, first.size.y);
    const long long column = frame % perRow;
    const long long row = frame / perRow;
    return IntRect(int(first.position.x + column * width), int(first.position.y + row * first.size.y),
                   first.size.x, first.size.y);
}

void SpriteAnimation::ShowFrame()
{
    if (!started)
    {
        Start();
        return;
    }
    if (Kavo::Sprite* sprite = GetSprite())
        sprite->SetTextureRect(GetFrameRect(index));
}

void SpriteAnimation::SetIndexTo(int frame)
{
    // The clock restarts even when there are no frames to show.
    clock = 0;
    if (nFrames <= 0)
        return;
    index = Wrap(frame, nFrames);
    ShowFrame();
}

int SpriteAnimation::GetUsedmemory() const
{
    return Temporal::GetUsedmemory() + int(sizeof(SpriteAnimation) - sizeof(Temporal));
}

void SpriteAnimation::Save(DataStorage& data) const
{
    Temporal::Save(data);
    if (started)
    {
        const Kavo::Sprite* sprite = spriteComponent && !spriteLine->IsCut() ? spriteComponent->GetSprite() : nullptr;
        const auto x = std::uint32_t(firstFrameRect.position.x);
        const auto y = std::uint32_t(firstFrameRect.position.y);
        if (sprite)
        {
            // The last argument is the value loading falls back to: Start takes the sprite's own
            // coordinate when the key is absent. FirstFrameTextureIndex is not written here, as
            // its shift is already part of x and y.
            data.SetUnsigned("FirstFrameTextureX", x, std::uint32_t(sprite->GetTextureRect().position.x));
            data.SetUnsigned("FirstFrameTextureY", y, std::uint32_t(sprite->GetTextureRect().position.y));
        }
        else
        {
            data.SetUnsigned("FirstFrameTextureX", x);
            data.SetUnsigned("FirstFrameTextureY", y);
        }
    }
    else
    {
        // No sprite found yet: what the data said is kept.
        if (hasFirstX)
            data.Set("FirstFrameTextureX", firstX);
        if (hasFirstY)
            data.Set("FirstFrameTextureY", firstY);
        if (firstIndex != 0)
            data.SetUnsigned("FirstFrameTextureIndex", firstIndex);
    }
    data.Set("Frame", index, 0);
    data.Set("NFrames", nFrames);
    data.Set("IsCyclic", isCyclic, true);
    data.Set("IsPingPong", isPingPong, false);
    data.Set("IsForward", direction == 1, true);
    // Saved unhalved, because GetFrameRect does the halving on each use.
    data.Set("RightBorder", float(rightBorder), 0.0f);
}

std::string SpriteAnimation::GetType() const
{
    return "Kavo::Components::SpriteAnimation";
}

} // namespace Components
} // namespace Kavo
