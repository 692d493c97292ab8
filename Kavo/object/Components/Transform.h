#pragma once

#include "Kavo/application/Alpha.h"
#include "Kavo/application/Anchor.h"
#include "Kavo/application/Angle.h"
#include "Kavo/application/Scale.h"
#include "Kavo/application/Vector.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Object.h"

#include <boost/function.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace Kavo
{
namespace Components
{

// Places an object in the scene: a local position, anchor, angle (radians), scale and alpha
// relative to the parent transform, and the same five values in global (scene) space, computed on
// demand and cached until something they depend on changes. The parent transform is the Transform
// of the nearest ancestor that has one, or, for a composition layer with a parent name, the
// Transform of the object that the name gives below the layer's parent.
//
// Every change of a local value is reported, with the value from before the change, to the
// object's script ("OnPositionChange", "OnAnchorChange", "OnAngleChange", "OnScaleChange",
// "OnAlphaChange") and then to the nearest ancestor's ChildListener. The reports of a Transform
// loaded from data wait until its object is complete (Object::DeferUntilComplete). Main thread only.
class Transform : public IComponent
{
public:
    using Callback = boost::function<void()>;

    explicit Transform(Object& owner);
    // Applies "X"/"Y", "AnchorX"/"AnchorY", "Angle", "Scale" or "ScaleX"/"ScaleY", "Alpha" through
    // the setters. "Enabled" is not read: a Transform is always enabled.
    Transform(Object& owner, const DataStorage& data);
    ~Transform() override;

    int GetUsedmemory() const override;
    void Save(DataStorage& data) const override;
    std::string GetType() const override;

    const Vector& GetPosition() const { return position; }
    Anchor GetAnchor() const { return extra ? extra->anchor : Anchor(); }
    Angle GetAngle() const { return extra ? extra->angle : Angle(); }
    Scale GetScale() const { return extra ? extra->scale : Scale(); }
    Alpha GetAlpha() const { return extra ? extra->alpha : Alpha(); }

    void SetPosition(const Vector& value);
    void SetAnchor(const Anchor& value);
    void SetAngle(Angle value);
    void SetScale(const Scale& value);
    void SetAlpha(Alpha value);

    void SetPositionBy(const Vector& delta) { SetPosition(position + delta); }
    void SetAnchorBy(const Anchor& delta) { SetAnchor(GetAnchor() + delta); }
    void SetAngleBy(Angle delta) { SetAngle(GetAngle() + delta); }
    void SetScaleBy(const Scale& delta) { SetScale(GetScale() + delta); }
    void SetAlphaBy(Alpha delta) { SetAlpha(GetAlpha() + delta); }

    Vector GetGlobalPosition() const;
    Anchor GetGlobalAnchor() const;
    Angle GetGlobalAngle() const;
    Scale GetGlobalScale() const;
    // The local alpha times the parent's global alpha; a composition layer's parent layer passes
    // on the alpha of its own parent, not its own.
    Alpha GetGlobalAlpha() const;

    // Without a parent transform each sets the local value to the argument.
    void SetGlobalPosition(const Vector& value);
    // Undoes the parent's position and scale, not its rotation.
    void SetGlobalAnchor(const Anchor& value);
    void SetGlobalAngle(Angle value);
    void SetGlobalScale(const Scale& value);
    void SetGlobalAlpha(Alpha value);

    // The parent transform, or null.
    Transform* GetParentTransform() const;

    // A point of the object's local space to global space, through every parent transform.
    void LocalToGlobal(Vector& point) const;
    // The inverse of LocalToGlobal.
    void ToLocal(Vector& point) const;

    // Called after every change of the local position; an empty callback removes it.
    void SetOnPositionChange(const Callback& callback);

    // Forget the parent transform (it is looked up again at the next use) and every global value.
    void ResetParentCache();
    // Drop the parent transform and the global position, anchor, angle and scale of every
    // descendant's Transform (and of the layers that name this object).
    void InvalidateDescendants();
    // Drop the global alpha of every descendant's Transform (and of the layers that name it).
    void InvalidateDescendantAlphas();

    // Starts loading what drawing through the transform reads (the render pipe's replay).
    void PrefetchForDraw() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&constructing);
    }

    // How many global values were computed since the start (benchmarks and tests read it to see
    // that unchanged subtrees are not computed again).
    static std::uint64_t GetGlobalComputations();

private:
    struct Extra
    {
        Anchor anchor;
        Angle angle;
        Scale scale;
        Alpha alpha;
        // Of the angle, when it is not 0.
        float sine = 0;
        float cosine = 1;
    };
    enum Change : std::uint8_t
    {
        PositionChange,
        AnchorChange,
        AngleChange,
        ScaleChange,
        AlphaChange,
    };
    struct PendingChange
    {
        Change change;
        Vector vector; // position, anchor or scale
        float value;   // angle or alpha
    };

    Extra& GetExtra();
    // What every setter does after storing the value: the reports (deferred while the Transform is
    // being constructed), then the caches it and its followers drop.
    void Changed(Change change, const Vector& previousVector, float previousValue);
    bool HasReportTargets(Change change) const;
    void Report(Change change, const Vector& previousVector, float previousValue);
    void DeliverPendingReports();
    // Only the object's own Transform caches: another one is nobody's parent, so nothing would
    // tell it when its values go stale.
    bool CachesGlobals() const;
    template <typename Value> void Store(Value& field, const Value& value, std::uint8_t bit) const;
    // A point through this transform's own local values, and back.
    void ApplyLocal(Vector& point) const;
    void ApplyLocalInverse(Vector& point) const;
    Transform* FindParentTransform() const;

    friend void DropTransformCaches(Transform& transform, std::uint8_t which);

    // What setting a position and drawing read comes first, together.
    Vector position;
    std::unique_ptr<Extra> extra;
    mutable Transform* parentTransform = nullptr;
    mutable Alpha globalAlpha;
    mutable std::uint8_t cached = 0; // which of the global values hold
    mutable bool refusalReported = false;
    bool constructing = false;
    mutable Vector globalPosition;
    mutable Anchor globalAnchor;
    mutable Angle globalAngle;
    mutable Scale globalScale;

    std::unique_ptr<Callback> onPositionChange;
    std::unique_ptr<std::vector<PendingChange>> pendingReports;
};

// The transform, then each transform it inherits from up to the top: what a sprite is drawn
// through (Sprite::RenderTransformed).
void GetTransformChain(const Transform& transform, std::vector<const Transform*>& chain);

} // namespace Components

inline Components::Transform* Object::GetTransform() const
{
    return static_cast<Components::Transform*>(GetCached(Components::ComponentKind::Transform));
}

// Where the object model tells the transforms that the tree changed under them.
namespace TransformCaches
{
// The object was attached or detached: its own Transform and those below it drop their parent and
// global values; so do the layers of its former parent that named it.
void OnObjectMoved(Object& object, Object* formerParent);
// The object's Transform was added or removed (or the object was reloaded): the transforms that
// follow it drop their parent and global values.
void OnTransformReplaced(Object& object);
// The object's layer parent name changed: its own Transform and those below it drop their parent
// and global values.
void OnLayerParentChanged(Object& object);
} // namespace TransformCaches

} // namespace Kavo
