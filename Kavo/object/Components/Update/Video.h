#pragma once

#include "Kavo/application/IntegerVector.h"
#include "Kavo/object/Components/Update/Temporal.h"

#include <boost/weak_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

class TheoraDataSource;
class TheoraVideoClip;
class TheoraVideoManager;
class TheoraVideoFrame;

namespace Kavo
{
namespace Components
{

class Sprite;

// Plays an Ogg Theora video on its object: each decoded frame is uploaded into one texture shown
// by a Sprite component that the video adds (and leaves out of the saved model). The clip plays
// while the component is on and pauses while it is off; a video that does not restart by itself
// ends by switching the component off, removing and detaching as its flags say, then calling
// OnFinish. Only the picture plays: the video's own sound track stays silent.
//
// A video that cannot be opened (no file, no video manager, not a Theora video) is reported with
// an error row and leaves the component inert: no clip, no texture, no sprite.
class Video : public Temporal
{
public:
    // Reads "Path" (else the model's resource file with ".ogv"), "Cached", "HasAlpha",
    // "PrecachedFramesCountOverride", "AlphaBlendMode", "IsCyclic", "SoftEdgesX"/"SoftEdgesY" and
    // "Time", else "Frame" (also in seconds), after the keys of Temporal.
    Video(Object& owner, const DataStorage& data);
    ~Video() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;
    void OnUpdate(float elapsed) override;
    void ClearFinishCallbacks() override { OnFinish.clear(); }
    virtual void OnEnabledChange();

    // Null for a video that could not be opened.
    TheoraVideoClip* GetClip() const { return clip; }
    // Seeks, waits for the frame (for at most the video manager's frame wait time-out, an error
    // row when it runs out) and shows it; false when no frame was shown.
    bool ForcedSeek(float seconds);
    bool ForcedSeekToFrame(int frame);
    // Widths in pixels over which the picture fades out towards its four edges; (0, 0) for none.
    void SetSoftEdgesSize(const IntegerVector& size);
    const IntegerVector& GetSoftEdgesSize() const { return softEdgeSize; }

    Callback OnFinish;

private:
    std::unique_ptr<TheoraDataSource> OpenDataSource();
    bool OpenClip(const DataStorage& data);
    void ShowThroughSprite(int alphaBlendMode);
    Components::Sprite* GetSpriteComponent() const;
    bool UpdateTexture();
    bool WaitForFrame();
    void ApplySoftEdges(TheoraVideoFrame& frame) const;
    void Finish();
    std::string GetDefaultPath() const;

    std::string path;
    bool cached = true;
    IntegerVector softEdgeSize;
    TheoraVideoClip* clip = nullptr;
    // The manager that made the clip: a clip outlived by its manager is already gone.
    TheoraVideoManager* manager = nullptr;
    // One factor (0..255) per pixel while soft edges are on.
    std::vector<unsigned char> softEdgeMask;
    bool hasAlpha = false;
    // What the data asked for, saved as it was when no clip could be opened.
    bool cyclic = false;
    int precachedOverride = 0;
    int alphaBlendMode = 0;
    boost::weak_ptr<IComponent> spriteComponent;
};

} // namespace Components
} // namespace Kavo
