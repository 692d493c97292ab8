/*
 * Shifts an object by a fraction of each change in the visible design area. Both constructors
 * register a listener with the render system; a notification brings the previous size, which
 * OnVideoModeChange compares with the current one to move the Transform. The moves are relative
 * and add up, so each change must be applied exactly once. The listener and the deferred first
 * move both hold the component's lifeline and do nothing once it is cut.
 */
#include "Kavo/object/Components/ViewportAnchor.h"

#include "Kavo/object/Components/Transform.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"

#include <boost/make_shared.hpp>

namespace Kavo
{
namespace Components
{

ViewportAnchor::ViewportAnchor(Object& owner) : IComponent(owner)
{
    RegisterListener();
}

ViewportAnchor::ViewportAnchor(Object& owner, const DataStorage& data)
    : IComponent(owner, data), snapTarget(data.GetFloat("X", 0), data.GetFloat("Y", 0))
{
    RegisterListener();
}

ViewportAnchor::~ViewportAnchor()
{
    // Only while the render system it registered with is still the running one.
    if (renderSystem && renderSystem == GetTextureServices().renderSystem)
        renderSystem->RemoveVideoModeListener(listener);
}

int ViewportAnchor::GetUsedmemory() const
{
    return GetBaseUsedMemory() + int(sizeof(snapTarget) + sizeof(renderSystem) + sizeof(listener) +
                                     sizeof(RenderSystem::VideoModeListener));
}

void ViewportAnchor::Save(DataStorage& data) const
{
    IComponent::Save(data);
    data.Set("X", snapTarget.x, 0.0f);
    data.Set("Y", snapTarget.y, 0.0f);
}

std::string ViewportAnchor::GetType() const
{
    return "Kavo::Components::ViewportAnchor";
}

void ViewportAnchor::RegisterListener()
{
    renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return;
    // A listener list being told keeps a removed listener until it is done: the line tells
    // whether this component is still there.
    const LifelinePtr line = GetLifeline();
    listener = boost::make_shared<RenderSystem::VideoModeListener>(
        [this, line](const VideoMode&, bool, ViewportLayout::Type, bool, const IntegerVector& previous)
        {
            if (!line->IsCut())
                OnVideoModeChange(previous);
        });
    renderSystem->AddVideoModeListener(listener);
    // An area that already differs counts as a change from the design size, so the deferred move
    // passes that size as the previous one.
    const IntegerVector designSize = renderSystem->GetDesignSize();
    if (renderSystem->GetCurrentDesignSize() != designSize)
        GetObject().DeferUntilComplete(
            [this, line, designSize]
            {
                if (!line->IsCut())
                    OnVideoModeChange(designSize);
            });
}

void ViewportAnchor::OnVideoModeChange(const IntegerVector& previous)
{
    RenderSystem* current = GetTextureServices().renderSystem;
    if (!current)
        return;
    const IntegerVector change = current->GetCurrentDesignSize() - previous;
    // With a snap target of (1, 0.5), growth from 1024 x 768 to 1366 x 768 gives a change of (342,
    // 0) and a delta of (342, 0). A target of 0 leaves that axis alone.
    const Vector delta(float(change.x) * snapTarget.x, float(change.y) * snapTarget.y);
    if (delta.x == 0 && delta.y == 0)
        return;
    if (Transform* transform = GetObject().GetTransform())
        transform->SetPositionBy(RenderUnits::ToScene(delta));
}

} // namespace Components
} // namespace Kavo
