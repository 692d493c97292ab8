#pragma once

#include "Kavo/application/Rect.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

namespace Kavo
{
namespace Components
{

// Clips everything its object and its subtree draw to a rectangle in the object's local units,
// taken to global coordinates by the object's global scale and position only (no rotation). The
// render pass reads the global rectangle at every frame.
class RenderClipping : public IComponent
{
public:
    explicit RenderClipping(Object& owner);
    // "X", "Y" (default 0) and "SizeX", "SizeY" (required).
    RenderClipping(Object& owner, const DataStorage& data);

    int GetUsedmemory() const override;
    // Always writes "SizeX" and "SizeY", which loading requires.
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    void SetRect(const Rect& value) { rect = value; }
    const Rect& GetRect() const { return rect; }
    // The rectangle in global coordinates.
    Rect GetGlobalRect() const;

private:
    Rect rect;
};

} // namespace Components

inline Components::RenderClipping* Object::GetRenderClipping() const
{
    return static_cast<Components::RenderClipping*>(GetCached(Components::ComponentKind::RenderClipping));
}

} // namespace Kavo
