/*
 * Wraps a drawable Kavo::Sprite as an object's component: loads and saves it, measures it,
 * hit-tests it and draws it through the object's transforms. The wrapped sprite may be null, which
 * the size, box, save and draw methods each allow for. Its sizes and hot spot are in texture
 * pixels, while boxes and saved rectangles use scene units, two per pixel, so loading halves what
 * saving doubles. Loading and saving must also agree on the defaults.
 */
#include "Kavo/object/Components/Sprite.h"

#include "Kavo/application/MathHelpers.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/resources/DataStorage.h"
#include "Kavo/resources/Model.h"

#include <limits>

namespace Kavo
{
namespace Components
{

namespace
{

const std::vector<std::string> TextureExtensions = {".png", ".jpg", ".dds", ".tga", ".dib", ".bmp"};

// Two scene units per pixel on both axes: a 64 x 32 sprite covers 128 x 64.
Vector ToScene(const Vector& pixels)
{
    return pixels * 2.0f;
}

} // namespace

// Drops the extension and one leading slash: "/a.b/c.png" becomes "a.b/c". A dot counts only after
// the last slash, so "a.b/c" keeps its folder name whole.
std::string ToTextureName(std::string path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    return path;
}

Sprite::Sprite(Object& owner) : Render(owner)
{
    // Without a texture in the model the component stays without a sprite until SetSprite gives it
    // one.
    const std::string path = FindModelTexture();
    if (!path.empty())
        sprite.reset(new Kavo::Sprite(TextureHandle(ToTextureName(path))));
}

Sprite::Sprite(Object& owner, const DataStorage& data) : Render(owner, data)
{
    // A "Sprite" entry takes precedence: "SpriteData" is then not read at all, which is why Save
    // writes just one of the two.
    if (data.Has("Sprite"))
    {
        sprite = data.CreateObjectFromValue<Kavo::Sprite>("Sprite");
        return;
    }
    std::string path;
    if (data.Has("SpriteData") && data.GetData("SpriteData").Has("Texture"))
        path = data.GetData("SpriteData").GetPath("Texture");
    if (path.empty())
        path = FindModelTexture();
    // Created even for an empty path, since LoadSpriteData uses the sprite without checking it.
    sprite.reset(new Kavo::Sprite(TextureHandle(ToTextureName(path))));
    if (data.Has("SpriteData"))
        LoadSpriteData(data.GetData("SpriteData"));
}

Sprite::~Sprite() = default;

void Sprite::LoadSpriteData(const DataStorage& data)
{
    const IntegerVector textureSize = sprite->GetTextureSize();
    // Scene units, halved to texture pixels.
    const auto pixels = [&](const char* key, int fallback)
    {
        // Halving in double keeps the value exact up to the range check. "X" = 64 gives pixel 32.
        const double half = double(data.GetFloat(key, 0)) * 0.5;
        return CheckedToInt(half, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fallback,
                            DescribeKey(std::string("SpriteData ") + key) + " (halved to pixels)");
    };
    IntRect rect(pixels("X", 0), pixels("Y", 0), textureSize.x, textureSize.y);
    // The size keys are tested first because a missing one would read as 0 and give an empty
    // rectangle; left out, the size stays that of the whole texture.
    if (data.Has("SizeX"))
        rect.size.x = pixels("SizeX", textureSize.x);
    if (data.Has("SizeY"))
        rect.size.y = pixels("SizeY", textureSize.y);
    sprite->SetTextureRect(rect);
    sprite->SetForceIntegralPositioning(data.GetBool("ForceIntegralPositioning", false));
    sprite->SetColorTo(data.GetColor("Color", 0xFFFFFFFFu));
    sprite->SetAlphaBlendMode(Kavo::Sprite::AlphaBlendMode(data.GetInt("AlphaBlendMode", 0)));
    sprite->SetColorBlendMode(Kavo::Sprite::ColorBlendMode(data.GetInt("ColorBlendMode", 0)));
    if (data.Has("BlendMode"))
        sprite->SetBlendFlags(data.GetInt("BlendMode"));
    // Read after the texture rectangle is set, so that a missing hot spot defaults to the middle
    // of the part shown. Hot spot values are pixels already and are not halved.
    const Vector half = sprite->GetSize() * 0.5f;
    sprite->SetHotSpot(Vector(data.GetFloat("HotX", half.x), data.GetFloat("HotY", half.y)));
}

std::string Sprite::FindModelTexture() const
{
    const Model& model = GetObject().GetModel();
    return model.IsNotDefault() ? model.FindFirstResourceFile(TextureExtensions) : std::string();
}

bool Sprite::HasLoadedTexture() const
{
    return sprite && sprite->GetTexture().GetHandler();
}

int Sprite::GetUsedmemory() const
{
    int bytes = Render::GetUsedmemory() + int(sizeof(beforeRender) + sizeof(spriteLine));
    if (sprite)
        bytes += int(sizeof(Kavo::Sprite));
    return bytes;
}

void Sprite::Save(DataStorage& data) const
{
    Render::Save(data);
    if (!sprite)
        return;
    const Model& objectModel = GetObject().GetModel();
    // Paths are stored relative to the object's own model when it has one, and unchanged
    // otherwise.
    auto relative = [&](const std::string& path) {
        return objectModel.IsNotDefault() ? MakeRelativeModelPath(path, objectModel) : path;
    };
    if (sprite->GetModel().IsNotDefault())
    {
        data.Set("Sprite", relative(sprite->GetModel().GetPath()));
        return;
    }
    const std::string texturePath = sprite->GetTexture().GetPath();
    if (texturePath.empty())
        return;
    const IntegerVector textureSize = sprite->GetTextureSize();
    const IntRect rect = sprite->GetTextureRect();
    const Vector half = sprite->GetSize() * 0.5f;
    DataStorage record;
    record.Set("Texture", relative(texturePath), std::string());
    // Doubled back to scene units: pixel 32 is written as 64, which loading halves to 32 again.
    record.Set("X", float(2 * rect.position.x), 0.0f);
    record.Set("Y", float(2 * rect.position.y), 0.0f);
    // The default is the full texture size, matching what loading assumes when the key is missing.
    // Changing a default on one side only would alter sprites on a save and reload.
    record.Set("SizeX", 2 * rect.size.x, 2 * textureSize.x);
    record.Set("SizeY", 2 * rect.size.y, 2 * textureSize.y);
    record.Set("ForceIntegralPositioning", sprite->GetForceIntegralPositioning(), false);
    record.SetColor("Color", sprite->GetColor(0), 0xFFFFFFFFu);
    record.Set("AlphaBlendMode", int(sprite->GetAlphaBlendMode()), 0);
    record.Set("ColorBlendMode", int(sprite->GetColorBlendMode()), 0);
    record.Set("BlendMode", sprite->GetBlendFlags(), 2);
    record.Set("HotX", sprite->GetHotSpot().x, half.x);
    record.Set("HotY", sprite->GetHotSpot().y, half.y);
    if (!record.IsEmpty())
        data.Set("SpriteData", record);
}

std::string Sprite::GetType() const
{
    return "Kavo::Components::Sprite";
}

Vector Sprite::GetSize() const
{
    if (!sprite)
        return Vector();
    // With nativeSize set the answer is in texture pixels, otherwise in scene units. The two boxes
    // below use scene units either way.
    return nativeSize ? sprite->GetSize() : ToScene(sprite->GetSize());
}

OrientedBox Sprite::GetGlobalBox() const
{
    if (!sprite)
        return MakeGlobalBox(GetObject(), Vector(), Vector());
    // The hot spot is the local origin, so the corner lies at its negative. For 64 x 32 pixels
    // with the hot spot at (32, 16), the corner is (-64, -32) and the size 128 x 64.
    return MakeGlobalBox(GetObject(), ToScene(-sprite->GetHotSpot()), ToScene(sprite->GetSize()));
}

// The box is in the object's local space: no transform is applied here, unlike in GetGlobalBox.
Rect Sprite::GetAABB() const
{
    if (!sprite)
        return Rect();
    const Vector corner = ToScene(-sprite->GetHotSpot());
    return Rect(corner, corner + ToScene(sprite->GetSize()));
}

bool Sprite::IsOnScreen() const
{
    if (!HasLoadedTexture())
        return false;
    // Refreshes the vertices first, so the answer follows the current transform and not the one
    // last drawn.
    if (const Transform* transform = GetObject().GetTransform())
        sprite->UpdateVertices(*transform);
    return sprite->IsOnScreen();
}

bool Sprite::IsPointInside(const Vector& point) const
{
    Vector local;
    // The order matters: ToLocalPoint fills local, and when it fails the unset point is never
    // tested.
    return HasLoadedTexture() && ToLocalPoint(GetObject(), point, local) && sprite->TestPoint(local);
}

void Sprite::PrefetchLinkedForDraw() const
{
    Render::PrefetchLinkedForDraw();
    if (const Kavo::Sprite* drawn = sprite.get())
        drawn->PrefetchForDraw();
}

// Takes ownership of newSprite and releases the previous one. Null is accepted and leaves the
// component with nothing to draw.
void Sprite::SetSprite(Kavo::Sprite* newSprite)
{
    spriteLine.Renew([] { return std::string("Sprite is replaced"); });
    sprite.reset(newSprite);
}

void Sprite::DrawComponent()
{
    if (!HasLoadedTexture())
        return;
    const Transform* transform = GetObject().GetTransform();
    // Without a transform the sprite is drawn at the zero position, and no alpha is checked.
    if (!transform)
    {
        if (beforeRender)
            beforeRender();
        sprite->Render(Vector());
        return;
    }
    // Written as a negated comparison so that a NaN alpha is skipped along with zero and negative
    // ones. An invisible sprite returns before beforeRender is called.
    if (!(float(transform->GetGlobalAlpha()) > 0))
        return;
    // Must stay ahead of filling the shared list below: a callback that draws another sprite would
    // otherwise overwrite this one's chain.
    if (beforeRender)
        beforeRender();
    // One list for every sprite (drawing is main-thread work and calls nothing between filling
    // and reading it): drawing allocates nothing, and no sprite keeps a list of its own to load.
    static std::vector<const Transform*> chain;
    GetTransformChain(*transform, chain);
    sprite->RenderTransformed(chain);
}

} // namespace Components
} // namespace Kavo
