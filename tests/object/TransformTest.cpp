/*
 * Checks how a Transform derives its global position, anchor, angle, scale and alpha from its
 * ancestors, and when cached results and parent pointers are dropped. The fixture has a parent
 * under the game's root and a child under that parent; Place and At put Transforms on them through
 * the setters. Many tests read a global value first, so that there is a cache to go stale, then
 * change something above and read again. Others record the order of reports to scripts and
 * listeners, load and save the data keys, or let composition layers follow a sibling named as
 * their parent.
 */
#include "ListenerProbe.h"
#include "ObjectTestSupport.h"

#include "Kavo/object/AfterEffectsComposition.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KavoTest;
using Kavo::Alpha;
using Kavo::Anchor;
using Kavo::ObjectPtr;
using Kavo::Scale;
using Kavo::Vector;
using Kavo::Components::Transform;

namespace
{

const float HalfPi = 1.57079632679f;

// A full set of local values. Left alone, the members equal the defaults of a Transform, so
// placing a bare Placement changes nothing.
struct Placement
{
    Vector position;
    Anchor anchor;
    float angle = 0;
    Scale scale;
    float alpha = 1;
};

// Goes through the setters, so scripts and listeners already attached hear about the values that
// differ from the defaults.
Transform* Place(const ObjectPtr& object, const Placement& placement)
{
    auto* transform = object->AddComponent<Transform>("Transform");
    transform->SetPosition(placement.position);
    transform->SetAnchor(placement.anchor);
    transform->SetAngle(placement.angle);
    transform->SetScale(placement.scale);
    transform->SetAlpha(placement.alpha);
    return transform;
}

// Exact when the tolerance is 0 (dyadic values, no rotation).
void ExpectVector(const Vector& expected, const Vector& actual, float tolerance, const char* what)
{
    if (tolerance == 0)
    {
        EXPECT_EQ(expected.x, actual.x) << what;
        EXPECT_EQ(expected.y, actual.y) << what;
        return;
    }
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
}

class TransformTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The handlers are dropped while the game still exists, because TearDown runs before the
        // fixture's members are destroyed.
        RunObjectLua("events = nil Recorder = nil");
        Kavo::ScriptManager::GetInstance()->CollectGarbage();
    }

    // A Lua table whose handlers write "script <handler> <previous value>" into the global "events".
    void MakeRecorder()
    {
        // Positions, anchors and scales have x and y and share one formatter, while an angle is
        // read by its angle field and an alpha by value. AttachScript is given the name Recorder,
        // so this has to run first.
        RunObjectLua(R"lua(
            events = {}
            Recorder = {}
            local function vector(v) return "(" .. v.x .. ", " .. v.y .. ")" end
            function Recorder:OnPositionChange(previous) table.insert(events, "script position " .. vector(previous)) end
            function Recorder:OnAnchorChange(previous) table.insert(events, "script anchor " .. vector(previous)) end
            function Recorder:OnAngleChange(previous) table.insert(events, "script angle " .. previous.angle) end
            function Recorder:OnScaleChange(previous) table.insert(events, "script scale " .. vector(previous)) end
            function Recorder:OnAlphaChange(previous) table.insert(events, "script alpha " .. previous.value) end
        )lua");
    }

    std::string Events() { return Eval<std::string>("table.concat(events, ' | ')"); }

    TestGame game;
    ObjectPtr parent = MakeObject("Parent", game.GetRootObject());
    ObjectPtr child = MakeObject("Child", parent);
};

struct ChainCase
{
    const char* name;
    Placement parent;
    Placement child;
    Vector position;
    Vector anchor;
    float angle;
    Scale scale;
    float alpha;
    float tolerance;
};

class TransformChain : public TransformTest, public ::testing::WithParamInterface<ChainCase>
{
};

TEST_P(TransformChain, ChildGlobalsFollowTheParent)
{
    const ChainCase& c = GetParam();
    Place(parent, c.parent);
    Transform* transform = Place(child, c.child);
    for (int read = 0; read < 2; ++read) // computed, then from the cache
    {
        ExpectVector(c.position, transform->GetGlobalPosition(), c.tolerance, "position");
        ExpectVector(c.anchor, transform->GetGlobalAnchor(), c.tolerance, "anchor");
        EXPECT_NEAR(c.angle, float(transform->GetGlobalAngle()), c.tolerance == 0 ? 0 : c.tolerance);
        // The global scale is the product of the two scales and rotation does not touch it, so it
        // is compared exactly in the rotated cases too.
        ExpectVector(Vector(c.scale.x, c.scale.y), transform->GetGlobalScale().GetVector(), 0, "scale");
        EXPECT_EQ(c.alpha, float(transform->GetGlobalAlpha()));
    }
    // The way out and back has to return the same point in each case, also with a negative scale;
    // the small tolerance absorbs rounding.
    Vector point(3, -5);
    transform->LocalToGlobal(point);
    transform->ToLocal(point);
    ExpectVector(Vector(3, -5), point, 1e-4f, "ToLocal of LocalToGlobal");
}

Placement At(Vector position, Anchor anchor = Anchor(), float angle = 0, Scale scale = Scale(), float alpha = 1)
{
    return Placement{position, anchor, angle, scale, alpha};
}

// Parent anchor: 100 + (10 - 4) = 106 and 0 + (0 - 2) = -2. Child anchor: the position is 50 + 4 *
// 2 = 58, and the anchor (1, 3) times the global scale (3, 1) adds 3 on both axes, giving 61.
// Rotate and scale: (10, 0) doubles to (20, 0), a quarter turn makes it (0, 20), and the parent's
// position gives (100, 20). Rotated anchor: (2, 0) is turned by both angles together, HalfPi +
// 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformChain,
    ::testing::Values(
        ChainCase{"translate", At({100, 8}), At({10, -4}), {110, 4}, {110, 4}, 0, {1, 1}, 1, 0},
        ChainCase{"scale", At({0, 0}, {}, 0, {2, 0.5f}), At({10, 8}, {}, 0, {1.5f, 2}), {20, 4}, {20, 4}, 0, {3, 1},
                  1, 0},
        ChainCase{"parent anchor", At({100, 0}, {4, 2}), At({10, 0}), {106, -2}, {106, -2}, 0, {1, 1}, 1, 0},
        ChainCase{"child anchor", At({50, 50}, {}, 0, {2, 2}), At({4, 4}, {1, 3}, 0, {1.5f, 0.5f}), {58, 58},
                  {61, 61}, 0, {3, 1}, 1, 0},
        ChainCase{"negative scale", At({10, 0}, {}, 0, {-1, 1}), At({3, 2}), {7, 2}, {7, 2}, 0, {-1, 1}, 1, 0},
        ChainCase{"alpha", At({0, 0}, {}, 0, {1, 1}, 0.5f), At({0, 0}, {}, 0, {1, 1}, 0.25f), {0, 0}, {0, 0}, 0,
                  {1, 1}, 0.125f, 0},
        ChainCase{"rotate and scale", At({100, 0}, {}, HalfPi, {2, 2}), At({10, 0}), {100, 20}, {100, 20}, HalfPi,
                  {2, 2}, 1, 1e-4f},
        ChainCase{"rotated anchor", At({0, 0}, {}, HalfPi), At({0, 0}, {2, 0}, 0.5f), {0, 0},
                  {-0.958851f, 1.755165f},
                  HalfPi + 0.5f, {1, 1}, 1, 1e-4f}),
    [](const ::testing::TestParamInfo<ChainCase>& info)
    {
        // GoogleTest allows only letters, digits and underscores in the name of a parameterized
        // test, so the spaces are replaced.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(TransformTest, ObjectsWithoutATransformPassTheirAncestorsTransformThrough)
{
    ObjectPtr grandparent = MakeObject("Grandparent", game.GetRootObject());
    ObjectPtr middle = MakeObject("Middle", grandparent);
    parent->AttachTo(middle);
    Place(grandparent, At({8, 8}, {}, 0, {2, 2}));
    Transform* parentTransform = Place(parent, At({4, 0}, {2, 0}));
    Transform* transform = Place(child, At({1, 1}));
    EXPECT_EQ(parentTransform, transform->GetParentTransform());
    EXPECT_EQ(grandparent->GetTransform(), parentTransform->GetParentTransform());
    // The parent lands at 8 + 4 * 2 = 16 and the child at 16 + (1 - 2) * 2 = 14, because the
    // parent's anchor is taken off first; in y it is 8 + 1 * 2 = 10.
    ExpectVector({14, 10}, transform->GetGlobalPosition(), 0, "position");
    ExpectVector({2, 2}, transform->GetGlobalScale().GetVector(), 0, "scale");

    // The globals are cached by now, so the move has to reach the child through Middle, which has
    // no Transform of its own.
    grandparent->GetTransform()->SetPositionBy({-8, 0});
    ExpectVector({6, 10}, transform->GetGlobalPosition(), 0, "after the grandparent moved");
}

TEST_F(TransformTest, GlobalSettersUndoTheParent)
{
    Place(parent, At({100, 0}, {}, HalfPi, {2, 4}, 0.5f));
    Transform* transform = Place(child, At({0, 0}));
    transform->SetGlobalPosition({90, 20});
    ExpectVector({90, 20}, transform->GetGlobalPosition(), 1e-4f, "position");
    // The local value is the wanted global divided by the parent's: 1 / 2 and 1 / 4 here, 0.25 /
    // 0.5 for the alpha below. The angle is a difference instead.
    transform->SetGlobalScale(Scale(1, 1));
    ExpectVector({0.5f, 0.25f}, transform->GetScale().GetVector(), 0, "scale");
    transform->SetGlobalAngle(HalfPi);
    EXPECT_EQ(0.0f, float(transform->GetAngle()));
    transform->SetGlobalAlpha(0.25f);
    EXPECT_EQ(0.5f, float(transform->GetAlpha()));
    // The anchor undoes the parent's position and scale, not its rotation.
    transform->SetGlobalAnchor(Anchor(102, 8));
    // (102 - 100) / 2 = 1 and (8 - 0) / 4 = 2.
    ExpectVector({1, 2}, transform->GetAnchor(), 0, "anchor");
}

TEST_F(TransformTest, DefaultValuesMakeNoRecordAndChangesNotifyOnceWithThePreviousValue)
{
    MakeRecorder();
    AttachScript(child, "Recorder");
    Transform* transform = child->AddComponent<Transform>("Transform");
    // The size before any value is set; it may not grow until the first value that differs from
    // its default.
    const int bare = transform->GetUsedmemory();
    transform->SetScale(Scale(1, 1));
    transform->SetAnchor(Anchor(0, 0));
    transform->SetAlpha(1);
    EXPECT_EQ(bare, transform->GetUsedmemory()) << "no record for default values";
    EXPECT_EQ("", Events());

    transform->SetScale(Scale(2, 2));
    transform->SetPosition({4, 8});
    // Setting the same position again reports nothing, hence the single position line below.
    transform->SetPosition({4, 8});
    transform->SetAngle(0.5f);
    transform->SetAlpha(0.25f);
    transform->SetAnchor(Anchor(1, 2));
    transform->SetAnchorBy(Anchor(1, 0));
    EXPECT_EQ("script scale (1, 1) | script position (0, 0) | script angle 0 | script alpha 1 | "
              "script anchor (0, 0) | script anchor (1, 2)",
              Events());
    EXPECT_GT(transform->GetUsedmemory(), bare);
}

TEST_F(TransformTest, TheScriptHearsFirstThenTheNearestAncestorListenerWithTheOldCachedValues)
{
    MakeRecorder();
    std::vector<std::string> rootLog;
    std::vector<std::string> log;
    game.GetRootObject()->AddComponent<ListenerProbe>("ChildControl", &rootLog);
    auto* listener = parent->AddComponent<ListenerProbe>("ChildControl", &log);
    AttachScript(child, "Recorder");
    Transform* transform = Place(child, At({1, 1}));
    // Placing the child at (1, 1) was itself a change, so both records start afresh.
    log.clear();
    RunObjectLua("events = {}");
    Vector seenByListener;
    listener->onEvent = [&](Kavo::Object& object)
    {
        // Writing to the same Lua table as the script puts both into one sequence and shows who
        // came first.
        RunObjectLua("table.insert(events, 'listener')");
        seenByListener = object.GetTransform()->GetGlobalPosition();
    };
    // Fills the cache with (1, 1), so that the listener has an old value to see.
    transform->GetGlobalPosition();
    transform->SetPosition({5, 6});
    EXPECT_EQ("script position (1, 1) | listener", Events());
    EXPECT_EQ(std::vector<std::string>{"listener position Child (1, 1)"}, log);
    EXPECT_TRUE(rootLog.empty()) << "only the nearest listener hears it";
    EXPECT_EQ(Vector(1, 1), seenByListener) << "the handlers run before the caches are dropped";
    EXPECT_EQ(Vector(5, 6), transform->GetGlobalPosition());
}

TEST_F(TransformTest, AHandlerThatRemovesTheTransformOrReleasesTheObjectEndsTheSetterSafely)
{
    RunObjectLua(R"(
        Recorder = {}
        function Recorder:OnPositionChange(previous) self.o:RemoveComponent("Transform") end
        function Recorder:OnAngleChange(previous) self.o:Detach() end
    )");
    AttachScript(child, "Recorder");
    // At (0, 0) nothing differs from the defaults, so Place calls no handler; otherwise the
    // Transform would be removed while Place still uses it.
    Transform* transform = Place(child, At({0, 0}));
    // The handler removes the Transform from within this call, so the setter may not rely on its
    // members afterwards, and this pointer must not be used again.
    transform->SetPosition({1, 1});
    EXPECT_EQ(nullptr, child->GetTransform());

    // Only the parent holds the object now: detaching it would destroy it within the setter.
    Transform* second = Place(child, At({0, 0}));
    Kavo::ObjectWeakPtr weak = child;
    child.reset();
    second->SetAngle(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(nullptr, parent->GetChild("Child"));
}

// An object whose constructor loads a Transform from data and attaches itself: what the Transform
// reports waits until the creator has finished with the object.
class BuiltObject : public Kavo::Object
{
public:
    // The Transform is loaded before AttachTo, when there is no parent whose listener could hear
    // it. The reports therefore arrive only if they are kept until construction is over.
    BuiltObject(const ObjectPtr& parent, const Kavo::DataStorage& data)
    {
        SetName("Built");
        AddComponent(new Transform(*this, data), "Transform");
        AttachTo(parent);
    }
};

TEST_F(TransformTest, ReportsOfATransformLoadedWhileItsObjectIsBuiltWaitUntilTheObjectIsComplete)
{
    std::vector<std::string> log;
    auto* listener = parent->AddComponent<ListenerProbe>("ChildControl", &log);
    bool complete = false;
    // Runs after the probe has written its own line, so each report appears in the log as a pair.
    listener->onEvent = [&](Kavo::Object& object)
    {
        complete = object.IsComplete() && object.GetTransform() != nullptr;
        log.push_back(object.GetTransform() ? "transform there" : "no transform");
    };
    Kavo::DataStorage data;
    data.Set("X", 4.0f);
    data.Set("ScaleX", 2.0f);
    data.Set("Alpha", 0.5f);
    boost::shared_ptr<BuiltObject> built = Kavo::CreateObject<BuiltObject>(parent, data);
    // Three keys give three reports, each with the default as the previous value. Angle and anchor
    // have no key and stay silent.
    EXPECT_EQ((std::vector<std::string>{"listener position Built (0, 0)", "transform there",
                                        "listener scale Built (1, 1)", "transform there",
                                        "listener alpha Built 1", "transform there"}),
              log);
    EXPECT_TRUE(complete);

    // On a complete object the reports come once the Transform is in place.
    log.clear();
    // The constructor has finished before AddComponent starts, so a report sent from within it
    // would log "no transform".
    child->AddComponent(new Transform(*child, data), "Transform");
    EXPECT_EQ((std::vector<std::string>{"listener position Child (0, 0)", "transform there",
                                        "listener scale Child (1, 1)", "transform there",
                                        "listener alpha Child 1", "transform there"}),
              log);
}

TEST_F(TransformTest, DataKeysLoadThroughTheSettersAndSaveAtTheirDefaults)
{
    // The keys are loaded and the position, scale and angle checked. After Save, the keys listed
    // in saved must be present and those in removed absent.
    struct SaveCase
    {
        std::vector<std::pair<const char*, const char*>> keys;
        Vector position;
        Vector scale;
        float angle;
        std::vector<const char*> saved;
        std::vector<const char*> removed;
    };
    // In the second case Scale wins over ScaleX, so both axes are 3 and a single Scale key is
    // saved. In the third, 90d is read as degrees and gives HalfPi.
    const SaveCase cases[] = {
        {{{"ScaleX", "2"}}, {0, 0}, {2, 1}, 0, {"ScaleX"}, {"ScaleY", "Scale", "X", "Y", "Angle", "Alpha"}},
        {{{"Scale", "3"}, {"ScaleX", "5"}}, {0, 0}, {3, 3}, 0, {"Scale"}, {"ScaleX", "ScaleY"}},
        {{{"X", "1.5"}, {"Angle", "90d"}}, {1.5f, 0}, {1, 1}, HalfPi, {"X", "Angle"}, {"Y", "Scale", "AnchorX"}},
    };
    for (const SaveCase& c : cases)
    {
        Kavo::DataStorage data;
        for (const auto& key : c.keys)
            data.Set(key.first, key.second);
        // Built for the child but not added to it, so it ends with this pass of the loop.
        Transform transform(*child, data);
        EXPECT_EQ(c.position, transform.GetPosition());
        EXPECT_EQ(c.scale, transform.GetScale().GetVector());
        EXPECT_NEAR(c.angle, float(transform.GetAngle()), 1e-6f);
        Kavo::DataStorage saved;
        // A leftover key: Save has to overwrite it in the second case and erase it in the others,
        // or the reload below would get a scale of 7.
        saved.Set("Scale", "7");
        transform.Save(saved);
        for (const char* key : c.saved)
            EXPECT_TRUE(saved.Has(key)) << key;
        for (const char* key : c.removed)
            EXPECT_FALSE(saved.Has(key)) << key;
        Transform reloaded(*child, saved);
        EXPECT_EQ(transform.GetScale(), reloaded.GetScale());
        EXPECT_NEAR(float(transform.GetAngle()), float(reloaded.GetAngle()), 1e-5f) << "saved as text";
    }
}

// --- No cached parent outlives what it points at ---

TEST_F(TransformTest, RemovingOrReplacingTheParentsTransformIsSeenByTheChildren)
{
    ObjectPtr grandparent = MakeObject("Grandparent", game.GetRootObject());
    parent->AttachTo(grandparent);
    Place(grandparent, At({1000, 0}));
    Place(parent, At({100, 0}, {}, 0, {2, 2}));
    Transform* transform = Place(child, At({10, 0}));
    // 1000 + 100 + 10 * 2 = 1120. The read also fills the cache that the removal must drop.
    ExpectVector({1120, 0}, transform->GetGlobalPosition(), 0, "before");
    EXPECT_EQ(2.0f, transform->GetGlobalScale().x);

    parent->RemoveComponent("Transform");
    EXPECT_EQ(grandparent->GetTransform(), transform->GetParentTransform());
    ExpectVector({1010, 0}, transform->GetGlobalPosition(), 0, "after the removal");
    EXPECT_EQ(1.0f, transform->GetGlobalScale().x);

    // A reload rebuilds a Transform whose keys are all defaults: no setter runs.
    parent->AddComponent(new Transform(*parent, Kavo::DataStorage()), "Transform");
    // The child has to find the new Transform although its default values change nothing: the sum
    // stays 1000 + 10.
    EXPECT_EQ(parent->GetTransform(), transform->GetParentTransform());
    ExpectVector({1010, 0}, transform->GetGlobalPosition(), 0, "after the reload");
    parent->GetTransform()->SetPosition({50, 0});
    ExpectVector({1060, 0}, transform->GetGlobalPosition(), 0, "after the new one moved");
}

TEST_F(TransformTest, DetachingMovingAndDestroyingAncestorsLeaveNoStaleGlobals)
{
    ObjectPtr plain = MakeObject("Plain", game.GetRootObject());
    Place(game.GetRootObject(), At({1, 2}));
    Place(parent, At({100, 0}, {}, 0, {2, 2}, 0.5f));
    Transform* transform = Place(child, At({10, 0}));
    ExpectVector({121, 2}, transform->GetGlobalPosition(), 0, "under the parent");
    EXPECT_EQ(0.5f, float(transform->GetGlobalAlpha()));

    child->AttachTo(plain); // a parent without a Transform, below the root's
    ExpectVector({11, 2}, transform->GetGlobalPosition(), 0, "under a plain parent");
    EXPECT_EQ(1.0f, transform->GetGlobalScale().x);
    EXPECT_EQ(1.0f, float(transform->GetGlobalAlpha()));

    child->AttachTo(parent);
    // Fills the cache under the parent again, so that Detach has something to drop.
    transform->GetGlobalPosition();
    plain->AttachTo(game.GetRootObject());
    child->Detach();
    EXPECT_EQ(nullptr, transform->GetParentTransform());
    ExpectVector({10, 0}, transform->GetGlobalPosition(), 0, "detached");

    child->AttachTo(parent);
    EXPECT_EQ(0.5f, float(transform->GetGlobalAlpha()));
    parent->Detach();
    parent.reset(); // destroys the parent; the child lives on
    ExpectVector({10, 0}, transform->GetGlobalPosition(), 0, "after the parent was destroyed");
    EXPECT_EQ(1.0f, float(transform->GetGlobalAlpha()));
}

// --- Composition layers ---

void NameLayerParent(const ObjectPtr& layer, const std::string& name)
{
    // An existing record is kept and only gets a new name, so a test may call this again for the
    // same layer.
    if (!layer->GetAnimation())
        layer->SetAnimation(
            std::make_unique<Kavo::Object::AfterEffectsCompositionUglyStructureWorkaround>(*layer));
    layer->GetAnimation()->SetParentName(name);
}

TEST_F(TransformTest, ALayerFollowsTheLayerItNamesButTakesTheAlphaOfTheirParent)
{
    parent->SetAnimation(std::make_unique<Kavo::Object::AfterEffectsCompositionUglyStructureWorkaround>(*parent));
    ObjectPtr leader = MakeObject("Leader", parent);
    Place(parent, At({0, 0}, {}, 0, {1, 1}, 0.5f));
    Place(leader, At({100, 0}, {}, 0, {2, 2}, 0.25f));
    Transform* transform = Place(child, At({10, 0}));
    NameLayerParent(child, "Leader");
    EXPECT_EQ(leader->GetTransform(), transform->GetParentTransform());
    // 100 + 10 * 2 = 120 comes from the leader. The alpha below is the parent's 0.5; the leader's
    // 0.25 does not enter into it.
    ExpectVector({120, 0}, transform->GetGlobalPosition(), 0, "position");
    EXPECT_EQ(2.0f, transform->GetGlobalScale().x);
    EXPECT_EQ(0.5f, float(transform->GetGlobalAlpha()));

    leader->GetTransform()->SetPosition({200, 0});
    ExpectVector({220, 0}, transform->GetGlobalPosition(), 0, "after the leader moved");

    // A named layer that exists but has no Transform gives no parent at all. Only when the leader
    // is detached below, and the name finds nothing, does the parent's Transform take its place.
    leader->RemoveComponent("Transform");
    EXPECT_EQ(nullptr, transform->GetParentTransform()) << "the named layer has no Transform";
    Place(leader, At({300, 0}));
    ExpectVector({310, 0}, transform->GetGlobalPosition(), 0, "a new Transform on the leader");
    leader->Detach();
    EXPECT_EQ(parent->GetTransform(), transform->GetParentTransform());
    leader.reset();
    ExpectVector({10, 0}, transform->GetGlobalPosition(), 0, "the leader destroyed");
}

TEST_F(TransformTest, LayerParentNamesThatLeadBackToTheLayerAreRefusedWithAnErrorRow)
{
    Place(parent, At({100, 0}));
    ObjectPtr other = MakeObject("Other", parent);
    ObjectPtr grandchild = MakeObject("Grandchild", child);
    Transform* transform = Place(child, At({10, 0}));
    Transform* otherTransform = Place(other, At({20, 0}));
    Place(grandchild, At({1, 0}));
    struct Case
    {
        const char* childName;
        const char* otherName;
    };
    // The child names itself, then the child and Other name each other, then the child names its
    // own grandchild by a path. Each time both layers fall back to the parent, giving 100 + 10 and
    // 100 + 20.
    for (Case c : {Case{"Child", ""}, Case{"Other", "Child"}, Case{"Child->Grandchild", ""}})
    {
        LogCapture log;
        NameLayerParent(child, c.childName);
        NameLayerParent(other, c.otherName);
        ExpectVector({110, 0}, transform->GetGlobalPosition(), 0, c.childName);
        EXPECT_EQ(parent->GetTransform(), transform->GetParentTransform());
        EXPECT_EQ(1.0f, float(transform->GetGlobalAlpha()));
        ExpectVector({120, 0}, otherTransform->GetGlobalPosition(), 0, c.otherName);
        // Moving there and back sends changes through the names that form the circle, which has to
        // end, and leaves the position as it was for the next case.
        transform->SetPositionBy({0, 0.5f});
        transform->SetPositionBy({0, -0.5f});
        EXPECT_GE(log.ErrorCount(), 1u) << c.childName;
        EXPECT_TRUE(log.Contains("closes a circle")) << c.childName;
        EXPECT_EQ(transform->GetParentTransform(), parent->GetTransform()) << "asked again, no new row";
    }
}

// The children keep a count of those with a record, so that moves need not look over every
// sibling; the layers must follow through every way a record or a layer comes and goes.
TEST_F(TransformTest, LayersAmongManySiblingsFollowTheirLeaderAsRecordsAndLayersComeAndGo)
{
    parent->SetAnimation(std::make_unique<Kavo::Object::AfterEffectsCompositionUglyStructureWorkaround>(*parent));
    Place(parent, At({100, 0}));
    // The fillers have no record and lie on both sides of the leader, so the layers are not its
    // neighbours.
    for (int i = 0; i < 20; ++i)
        MakeObject("Filler" + std::to_string(i), parent);
    ObjectPtr leader = MakeObject("Leader", parent);
    Transform* leaderTransform = Place(leader, At({1000, 0}));
    for (int i = 20; i < 40; ++i)
        MakeObject("Filler" + std::to_string(i), parent);
    ObjectPtr layer = MakeObject("Layer", parent);
    ObjectPtr other = MakeObject("Other", parent);
    Transform* transform = Place(layer, At({1, 0}));
    Transform* otherTransform = Place(other, At({2, 0}));
    NameLayerParent(layer, "Leader");
    NameLayerParent(other, "Leader");
    // Each check reads the globals and so refills the cache that the next change must drop.
    auto expectX = [&](float x, Transform* which, const char* what)
    { ExpectVector({x, 0}, which->GetGlobalPosition(), 0, what); };

    expectX(1101, transform, "records given while attached");
    leaderTransform->SetPosition({2000, 0});
    expectX(2101, transform, "the leader moved");

    other->Detach();
    // One layer with a record is still attached, so this move has to reach it: 100 + 3000 + 1.
    leaderTransform->SetPosition({3000, 0});
    expectX(3101, transform, "the leader moved after another layer left");

    // Without its record the layer follows the parent alone: 100 + 1.
    layer->SetAnimation(nullptr);
    expectX(101, transform, "the record taken away");
    NameLayerParent(layer, "Leader");
    expectX(3101, transform, "a new record");

    layer->Detach();
    layer->AttachTo(parent);
    expectX(3101, transform, "attached again with its record");
    leaderTransform->SetPosition({4000, 0});
    expectX(4101, transform, "the leader moved after the layer came back");

    // The layer keeps its record, but the name finds no sibling, so it falls back to the parent
    // until the leader returns.
    leader->Detach();
    expectX(101, transform, "the leader detached");
    leader->AttachTo(parent);
    expectX(4101, transform, "the leader attached again");

    other->AttachTo(parent);
    expectX(4102, otherTransform, "the other layer attached again");
    layer->Detach();
    leaderTransform->SetPosition({5000, 0});
    expectX(5102, otherTransform, "the other layer, back after the first left");
}

// --- Caching ---

TEST_F(TransformTest, AChangeRecomputesOnlyTheSubtreeBelowIt)
{
    Place(parent, At({0, 0}));
    Place(child, At({1, 0}));
    ObjectPtr sibling = MakeObject("Sibling", parent);
    Place(sibling, At({2, 0}));
    std::vector<ObjectPtr> leaves;
    for (int i = 0; i < 4; ++i)
    {
        // Leaves 0 and 1 go below the child, 2 and 3 below the sibling.
        leaves.push_back(MakeObject("Leaf", i < 2 ? child : sibling));
        Place(leaves.back(), At({0, float(i)}));
    }
    auto readAll = [&]
    {
        for (const ObjectPtr& object : leaves)
            object->GetTransform()->GetGlobalPosition();
    };
    readAll();
    // The counter belongs to the class, not to one Transform, so only differences from this value
    // mean anything.
    const std::uint64_t before = Transform::GetGlobalComputations();
    readAll();
    EXPECT_EQ(before, Transform::GetGlobalComputations()) << "all cached";
    child->GetTransform()->SetPosition({3, 0});
    readAll();
    EXPECT_EQ(before + 2, Transform::GetGlobalComputations()) << "only the two leaves below the child";
    EXPECT_EQ(Vector(3, 1), leaves[1]->GetTransform()->GetGlobalPosition());
    EXPECT_EQ(Vector(2, 3), leaves[3]->GetTransform()->GetGlobalPosition());
}

TEST_F(TransformTest, OnPositionChangeRunsAfterTheCachesAreDropped)
{
    Transform* transform = Place(child, At({1, 1}));
    transform->GetGlobalPosition();
    std::vector<Vector> seen;
    // Unlike the script and listener handlers, this callback runs late enough to read the new
    // global position; with a stale cache it would record (1, 1).
    transform->SetOnPositionChange([&] { seen.push_back(transform->GetGlobalPosition()); });
    transform->SetPosition({2, 3});
    transform->SetScale(Scale(2, 2));
    // An empty callback takes the old one away, so the move to (4, 4) is not recorded.
    transform->SetOnPositionChange(Transform::Callback());
    transform->SetPosition({4, 4});
    EXPECT_EQ(std::vector<Vector>{Vector(2, 3)}, seen);
}

} // namespace
