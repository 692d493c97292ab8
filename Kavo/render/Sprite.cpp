/*
 * Draws a rectangle of a texture as a quad and exchanges its settings with a model. Positions
 * arrive in scene units and are converted through RenderUnits, while the texture rectangle and hot
 * spot count texture pixels. The drawing methods write the four vertex positions, clockwise from
 * the top left, and end in DrawQuad; colours and texture coordinates persist between draws.
 * UpdateVertices separately caches the global corners that IsOnScreen tests, and a new rectangle
 * or hot spot discards that cache.
 */
#include "Kavo/render/Sprite.h"

#include "Kavo/application/Color.h"
#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/ScreenTest.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/Model.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{

namespace
{

// Below this alpha factor a draw shows nothing.
constexpr float SmallestVisibleAlpha = 1.0f / 256.0f;

// With no texture loaded the size is zero; the coordinates then become 0 instead of infinity or
// NaN.
float Ratio(float numerator, float denominator)
{
    return denominator != 0 ? numerator / denominator : 0.0f;
}

// The scaled alpha saturates at 255 (a factor above 1 brightens up to opaque, never wraps) and at 0
// (a negative or NaN alpha, as a model may give, draws nothing).
std::uint32_t ScaleAlpha(std::uint32_t color, float factor)
{
    const float scaled = static_cast<float>(color >> 24) * factor;
    // The limit must come before the shift: alpha 128 times 2 is 256, which shifted by 24 would
    // leave the 32 bits and turn opaque into invisible. Alpha 128 times 0.5 gives 64.
    const auto alpha = scaled > 0 ? static_cast<std::uint32_t>(std::min(scaled, 255.0f)) : 0u;
    return (color & 0x00FFFFFF) | (alpha << 24);
}

} // namespace

Sprite::Sprite(const std::string& modelPath) : DataDriven(modelPath)
{
    PullData(false);
}

// A size of -1 stands for the full texture size and is resolved in InitFromTexture.
Sprite::Sprite(const TextureHandle& texture) : Sprite(texture, IntRect(0, 0, -1, -1))
{
}

Sprite::Sprite(const TextureHandle& texture, const IntRect& rect) : texture(texture), textureRect(rect)
{
    InitFromTexture();
}

// Puts hot spot, colour and blending back to their defaults, so whatever should differ has to be
// set after this call.
void Sprite::InitFromTexture()
{
    const IntegerVector& size = GetTextureSize();
    // Each axis is resolved on its own, so a rectangle may fix its width and take the height from
    // the texture.
    if (textureRect.size.x == -1)
        textureRect.size.x = size.x;
    if (textureRect.size.y == -1)
        textureRect.size.y = size.y;
    // Needs the resolved size: a 64 x 32 rectangle puts the hot spot at 32, 16.
    hotSpot = Vector(static_cast<float>(textureRect.size.x) * 0.5f, static_cast<float>(textureRect.size.y) * 0.5f);
    SetColorTo(0xFFFFFFFFu);
    SetTextureRect(textureRect);
    colorBlendMode = COLOR_MUL;
    alphaBlendMode = ALPHA_BLEND;
    // The value UpdateBlendFlags derives from the two modes above.
    blendFlags = 2;
}

bool Sprite::PullDataFrom(Model& model, bool flag)
{
    const bool bound = DataDriven::PullDataFrom(model, flag);
    texture = TextureHandle(model.GetDataHolding("Texture").GetPath("Texture"));
    // Read after the texture is assigned, because the model's missing sizes fall back to it.
    const IntegerVector& size = GetTextureSize();
    textureRect.position = IntegerVector(model.GetInheritedInt("X", 0), model.GetInheritedInt("Y", 0));
    textureRect.size = IntegerVector(model.GetInheritedInt("SizeX", size.x), model.GetInheritedInt("SizeY", size.y));
    forceIntegralPositioning = model.GetInheritedBool("ForceIntegralPositioning", false);
    // Comes after the rectangle, which it resolves, and before colour, blending and hot spot,
    // which it would otherwise overwrite.
    InitFromTexture();
    SetColorTo(model.GetDataHolding("Color").GetColor("Color", 0xFFFFFFFF));
    SetAlphaBlendMode(static_cast<AlphaBlendMode>(model.GetInheritedInt("AlphaBlendMode", ALPHA_BLEND)));
    SetColorBlendMode(static_cast<ColorBlendMode>(model.GetInheritedInt("ColorBlendMode", COLOR_MUL)));
    // Handled after both modes, since their setters recompute the flags and would wipe out an
    // explicit value. Without the key the derived flags stay.
    if (model.Has("BlendMode"))
        SetBlendFlags(model.GetInheritedInt("BlendMode", blendFlags));
    // The default is the centre of the rectangle, not of the texture, and uses the size with any
    // -1 already replaced.
    const float hotY = model.GetInheritedFloat("HotY", static_cast<float>(textureRect.size.y) * 0.5f);
    const float hotX = model.GetInheritedFloat("HotX", static_cast<float>(textureRect.size.x) * 0.5f);
    SetHotSpot(Vector(hotX, hotY));
    return bound;
}

bool Sprite::PushData()
{
    const bool pushed = DataDriven::PushData();
    Model& model = GetModel();
    const IntegerVector& size = GetTextureSize();
    model.GetValue("Texture").SetString(texture.GetPath());
    model.GetDefaultedValue("X", 0).SetInt(textureRect.position.x);
    model.GetDefaultedValue("Y", 0).SetInt(textureRect.position.y);
    // The default is the texture's own size, the same fallback PullDataFrom uses.
    model.GetDefaultedValue("SizeX", static_cast<float>(size.x)).SetFloat(static_cast<float>(textureRect.size.x));
    model.GetDefaultedValue("SizeY", static_cast<float>(size.y)).SetFloat(static_cast<float>(textureRect.size.y));
    model.GetDefaultedValue("ForceIntegralPositioning", false).SetBool(forceIntegralPositioning);
    // Only the first vertex's colour is stored, so a sprite with differing corner colours comes
    // back in one colour.
    model.GetDefaultedValue("Color", std::uint32_t(0xFFFFFFFF)).SetColor(GetColor(0));
    model.GetDefaultedValue("AlphaBlendMode", 0).SetInt(alphaBlendMode);
    model.GetDefaultedValue("ColorBlendMode", 0).SetInt(colorBlendMode);
    model.GetDefaultedValue("BlendMode", 2).SetInt(blendFlags);
    model.GetDefaultedValue("HotX", static_cast<float>(textureRect.size.x) * 0.5f).SetFloat(hotSpot.x);
    model.GetDefaultedValue("HotY", static_cast<float>(textureRect.size.y) * 0.5f).SetFloat(hotSpot.y);
    return pushed;
}

// Returns a reference, to a shared default vector when there is no texture. Copy the result if the
// texture may change while it is in use.
const IntegerVector& Sprite::GetTextureSize() const
{
    static const IntegerVector none;
    const RenderTexture* resource = texture.GetHandler();
    return resource ? resource->GetSize() : none;
}

Vector Sprite::GetSize() const
{
    return Vector(static_cast<float>(textureRect.size.x), static_cast<float>(textureRect.size.y));
}

void Sprite::SetTextureRect(const IntRect& rect)
{
    textureRect = rect;
    // The cached corners depend on the rectangle's size.
    transformCache.record.reset();
    const IntegerVector& size = GetTextureSize();
    const float width = static_cast<float>(size.x);
    const float height = static_cast<float>(size.y);
    // Pixels become fractions of the texture: position 64, 0 and size 32 x 32 in a 128 x 64
    // texture give a = 0.5, 0 and b = 0.75, 0.5.
    const Vector a(Ratio(static_cast<float>(rect.position.x), width), Ratio(static_cast<float>(rect.position.y), height));
    const Vector b(Ratio(static_cast<float>(rect.position.x + rect.size.x), width),
                   Ratio(static_cast<float>(rect.position.y + rect.size.y), height));
    vertices[0].tex = a;
    vertices[1].tex = Vector(b.x, a.y);
    vertices[2].tex = b;
    vertices[3].tex = Vector(a.x, b.y);
}

void Sprite::SetTexture(const TextureHandle& newTexture)
{
    // A copy, because the assignment below may end the life of the old texture and its size.
    const IntegerVector oldSize = GetTextureSize();
    texture = newTexture;
    const IntegerVector& newSize = GetTextureSize();
    // Equal sizes need no change, and a zero size would be divided by below.
    if (oldSize == newSize || newSize.x == 0 || newSize.y == 0)
        return;
    // Coordinates into a texture that did not load hold no pixel positions: take them from the rectangle.
    if (oldSize.x == 0 || oldSize.y == 0)
    {
        SetTextureRect(textureRect);
        return;
    }
    // Keeps the coordinates on the same pixels: 0.5 of width 128 is pixel 64, and with a new width
    // of 256 it becomes 0.25, still pixel 64. The rectangle is in pixels and stays as it is.
    const float scaleX = static_cast<float>(oldSize.x) / static_cast<float>(newSize.x);
    const float scaleY = static_cast<float>(oldSize.y) / static_cast<float>(newSize.y);
    for (VertexPosColorTex& vertex : vertices)
        vertex.tex = Vector(vertex.tex.x * scaleX, vertex.tex.y * scaleY);
}

void Sprite::SetColorTo(std::uint32_t color)
{
    for (VertexPosColorTex& vertex : vertices)
        vertex.color = HardwareColor(color);
}

void Sprite::SetColorTo(std::uint32_t color, int vertex)
{
    if (IsVertexIndex(vertex))
        vertices[vertex].color = HardwareColor(color);
}

void Sprite::SetColorTo(const Color& color)
{
    SetColorTo(color.GetHardwareColor());
}

void Sprite::SetColorTo(const Color& color, int vertex)
{
    SetColorTo(color.GetHardwareColor(), vertex);
}

// A refused index gives 0, which reads as fully transparent black.
std::uint32_t Sprite::GetColor(int vertex) const
{
    return IsVertexIndex(vertex) ? vertices[vertex].color.value : 0;
}

void Sprite::SetColorBlendMode(ColorBlendMode mode)
{
    colorBlendMode = mode;
    UpdateBlendFlags();
}

void Sprite::SetAlphaBlendMode(AlphaBlendMode mode)
{
    alphaBlendMode = mode;
    UpdateBlendFlags();
}

// Bit 1 stands for alpha blending and bit 0 for a colour mode other than multiply, so multiply
// with blending gives 2. The whole value is replaced, including flags set directly before.
void Sprite::UpdateBlendFlags()
{
    const bool multiply = colorBlendMode == COLOR_MUL;
    const bool blend = alphaBlendMode == ALPHA_BLEND;
    blendFlags = multiply ? (blend ? 2 : 0) : (blend ? 3 : 1);
}

BlendFactor::Type Sprite::GetDestinationBlend() const
{
    // Only the low two bits count, so 6 acts like 2. The other three combinations add to what is
    // already in the target.
    return (blendFlags & 3) == 2 ? BlendFactor::InvSrcAlpha : BlendFactor::One;
}

void Sprite::SetHotSpot(const Vector& newHotSpot)
{
    hotSpot = newHotSpot;
    // Cached corners are measured from the hot spot, so they are stale now.
    transformCache.record.reset();
}

void Sprite::SetHotSpot(LayoutX layoutX, LayoutY layoutY)
{
    transformCache.record.reset();
    // For a length of 5 the layouts 0, 1 and 2 give 0, 2 and 4: first pixel, truncated middle,
    // last pixel. Another value leaves the coordinate alone.
    const auto place = [](int layout, int size, float& coordinate) {
        const float length = static_cast<float>(size);
        if (layout == 0)
            coordinate = 0;
        else if (layout == 1)
            coordinate = std::trunc(length * 0.5f);
        else if (layout == 2)
            coordinate = length - 1.0f;
    };
    place(layoutX, textureRect.size.x, hotSpot.x);
    place(layoutY, textureRect.size.y, hotSpot.y);
}

bool Sprite::TestPoint(const Vector& point) const
{
    const RenderTexture* resource = texture.GetHandler();
    // The first vertex's alpha stands for the whole sprite: at zero it cannot be hit.
    if (!resource || (GetColor(0) >> 24) == 0)
        return false;
    // The point is relative to the hot spot; adding it gives a pixel offset from the rectangle's
    // top left. With a hot spot of 16, 16 the origin tests pixel 16, 16. Rotation and scale must
    // already be undone by the caller.
    const Vector p = RenderUnits::FromScene(point) + hotSpot;
    // The right and bottom edges lie outside, so neighbouring rectangles in one texture do not
    // both claim a pixel.
    if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(textureRect.size.x) ||
        p.y >= static_cast<float>(textureRect.size.y))
        return false;
    return resource->IsOpaqueAt(IntegerVector(TruncateToInt(p.x + static_cast<float>(textureRect.position.x)),
                                              TruncateToInt(p.y + static_cast<float>(textureRect.position.y))));
}

void Sprite::SetCorners(const Vector& topLeft, const Vector& topRight, const Vector& bottomRight,
                        const Vector& bottomLeft)
{
    vertices[0].position = topLeft;
    vertices[1].position = topRight;
    vertices[2].position = bottomRight;
    vertices[3].position = bottomLeft;
}

// Corners relative to the hot spot, before any transform: 64 x 32 with a centred hot spot runs
// from -32, -16 to 32, 16.
std::array<Vector, Sprite::VertexCount> Sprite::GetLocalCorners() const
{
    const Vector topLeft = Vector() - hotSpot;
    const Vector bottomRight = GetSize() - hotSpot;
    return {topLeft, Vector(bottomRight.x, topLeft.y), bottomRight, Vector(topLeft.x, bottomRight.y)};
}

void Sprite::Render(const Vector& position)
{
    const Vector topLeft = RenderUnits::FromScene(position) - hotSpot;
    const Vector bottomRight = topLeft + GetSize();
    SetCorners(topLeft, Vector(bottomRight.x, topLeft.y), bottomRight, Vector(topLeft.x, bottomRight.y));
    DrawQuad();
}

void Sprite::Render(const Vector& position, const Vector& anchor, float angle, const Scale& scale, float alpha)
{
    // NaN fails this test too and draws nothing.
    if (!(alpha >= SmallestVisibleAlpha))
        return;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    // The anchor counts only when the hot spot is zero; otherwise the hot spot is the pivot.
    const bool anchored = hotSpot == Vector();
    std::array<Vector, VertexCount> corners = GetLocalCorners();
    for (int i = 0; i < VertexCount; ++i)
    {
        Vector v = corners[i];
        if (anchored)
            v -= RenderUnits::FromScene(anchor);
        // Rotation comes before scaling, so an uneven scale stretches along the target's axes, not
        // the sprite's. RenderTransformed uses the opposite order.
        v.Rotate(sine, cosine);
        v = Vector(v.x * scale.x, v.y * scale.y);
        vertices[i].position = v + RenderUnits::FromScene(position);
    }
    DrawQuadWithAlpha(alpha);
}

// The two points alone decide the place and size; the hot spot plays no part.
void Sprite::RenderStretch(const Vector& topLeft, const Vector& bottomRight)
{
    const Vector p1 = RenderUnits::FromScene(topLeft);
    const Vector p2 = RenderUnits::FromScene(bottomRight);
    SetCorners(p1, Vector(p2.x, p1.y), p2, Vector(p1.x, p2.y));
    DrawQuad();
}

void Sprite::Render4V(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
    SetCorners(RenderUnits::FromScene(a), RenderUnits::FromScene(b), RenderUnits::FromScene(c),
               RenderUnits::FromScene(d));
    DrawQuad();
}

// Each transform carries the corners into the space of the next, so the list must run from the
// sprite's own transform outwards.
void Sprite::RenderTransformed(const std::vector<const Components::Transform*>& transforms)
{
    std::array<Vector, VertexCount> corners = GetLocalCorners();
    float alpha = 1.0f;
    const Components::Transform* previous = nullptr;
    for (const Components::Transform* transform : transforms)
    {
        // The transform after a layer that names its parent layer does not pass its alpha on.
        if (!previous || previous->GetObject().GetLayerParentName().empty())
        {
            alpha *= float(transform->GetAlpha());
            // Leaves before the remaining transforms are worked out: 0.5 times 0.005 is 0.0025,
            // below 1/256.
            if (alpha < SmallestVisibleAlpha)
                return;
        }
        previous = transform;
        const Vector anchor = RenderUnits::FromScene(transform->GetAnchor());
        const Scale scale = transform->GetScale();
        const float angle = transform->GetAngle();
        // A zero angle is common enough to skip the trigonometry, and the corners then stay free
        // of rounding from a rotation.
        const bool rotated = angle != 0;
        const float sine = rotated ? float(std::sin(double(angle))) : 0.0f;
        const float cosine = rotated ? float(std::cos(double(angle))) : 1.0f;
        const Vector position = RenderUnits::FromScene(transform->GetPosition());
        for (Vector& corner : corners)
        {
            // The order matters: with anchor 5, scale 2, no rotation and position 100, a corner at
            // 10 goes to 5, then 10, then 110.
            corner -= anchor;
            corner = Vector(corner.x * scale.x, corner.y * scale.y);
            if (rotated)
                corner.Rotate(sine, cosine);
            corner += position;
        }
    }
    for (int i = 0; i < VertexCount; ++i)
        vertices[i].position = corners[i];
    DrawQuadWithAlpha(alpha);
}

void Sprite::UpdateVertices(const Components::Transform& transform)
{
    const Vector position = transform.GetGlobalPosition();
    const Vector anchor = transform.GetGlobalAnchor();
    const float angle = transform.GetGlobalAngle();
    const Scale scale = transform.GetGlobalScale();
    std::unique_ptr<TransformCache>& record = transformCache.record;
    // An unchanged transform keeps the cached corners. After a reset there is no record, so they
    // are computed again even though the transform is the same.
    if (record && record->position == position && record->anchor == anchor && record->angle == angle &&
        record->scale == scale)
        return;
    if (!record)
        record.reset(new TransformCache);
    record->position = position;
    record->anchor = anchor;
    record->angle = angle;
    record->scale = scale;
    record->corners = GetLocalCorners();
    for (Vector& corner : record->corners)
    {
        // LocalToGlobal works in scene units, while the local corners are in render units.
        corner = RenderUnits::ToScene(corner);
        transform.LocalToGlobal(corner);
    }
}

bool Sprite::IsOnScreen() const
{
    const TransformCache* record = transformCache.record.get();
    // Uses the corners of the last UpdateVertices call without refreshing them. With no record the
    // sprite counts as visible.
    return !record || Kavo::IsOnScreen(record->corners.data(), record->corners.size());
}

// The alpha bytes are scaled for this one draw and put back, so that nothing is copied.
void Sprite::DrawQuadWithAlpha(float alpha)
{
    if (alpha == 1.0f)
    {
        DrawQuad();
        return;
    }
    std::array<std::uint32_t, VertexCount> saved;
    for (int i = 0; i < VertexCount; ++i)
    {
        saved[i] = vertices[i].color.value;
        vertices[i].color.value = ScaleAlpha(saved[i], alpha);
    }
    DrawQuad();
    // Without this the factor would pile up: alpha 200 drawn twice at 0.5 would be 100, then 50.
    for (int i = 0; i < VertexCount; ++i)
        vertices[i].color.value = saved[i];
}

void Sprite::DrawQuad()
{
    // Snaps each corner by itself after all transforms, so a size can change slightly: edges at
    // 10.4 and 20.6 become 10 and 21. The rounded positions stay in the vertices.
    if (forceIntegralPositioning)
        for (VertexPosColorTex& vertex : vertices)
            vertex.position = Vector(round(vertex.position.x), round(vertex.position.y));
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    RenderTexture* resource = texture.GetHandler();
    if (!renderSystem || !resource)
        return;
    // Blending and texture are set before each quad, because the render system is shared and may
    // still hold another draw's state.
    renderSystem->EnableAlphaBlend();
    renderSystem->SetBlendFunc(GetDestinationBlend());
    renderSystem->SetTexture(resource);
    renderSystem->DrawTexturedQuad(vertices.data());
}

} // namespace Kavo
