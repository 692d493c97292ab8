#pragma once

#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Object.h"

namespace Kavo
{
namespace Components
{

// The base of every drawable component. The render pipe draws the Render components of its draw
// list (FramePipes.h); creating and destroying one makes the game rebuild its draw lists. The
// object's Render is the one added last.
class Render : public Spatial
{
public:
    explicit Render(Object& owner);
    Render(Object& owner, const DataStorage& data);
    ~Render() override;

    // Called by the render pipe: draws the component unless it is off.
    void Draw();

protected:
    // Issues the component's draw calls through the render system.
    virtual void DrawComponent() = 0;
};

} // namespace Components

inline Components::Render* Object::GetRender() const
{
    return static_cast<Components::Render*>(GetCached(Components::ComponentKind::Render));
}

} // namespace Kavo
