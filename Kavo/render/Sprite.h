#pragma once

#include "Kavo/application/IntRect.h"
#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Scale.h"
#include "Kavo/application/Vector.h"
#include "Kavo/render/RenderDeviceEnums.h"
#include "Kavo/render/Texture.h"
#include "Kavo/render/Vertices.h"
#include "Kavo/resources/DataDriven.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class Color;

namespace Components
{
class Transform;
}

// One coloured, textured quad cut out of a texture, drawn with its hot spot at the drawing position.
// Positions that callers pass in are scene units; sizes, the texture rectangle and the hot spot are
// texture pixels (render units). A sprite whose texture did not load keeps its sizes but draws
// nothing and is never hit. Main thread only.
class Sprite : public DataDriven
{
public:
    enum ColorBlendMode : std::int32_t
    {
        UNKNOWN = -1,
        COLOR_MUL = 0,
        COLOR_ADD = 1,
    };
    enum AlphaBlendMode : std::int32_t
    {
        ALPHA_BLEND = 0,
        ALPHA_ADD = 1,
    };
    enum LayoutX : std::int32_t
    {
        HL_LEFT = 0,
        HL_CENTER = 1,
        HL_RIGHT = 2,
    };
    enum LayoutY : std::int32_t
    {
        VL_TOP = 0,
        VL_MIDDLE = 1,
        VL_BOTTOM = 2,
    };
    static constexpr int VertexCount = 4;

    explicit Sprite(const std::string& modelPath);
    // The whole texture; a rectangle size of -1 also stands for the texture's width or height.
    explicit Sprite(const TextureHandle& texture);
    Sprite(const TextureHandle& texture, const IntRect& rect);
    Sprite(const Sprite& other) = default;
    Sprite& operator=(const Sprite& other) = default;
    ~Sprite() override = default;

    bool PullDataFrom(Model& model, bool flag) override;
    bool PushData() override;

    void Render(const Vector& position);
    // Rotated by the angle (radians) about the hot spot, then scaled; alpha multiplies the vertex alpha.
    // The anchor counts only for a hot spot of (0, 0).
    void Render(const Vector& position, const Vector& anchor, float angle, const Scale& scale, float alpha);
    void RenderStretch(const Vector& topLeft, const Vector& bottomRight);
    void Render4V(const Vector& a, const Vector& b, const Vector& c, const Vector& d);
    // Through a chain of transforms: the sprite's own object's first, then each one it inherits
    // from (Components::GetTransformChain). Each scales, rotates and moves the quad by its local
    // values; the alphas multiply, except the one after a composition layer that names its parent.
    void RenderTransformed(const std::vector<const Components::Transform*>& transforms);
    // Places the quad's corners by the transform's global values, for IsOnScreen; nothing to do
    // while those are the ones of the last call.
    void UpdateVertices(const Components::Transform& transform);
    // Whether the quad placed by the last UpdateVertices can be seen; true before any.
    bool IsOnScreen() const;
    // Starts loading what a draw reads, ahead of it (the render pipe's replay).
    void PrefetchForDraw() const
    {
        for (std::size_t offset = 0; offset < sizeof(Sprite); offset += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(this) + offset);
    }

    // Keeps each corner's pixel position in the new texture.
    void SetTexture(const TextureHandle& newTexture);
    void SetTextureRect(const IntRect& rect);
    const TextureHandle& GetTexture() const { return texture; }
    // (0, 0) for a texture that did not load.
    const IntegerVector& GetTextureSize() const;
    IntRect GetTextureRect() const { return textureRect; }
    Vector GetSize() const;

    // An index outside 0..3 changes nothing and reads as 0.
    void SetColorTo(std::uint32_t color);
    void SetColorTo(std::uint32_t color, int vertex);
    void SetColorTo(const Color& color);
    void SetColorTo(const Color& color, int vertex);
    void SetColorBy(const Color&) {}
    void SetColorBy(const Color&, int) {}
    std::uint32_t GetColor(int vertex) const;
    static bool IsVertexIndex(int vertex) { return vertex >= 0 && vertex < VertexCount; }

    void SetColorBlendMode(ColorBlendMode mode);
    ColorBlendMode GetColorBlendMode() const { return colorBlendMode; }
    void SetAlphaBlendMode(AlphaBlendMode mode);
    AlphaBlendMode GetAlphaBlendMode() const { return alphaBlendMode; }
    // Normal blending exactly when bit 1 is set and bit 0 clear, additive otherwise.
    void SetBlendFlags(int flags) { blendFlags = flags; }
    int GetBlendFlags() const { return blendFlags; }
    BlendFactor::Type GetDestinationBlend() const;

    void SetHotSpot(const Vector& hotSpot);
    void SetHotSpot(LayoutX layoutX, LayoutY layoutY);
    Vector GetHotSpot() const { return hotSpot; }

    void SetForceIntegralPositioning(bool force) { forceIntegralPositioning = force; }
    bool GetForceIntegralPositioning() const { return forceIntegralPositioning; }

    // The point is in the sprite's own space, scene units; true over a pixel that is not fully transparent.
    bool TestPoint(const Vector& point) const;

    // The quad as last drawn: corners top-left, top-right, bottom-right, bottom-left.
    const std::array<VertexPosColorTex, VertexCount>& GetVertices() const { return vertices; }

private:
    // The transform's global values at the last UpdateVertices and the corners they gave (global
    // scene units). A copy of a sprite starts without one.
    struct TransformCache
    {
        Vector position;
        Vector anchor;
        float angle = 0;
        Scale scale;
        std::array<Vector, VertexCount> corners;
    };
    class TransformCacheSlot
    {
    public:
        TransformCacheSlot() = default;
        TransformCacheSlot(const TransformCacheSlot&) {}
        TransformCacheSlot& operator=(const TransformCacheSlot&)
        {
            record.reset();
            return *this;
        }
        std::unique_ptr<TransformCache> record;
    };

    void InitFromTexture();
    void UpdateBlendFlags();
    void SetCorners(const Vector& topLeft, const Vector& topRight, const Vector& bottomRight,
                    const Vector& bottomLeft);
    // The quad's corners relative to the hot spot, in render units.
    std::array<Vector, VertexCount> GetLocalCorners() const;
    void DrawQuad();
    void DrawQuadWithAlpha(float alpha);

    std::array<VertexPosColorTex, VertexCount> vertices;
    TextureHandle texture;
    IntRect textureRect;
    Vector hotSpot;
    ColorBlendMode colorBlendMode = COLOR_MUL;
    AlphaBlendMode alphaBlendMode = ALPHA_BLEND;
    int blendFlags = 2;
    bool forceIntegralPositioning = false;
    TransformCacheSlot transformCache;
};

} // namespace Kavo
