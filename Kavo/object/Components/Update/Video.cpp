/*
 * Decodes a Theora clip and shows it through a Sprite component added to the same object.
 * Construction reads the settings, opens a byte source, creates the clip and then the texture and
 * sprite; an update advances the clip, takes a decoded frame, scales its alpha by the soft-edge
 * mask and uploads it. The clip stays null after a failed open and the sprite component is held
 * weakly, so code that uses them must allow for either being absent. Seeks share the upload path
 * after waiting for their frame.
 */
#include "Kavo/object/Components/Update/Video.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/HookGuard.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/Model.h"
#include "Kavo/resources/Package.h"
#include "Kavo/resources/Storage.h"
#include "platform/theoraplayer/TheoraPlayer.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Kavo
{
namespace Components
{

namespace
{

constexpr int BytesPerPixel = 4;
// The most frames "PrecachedFramesCountOverride" may ask to decode ahead.
constexpr int MaxPrecachedFrames = 64;

// A texture the size of the video's frames (both output modes give four bytes a pixel); empty
// without a render system.
TextureHandle CreateVideoTexture(int width, int height)
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return TextureHandle();
    RenderTexture* texture = renderSystem->CreateTexture(IntegerVector(width, height), RenderTexture::RGBA32, 32);
    if (!texture)
        return TextureHandle();
    texture->SetMaskWanted(false);
    return TextureHandle(texture);
}

// How far (0..1) the pixel at that distance from the nearer edge is in from a soft edge of that width.
float EdgeRamp(int distance, int width)
{
    // A width of 0 means no fade on this axis, and testing it first keeps the division from a zero
    // divisor. With a width of 4, distances 0, 1, 2 and 3 give 0, 0.25, 0.5 and 0.75, and 4
    // onwards gives 1.
    if (width <= 0 || distance >= width)
        return 1;
    return float(distance) / float(width);
}

} // namespace

// The order matters: OpenClip uses the path, cache, alpha, precache and cyclic settings read
// before it, and the soft edges and the seek need the clip it opens. After a failed open the
// settings read so far stay for Save.
Video::Video(Object& owner, const DataStorage& data) : Temporal(owner, data)
{
    enabled.SetOnChange([this] { OnEnabledChange(); });
    path = data.Has("Path") ? data.GetPath("Path") : GetDefaultPath();
    cached = data.GetBool("Cached", true);
    hasAlpha = data.GetBool("HasAlpha", false);
    // Each precached frame is a whole picture held ahead: a count from the data is bounded.
    precachedOverride = CheckedToInt(data.GetInt("PrecachedFramesCountOverride", 0), 0, MaxPrecachedFrames, 0,
                                     DescribeKey("PrecachedFramesCountOverride"));
    alphaBlendMode = data.GetInt("AlphaBlendMode", 0);
    cyclic = data.GetBool("IsCyclic", false);
    if (!OpenClip(data))
        return;

    const int edgeX = data.GetInt("SoftEdgesX", 0);
    const int edgeY = data.GetInt("SoftEdgesY", 0);
    if (edgeX > 0 && edgeY > 0)
        SetSoftEdgesSize(IntegerVector(edgeX, edgeY));

    // "Time" wins when both keys are present. A seek uploads its frame itself, so the first-draw
    // callback is set only when neither key is there.
    if (data.Has("Time"))
        ForcedSeek(data.GetFloat("Time"));
    else if (data.Has("Frame"))
        ForcedSeek(data.GetFloat("Frame"));
    else if (Components::Sprite* sprite = GetSpriteComponent())
    {
        // The first frame shows at the first draw of the visible sprite, without a seek.
        sprite->beforeRender = [this] {
            // The captured pointer lives inside the closure and goes with it, so the code after
            // the clear works from this local copy.
            Video* video = this;
            // Clearing destroys this callback: nothing of it is used afterwards.
            video->GetSpriteComponent()->beforeRender.clear();
            video->UpdateTexture();
        };
    }
}

// Serves both as the fallback for a missing "Path" and as the default that Save passes for that
// key, so the two stay in step.
std::string Video::GetDefaultPath() const
{
    return GetObject().GetModel().FindResourceFile(".ogv");
}

// Only an uncached video in a FileSystem package is opened by its disk path; a video in another
// kind of package is read into memory whatever "Cached" says. A null result has already been
// logged.
std::unique_ptr<TheoraDataSource> Video::OpenDataSource()
{
    const Storage* storage = GetDataServices().storage;
    const PackagePtr package = storage ? storage->GetPackageContainingFile(path) : PackagePtr();
    if (!package)
    {
        GetLog()->WriteError("Video file not found: " + path);
        return nullptr;
    }
    if (!cached && package->GetType() == PackageType::FileSystem)
        return std::make_unique<TheoraFileDataSource>((package->GetRootPath() / path).string());
    const std::unique_ptr<MemoryStream> stream = package->OpenFile(path);
    if (!stream || stream->GetSize() == 0)
    {
        GetLog()->WriteError("Video file is empty or cannot be read: " + path);
        return nullptr;
    }
    const std::uint32_t size = stream->GetSize();
    // The stream is destroyed when this function returns, so its bytes are copied into an array
    // that is handed over to the data source.
    auto* bytes = new unsigned char[size];
    std::memcpy(bytes, stream->GetData(), size);
    return std::make_unique<TheoraMemoryFileDataSource>(bytes, long(size), path);
}

// Each failure returns false with its error already logged, here or in OpenDataSource. The sprite
// is built last, so a false result leaves neither a clip nor a sprite behind.
bool Video::OpenClip(const DataStorage& data)
{
    manager = TheoraVideoManager::getSingletonPtr();
    if (!manager)
    {
        GetLog()->WriteError("No video manager to play " + path);
        return false;
    }
    std::unique_ptr<TheoraDataSource> source = OpenDataSource();
    if (!source)
        return false;
    clip = manager->createVideoClip(source.release(), hasAlpha ? TH_BGRA : TH_BGRX, precachedOverride, false);
    // The clip's size later determines the texture and the mask, and its rate goes to SetFPS, so a
    // clip lacking either is destroyed here. The negated comparison also rejects a NaN rate.
    if (clip && (clip->getWidth() <= 0 || clip->getHeight() <= 0 || !(clip->getFPS() > 0)))
    {
        manager->destroyVideoClip(clip);
        clip = nullptr;
    }
    if (!clip)
    {
        GetLog()->WriteError("Not a playable Theora video: " + path);
        return false;
    }
    // A period that is already set is kept; only a period of 0 takes the clip's own frame rate.
    if (GetUpdatePeriod() == 0)
        SetFPS(clip->getFPS());
    clip->setAutoRestart(cyclic);
    // OnEnabledChange runs only for changes made after its callback was set, so a component that
    // starts switched off has its clip paused here.
    if (!enabled.Get())
        clip->pause();
    ShowThroughSprite(data.GetInt("AlphaBlendMode", 0));
    return true;
}

void Video::ShowThroughSprite(int blendMode)
{
    const TextureHandle texture = CreateVideoTexture(clip->getWidth(), clip->getHeight());
    Object& owner = GetObject();
    auto* component = owner.AddComponent<Components::Sprite>();
    if (!component)
        return;
    // The constructor adds this sprite again on every successful load, so a saved copy would come
    // back beside the new one.
    owner.SetIgnoreOnPush(component, true);
    auto* sprite = new Kavo::Sprite(texture, IntRect(0, 0, clip->getWidth(), clip->getHeight()));
    sprite->SetHotSpot(Kavo::Sprite::HL_CENTER, Kavo::Sprite::VL_MIDDLE);
    sprite->SetAlphaBlendMode(Kavo::Sprite::AlphaBlendMode(blendMode));
    component->SetSprite(sprite);
    component->nativeSize = true;
    // The object can lose the sprite component while the video lives on; the weak reference then
    // makes GetSpriteComponent return null.
    spriteComponent = component->LockSelf();
}

// The sprite component can outlive the video, so the first-draw callback, which captures this
// video, is cleared first. The clip is destroyed only while the manager that made it is still the
// current one. The Sprite component itself stays on the object, and loses its picture only if it
// is still the object's render component.
Video::~Video()
{
    Components::Sprite* sprite = GetSpriteComponent();
    if (sprite)
        sprite->beforeRender.clear();
    if (clip && manager == TheoraVideoManager::getSingletonPtr())
        manager->destroyVideoClip(clip);
    if (sprite && GetObject().GetRender() == sprite)
        sprite->SetSprite(nullptr);
}

// The cast holds because ShowThroughSprite is the only place that sets the weak pointer, and it
// stores a Sprite. The lock ends with this function, so the raw result does not keep the component
// alive and should not be stored.
Components::Sprite* Video::GetSpriteComponent() const
{
    const boost::shared_ptr<IComponent> component = spriteComponent.lock();
    return static_cast<Components::Sprite*>(component.get());
}

int Video::GetUsedmemory() const
{
    return Temporal::GetUsedmemory() + 2 * GetFlagUsedMemory() + int(path.capacity()) + 24 +
           GetCallbackUsedMemory() + GetVectorUsedMemory() + 2 * 4 + 156;
}

void Video::Save(DataStorage& data) const
{
    Temporal::Save(data);
    data.Set("Path", path, GetDefaultPath());
    data.Set("Cached", cached, true);
    // An open clip holds the current restart state; the field only holds what the data asked for.
    data.Set("IsCyclic", clip ? clip->getAutoRestart() : cyclic, false);
    if (softEdgeSize.x > 0 && softEdgeSize.y > 0)
    {
        data.Set("SoftEdgesX", softEdgeSize.x);
        data.Set("SoftEdgesY", softEdgeSize.y);
    }
    data.Set("HasAlpha", hasAlpha, false);
    const Components::Sprite* sprite = GetSpriteComponent();
    // The blend mode is taken from the render sprite, where it may have changed since loading, and
    // falls back to the loaded value without one.
    const int blendMode = sprite && sprite->GetSprite() ? int(sprite->GetSprite()->GetAlphaBlendMode()) : alphaBlendMode;
    data.Set("AlphaBlendMode", blendMode, 0);
    const int precached = clip ? clip->getNumPrecachedFrames() : precachedOverride;
    const int defaultCount = manager ? manager->getDefaultNumPrecachedFrames() : 0;
    // A count equal to the manager's default is left out: with a default of 8, a clip holding 8
    // frames writes no key and one holding 16 writes 16.
    if (precached > 0 && precached != defaultCount)
        data.Set("PrecachedFramesCountOverride", precached);
}

std::string Video::GetType() const
{
    return "Kavo::Components::Video";
}

void Video::OnEnabledChange()
{
    if (!clip)
        return;
    if (enabled.Get())
        clip->play();
    else
        clip->pause();
}

void Video::OnUpdate(float elapsed)
{
    if (!clip)
        return;
    // Comparing the state before and after the update makes Finish run only on the update in which
    // the clip ends, after its picture has been offered to the texture.
    const bool wasDone = clip->isDone();
    clip->update(elapsed);
    UpdateTexture();
    if (!wasDone && clip->isDone() && !clip->getAutoRestart())
        Finish();
}

void Video::Finish()
{
    // The switch's and the finish callbacks may remove the component or release its object.
    HookGuard guard(*this);
    enabled.Set(false);
    // The copy keeps the callback callable even if applying the flags removes the component or
    // clears the member.
    const Callback onFinish = OnFinish;
    ApplyFinishFlags();
    if (!onFinish.empty())
        onFinish();
}

bool Video::ForcedSeek(float seconds)
{
    if (!clip)
        return false;
    clip->seek(seconds);
    // The upload is tried only once a frame is ready; after a time-out the texture keeps its
    // previous picture.
    return WaitForFrame() && UpdateTexture();
}

bool Video::ForcedSeekToFrame(int frame)
{
    if (!clip)
        return false;
    clip->seekToFrame(frame);
    return WaitForFrame() && UpdateTexture();
}

bool Video::WaitForFrame()
{
    if (clip->waitForFrame())
        return true;
    GetLog()->WriteError("Video frame not ready in time after a seek: " + path);
    return false;
}

// An invisible or hidden video takes no frames, so it shows a current one once it is visible.
bool Video::UpdateTexture()
{
    // The clip is used below without a test: OnUpdate and the seeks check it first, and the
    // first-draw callback is set only after a clip was opened.
    Components::Sprite* sprite = GetSpriteComponent();
    if (!sprite || !sprite->enabled.Get())
        return false;
    // An object without a Transform counts as visible, and the negated comparison treats a NaN
    // alpha as invisible.
    if (const Transform* transform = GetObject().GetTransform())
        if (!(float(transform->GetGlobalAlpha()) > 0))
            return false;
    TheoraVideoFrame* frame = clip->getNextFrame();
    if (!frame)
        return false;
    bool shown = true;
    RenderTexture* target = sprite->GetSprite() ? sprite->GetSprite()->GetTexture().GetHandler() : nullptr;
    if (target)
    {
        // The mask is multiplied into the frame's own buffer, so this must come before the upload
        // and happen once per frame.
        ApplySoftEdges(*frame);
        // Negative sizes are clamped before the unsigned conversion, which would turn -1 into a
        // huge count. An empty result skips the upload.
        const std::optional<std::uint32_t> byteCount =
            PixelByteSize(std::uint64_t(std::max(0, frame->getWidth())), std::uint64_t(std::max(0, frame->getHeight())),
                          BytesPerPixel * 8);
        shown = byteCount && target->Upload(IntegerVector(frame->getWidth(), frame->getHeight()),
                                            RenderTexture::RGBA32, 32, frame->getBuffer(), *byteCount, nullptr);
    }
    // The frame is popped even if its upload failed; otherwise the next call would get the same
    // frame again.
    clip->popFrame();
    return shown;
}

void Video::SetSoftEdgesSize(const IntegerVector& size)
{
    softEdgeSize = IntegerVector(std::max(0, size.x), std::max(0, size.y));
    // Clearing first means that widths of (0, 0) leave an empty mask, which ApplySoftEdges takes
    // as no fading.
    softEdgeMask.clear();
    if (!clip || (softEdgeSize.x == 0 && softEdgeSize.y == 0))
        return;
    const int width = clip->getWidth();
    const int height = clip->getHeight();
    softEdgeMask.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
    {
        const float rampY = EdgeRamp(std::min(y, height - 1 - y), softEdgeSize.y);
        for (int x = 0; x < width; ++x)
        {
            // The two ramps multiply, so corners fade more than sides: 0.5 on both axes gives
            // 0.25, stored as 64 after rounding 63.75.
            const float ramp = rampY * EdgeRamp(std::min(x, width - 1 - x), softEdgeSize.x);
            softEdgeMask[std::size_t(y) * width + x] = static_cast<unsigned char>(ramp * 255.0f + 0.5f);
        }
    }
}

// Scales the frame's alpha bytes by the mask.
void Video::ApplySoftEdges(TheoraVideoFrame& frame) const
{
    // The mask has one factor per clip pixel; a frame with another pixel count is left as it is,
    // since the loop could read past the mask.
    const std::size_t count = std::size_t(frame.getWidth()) * std::size_t(frame.getHeight());
    if (softEdgeMask.size() != count)
        return;
    unsigned char* alpha = frame.getBuffer() + 3;
    // Adding 127 rounds to the nearest value: alpha 150 with factor 100 gives 15127 / 255 = 59,
    // where plain division gives 58. A factor of 255 leaves alpha unchanged.
    for (std::size_t i = 0; i < count; ++i, alpha += BytesPerPixel)
        *alpha = static_cast<unsigned char>((unsigned(*alpha) * softEdgeMask[i] + 127) / 255);
}

} // namespace Components
} // namespace Kavo
