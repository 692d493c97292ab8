#pragma once

#include "Kavo/object/Lifeline.h"
#include "Kavo/object/Object.h"
#include "Kavo/object/Switch.h"

#include <boost/function.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

class Model;

// The record that an object of an After Effects composition carries: the composition itself and
// each of its layers. It gives the object a clock: while the clock is outside [in point, out point]
// the object is hidden by a lock on its render switch and its own update is skipped; crossing the
// in point switches on the components named "AEChanger", "Kavo::Components::SpriteAnimation" and
// "Kavo::Components::ChildAnimation", crossing the out point sets them to their end. At its end a
// composition wraps (loop, or cyclic at the top), waits (cyclic as a layer) or finishes.
//
// A layer's parent name names another object below the layer's parent whose Transform the layer's
// Transform follows instead of its ancestors' (Components::Transform).
//
// A composition lists its layers weakly: a layer whose record is replaced or destroyed, or whose
// object no longer lies below the composition's owner, drops out of the list.
class Object::AfterEffectsCompositionUglyStructureWorkaround
{
public:
    using Record = AfterEffectsCompositionUglyStructureWorkaround;
    using Callback = boost::function<void()>;
    // Cleared when the record goes.
    using Token = std::shared_ptr<Record*>;

    // What the composition step tells the update pass.
    struct StepResult
    {
        float dt = 0;
        bool skipOwnUpdate = false;
        bool stopChildren = false;
    };

    explicit AfterEffectsCompositionUglyStructureWorkaround(Object& owner);
    AfterEffectsCompositionUglyStructureWorkaround(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~AfterEffectsCompositionUglyStructureWorkaround();

    Object& GetOwner() const { return owner; }

    const std::string& GetParentName() const { return parentName; }
    // The transforms of the owner and below it look up their parents again.
    void SetParentName(const std::string& name);

    // Inside [in point, out point], and so is the parent composition when there is one.
    bool IsActive() const;
    // Sets the clock, the render lock, the components' progress and the layers' clocks.
    void SetTime(float t);
    // Back to 0; the cyclic layers too (the looping ones only without keepLoopingLayers).
    void Reset(bool keepLoopingLayers);
    // To the out point, components at their end and off; the cyclic layers too.
    void RewindToEnd();
    // One frame of the update pass (only for a record whose out point is past its in point).
    StepResult Step(float dt);

    float GetTime() const { return time; }
    float GetInPoint() const { return inPoint; }
    float GetOutPoint() const { return outPoint; }
    void SetInPoint(float value) { inPoint = value; }
    void SetOutPoint(float value) { outPoint = value; }
    bool GetLoop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    bool GetCyclic() const { return cyclic; }
    void SetCyclic(bool value) { cyclic = value; }
    bool IsRenderLocked() const { return renderLock && renderLock->IsHolding(); }

    ObjectPtr GetParentComposition() const { return parentComposition.lock(); }
    // The layers still below the owner, in order.
    std::vector<Record*> GetLayers();
    bool HasLayer(const Object& layerOwner);
    // Drops the layers of that object and of the objects below it (it left the owner).
    void ForgetLayersOf(const Object& detached);

    int GetUsedMemory() const;
    // Belongs to the owner: a script's functions set on the record are kept with the owner's.
    const LifelinePtr& GetLifeline() { return lifeline.Get(&owner); }
    const Token& GetToken() const { return token; }

    // Loads the composition keys of the model into the owner (a new record and its layers); a
    // model without "AfterEffectsCompositionLayersWorkaround" changes nothing.
    static void Load(Object& owner, const Model& model);
    // Writes the owner's composition keys into its model.
    static void Save(const Object& owner, Model& model);
    // The ignoreChanges argument for the owner's own state and for a child, by the model's
    // "AfterEffectsCompositionIgnoreChanges" keys.
    static bool IgnoreChangesForSelf(const Object& owner, bool ignoreChanges);
    static bool IgnoreChangesForChild(const Object& owner, const Object& child, bool ignoreChanges);

    Callback onFinish;

private:
    void TakeRenderLock();
    void ReleaseRenderLock();
    // Each of the three named components the owner has, held while f runs: f(component, kind)
    // with kind 0 for "AEChanger", 1 and 2 for the animations.
    template <typename Visit> void ForEachDriven(Visit&& visit);
    void SetDrivenProgress(float progress, bool enabled);
    void EnableDriven();
    void RewindDriven(bool switchOff);
    bool IsLayerOfItsParent() const;
    void FinishRewind(float compositionOutPoint);
    void Wrap(float before);

    Object& owner;
    ObjectWeakPtr parentComposition;
    std::vector<Token> layers;
    float time = 0;
    float inPoint = 0;
    float outPoint = 0;
    bool loop = false;
    bool cyclic = true;
    std::string parentName;
    std::unique_ptr<Switch::LockHolder> renderLock;
    Token token;
    LifelineAnchor lifeline;
};

} // namespace Kavo
