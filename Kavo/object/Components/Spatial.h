#pragma once

#include "Kavo/application/MouseButton.h"
#include "Kavo/application/Rect.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

#include <cstdint>

namespace Kavo
{
namespace Components
{

// A box in global (scene) coordinates: the corner, the extent along the box's own axes (global
// scale included) and its rotation. Its corners are corner, corner + (size.x, 0), corner + size
// and corner + (0, size.y), the offsets rotated by the angle.
struct OrientedBox
{
    Vector corner;
    Vector size;
    float angle = 0;
};

// The base of every component that occupies a place in the scene and can be hit by the mouse: the
// shapes and every drawable component. It answers the geometric questions about itself and is where
// the mouse notifications of its object arrive. Creating and destroying one makes the game rebuild
// its hit-test lists. Sizes, boxes and points are scene units.
class Spatial : public IComponent
{
public:
    explicit Spatial(Object& owner);
    // Reads "TestPointIgnore".
    Spatial(Object& owner, const DataStorage& data);
    ~Spatial() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;

    // The size in the object's local units.
    virtual Vector GetSize() const = 0;
    virtual OrientedBox GetGlobalBox() const = 0;
    // The bounding rectangle in local units.
    virtual Rect GetAABB() const = 0;
    virtual bool IsOnScreen() const = 0;
    // Draws the outline of the global box in the colour (0xAARRGGBB; debug render).
    virtual void DrawOutline(std::uint32_t colour);
    // The shape's own test of a global point.
    virtual bool IsPointInside(const Vector& point) const = 0;

    // The hit test of the game's search: false while the component is off, ignores test points or
    // its object is fully transparent; otherwise IsPointInside.
    bool TestPoint(const Vector& point) const;
    // GetSize times the object's global scale.
    Vector GetGlobalSize() const;

    void SetTestPointIgnore(bool ignore) { testPointIgnore = ignore; }
    bool GetTestPointIgnore() const { return testPointIgnore; }

    // True when any of the six mouse callbacks is set.
    bool HasMouseCallbacks() const;

    // Each one, while the component is on: the script's handler of the same name, then the
    // callback, then the nearest ancestor's ChildListener, all three always. The object and the
    // component are held for the whole dispatch.
    void DispatchMouseEnter(const Vector& position);
    void DispatchMouseLeave(const Vector& position);
    void DispatchMouseDown(MouseButton::Type button, const Vector& position);
    void DispatchMouseUp(MouseButton::Type button, const Vector& position);
    void DispatchMouseWheel(int delta);
    void DispatchMouseMove(const Vector& position, const Vector& movement);

    boost::function<void(Vector)> OnMouseEnter;
    boost::function<void(Vector)> OnMouseLeave;
    boost::function<void(MouseButton::Type, Vector)> OnMouseDown;
    boost::function<void(MouseButton::Type, Vector)> OnMouseUp;
    boost::function<void(int)> OnMouseWheel;
    boost::function<void(Vector, Vector)> OnMouseMove;
    bool testPointIgnore = false;
};

// The shapes' helpers. Without a Transform points stay as they are, the scale is (1, 1) and the
// angle 0.
Vector ToGlobalPoint(const Object& object, const Vector& local);
// The box of a local rectangle from the corner.
OrientedBox MakeGlobalBox(const Object& object, const Vector& localCorner, const Vector& localSize);
// The point test of the shapes: false when the object's global scale is 0 on an axis or its global
// alpha is not above 0; otherwise true with the point in the object's local coordinates.
bool ToLocalPoint(const Object& object, const Vector& global, Vector& local);

} // namespace Components

// The extent of an object from its Spatial components, alone or with its children's, in its own or
// in global space.
Vector GetSize(const ObjectPtr& object);
Vector GetGlobalSize(const ObjectPtr& object);
Vector GetSizeWithChildren(const ObjectPtr& object);
Vector GetGlobalSizeWithChildren(const ObjectPtr& object);

} // namespace Kavo
