#pragma once

#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/render/RenderSystem.h"

namespace Kavo
{
namespace Components
{

// Keeps its object at the same place relative to an edge (or any fraction) of the visible area:
// every change of the render system's current design size moves the object's Transform by the
// snap target's fraction of the change, converted to scene units. The switch is not consulted.
class ViewportAnchor : public IComponent
{
public:
    explicit ViewportAnchor(Object& owner);
    // "X", "Y": the snap target (default 0).
    ViewportAnchor(Object& owner, const DataStorage& data);
    ~ViewportAnchor() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    const Vector& GetSnapTarget() const { return snapTarget; }
    // Applies from the next change on; nothing moves at once.
    void SetSnapTarget(const Vector& value) { snapTarget = value; }

    // Moves the object by the change from the previous current design size (render units).
    void OnVideoModeChange(const IntegerVector& previous);

private:
    // Listens to the render system's mode changes; when the visible area already differs from the
    // design size, the object is moved once it is complete (its Transform may come later).
    void RegisterListener();

    Vector snapTarget;
    RenderSystem* renderSystem = nullptr;
    RenderSystem::VideoModeListenerPtr listener;
};

} // namespace Components
} // namespace Kavo
