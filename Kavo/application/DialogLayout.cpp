#include "Kavo/application/DialogLayout.h"

#include "Kavo/object/Components/Spatial.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/render/IFont.h"
#include "Kavo/render/Text.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Kavo
{
namespace Dialogs
{

namespace
{

// Between the frame's edges and the message, and between the message and its neighbours.
const float FrameMargin = 24;
const float Gap = 12;

// A vertical extent in the dialog's units; empty while top > bottom.
struct Span
{
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();

    bool IsEmpty() const { return top > bottom; }
    float Height() const { return bottom - top; }
    void Add(float y)
    {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Where a text's rows lie around its origin, as its layout places them; an empty text counts as
// one row, so that a title set after the layout has its place.
void AddTextRows(const Text& text, float originY, float scaleY, Span& span)
{
    const float lineHeight = text.GetFont() ? text.GetFont()->GetLineHeight() : 0.0f;
    const float height = std::max(text.GetTextSize().y, lineHeight);
    float top = 0;
    if (text.GetVerticalAlignment() == Text::ALIGN_MIDDLE)
        top = -height * 0.5f;
    else if (text.GetVerticalAlignment() == Text::ALIGN_BOTTOM)
        top = -height + text.GetBoxParams().y * 0.5f;
    span.Add(originY + top * scaleY);
    span.Add(originY + (top + height) * scaleY);
}

// The object's shapes and its descendants', the object's position landing at originY with the
// accumulated vertical scale (rotation is not looked at).
void AddExtent(const Object& object, float originY, float scaleY, Span& span)
{
    if (const auto* text = dynamic_cast<const Text*>(&object))
        AddTextRows(*text, originY, scaleY, span);
    const Components::Transform* transform = object.GetTransform();
    const float anchorY = transform ? transform->GetAnchor().y : 0.0f;
    // A custom render's box comes from its script, which may change these lists: walk copies.
    const auto spatials = object.GetSpatialComponents();
    for (const Object::ComponentPtr& component : spatials)
    {
        if (!component->IsAttached())
            continue;
        const Rect box = static_cast<const Components::Spatial&>(*component).GetAABB();
        if (component->IsAttached() && box.GetSize().y > 0)
        {
            span.Add(originY + (box.p1.y - anchorY) * scaleY);
            span.Add(originY + (box.p2.y - anchorY) * scaleY);
        }
    }
    const Object::Children children = object.GetChildren() ? *object.GetChildren() : Object::Children();
    for (const ObjectPtr& child : children)
    {
        const Components::Transform* childTransform = child->GetTransform();
        const float y = childTransform ? childTransform->GetPosition().y : 0.0f;
        const float scale = childTransform ? childTransform->GetScale().y : 1.0f;
        AddExtent(*child, originY + y * scaleY, scaleY * scale, span);
    }
}

// A child's extent in the dialog's units.
Span ExtentOf(const Object& child)
{
    Span span;
    const Components::Transform* transform = child.GetTransform();
    AddExtent(child, transform ? transform->GetPosition().y : 0.0f, transform ? transform->GetScale().y : 1.0f,
              span);
    return span;
}

float WidthOf(Object& child)
{
    const Components::Transform* transform = child.GetTransform();
    return GetSizeWithChildren(child.LockSelf()).x * (transform ? transform->GetScale().x : 1.0f);
}

void MoveBy(Object& child, float dy)
{
    if (Components::Transform* transform = child.GetTransform())
        transform->SetPositionBy(Vector(0, dy));
}

// The room between the parts above the message's place and those below it.
struct Room
{
    Span frame;
    float top = 0;
    float bottom = 0;
    std::vector<ObjectPtr> above;
    std::vector<ObjectPtr> below;
};

Room FindRoom(Object& dialog, const Object& panel, const Object& message, float messageY)
{
    Room room;
    room.frame = ExtentOf(panel);
    room.top = room.frame.top + FrameMargin;
    room.bottom = room.frame.bottom - FrameMargin;
    for (const ObjectPtr& child : dialog.WalkChildren())
    {
        if (child.get() == &panel || child.get() == &message)
            continue;
        const Span span = ExtentOf(*child);
        if (span.IsEmpty())
            continue;
        if (span.bottom <= messageY)
        {
            room.top = std::max(room.top, span.bottom + Gap);
            room.above.push_back(child);
        }
        else if (span.top >= messageY)
        {
            room.bottom = std::min(room.bottom, span.top - Gap);
            room.below.push_back(child);
        }
    }
    return room;
}

// Stretches the frame by the height, keeping its centre; the parts above and below move apart.
void Grow(Object& panel, Room& room, float extra)
{
    Components::Transform* transform = panel.GetTransform();
    if (!transform || !(room.frame.Height() > 0))
        return;
    const Scale scale = transform->GetScale();
    transform->SetScale(Scale(scale.x, scale.y * (room.frame.Height() + extra) / room.frame.Height()));
    const Span grown = ExtentOf(panel);
    MoveBy(panel, (room.frame.top + room.frame.bottom - grown.top - grown.bottom) * 0.5f);
    for (const ObjectPtr& child : room.above)
        MoveBy(*child, -extra * 0.5f);
    for (const ObjectPtr& child : room.below)
        MoveBy(*child, extra * 0.5f);
    room.top -= extra * 0.5f;
    room.bottom += extra * 0.5f;
}

} // namespace

void FitMessageIntoFrame(Object& dialog, Text& message, float maxHeight)
{
    const ObjectPtr panel = dialog.GetChild("Panel");
    Components::Transform* transform = message.GetTransform();
    if (!panel || !transform)
        return;
    const float messageY = transform->GetPosition().y;
    Room room = FindRoom(dialog, *panel, message, messageY);
    if (room.frame.IsEmpty())
        return;
    const float width = WidthOf(*panel) - 2 * FrameMargin;
    const float roomHeight = room.bottom - room.top;
    // The frame grows up to maxHeight; one that the fixed parts already make taller keeps its size.
    const float tallest = std::max(roomHeight, maxHeight - (room.frame.Height() - roomHeight));
    float scale = transform->GetScale().y;
    if (message.GetTextSize().x * scale > width && width > 0)
        scale = width / message.GetTextSize().x;
    if (message.GetTextSize().y * scale > tallest && tallest > 0)
        scale = std::min(scale, tallest / message.GetTextSize().y);
    transform->SetScale(Scale(scale));
    const float height = message.GetTextSize().y * scale;
    const float extra = std::min(height - roomHeight, maxHeight - room.frame.Height());
    if (extra > 0)
        Grow(*panel, room, extra);
    Span rows;
    AddTextRows(message, 0, scale, rows);
    // Where the model put it when it fits; else as close to that as the room allows.
    const float top = std::max(room.top, std::min(messageY + rows.top, room.bottom - height));
    transform->SetPosition(Vector(transform->GetPosition().x, top - rows.top));
}

} // namespace Dialogs
} // namespace Kavo
