/*
 * Answers where a scene component is and whether the mouse hits it, and passes mouse notifications
 * on. The shapes supply the local geometry through virtual methods, and the code here applies the
 * object's Transform to it, doing without one when the object has none. Each mouse dispatch method
 * goes through one template that runs the script handler, the callback and the ancestor's listener
 * in that order. Constructors and the destructor tell the game that its spatial lists are out of
 * date. The free functions at the end measure an object, with or without its children.
 */
#include "Kavo/object/Components/Spatial.h"

#include "Kavo/application/IGame.h"
#include "Kavo/object/Components/ChildListener.h"
#include "Kavo/object/Components/HookCalls.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/RenderSystemUnits.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataStorage.h"

namespace Kavo
{
namespace Components
{

namespace
{

void InvalidateSpatialLists()
{
    // With no game there is nothing to notify, so components can be created and destroyed without
    // one.
    if (IGame* game = GetGame())
        game->InvalidateSpatialLists();
}

} // namespace

Spatial::Spatial(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Spatial);
    InvalidateSpatialLists();
}

Spatial::Spatial(Object& owner, const DataStorage& data)
    : IComponent(owner, data), testPointIgnore(data.GetBool("TestPointIgnore", false))
{
    // The kind is set in both constructors, because the size functions below cast whatever an
    // object lists as a spatial component to this class.
    AddKind(ComponentKind::Spatial);
    InvalidateSpatialLists();
}

Spatial::~Spatial()
{
    if (IGame* game = GetGame())
    {
        // The derived shape is already destroyed here, so the pointer can serve to identify the
        // component but not to ask for its geometry. The lists are invalidated after the game has
        // been told which component goes.
        game->OnSpatialComponentDestroyed(this);
        game->InvalidateSpatialLists();
    }
}

int Spatial::GetUsedmemory() const
{
    // Six callbacks and one flag are the data this class adds to the base.
    return GetBaseUsedMemory() + 6 * GetCallbackUsedMemory() + GetFlagUsedMemory();
}

void Spatial::Save(DataStorage& data) const
{
    IComponent::Save(data);
    // The last argument is the same default that the loading constructor uses for a missing key.
    data.Set("TestPointIgnore", testPointIgnore, false);
}

void Spatial::DrawOutline(std::uint32_t colour)
{
    RenderSystem* renderSystem = GetTextureServices().renderSystem;
    if (!renderSystem)
        return;
    const OrientedBox box = GetGlobalBox();
    // The offsets run around the box, so consecutive points share an edge: a size of (10, 4) gives
    // (0, 0), (10, 0), (10, 4) and (0, 4). Each is rotated about the box's corner before the
    // conversion to render units.
    Vector offsets[4] = {Vector(), Vector(box.size.x, 0), box.size, Vector(0, box.size.y)};
    Vector points[5];
    for (int i = 0; i < 4; ++i)
        points[i] = RenderUnits::FromScene(box.corner + offsets[i].Rotate(box.angle));
    // The fifth point repeats the first and closes the outline.
    points[4] = points[0];
    renderSystem->DrawQuadOutline(points, HardwareColor(colour));
}

bool Spatial::TestPoint(const Vector& point) const
{
    if (!enabled.Get() || testPointIgnore)
        return false;
    // Written as a negated comparison, the test also rejects an alpha that is not a number. An
    // object without a Transform counts as visible.
    if (const Transform* transform = GetObject().GetTransform())
        if (!(float(transform->GetGlobalAlpha()) > 0))
            return false;
    return IsPointInside(point);
}

Vector Spatial::GetGlobalSize() const
{
    Vector size = GetSize();
    if (const Transform* transform = GetObject().GetTransform())
        size.Scale(transform->GetGlobalScale());
    return size;
}

bool Spatial::HasMouseCallbacks() const
{
    return !OnMouseEnter.empty() || !OnMouseLeave.empty() || !OnMouseDown.empty() || !OnMouseUp.empty() ||
           !OnMouseWheel.empty() || !OnMouseMove.empty();
}

namespace
{

// One mouse dispatch: the script's handler, the callback (a copy: it may replace itself), then the
// nearest ancestor's listener.
template <typename Function, typename Notify, typename... Args>
void Dispatch(Spatial& spatial, const char* handler, const boost::function<Function>& callback, Notify notify,
              const Args&... args)
{
    // The switch is read once, at the start: a script handler that turns the component off does
    // not stop the callback or the listener of the same dispatch.
    if (!spatial.enabled.Get())
        return;
    // The script or the callback may remove the component or release its object, and both are
    // still used further down.
    HookGuard guard(spatial);
    Object& object = spatial.GetObject();
    CallScriptHandler(object, handler, args...);
    // The callback is a reference to the component's member and is looked at only after the script
    // handler, so one that the handler has just set or cleared already counts.
    if (!callback.empty())
    {
        boost::function<Function> copy = callback;
        copy(args...);
    }
    // The ancestor is searched for last, so a change of parent made by the handler or the callback
    // decides who is notified.
    if (ChildListener* listener = FindParentListener(object))
        notify(*listener, object);
}

} // namespace

void Spatial::DispatchMouseEnter(const Vector& position)
{
    // The lambda may capture the arguments by reference because Dispatch calls it before returning
    // and does not store it.
    Dispatch(*this, "OnMouseEnter", OnMouseEnter,
             [&](ChildListener& listener, Object& object) { listener.DispatchChildMouseEnter(object, position); },
             position);
}

void Spatial::DispatchMouseLeave(const Vector& position)
{
    Dispatch(*this, "OnMouseLeave", OnMouseLeave,
             [&](ChildListener& listener, Object& object) { listener.DispatchChildMouseLeave(object, position); },
             position);
}

void Spatial::DispatchMouseDown(MouseButton::Type button, const Vector& position)
{
    Dispatch(
        *this, "OnMouseDown", OnMouseDown,
        [&](ChildListener& listener, Object& object) { listener.DispatchChildMouseDown(object, button, position); },
        button, position);
}

void Spatial::DispatchMouseUp(MouseButton::Type button, const Vector& position)
{
    Dispatch(
        *this, "OnMouseUp", OnMouseUp,
        [&](ChildListener& listener, Object& object) { listener.DispatchChildMouseUp(object, button, position); },
        button, position);
}

void Spatial::DispatchMouseWheel(int delta)
{
    Dispatch(*this, "OnMouseWheel", OnMouseWheel,
             [&](ChildListener& listener, Object& object) { listener.DispatchChildMouseWheel(object, delta); },
             delta);
}

void Spatial::DispatchMouseMove(const Vector& position, const Vector& movement)
{
    Dispatch(*this, "OnMouseMove", OnMouseMove,
             [&](ChildListener& listener, Object& object)
             { listener.DispatchChildMouseMove(object, position, movement); },
             position, movement);
}

// --- Helpers of the shapes ---

Vector ToGlobalPoint(const Object& object, const Vector& local)
{
    Vector point = local;
    if (const Transform* transform = object.GetTransform())
        transform->LocalToGlobal(point);
    return point;
}

OrientedBox MakeGlobalBox(const Object& object, const Vector& localCorner, const Vector& localSize)
{
    OrientedBox box;
    // Only the corner goes through the whole transform. The size is just scaled and the rotation
    // is kept apart in the angle, so a local size of (10, 4) under a global scale of (2, 3)
    // becomes (20, 12) whatever the rotation.
    box.corner = ToGlobalPoint(object, localCorner);
    box.size = localSize;
    if (const Transform* transform = object.GetTransform())
    {
        box.size.Scale(transform->GetGlobalScale());
        box.angle = transform->GetGlobalAngle();
    }
    return box;
}

bool ToLocalPoint(const Object& object, const Vector& global, Vector& local)
{
    // Set before the checks, so without a Transform the global point is the answer. After a false
    // result it still holds the global point, not a local one.
    local = global;
    const Transform* transform = object.GetTransform();
    if (!transform)
        return true;
    const Scale scale = transform->GetGlobalScale();
    // A scale of 0 on an axis flattens the object and cannot be inverted, so this test must come
    // before ToLocal.
    if (scale.x == 0 || scale.y == 0 || !(float(transform->GetGlobalAlpha()) > 0))
        return false;
    transform->ToLocal(local);
    return true;
}

} // namespace Components

// --- Object sizes ---

namespace
{

void TakeExtremes(const Vector& size, Vector& largest, Vector& smallest)
{
    largest.GetBiggerParts(size);
    smallest.GetSmallerParts(size);
}

Vector SpatialExtent(const Object& object, bool global)
{
    // Starts at zero, so an object without spatial components has a zero extent. Each axis is
    // taken separately: sizes (10, 2) and (4, 8) give (10, 8).
    Vector largest;
    for (const Object::ComponentPtr& component : object.GetSpatialComponents())
    {
        const auto& spatial = static_cast<const Components::Spatial&>(*component);
        largest.GetBiggerParts(global ? spatial.GetGlobalSize() : spatial.GetSize());
    }
    return largest;
}

Vector SizeWithChildren(const Object& object, bool global)
{
    // Both extremes start at zero, so the smallest is never above zero and the largest never below
    // it.
    Vector largest;
    Vector smallest;
    for (const Object::ComponentPtr& component : object.GetSpatialComponents())
    {
        const auto& spatial = static_cast<const Components::Spatial&>(*component);
        TakeExtremes(global ? spatial.GetGlobalSize() : spatial.GetSize(), largest, smallest);
    }
    const Components::Transform* transform = object.GetTransform();
    const Scale scale = transform ? transform->GetScale() : Scale();
    if (const Object::Children* children = object.GetChildren())
        for (const ObjectPtr& child : *children)
        {
            Vector size = SizeWithChildren(*child, global);
            // The position is copied first because Scale changes the vector it is called on. A
            // child without a Transform adds its size with no offset.
            if (const Components::Transform* childTransform = child->GetTransform())
                size += Vector(childTransform->GetPosition()).Scale(scale);
            TakeExtremes(size, largest, smallest);
        }
    // A negative extreme widens the result on its axis: a largest x of 50 and a smallest x of -20
    // give 70. Without one the largest stands as it is.
    Vector result = largest;
    if (smallest.x < 0)
        result.x = largest.x - smallest.x;
    if (smallest.y < 0)
        result.y = largest.y - smallest.y;
    return result;
}

} // namespace

Vector GetSize(const ObjectPtr& object)
{
    // A null object has a zero size; the three functions below follow the same rule.
    return object ? SpatialExtent(*object, false) : Vector();
}

Vector GetGlobalSize(const ObjectPtr& object)
{
    return object ? SpatialExtent(*object, true) : Vector();
}

Vector GetSizeWithChildren(const ObjectPtr& object)
{
    return object ? SizeWithChildren(*object, false) : Vector();
}

Vector GetGlobalSizeWithChildren(const ObjectPtr& object)
{
    return object ? SizeWithChildren(*object, true) : Vector();
}

} // namespace Kavo
