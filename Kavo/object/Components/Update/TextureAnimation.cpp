/*
 * Plays a list of texture and rectangle pairs on the sprite of the owner's render component. The
 * data constructor reads the frames at once but leaves showing the first one to a callback that
 * runs when the object is built, after a Sprite component has been added if the owner has no
 * render component. From then on SetIndexTo does the work, changing only what differs on the
 * sprite.
 */
#include "Kavo/object/Components/Update/TextureAnimation.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Object.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <cmath>
#include <limits>

namespace Kavo
{
namespace Components
{

namespace
{

TextureAnimation::Frame ReadFrame(const DataStorage& record, const IComponent& owner)
{
    TextureAnimation::Frame frame;
    const std::string path = record.Has("Texture") ? record.GetPath("Texture") : std::string();
    // Without a path the handle stays default-constructed.
    if (!path.empty())
        frame.texture = TextureHandle(ToTextureName(path));
    const auto read = [&](const char* key)
    {
        return CheckedToInt(record.GetFloat(key, 0), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                            0, owner.DescribeKey(std::string("Frames ") + key));
    };
    frame.rect = IntRect(read("X"), read("Y"), read("SizeX"), read("SizeY"));
    return frame;
}

bool IsSameTexture(const TextureHandle& a, const TextureHandle& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetPath() == b.GetPath();
}

} // namespace

// The index starts at -1, which no frame has, so the first SetIndexTo(0) is not taken for a repeat
// and does show frame 0.
TextureAnimation::TextureAnimation(Object& owner) : FrameAnimation(owner, false, -1) {}

TextureAnimation::TextureAnimation(Object& owner, const DataStorage& data)
    : FrameAnimation(owner, data, false, -1), randomStartIndex(data.GetBool("RandomStartIndex", false))
{
    if (data.Has("Frames"))
        for (const DataStorage& record : data.GetDataArray("Frames"))
            frames.push_back(ReadFrame(record, *this));
    const int count = GetFrameCount();
    // As many frames per second as there are frames: 8 frames run at 8 FPS, 0.125 seconds each.
    // The frames must have been read by now.
    if (GetUpdatePeriod() == 0 && count > 0)
        SetFPS(float(count));
    const int start = StartIndex(randomStartIndex, data.GetInt("Index", 0), count);
    // A Sprite component that the model lists may be made after this one: look once it is built.
    LifelinePtr line = GetLifeline();
    GetObject().DeferUntilComplete(
        [line, this, start]
        {
            if (line->IsCut())
                return;
            // Must precede SetIndexTo, which stores the index even without a sprite; a later call
            // with the same index would then return early and leave the frame unshown.
            AddSpriteWhenMissing();
            SetIndexTo(start);
        });
}

void TextureAnimation::AddSpriteWhenMissing()
{
    Object& owner = GetObject();
    // Any render component blocks the addition, also one that is no Sprite component; in that case
    // indices advance but nothing is drawn from the frames.
    if (owner.GetRender() || frames.empty())
        return;
    auto* component = owner.AddComponent<Components::Sprite>();
    if (!component)
        return;
    component->SetSprite(new Kavo::Sprite(frames.front().texture));
    owner.SetIgnoreOnPush(component, true);
}

Kavo::Sprite* TextureAnimation::GetRenderSprite() const
{
    auto* component = dynamic_cast<Components::Sprite*>(GetObject().GetRender());
    return component ? component->GetSprite() : nullptr;
}

void TextureAnimation::SetIndexTo(int target)
{
    clock = 0;
    const int count = GetFrameCount();
    // The target is compared before wrapping: with 4 frames and index 1, target 1 stops here,
    // while target 5 goes on and applies frame 1 again. The count test also guards the access to
    // frames below.
    if (target == index || count <= 0)
        return;
    index = Wrap(target, count);
    Kavo::Sprite* sprite = GetRenderSprite();
    if (!sprite)
        return;
    const Frame& frame = frames[std::size_t(index)];
    if (!IsSameTexture(frame.texture, sprite->GetTexture()))
        sprite->SetTexture(frame.texture);
    // Compared after the texture is set, so a rectangle changed by SetTexture is noticed. A frame
    // with a zero width or height leaves the sprite's rectangle and hot spot as they are.
    if (frame.rect != sprite->GetTextureRect() && frame.rect.size.x != 0 && frame.rect.size.y != 0)
    {
        sprite->SetTextureRect(frame.rect);
        // The hot spot is the frame's centre in whole pixels: a width of 33 gives 16.
        sprite->SetHotSpot(Vector(float(frame.rect.size.x / 2), float(frame.rect.size.y / 2)));
    }
}

int TextureAnimation::GetUsedmemory() const
{
    return Temporal::GetUsedmemory() + int(sizeof(TextureAnimation) - sizeof(Temporal)) +
           int(frames.capacity() * sizeof(Frame));
}

void TextureAnimation::Save(DataStorage& data) const
{
    Temporal::Save(data);
    data.Set("IsCyclic", isCyclic, false);
    data.Set("IsPingPong", isPingPong, false);
    data.Set("IsForward", direction == 1, true);
    data.Set("Index", index, 0);
    data.Set("RandomStartIndex", randomStartIndex, false);
    if (frames.empty())
    {
        // Keeps a list already present in the data from surviving when there are no frames.
        data.Remove("Frames");
        return;
    }
    const Model& model = GetObject().GetModel();
    DataStorage::DataList records;
    for (const Frame& frame : frames)
    {
        DataStorage record;
        const std::string path = frame.texture.GetPath();
        record.Set("Texture", model.IsNotDefault() ? MakeRelativeModelPath(path, model) : path);
        // The default 0 matches what ReadFrame assumes for an absent key.
        record.Set("X", float(frame.rect.position.x), 0.0f);
        record.Set("Y", float(frame.rect.position.y), 0.0f);
        record.Set("SizeX", float(frame.rect.size.x), 0.0f);
        record.Set("SizeY", float(frame.rect.size.y), 0.0f);
        records.push_back(record);
    }
    data.SetDataArray("Frames", records);
}

std::string TextureAnimation::GetType() const
{
    return "Kavo::Components::TextureAnimation";
}

} // namespace Components
} // namespace Kavo
