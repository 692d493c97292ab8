/*
 * Plays layers on a timeline over an object tree. A record gives its owner object a clock with an
 * in and an out point; a composition keeps tokens of its layers' records, and a layer refers back
 * to the composition's owner. Step advances one clock and tells its caller through StepResult how
 * to update the object, while SetTime, Reset and RewindToEnd pass a state down to the layers. Load
 * builds the records from the model and Save writes them back. Components and callbacks may
 * destroy a record at work, so methods copy its token and test it before going on.
 */
#include "Kavo/object/AfterEffectsComposition.h"

#include "Kavo/application/IGame.h"
#include "Kavo/object/Components/AnimationProgress.h"
#include "Kavo/object/Components/IComponent.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/Update/KeyChanger.h"
#include "Kavo/object/ObjectMemory.h"
#include "Kavo/resources/Model.h"

#include <algorithm>
#include <cmath>

namespace Kavo
{

using Record = Object::AfterEffectsCompositionUglyStructureWorkaround;

namespace
{

// The position in this table is the kind that ForEachDriven passes on: 0 is the key changer,
// driven by its own methods, while 1 and 2 take their progress through SetAnimationProgress.
const char* const DrivenNames[3] = {"AEChanger", "Kavo::Components::SpriteAnimation",
                                    "Kavo::Components::ChildAnimation"};

// These strings are the saved format; with a changed key, Load would no longer find the data in
// existing models.
const char* const LayersKey = "AfterEffectsCompositionLayersWorkaround";
const char* const DurationKey = "AfterEffectsCompositionDurationWorkaround";
const char* const CyclicKey = "AfterEffectsCompositionCyclicWorkaround";
const char* const TimeKey = "AfterEffectsCompositionTime";
const char* const LockedKey = "AfterEffectsCompositionRenderPipeLocked";
const char* const IgnoreChangesKey = "AfterEffectsCompositionIgnoreChanges";
const char* const IgnoreAffectsSelfKey = "AfterEffectsCompositionShouldIgnoreChangesAffectSelf";

Components::KeyChanger* AsChanger(Components::IComponent& component)
{
    return dynamic_cast<Components::KeyChanger*>(&component);
}

Record* RecordOf(const ObjectPtr& object)
{
    return object ? object->GetAnimation() : nullptr;
}

} // namespace

// The token is a shared pointer to a pointer to this record. The destructor sets the inner pointer
// to null, so a holder of a copy can tell that the record is gone without touching it.
Record::AfterEffectsCompositionUglyStructureWorkaround(Object& owner)
    : owner(owner), token(std::make_shared<Record*>(this))
{
}

Record::~AfterEffectsCompositionUglyStructureWorkaround()
{
    *token = nullptr;
    // The token is cleared before the cut, so whatever the cut sets off already sees a dead
    // record.
    lifeline.Cut([] { return std::string("Composition is destroyed"); });
}

void Record::SetParentName(const std::string& name)
{
    if (name == parentName)
        return;
    parentName = name;
    // Only the record installed on the owner affects the caches; one still being built, or already
    // replaced, just stores the name.
    if (owner.GetAnimation() == this)
        TransformCaches::OnLayerParentChanged(owner);
}

// Cleans the list before returning it. Dropped are dead records, a record of the owner itself,
// layers whose object no longer lies below the owner, and records that their object has since
// replaced. The test for a dead record comes first because the others read through the pointer.
std::vector<Record*> Record::GetLayers()
{
    std::vector<Record*> live;
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [this](const Token& layer)
                                {
                                    return !*layer || &(*layer)->owner == &owner ||
                                           !(*layer)->owner.IsAscendant(&owner) ||
                                           (*layer)->owner.GetAnimation() != *layer;
                                }),
                 layers.end());
    for (const Token& layer : layers)
        live.push_back(*layer);
    return live;
}

bool Record::HasLayer(const Object& layerOwner)
{
    for (Record* layer : GetLayers())
        if (&layer->owner == &layerOwner)
            return true;
    return false;
}

void Record::ForgetLayersOf(const Object& detached)
{
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [&detached](const Token& layer)
                                { return !*layer || (*layer)->owner.IsAscendant(&detached); }),
                 layers.end());
}

bool Record::IsActive() const
{
    // Both ends belong to the range: with points 2 and 5, time 5 is active and 5.1 is not. A layer
    // also needs each composition above it to be active.
    if (time < inPoint || time > outPoint)
        return false;
    const Record* parent = RecordOf(parentComposition.lock());
    return !parent || parent->IsActive();
}

void Record::TakeRenderLock()
{
    std::unique_ptr<Switch::LockHolder> fresh(new Switch::LockHolder(owner.pipes.render.Lock(false)));
    renderLock = std::move(fresh); // the previous lock goes after the new one is held
}

void Record::ReleaseRenderLock()
{
    renderLock.reset();
}

// The component is held while it is driven: a changer that ends its run may remove itself.
template <typename Visit> void Record::ForEachDriven(Visit&& visit)
{
    // A visit may destroy this record, so the token is copied to the stack and tested before owner
    // is read again.
    const Token self = token;
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!*self)
            return;
        Components::IComponent* found = owner.GetComponent(DrivenNames[kind]);
        if (!found)
            continue;
        const boost::shared_ptr<Components::IComponent> held = found->LockSelf();
        if (held)
            visit(*held, kind);
    }
}

void Record::SetDrivenProgress(float progress, bool enabled)
{
    ForEachDriven(
        [&](Components::IComponent& component, int kind)
        {
            if (kind == 0)
            {
                if (Components::KeyChanger* changer = AsChanger(component))
                    changer->SetProgress(progress);
            }
            else
                Components::SetAnimationProgress(component, progress);
            // The progress is set before the switch, so a component that is turned on already
            // stands at the right place.
            component.enabled.Set(enabled);
        });
}

void Record::EnableDriven()
{
    ForEachDriven([](Components::IComponent& component, int) { component.enabled.Set(true); });
}

// With switchOff the components are also disabled, as at a final end. Step passes false when the
// clock leaves the range, since a loop may start them again at once.
void Record::RewindDriven(bool switchOff)
{
    ForEachDriven(
        [&](Components::IComponent& component, int kind)
        {
            if (kind == 0)
            {
                if (Components::KeyChanger* changer = AsChanger(component))
                    changer->RewindToEnd();
            }
            else
                Components::SetAnimationProgress(component, 1);
            if (switchOff)
                component.enabled.Set(false);
        });
}

// A looping layer wraps the clock by its out point for itself and the layers after it; an out
// point of 0 (or not a number) leaves the clock as it is.
void Record::SetTime(float t)
{
    const Token self = token;
    time = t;
    if (inPoint <= t && t <= outPoint)
        ReleaseRenderLock();
    else
        TakeRenderLock();
    // With points 2 and 6, time 3 gives 0.25, time 1 gives 0 and time 7 gives 1.
    const float progress = t < inPoint ? 0.0f : t > outPoint ? 1.0f : (t - inPoint) / (outPoint - inPoint);
    SetDrivenProgress(progress, inPoint <= t && t <= outPoint);
    if (!*self)
        return;
    const float compositionIn = inPoint;
    for (Record* layer : GetLayers())
    {
        const Token held = layer->token;
        if (!*held || !*self)
            continue;
        // At t = 7, a looping layer with out point 3 makes t 1, and the layers after it start from
        // 1 as well. The order of the layers therefore matters.
        if (layer->loop && layer->outPoint != 0 && std::isfinite(layer->outPoint))
            t = float(std::fmod(double(t), double(layer->outPoint)));
        // Layers count from the composition's in point: with an in point of 2, time 5 becomes 3
        // for the layer, and time 1 becomes 0.
        if (layer->cyclic)
            layer->SetTime(t < compositionIn ? 0 : t - compositionIn);
    }
}

// Puts the clock and the driven components at the start and enables them, then does the same for
// cyclic layers. With keepLoopingLayers the direct layers that loop keep their own clock. The
// render lock is not touched; Step settles it at its end.
void Record::Reset(bool keepLoopingLayers)
{
    const Token self = token;
    time = 0;
    ForEachDriven(
        [](Components::IComponent& component, int kind)
        {
            if (kind == 0)
            {
                if (Components::KeyChanger* changer = AsChanger(component))
                    changer->Reset();
            }
            else
                Components::SetAnimationProgress(component, 0);
            component.enabled.Set(true);
        });
    if (!*self)
        return;
    for (Record* layer : GetLayers())
    {
        const Token held = layer->token;
        if (*held && *self && layer->cyclic && !(keepLoopingLayers && layer->loop))
            layer->Reset(false);
    }
}

void Record::RewindToEnd()
{
    const Token self = token;
    // The clock stops on the out point, which is still inside the range, so it is the disabled
    // components that mark the end here.
    time = outPoint;
    RewindDriven(true);
    if (!*self)
        return;
    for (Record* layer : GetLayers())
    {
        const Token held = layer->token;
        if (*held && *self && layer->cyclic)
            layer->RewindToEnd();
    }
}

bool Record::IsLayerOfItsParent() const
{
    Object* parent = owner.GetParentPointer();
    Record* parentRecord = parent ? parent->GetAnimation() : nullptr;
    return parentRecord && parentRecord->HasLayer(owner);
}

// The end of a composition that is not cyclic: it and, at every depth, each layer that lasts as
// long, rewound to their end.
void Record::FinishRewind(float compositionOutPoint)
{
    const Token self = token;
    time = outPoint;
    RewindDriven(true);
    if (!*self)
        return;
    for (Record* layer : GetLayers())
    {
        const Token held = layer->token;
        // For a composition that ends at 10, layers ending at 10 or 12 are rewound, while one
        // ending at 8 is skipped together with its own layers. The same limit is passed down to
        // each depth.
        if (*held && *self && !(layer->outPoint < compositionOutPoint))
            layer->FinishRewind(compositionOutPoint);
    }
}

void Record::Wrap(float before)
{
    const Token self = token;
    Reset(true);
    if (!*self)
        return;
    time = outPoint > 0 ? before - std::trunc(before / outPoint) * outPoint : 0;
}

Record::StepResult Record::Step(float dt)
{
    const Token self = token;
    StepResult result;
    result.dt = dt;
    // The old time and activity are taken before the clock moves; the tests below compare them
    // with the new ones to find a point crossed in this step.
    const float t0 = time;
    const bool wasActive = IsActive();
    const ObjectPtr parent = parentComposition.lock();
    Record* parentRecord = RecordOf(parent);

    // Under an inactive composition the layer's clock stands still and its own update is skipped.
    // If the parent object exists but has no record, the clock stands still too, without that
    // skip.
    if (parentRecord && !parentRecord->IsActive())
        result.skipOwnUpdate = true;
    else if (!parent || parentRecord)
    {
        time = t0 + dt;
        // A negative in point means the animation began before time 0. On the first step that part
        // is added: with an in point of -2 and dt 0.1 the components advance by 2.1.
        if (inPoint < 0 && t0 == 0 && dt > 0)
            result.dt = dt - inPoint;
        if (IsActive() != wasActive)
            if (IGame* game = GetGame())
                game->InvalidateRenderLists();
        // True only in the step that crosses the out point, so the end is handled once and not
        // again while the clock runs on.
        const bool passedOut = t0 <= outPoint && outPoint < time;
        if (time < inPoint)
            result.skipOwnUpdate = true;
        else if (inPoint > t0)
        {
            EnableDriven();
            // Only the part of the step inside the range counts. With points 2 and 5, a step from
            // 1.9 to 2.2 gives 0.2, and one from 1 to 7 gives 3.
            result.dt = std::min(time, outPoint) - inPoint;
        }
        else if (passedOut)
            RewindDriven(false);
        if (!*self)
            return result;
        if (time > outPoint)
            result.skipOwnUpdate = true;
        if (passedOut)
        {
            // A looping layer wraps by itself. A cyclic composition does so only when it is not a
            // layer of its parent object's composition; otherwise it waits for the one above to
            // restart it.
            if (loop || (cyclic && !IsLayerOfItsParent()))
            {
                Wrap(time);
                if (!*self)
                    return result;
                // The time left after wrapping is played in the same step. With points 1 and 4,
                // reaching 5.5 wraps to 1.5 and gives 0.5; reaching 4.5 wraps to 0.5, before the
                // in point, so the update stays skipped.
                if (time > inPoint)
                {
                    result.skipOwnUpdate = false;
                    result.dt = time - inPoint;
                }
            }
            else
            {
                result.stopChildren = true;
                if (cyclic)
                {
                    // Layers that do not loop go back to their start, ready for the next round,
                    // while this record's own clock stays past its out point.
                    for (Record* layer : GetLayers())
                    {
                        const Token held = layer->token;
                        if (*held && *self && !layer->loop)
                            layer->Reset(false);
                    }
                }
                else
                {
                    owner.pipes.update.Set(false); // its callback may replace this record
                    if (!*self)
                        return result;
                    // The rewind comes before the finish callback, so the callback finds the
                    // objects in their end state.
                    FinishRewind(outPoint);
                    if (!*self)
                        return result;
                    const Callback finish = onFinish; // it may replace or clear itself
                    if (finish)
                        finish();
                }
            }
        }
    }
    if (!*self)
        return result;
    // Decided from the final clock value, after a possible wrap, so a composition that restarted
    // inside its range is not left locked.
    if (time < inPoint || time > outPoint)
    {
        if (!IsRenderLocked())
            TakeRenderLock();
    }
    else if (renderLock)
        ReleaseRenderLock();
    return result;
}

int Record::GetUsedMemory() const
{
    // A capacity above 15 is counted as a separate heap block with one byte for the terminator;
    // shorter names are taken to lie inside the string object.
    int bytes = int(sizeof(Record)) + GetVectorUsedMemory() + int(layers.capacity() * sizeof(Token)) +
                3 * int(sizeof(float)) + 2 * GetFlagUsedMemory() + 8 +
                (parentName.capacity() > 15 ? int(parentName.capacity()) + 1 : 0);
    if (onFinish)
        bytes += GetCallbackUsedMemory();
    if (renderLock)
        bytes += int(sizeof(Switch::LockHolder));
    return bytes;
}

// --- Loading and saving

namespace
{

// A stored duration wins. Otherwise it is the length of the longest layer: layers from 1 to 4 and
// from 2 to 9 give 7. Layers with negative lengths give 0.
float ComputeDuration(const Model& model, const DataStorage::DataList& layers)
{
    if (model.Has(DurationKey))
        return model.GetInheritedFloat(DurationKey, 0);
    float longest = 0;
    for (const DataStorage& layer : layers)
        longest = std::max(longest, layer.GetFloat("OutPoint", 0) - layer.GetFloat("InPoint", 0));
    return longest > 0 ? longest : 0;
}

} // namespace

void Record::Load(Object& owner, const Model& model)
{
    if (!model.Has(LayersKey))
        return;
    // A copy: the layers' own loading does not touch it, but the model may be written meanwhile.
    const DataStorage::DataList layerData = model.GetDataHolding(LayersKey).GetDataArray(LayersKey);
    std::unique_ptr<Record> fresh(new Record(owner));
    Record& composition = *fresh;
    composition.inPoint = 0;
    composition.outPoint = ComputeDuration(model, layerData);
    composition.cyclic = model.GetInheritedBool(CyclicKey, true);
    // Moving the pointer does not move the record, so the reference stays good. Installing it
    // first lets SetTime and the layers find it through the owner.
    owner.SetAnimation(std::move(fresh));
    const Token self = composition.token;

    const float start = model.GetInheritedFloat(TimeKey, 0);
    if (start != 0)
        composition.SetTime(start);
    if (!*self)
        return;
    if (model.GetInheritedBool(LockedKey, false))
        composition.TakeRenderLock();

    for (const DataStorage& data : layerData)
    {
        if (!*self)
            return;
        ObjectPtr layerObject = owner.GetChild(data.Get("ChildRelativeName", std::string()));
        // An entry whose child is not found is skipped, and the remaining layers still load.
        if (!layerObject || layerObject.get() == &owner)
            continue;
        // A child that is a composition itself may already have a record. It is reused, which
        // keeps its layers and cyclic flag, and only the layer values below are written over.
        if (!layerObject->GetAnimation())
            layerObject->SetAnimation(std::unique_ptr<Record>(new Record(*layerObject)));
        Record& layer = *layerObject->GetAnimation();
        layer.parentComposition = owner.LockSelf();
        layer.inPoint = data.GetFloat("InPoint");
        layer.outPoint = data.GetFloat("OutPoint");
        layer.loop = data.GetBool("Loop", false);
        layer.SetParentName(data.Get("ParentName", std::string()));
        const float layerStart = data.GetFloat("Time", 0);
        // A layer at time 0 with a later in point has not begun, so it only needs its render lock.
        if (layerStart != 0)
            layer.SetTime(layerStart);
        else if (layer.inPoint > 0)
            layer.TakeRenderLock();
        if (data.GetBool("RenderPipeLocked", false) && layerObject->GetAnimation() == &layer)
            layer.TakeRenderLock();
        // Setting the time may have removed or replaced either record, so the layer is registered
        // only if both are still in place.
        if (*self && layerObject->GetAnimation() == &layer)
            composition.layers.push_back(layer.token);
    }
}

// A layer is written under its path below the composition's owner, so that a nested one is found
// again on loading.
void Record::Save(const Object& owner, Model& model)
{
    Record* composition = owner.GetAnimation();
    const std::vector<Record*> layers = composition ? composition->GetLayers() : std::vector<Record*>();
    // Without live layers the layer list is removed, but the cyclic flag and the duration go only
    // when the owner has no record at all.
    if (layers.empty())
    {
        model.Remove(LayersKey);
        if (!composition)
        {
            model.Remove(CyclicKey);
            model.Remove(DurationKey);
        }
        return;
    }
    const auto holder = [&model](const char* key) -> DataStorage& { return model.GetDataHolding(key); };
    if (model.Has(CyclicKey))
    {
        // The length is stored, not the out point: points 1 and 5 are written as 4, which Load
        // reads back as 0 to 4.
        holder(DurationKey).Set(DurationKey, composition->outPoint - composition->inPoint);
        holder(TimeKey).Set(TimeKey, composition->time, 0.0f);
        holder(LockedKey).Set(LockedKey, composition->IsRenderLocked(), false);
    }
    DataStorage::DataList records;
    for (Record* layer : layers)
    {
        DataStorage record;
        record.Set("ChildRelativeName", layer->owner.GetRelativeName(&owner));
        record.Set("InPoint", layer->inPoint);
        record.Set("OutPoint", layer->outPoint);
        record.Set("Loop", layer->loop, false);
        record.Set("Time", layer->time, 0.0f);
        record.Set("RenderPipeLocked", layer->IsRenderLocked(), false);
        record.Set("ParentName", layer->parentName, std::string());
        records.push_back(record);
    }
    holder(LayersKey).SetDataArray(LayersKey, records);
}

// The model's setting matters only when it is present and differs from the value passed in;
// flipping that value then gives the model's one. Here it is flipped only if the setting is marked
// as affecting the owner itself.
bool Record::IgnoreChangesForSelf(const Object& owner, bool ignoreChanges)
{
    const Model& model = owner.GetModel();
    if (!model.Has(IgnoreChangesKey) || model.GetInheritedBool(IgnoreChangesKey, false) == ignoreChanges)
        return ignoreChanges;
    return model.GetInheritedBool(IgnoreAffectsSelfKey, false) ? !ignoreChanges : ignoreChanges;
}

bool Record::IgnoreChangesForChild(const Object& owner, const Object& child, bool ignoreChanges)
{
    const Model& model = owner.GetModel();
    if (!model.Has(IgnoreChangesKey) || model.GetInheritedBool(IgnoreChangesKey, false) == ignoreChanges)
        return ignoreChanges;
    if (model.GetInheritedBool(IgnoreAffectsSelfKey, false))
        return !ignoreChanges;
    Record* composition = owner.GetAnimation();
    if (!composition)
        return ignoreChanges;
    // When the setting does not affect the owner, it applies only to children that are layers of
    // this composition; other children keep the value passed in.
    for (Record* layer : composition->GetLayers())
        if (&layer->owner == &child)
            return !ignoreChanges;
    return ignoreChanges;
}

} // namespace Kavo
