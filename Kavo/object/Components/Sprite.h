#pragma once

#include "Kavo/object/Components/Render.h"
#include "Kavo/render/Sprite.h"

#include <boost/function.hpp>

#include <memory>
#include <vector>

namespace Kavo
{
namespace Components
{

// Shows one Kavo::Sprite, drawn through the Transforms of the object and its ancestors. The
// texture rectangle keys of the model are in scene units (twice the texture's pixels); the hot
// spot is in texture pixels.
class Sprite : public Render
{
public:
    // Takes the texture named like the object's model, when there is one.
    explicit Sprite(Object& owner);
    // Reads "Sprite" (a sprite model) or the record "SpriteData".
    Sprite(Object& owner, const DataStorage& data);
    ~Sprite() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    // The sprite's size in scene units, or in texture pixels with nativeSize.
    Vector GetSize() const override;
    OrientedBox GetGlobalBox() const override;
    Rect GetAABB() const override;
    bool IsOnScreen() const override;
    // The texture's alpha under the point; a sprite without a loaded texture is never hit.
    bool IsPointInside(const Vector& point) const override;
    void PrefetchLinkedForDraw() const override;

    // Takes the sprite over, deleting the previous one.
    void SetSprite(Kavo::Sprite* newSprite);
    Kavo::Sprite* GetSprite() { return sprite.get(); }
    const Kavo::Sprite* GetSprite() const { return sprite.get(); }
    // The line that scripts' handles on the sprite keep besides the component's: cut when the
    // sprite is replaced or the component is destroyed.
    const LifelinePtr& GetSpriteLifeline() { return spriteLine.Get(); }

    boost::function<void()> beforeRender;
    bool nativeSize = false;

protected:
    void DrawComponent() override;

private:
    void LoadSpriteData(const DataStorage& data);
    std::string FindModelTexture() const;
    bool HasLoadedTexture() const;

    std::unique_ptr<Kavo::Sprite> sprite;
    LifelineAnchor spriteLine;
};

// The texture name of a path: without its extension and without one leading "/". Only a dot in
// the last path element starts an extension.
std::string ToTextureName(std::string path);

} // namespace Components
} // namespace Kavo
