/*
 * Keeps an object's local placement and alpha, and derives the scene-space values by walking up a
 * chain of parent transforms. A setter stores the new value and hands the old one to Changed,
 * which sends the reports and then clears cache bits here and in the transforms that follow this
 * one. The global getters run the other way: they compute only when their bit is clear and ask the
 * parent, which fills its own cache on the way. Composition layers may name a sibling as parent,
 * so dropping follows names as well as the tree. TransformCaches handles changes of the tree
 * itself; without those calls cached parent pointers would go stale.
 */
#include "Kavo/object/Components/Transform.h"

#include "Kavo/application/Log.h"
#include "Kavo/object/Components/ChildListener.h"
#include "Kavo/object/Components/HookCalls.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/DataStorage.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Kavo
{
namespace Components
{

namespace
{

// The bits of Transform::cached.
enum CachedValue : std::uint8_t
{
    // A set bit means that the matching mutable field may be returned as it is; dropping a value
    // only clears its bit and leaves the field alone.
    CachedPosition = 1,
    CachedAnchor = 2,
    CachedAngle = 4,
    CachedScale = 8,
    CachedAlpha = 16,
    CachedParent = 32,
};
// What depends on geometry. Alpha is left out because it is inherited separately, so a move never
// forces alphas to be computed again.
constexpr std::uint8_t Placement = CachedPosition | CachedAnchor | CachedAngle | CachedScale;
constexpr std::uint8_t Everything = Placement | CachedAlpha | CachedParent;

// Counts computations, including those of a Transform that may not store its result.
std::uint64_t globalComputations = 0;

// Indexed by Transform::Change, as DropRules is: a new kind of change needs its entry at the same
// place in the enum and in both tables.
const char* const ReportNames[] = {"OnPositionChange", "OnAnchorChange", "OnAngleChange", "OnScaleChange",
                                   "OnAlphaChange"};

// What a change of each local value drops: its own global values and those of the transforms that
// follow it (a global angle depends on angles only, a global scale on scales only). Parents stay
// known: only the tree and its components decide them.
struct DropRule
{
    std::uint8_t own;
    // For followers the position is dropped on all but an alpha change, because ApplyLocal takes
    // their points through this transform's anchor, scale, angle and position.
    std::uint8_t followers;
};
// An object's own global position survives a change of its own anchor, angle or scale, since only
// its local position and the parent chain enter it. Turning an object therefore clears 2 and 4 on
// itself, but 1, 2 and 4 on its followers.
const DropRule DropRules[] = {
    {CachedPosition | CachedAnchor, CachedPosition | CachedAnchor},
    {CachedAnchor, CachedPosition | CachedAnchor},
    {CachedAngle | CachedAnchor, CachedPosition | CachedAnchor | CachedAngle},
    {CachedScale | CachedAnchor, CachedPosition | CachedAnchor | CachedScale},
    {CachedAlpha, CachedAlpha},
};

void DropOwn(Object& object, std::uint8_t which)
{
    if (Transform* transform = object.GetTransform())
        DropTransformCaches(*transform, which);
}

// Goes on below children that have no Transform, because a grandchild then follows a transform
// further up and is just as stale.
void DropDescendants(const Object& object, std::uint8_t which)
{
    const Object::Children* children = object.GetChildren();
    if (!children)
        return;
    for (const ObjectPtr& child : *children)
    {
        DropOwn(*child, which);
        DropDescendants(*child, which);
    }
}

bool NamesAsLayerParent(const Object& layer, const Object& object)
{
    // An object that names itself does not count as its own follower, and an empty name never
    // matches an unnamed object.
    const std::string& name = layer.GetLayerParentName();
    return &layer != &object && !name.empty() && name == object.GetName();
}

// The descendants of the object and the layers beside it that name it as their parent (and what
// follows those). `path` holds the objects whose followers are being dropped, so that layers whose
// names go round in a circle are visited once.
void DropFollowers(Object& object, std::uint8_t which, bool anyLayers, std::vector<const Object*>& path)
{
    // The tree below is dropped whatever the animation checks decide; those only limit the search
    // among siblings.
    DropDescendants(object, which);
    Object* parent = object.GetParentPointer();
    // Layers belong to a composition: a sibling with a record names the object, and without
    // anyLayers the object or its parent has one.
    if (!parent || !parent->HasChildWithAnimation() ||
        (!anyLayers && !object.GetAnimation() && !parent->GetAnimation()))
        return;
    // Only the current branch is on the path, as the matching pop_back shows. With layers A and B
    // naming each other, dropping from A visits B, finds A on the path and stops.
    path.push_back(&object);
    for (const ObjectPtr& sibling : *parent->GetChildren())
    {
        if (!NamesAsLayerParent(*sibling, object) ||
            std::find(path.begin(), path.end(), sibling.get()) != path.end())
            continue;
        DropOwn(*sibling, which);
        // A layer that follows the object has followers of its own, both below it and beside it,
        // so the same walk starts again from the sibling.
        DropFollowers(*sibling, which, anyLayers, path);
    }
    path.pop_back();
}

void DropFollowers(Object& object, std::uint8_t which, bool anyLayers)
{
    std::vector<const Object*> path;
    DropFollowers(object, which, anyLayers, path);
}

// Needed when the object has left `parent`: DropFollowers looks only at the present siblings,
// while layers that stayed behind may still hold values computed through the object. They lose
// everything, as their name may now lead elsewhere.
void DropLayersNaming(Object* parent, Object& object)
{
    // Only a child with a record can name a sibling.
    if (!parent || !parent->HasChildWithAnimation())
        return;
    for (const ObjectPtr& sibling : *parent->GetChildren())
        if (NamesAsLayerParent(*sibling, object))
        {
            DropOwn(*sibling, Everything);
            DropFollowers(*sibling, Everything, true);
        }
}

// The object whose Transform the object's Transform follows, found afresh: the object that its
// layer parent name gives (null when that one has no Transform), else the nearest ancestor that
// has a Transform.
const Object* FindTransformParentObject(const Object& object)
{
    // Reads neither the cached parent nor the circle check, so EndsInCircle can use it to test a
    // name before that name is accepted.
    Object* parent = object.GetParentPointer();
    const std::string& name = object.GetLayerParentName();
    if (!name.empty() && parent)
        if (ObjectPtr named = parent->GetChild(name))
            return named->GetTransform() ? named.get() : nullptr;
    for (const Object* at = parent; at; at = at->GetParentPointer())
        if (at->GetTransform())
            return at;
    return nullptr;
}

// True when following the transform parents from `start` comes back to `object` or goes round a
// circle: a parent name that leads there is refused, so the parents that are used never form one.
bool EndsInCircle(const Object& start, const Object& object)
{
    // Starting with the object in the list makes a layer that names itself a circle at the first
    // step. If A names B and B names A, the walk for A starts at B, reaches A and returns true.
    // Circles further up that leave the object out are caught as well, so the loop ends.
    std::vector<const Object*> seen{&object};
    for (const Object* at = &start; at; at = FindTransformParentObject(*at))
    {
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            return true;
        seen.push_back(at);
    }
    return false;
}

std::string Describe(const Object& object)
{
    return object.GetName().empty() ? std::string("an unnamed object") : "object \"" + object.GetName() + "\"";
}

} // namespace

// Outside the unnamed namespace because the class declares it a friend. Forgetting the parent also
// allows the refusal of a circular name to be logged again, since the tree or the name may have
// changed.
void DropTransformCaches(Transform& transform, std::uint8_t which)
{
    transform.cached = std::uint8_t(transform.cached & ~which);
    if (which & CachedParent)
        transform.refusalReported = false;
}

Transform::Transform(Object& owner) : IComponent(owner)
{
    AddKind(ComponentKind::Transform);
}

Transform::Transform(Object& owner, const DataStorage& data) : IComponent(owner)
{
    AddKind(ComponentKind::Transform);
    // While this is set, Changed queues the reports instead of running handlers on an object that
    // is still being built.
    constructing = true;
    SetPosition(Vector(data.GetFloat("X", 0), data.GetFloat("Y", 0)));
    SetAnchor(Anchor(data.GetFloat("AnchorX", 0), data.GetFloat("AnchorY", 0)));
    SetAngle(data.GetFloat("Angle", 0));
    // "Scale" wins over the separate keys. These are applied one after the other, each keeping the
    // other part: ScaleX 2 and ScaleY 3 queue two reports, and the second one's previous scale
    // already has x = 2.
    if (data.Has("Scale"))
    {
        float scale = data.GetFloat("Scale", 1);
        SetScale(Scale(scale, scale));
    }
    else
    {
        if (data.Has("ScaleX"))
            SetScale(Scale(data.GetFloat("ScaleX", 1), GetScale().y));
        if (data.Has("ScaleY"))
            SetScale(Scale(GetScale().x, data.GetFloat("ScaleY", 1)));
    }
    SetAlpha(data.GetFloat("Alpha", 1));
    // Must come after the last setter; from here on changes are reported at once. Values equal to
    // the defaults have queued nothing, so a plain Transform defers no work.
    constructing = false;
    if (pendingReports)
    {
        // The component may be gone by the time the object is complete, so the closure keeps the
        // lifeline and tests it before it touches `this`.
        LifelinePtr line = GetLifeline();
        owner.DeferUntilComplete(
            [line, this]
            {
                if (!line->IsCut())
                    DeliverPendingReports();
            });
    }
}

Transform::~Transform() = default;

int Transform::GetUsedmemory() const
{
    // The cached global values are counted only while their bits are set, so the result changes as
    // values are computed and dropped, without any allocation.
    int memory = GetBaseUsedMemory() + GetVectorUsedMemory() + int(sizeof(parentTransform)) +
                 7 * int(sizeof(void*)) + GetFlagUsedMemory();
    if (onPositionChange)
        memory += GetCallbackUsedMemory();
    if (extra)
        memory += int(sizeof(Extra));
    if (cached & CachedPosition)
        memory += int(sizeof(globalPosition));
    if (cached & CachedAnchor)
        memory += int(sizeof(globalAnchor));
    if (cached & CachedAngle)
        memory += int(sizeof(globalAngle));
    if (cached & CachedScale)
        memory += int(sizeof(globalScale));
    if (cached & CachedAlpha)
        memory += int(sizeof(globalAlpha));
    return memory;
}

void Transform::Save(DataStorage& data) const
{
    IComponent::Save(data);
    data.Set("X", position.x, 0.0f);
    data.Set("Y", position.y, 0.0f);
    const Anchor anchor = GetAnchor();
    data.Set("AnchorX", anchor.x, 0.0f);
    data.Set("AnchorY", anchor.y, 0.0f);
    data.Set("Angle", float(GetAngle()), 0.0f);
    const Scale scale = GetScale();
    // Equal parts are saved as one key. The keys of the other form are removed, because the
    // loading constructor ignores ScaleX and ScaleY when it finds "Scale", and a leftover from an
    // earlier save would win.
    if (scale.x == scale.y)
    {
        data.Set("Scale", scale.x, 1.0f);
        data.Remove("ScaleX");
        data.Remove("ScaleY");
    }
    else
    {
        data.Remove("Scale");
        data.Set("ScaleX", scale.x, 1.0f);
        data.Set("ScaleY", scale.y, 1.0f);
    }
    data.Set("Alpha", float(GetAlpha()), 1.0f);
}

std::string Transform::GetType() const
{
    return "Kavo::Components::Transform";
}

Transform::Extra& Transform::GetExtra()
{
    // Transforms that only have a position never pay for this record. Creating it changes no
    // value, since the getters return the same defaults without it. Once made, it stays.
    if (!extra)
        extra.reset(new Extra);
    return *extra;
}

// --- Local setters ---

void Transform::SetPosition(const Vector& value)
{
    // Setting an equal value ends here, without a report, a cache drop or a callback. That also
    // ends a handler that sets the same position again. The other setters do the same.
    if (value == position)
        return;
    const Vector previous = position;
    position = value;
    Changed(PositionChange, previous, 0);
}

void Transform::SetAnchor(const Anchor& value)
{
    if (value == GetAnchor())
        return;
    Extra& record = GetExtra();
    const Anchor previous = record.anchor;
    record.anchor = value;
    Changed(AnchorChange, previous, 0);
}

void Transform::SetAngle(Angle value)
{
    if (float(value) == float(GetAngle()))
        return;
    Extra& record = GetExtra();
    const Angle previous = record.angle;
    record.angle = value;
    // What Vector::Rotate would compute for the angle, once.
    record.sine = float(std::sin(double(float(value))));
    record.cosine = float(std::cos(double(float(value))));
    // Each kind of change uses just one of the two previous-value arguments: the vector for
    // position, anchor and scale, the number for angle and alpha. The other is a filler that
    // Report does not read.
    Changed(AngleChange, Vector(), previous);
}

void Transform::SetScale(const Scale& value)
{
    if (value == GetScale())
        return;
    Extra& record = GetExtra();
    const Scale previous = record.scale;
    record.scale = value;
    Changed(ScaleChange, Vector(previous.x, previous.y), 0);
}

void Transform::SetAlpha(Alpha value)
{
    if (float(value) == float(GetAlpha()))
        return;
    Extra& record = GetExtra();
    const Alpha previous = record.alpha;
    record.alpha = value;
    Changed(AlphaChange, Vector(), previous);
}

// Lets Changed skip the reporting when nobody listens. The position callback counts as a target
// although Report does not call it.
bool Transform::HasReportTargets(Change change) const
{
    const Object& owner = GetObject();
    const Script* script = owner.GetScript();
    return (script && script->HasHandler(ReportNames[change])) || FindParentListener(owner) ||
           (change == PositionChange && onPositionChange);
}

// The order matters to handlers. Reports go out after the local value is stored but before caches
// drop, so a handler that reads a global value may get the one cached before the change. The
// position callback runs last and sees fresh values.
void Transform::Changed(Change change, const Vector& previousVector, float previousValue)
{
    // Declared out here so that it lives until the function returns: the cache drops and the
    // callback below still use this component after a handler may have removed it.
    std::optional<HookGuard> guard;
    if (constructing)
    {
        if (!pendingReports)
            pendingReports.reset(new std::vector<PendingChange>);
        pendingReports->push_back({change, previousVector, previousValue});
    }
    else
    {
        // Looking the script's handler up may run the instance's __index, which may remove this
        // component: it is held from before the look-up.
        if (GetObject().GetScript())
            guard.emplace(*this);
        if (HasReportTargets(change) && IsAttached())
        {
            if (!guard)
                guard.emplace(*this);
            Report(change, previousVector, previousValue);
        }
    }
    DropTransformCaches(*this, DropRules[change].own);
    // Runs during construction too, where only the reports wait. Passing false limits the sibling
    // search to compositions, which keeps ordinary setters cheap.
    DropFollowers(GetObject(), DropRules[change].followers, false);
    if (change == PositionChange && onPositionChange && !constructing)
    {
        Callback callback = *onPositionChange; // it may replace itself
        callback();
    }
}

// The parent's listener is looked up only after the script handler has returned, since that
// handler may have moved the object or removed the listener.
void Transform::Report(Change change, const Vector& previousVector, float previousValue)
{
    Object& owner = GetObject();
    const char* name = ReportNames[change];
    switch (change)
    {
    case PositionChange:
        CallScriptHandler(owner, name, previousVector);
        if (ChildListener* listener = FindParentListener(owner))
            listener->DispatchChildPositionChange(owner, previousVector);
        break;
    case AnchorChange:
        CallScriptHandler(owner, name, Anchor(previousVector));
        if (ChildListener* listener = FindParentListener(owner))
            listener->DispatchChildAnchorChange(owner, Anchor(previousVector));
        break;
    case AngleChange:
        CallScriptHandler(owner, name, Angle(previousValue));
        if (ChildListener* listener = FindParentListener(owner))
            listener->DispatchChildAngleChange(owner, Angle(previousValue));
        break;
    case ScaleChange:
        CallScriptHandler(owner, name, Scale(previousVector));
        if (ChildListener* listener = FindParentListener(owner))
            listener->DispatchChildScaleChange(owner, Scale(previousVector));
        break;
    case AlphaChange:
        CallScriptHandler(owner, name, Alpha(previousValue));
        if (ChildListener* listener = FindParentListener(owner))
            listener->DispatchChildAlphaChange(owner, Alpha(previousValue));
        break;
    }
}

void Transform::DeliverPendingReports()
{
    if (!pendingReports)
        return;
    HookGuard guard(*this);
    // Taking the list out first means that a second call finds nothing to deliver, and the loop
    // does not depend on a member that handlers could reach. Changes made by a handler are
    // reported immediately, ahead of the queued ones that remain.
    std::unique_ptr<std::vector<PendingChange>> reports = std::move(pendingReports);
    for (const PendingChange& report : *reports)
    {
        // A handler may have removed the component.
        if (!IsAttached())
            return;
        Report(report.change, report.vector, report.value);
        // Tested again for each report, because a handler may have set or cleared the callback in
        // the meantime.
        if (report.change == PositionChange && onPositionChange)
        {
            Callback callback = *onPositionChange;
            callback();
        }
    }
}

// --- Global values ---

bool Transform::CachesGlobals() const
{
    return GetObject().GetTransform() == this;
}

template <typename Value> void Transform::Store(Value& field, const Value& value, std::uint8_t bit) const
{
    ++globalComputations;
    if (!CachesGlobals())
        return;
    field = value;
    cached = std::uint8_t(cached | bit);
}

Transform* Transform::GetParentTransform() const
{
    // The bit, not the pointer, tells whether the parent is known: null is a valid cached answer,
    // so a topmost transform does not search its ancestors each time.
    if (cached & CachedParent)
        return parentTransform;
    const Object& owner = GetObject();
    Transform* found = FindParentTransform();
    // A parent found by a layer name is looked up afresh every time: renaming and moving the
    // objects along a name path would not tell this one.
    if (owner.GetLayerParentName().empty() && CachesGlobals())
    {
        parentTransform = found;
        cached = std::uint8_t(cached | CachedParent);
    }
    return found;
}

// A name that matches decides alone: if the named object has no Transform, the result is null and
// ancestors are not tried. Ancestors are used when there is no name, no match, or the name closes
// a circle.
Transform* Transform::FindParentTransform() const
{
    const Object& owner = GetObject();
    Object* parent = owner.GetParentPointer();
    const std::string& name = owner.GetLayerParentName();
    if (!name.empty() && parent)
        if (ObjectPtr named = parent->GetChild(name))
        {
            if (!EndsInCircle(*named, owner))
                return named->GetTransform();
            // Parents found by name are not cached, so this runs at every look-up; the flag keeps
            // one bad name from filling the log.
            if (!refusalReported)
            {
                refusalReported = true;
                GetLog()->WriteError("Transform: the parent name \"" + name + "\" of " + Describe(owner) +
                                     " names the object itself or closes a circle of parents; its "
                                     "ancestors' transform is used");
            }
        }
    for (Object* at = parent; at; at = at->GetParentPointer())
        if (Transform* transform = at->GetTransform())
            return transform;
    return nullptr;
}

// The order is anchor, scale, rotation, position, so the anchor point itself lands on `position`.
// With position (10, 0), anchor (1, 0), scale 2 and angle 0, the point (3, 0) becomes (2, 0), then
// (4, 0), then (14, 0).
void Transform::ApplyLocal(Vector& point) const
{
    if (extra)
    {
        point -= extra->anchor;
        point.x *= extra->scale.x;
        point.y *= extra->scale.y;
        if (float(extra->angle) != 0)
            point.Rotate(extra->sine, extra->cosine);
    }
    point += position;
}

// The steps of ApplyLocal undone in reverse: (14, 0) from its example becomes (4, 0), (2, 0) and
// (3, 0) again. Negating only the sine turns by the opposite angle. The two must be changed
// together.
void Transform::ApplyLocalInverse(Vector& point) const
{
    point -= position;
    if (extra)
    {
        if (float(extra->angle) != 0)
            point.Rotate(-extra->sine, extra->cosine);
        point.x *= 1.0f / extra->scale.x;
        point.y *= 1.0f / extra->scale.y;
        point += extra->anchor;
    }
}

void Transform::LocalToGlobal(Vector& point) const
{
    // Innermost first: each step yields a point in the space of the next transform up, and the
    // last one yields scene space.
    for (const Transform* at = this; at; at = at->GetParentTransform())
        at->ApplyLocal(point);
}

void Transform::ToLocal(Vector& point) const
{
    // The recursion makes the topmost transform undo its part first, the opposite order to
    // LocalToGlobal.
    if (const Transform* parent = GetParentTransform())
        parent->ToLocal(point);
    ApplyLocalInverse(point);
}

Vector Transform::GetGlobalPosition() const
{
    if (cached & CachedPosition)
        return globalPosition;
    // The local position is a point in the parent's space, so it goes through the parent's chain
    // and not through this transform's own anchor, scale or angle.
    Vector value = position;
    if (const Transform* parent = GetParentTransform())
        parent->LocalToGlobal(value);
    Store(globalPosition, value, CachedPosition);
    return value;
}

Anchor Transform::GetGlobalAnchor() const
{
    if (cached & CachedAnchor)
        return globalAnchor;
    // The local anchor is taken as an offset from the global position, scaled and turned by the
    // global values. Anchor (3, 0) with global scale 2, angle 0 and global position (10, 0) gives
    // (16, 0). It reads the three other values, hence the anchor bit in every geometric DropRule.
    const Scale scale = GetGlobalScale();
    const Anchor anchor = GetAnchor();
    Vector value(anchor.x * scale.x, anchor.y * scale.y);
    value.Rotate(GetGlobalAngle());
    value += GetGlobalPosition();
    Store(globalAnchor, Anchor(value), CachedAnchor);
    return Anchor(value);
}

Angle Transform::GetGlobalAngle() const
{
    if (cached & CachedAngle)
        return globalAngle;
    Angle value = GetAngle();
    if (const Transform* parent = GetParentTransform())
        value = value + parent->GetGlobalAngle();
    Store(globalAngle, value, CachedAngle);
    return value;
}

Scale Transform::GetGlobalScale() const
{
    if (cached & CachedScale)
        return globalScale;
    Scale value = GetScale();
    if (const Transform* parent = GetParentTransform())
    {
        const Scale above = parent->GetGlobalScale();
        // Multiplied part by part without regard to rotation: (2, 1) under a parent at (3, 3)
        // gives (6, 3).
        value = Scale(value.x * above.x, value.y * above.y);
    }
    Store(globalScale, value, CachedScale);
    return value;
}

Alpha Transform::GetGlobalAlpha() const
{
    if (cached & CachedAlpha)
        return globalAlpha;
    // A layer's parent layer passes on the alpha of what it follows, not its own.
    const Transform* from = this;
    // Climbs past every layer that has a parent name to the first one without, then takes the
    // parent of that. If layer A with alpha 0.8 names B, and B has no name and sits below C with
    // global alpha 0.5, A gets 0.8 * 0.5 = 0.4 and B's own alpha plays no part. If the climb runs
    // out of parents, the local alpha is the result.
    while (from && !from->GetObject().GetLayerParentName().empty())
        from = from->GetParentTransform();
    const Transform* parent = from ? from->GetParentTransform() : nullptr;
    const Alpha value = parent ? Alpha(float(GetAlpha()) * float(parent->GetGlobalAlpha())) : GetAlpha();
    Store(globalAlpha, value, CachedAlpha);
    return value;
}

// --- Global setters ---

void Transform::SetGlobalPosition(const Vector& value)
{
    Vector local = value;
    if (const Transform* parent = GetParentTransform())
        parent->ToLocal(local);
    // Like the other global setters, it ends in the local one, so the equality test, the reports
    // and the cache drops apply here too. The local value is fixed at this moment; a later move of
    // the parent carries the object along.
    SetPosition(local);
}

void Transform::SetGlobalAnchor(const Anchor& value)
{
    Vector local = value;
    if (const Transform* parent = GetParentTransform())
    {
        const Vector position = parent->GetGlobalPosition();
        const Scale scale = parent->GetGlobalScale();
        // With the parent at global position (10, 0) and scale 2, the value (16, 0) is stored as
        // the local anchor (3, 0).
        local = Vector((local.x - position.x) / scale.x, (local.y - position.y) / scale.y);
    }
    SetAnchor(Anchor(local));
}

void Transform::SetGlobalAngle(Angle value)
{
    if (const Transform* parent = GetParentTransform())
        value = value - parent->GetGlobalAngle();
    SetAngle(value);
}

void Transform::SetGlobalScale(const Scale& value)
{
    Scale local = value;
    if (const Transform* parent = GetParentTransform())
    {
        const Scale above = parent->GetGlobalScale();
        local = Scale(value.x / above.x, value.y / above.y);
    }
    SetScale(local);
}

void Transform::SetGlobalAlpha(Alpha value)
{
    if (const Transform* parent = GetParentTransform())
        value = Alpha(float(value) / float(parent->GetGlobalAlpha()));
    SetAlpha(value);
}

// --- Callbacks and caches ---

void Transform::SetOnPositionChange(const Callback& callback)
{
    // An empty callback frees the storage, so the pointer being set means that there is something
    // to call. Replacing the callback from inside itself works because the callers run a copy.
    if (callback.empty())
        onPositionChange.reset();
    else if (onPositionChange)
        *onPositionChange = callback;
    else
        onPositionChange.reset(new Callback(callback));
}

void Transform::ResetParentCache()
{
    // Affects this transform alone; values that followers derived from it stay until
    // InvalidateDescendants and InvalidateDescendantAlphas drop them.
    DropTransformCaches(*this, Everything);
}

void Transform::InvalidateDescendants()
{
    // Leaves this transform's own caches and the followers' alphas in place.
    DropFollowers(GetObject(), Placement | CachedParent, false);
}

void Transform::InvalidateDescendantAlphas()
{
    DropFollowers(GetObject(), CachedAlpha, false);
}

std::uint64_t Transform::GetGlobalComputations()
{
    return globalComputations;
}

void GetTransformChain(const Transform& transform, std::vector<const Transform*>& chain)
{
    // The vector's former content is discarded, and its capacity can serve again on the next call.
    // The result holds at least the transform itself. The pointers are not owned and hold only
    // while the tree and its components stay as they are.
    chain.clear();
    for (const Transform* at = &transform; at; at = at->GetParentTransform())
        chain.push_back(at);
}

} // namespace Components

namespace TransformCaches
{

using Components::DropFollowers;
using Components::DropLayersNaming;
using Components::DropOwn;
using Components::Everything;

// Expects the move to be done: DropFollowers reads the object's new parent and siblings, and the
// former parent, which may be null, is handled separately. Passing true searches for naming layers
// even when neither the object nor its new parent has an animation.
void OnObjectMoved(Object& object, Object* formerParent)
{
    DropOwn(object, Everything);
    DropFollowers(object, Everything, true);
    DropLayersNaming(formerParent, object);
}

void OnTransformReplaced(Object& object)
{
    // Followers have to forget the parent itself and not just its values, since their cached
    // pointer may be to the Transform that was removed. The object's own Transform is not touched.
    DropFollowers(object, Everything, true);
}

void OnLayerParentChanged(Object& object)
{
    // The way the parent is found has changed, so even the alpha goes: GetGlobalAlpha climbs along
    // the layer names.
    DropOwn(object, Everything);
    DropFollowers(object, Everything, true);
}

} // namespace TransformCaches

} // namespace Kavo
