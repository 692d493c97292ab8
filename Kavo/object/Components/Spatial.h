#pragma once

#include "Kavo/application/MouseButton.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/IComponent.h"

#include <boost/function.hpp>

#include <cstdint>

namespace Kavo
{
namespace Components
{

// The base of every component that occupies a place in the scene and can be hit by the mouse.
// Creating and destroying one makes the game rebuild its hit-test lists.
class Spatial : public IComponent
{
public:
    explicit Spatial(Object& owner);
    Spatial(Object& owner, const DataStorage& data);
    ~Spatial() override;

    int GetUsedmemory() const override;

    // Draws the component's outline in the colour (debug render).
    virtual void DrawOutline(std::uint32_t colour);

    // True when any of the six mouse callbacks is set.
    bool HasMouseCallbacks() const;

    boost::function<void(Vector)> OnMouseEnter;
    boost::function<void(Vector)> OnMouseLeave;
    boost::function<void(MouseButton::Type, Vector)> OnMouseDown;
    boost::function<void(MouseButton::Type, Vector)> OnMouseUp;
    boost::function<void(int)> OnMouseWheel;
    boost::function<void(Vector, Vector)> OnMouseMove;
    bool testPointIgnore = false;
};

} // namespace Components
} // namespace Kavo
