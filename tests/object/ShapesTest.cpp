/*
 * Tests how rectangle and polygon shapes answer point tests, report their sizes, save and reload,
 * and pass on mouse events. The fixture hangs one object under a test game's root; the tests add
 * shapes built from DataStorage records and query them with global points, which the object's
 * transform maps into the shape's own space. Mouse events are sent directly to a shape or through
 * a small hover search over the game's hit-test list, and travel from script to callback to a
 * listener on an ancestor. Shape pointers are borrowed from the owning object and end with the
 * component.
 */
#include "ListenerProbe.h"
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/Polygon.h"
#include "Kavo/object/Components/Rectangle.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Rect;
using Kavo::Vector;
using Kavo::Components::Rectangle;
using Kavo::Components::Spatial;
using Kavo::Components::Transform;

namespace
{

const float HalfPi = 1.57079632679f;

// X and Y are the centre of the area, not a corner: (10, 0) with size 4 x 2 covers x from 8 to 12
// and y from -1 to 1.
Kavo::DataStorage RectangleData(float x, float y, float width, float height)
{
    Kavo::DataStorage data;
    data.Set("X", x);
    data.Set("Y", y);
    data.Set("SizeX", width);
    data.Set("SizeY", height);
    return data;
}

// Each point becomes its own X/Y record in the "Points" array. The records keep the order of the
// list, which is the order of the outline.
Kavo::DataStorage PolygonData(std::initializer_list<Vector> points)
{
    Kavo::DataStorage data;
    Kavo::DataStorage::DataList records;
    for (const Vector& point : points)
    {
        Kavo::DataStorage record;
        record.Set("X", point.x);
        record.Set("Y", point.y);
        records.push_back(record);
    }
    data.SetDataArray("Points", records);
    return data;
}

class ShapesTest : public ::testing::Test
{
protected:
    // The owner goes in twice, as the constructor's reference and as the object that receives the
    // component, and both must be the same object. AddComponent returns a base pointer, hence the
    // cast.
    Rectangle* AddRectangle(const ObjectPtr& owner, const Kavo::DataStorage& data)
    {
        return static_cast<Rectangle*>(owner->AddComponent(new Rectangle(*owner, data), "Rectangle"));
    }
    Kavo::Components::Polygon* AddPolygon(const ObjectPtr& owner, const Kavo::DataStorage& data)
    {
        return static_cast<Kavo::Components::Polygon*>(
            owner->AddComponent(new Kavo::Components::Polygon(*owner, data), "Polygon"));
    }

    // The game's hover search in small: the last object of the hit-test list whose Spatial takes
    // the point; leave and enter go out when the result changes.
    void MoveMouse(const Vector& position)
    {
        // There is no early exit: a later hit overwrites an earlier one, so the shape furthest
        // down the list wins. Entries whose object is already gone fail to lock and are skipped.
        Spatial* found = nullptr;
        for (const Kavo::HitTestListEntry& entry : game.GetSceneHitTestList())
            if (ObjectPtr entryObject = entry.object.lock())
                for (const Kavo::Object::ComponentPtr& component : entryObject->GetSpatialComponents())
                    if (static_cast<Spatial&>(*component).TestPoint(position))
                        found = static_cast<Spatial*>(component.get());
        Spatial* previous = game.GetSpatialComponentUnderMouse();
        if (found == previous)
            return;
        // The game learns the new hover target before either event goes out, so a leave or enter
        // handler that asks for it already gets the new one. Both events carry the new mouse
        // position, also the leave.
        game.SetSpatialComponentUnderMouse(found);
        if (previous)
            previous->DispatchMouseLeave(position);
        if (found)
            found->DispatchMouseEnter(position);
    }

    TestGame game;
    // Declared after game because its initializer needs the root object; it is also destroyed
    // before game for the same reason.
    ObjectPtr object = MakeObject("Shape", game.GetRootObject());
};

struct PointCase
{
    Vector point;
    bool inside;
};

TEST_F(ShapesTest, ARectangleCoversItsAreaEdgesIncluded)
{
    Rectangle* rectangle = AddRectangle(object, RectangleData(10, 0, 4, 2));
    // The first four points lie on the centre or exactly on an edge or corner; the other four are
    // 0.01 past one edge each.
    for (PointCase c : {PointCase{{10, 0}, true}, PointCase{{8, -1}, true}, PointCase{{12, 1}, true},
                        PointCase{{8, 1}, true}, PointCase{{7.99f, 0}, false}, PointCase{{12.01f, 0}, false},
                        PointCase{{10, 1.01f}, false}, PointCase{{10, -1.01f}, false}})
        EXPECT_EQ(c.inside, rectangle->TestPoint(c.point)) << c.point.x << ", " << c.point.y;
    // The size is measured around the object's origin, not the shape's centre: the farther
    // vertical edge is at x = 12, doubled gives 24, and the edges at y = 1 and -1 give 2.
    EXPECT_EQ(Vector(24, 2), rectangle->GetSize());
    EXPECT_EQ(Rect(8, -1, 12, 1), rectangle->GetAABB());
    // Get and Set use a rect whose first corner holds the centre and whose extent holds the size,
    // so (10, 0, 14, 2) means centre (10, 0) and size 4 x 2. GetAABB gives the area really
    // covered.
    EXPECT_EQ(Rect(10, 0, 14, 2), rectangle->Get());

    // Left of the origin the size still reaches the farther edge.
    rectangle->Set(Rect(-10, 0, -6, 2));
    // The area now runs from x = -12 to -8, so the distance that counts is 12, again doubled to
    // 24.
    EXPECT_EQ(Vector(24, 2), rectangle->GetSize());
    EXPECT_TRUE(rectangle->TestPoint({-12, 0}));
}

TEST_F(ShapesTest, ShapesTestPointsInTheirObjectsRotatedAndScaledSpace)
{
    auto* transform = object->AddComponent<Transform>("Transform");
    transform->SetPosition({100, 100});
    transform->SetAngle(HalfPi);
    transform->SetScale(Kavo::Scale(2, 1));
    Rectangle* rectangle = AddRectangle(object, RectangleData(0, 0, 8, 2));
    // Local x runs along global y (times 2), local y along global -x.
    for (PointCase c : {PointCase{{100, 107.9f}, true}, PointCase{{100, 92.1f}, true},
                        PointCase{{100.9f, 100}, true}, PointCase{{100, 108.1f}, false},
                        PointCase{{101.1f, 100}, false}, PointCase{{104, 100}, false}})
        EXPECT_EQ(c.inside, rectangle->TestPoint(c.point)) << c.point.x << ", " << c.point.y;
    // The corner is the local (-4, -1): scaled to (-8, -1), turned by 90 degrees to (1, -8) and
    // moved by (100, 100) it lands on (101, 92). The size is scaled but not turned.
    Kavo::Components::OrientedBox box = rectangle->GetGlobalBox();
    EXPECT_NEAR(101, box.corner.x, 1e-4f);
    EXPECT_NEAR(92, box.corner.y, 1e-4f);
    EXPECT_EQ(Vector(16, 2), box.size);
    // The angle is passed through unchanged and can be compared exactly, while the corner goes
    // through sine and cosine and needs a tolerance.
    EXPECT_EQ(HalfPi, box.angle);

    ObjectPtr triangleObject = MakeObject("Triangle", object);
    triangleObject->AddComponent<Transform>("Transform"); // without one it would not follow its parent
    auto* triangle = AddPolygon(triangleObject, PolygonData({{0, 0}, {4, 0}, {0, 4}}));
    EXPECT_EQ(Vector(4, 4), triangle->GetSize());
    // The box has the size of the points' extent but is centred on the origin. Hit tests still use
    // the points as given, so it is not a bound for them: the corner (4, 0) lies outside it.
    EXPECT_EQ(Rect(-2, -2, 2, 2), triangle->GetAABB());
    EXPECT_TRUE(triangle->TestPoint({99, 102})) << "local (1, 1)";
    // (3, 3) is within the 4 x 4 extent but beyond the slanted edge, where x + y = 4, so this
    // fails if only the extent is tested.
    EXPECT_FALSE(triangle->TestPoint({97, 106})) << "local (3, 3)";
    EXPECT_FALSE(triangle->TestPoint({101, 102})) << "local (1, -1)";
}

TEST_F(ShapesTest, NothingHitsAShapeThatIsOffIgnoredInvisibleFlattenedOrTooSmall)
{
    auto* transform = object->AddComponent<Transform>("Transform");
    Rectangle* rectangle = AddRectangle(object, RectangleData(0, 0, 4, 4));
    auto* polygon = AddPolygon(object, PolygonData({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}));
    // True if either shape is hit, so each EXPECT_FALSE below requires both to miss.
    auto hits = [&] { return rectangle->TestPoint({0.5f, 0.5f}) || polygon->TestPoint({0.5f, 0.5f}); };
    ASSERT_TRUE(rectangle->TestPoint({0.5f, 0.5f}));
    ASSERT_TRUE(polygon->TestPoint({0.5f, 0.5f}));
    transform->SetAlpha(0);
    EXPECT_FALSE(hits());
    // Alpha and scale go back to 1 before the next condition is set, so that each miss has a
    // single cause.
    transform->SetAlpha(1);
    transform->SetScale(Kavo::Scale(0, 1));
    EXPECT_FALSE(hits());
    transform->SetScale(Kavo::Scale(1, 1));
    rectangle->SetTestPointIgnore(true);
    polygon->enabled.Set(false);
    EXPECT_FALSE(hits());

    // The name "Polygon" is taken on this object, so the second one is stored as "Polygon1". Its
    // one point is exactly the tested point, yet encloses no area.
    AddPolygon(object, PolygonData({{0.5f, 0.5f}}));
    EXPECT_FALSE(static_cast<Spatial*>(object->GetComponent("Polygon1"))->TestPoint({0.5f, 0.5f}));
}

TEST_F(ShapesTest, ShapesSaveTheirKeysAndLoadThemBack)
{
    Rectangle* rectangle = AddRectangle(object, RectangleData(0, 0, 6, 2));
    Kavo::DataStorage saved;
    rectangle->Save(saved);
    EXPECT_EQ("Kavo::Components::Rectangle", saved.Get("Type"));
    // Values equal to their defaults are left out: a centre of 0 and a TestPointIgnore of false
    // write no key.
    EXPECT_FALSE(saved.Has("X"));
    EXPECT_FALSE(saved.Has("Y"));
    EXPECT_EQ(6.0f, saved.GetFloat("SizeX"));
    EXPECT_EQ(2.0f, saved.GetFloat("SizeY"));
    EXPECT_FALSE(saved.Has("TestPointIgnore"));

    auto* polygon = AddPolygon(object, PolygonData({{1, 2}, {-3, 4}, {0, 0}}));
    polygon->SetTestPointIgnore(true);
    Kavo::DataStorage polygonSaved;
    polygon->Save(polygonSaved);
    EXPECT_TRUE(polygonSaved.GetBool("TestPointIgnore"));
    Kavo::Components::Polygon reloaded(*object, polygonSaved);
    EXPECT_EQ(polygon->Get().GetPoints(), reloaded.Get().GetPoints());
    EXPECT_TRUE(reloaded.GetTestPointIgnore());

    LogCapture log;
    // X and Y are missing too but optional, so the two errors come from the sizes alone. The
    // capture has to exist before the constructor runs.
    Rectangle missing(*object, Kavo::DataStorage());
    EXPECT_EQ(2u, log.ErrorCount()) << "SizeX and SizeY are required";
}

TEST_F(ShapesTest, ObjectSizesTakeTheirShapesAndChildrenIntoAccount)
{
    // The child at (-10, 0) with a 4 x 4 shape: (6, 4).
    ObjectPtr child = MakeObject("Child", object);
    child->AddComponent<Transform>("Transform")->SetPosition({-10, 0});
    AddRectangle(child, RectangleData(0, 0, 4, 4));
    EXPECT_EQ(Vector(), Kavo::GetSize(object));
    EXPECT_EQ(Vector(6, 4), Kavo::GetSizeWithChildren(object));

    // A scale of 2 on the object doubles the child's offset and, globally, its shape.
    object->AddComponent<Transform>("Transform")->SetScale(Kavo::Scale(2, 2));
    AddRectangle(object, RectangleData(0, 0, 2, 8));
    // GetSize ignores the object's own scale; GetGlobalSize applies it, turning 2 x 8 into 4 x 16.
    EXPECT_EQ(Vector(2, 8), Kavo::GetSize(object));
    EXPECT_EQ(Vector(4, 16), Kavo::GetGlobalSize(object));
    EXPECT_EQ(Vector(18, 8), Kavo::GetSizeWithChildren(object));
    EXPECT_EQ(Vector(16, 16), Kavo::GetGlobalSizeWithChildren(object));
}

TEST_F(ShapesTest, MouseEventsReachTheScriptTheCallbackAndTheAncestorListenerInThatOrder)
{
    RunObjectLua(R"lua(
        events = {}
        Handlers = {}
        function Handlers:OnMouseEnter(position) table.insert(events, "script enter " .. position.x) end
        function Handlers:OnMouseLeave(position) table.insert(events, "script leave " .. position.x) end
        function Handlers:OnMouseDown(button, position) table.insert(events, "script down " .. button) end
        function Handlers:OnMouseWheel(delta) table.insert(events, "script wheel " .. delta) end
    )lua");
    std::vector<std::string> log;
    auto* listener = game.GetRootObject()->AddComponent<ListenerProbe>("ChildControl", &log);
    listener->onEvent = [](Kavo::Object&) { RunObjectLua("table.insert(events, 'listener')"); };
    AttachScript(object, "Handlers");
    Rectangle* rectangle = AddRectangle(object, RectangleData(0, 0, 4, 4));
    rectangle->OnMouseEnter = [](Vector) { RunObjectLua("table.insert(events, 'callback enter')"); };
    rectangle->OnMouseDown = [](Kavo::MouseButton::Type, Vector)
    { RunObjectLua("table.insert(events, 'callback down')"); };

    MoveMouse({1, 1});
    rectangle->DispatchMouseDown(Kavo::MouseButton::Left, {1, 1});
    rectangle->DispatchMouseWheel(-3);
    // Still inside the 4 x 4 shape, so the hover target stays the same and no event is sent. The
    // move to x = 5 passes the edge at x = 2 and causes the leave.
    MoveMouse({1.5f, 1});
    MoveMouse({5, 1});
    EXPECT_EQ("script enter 1 | callback enter | listener | script down 1 | callback down | listener | "
              "script wheel -3 | listener | script leave 5 | listener",
              Eval<std::string>("table.concat(events, ' | ')"));
    EXPECT_EQ((std::vector<std::string>{"listener enter Shape (1, 1)", "listener down Shape 1 (1, 1)",
                                        "listener wheel Shape -3", "listener leave Shape (5, 1)"}),
              log);

    // Off, it hears nothing.
    RunObjectLua("events = {}");
    rectangle->enabled.Set(false);
    rectangle->DispatchMouseEnter({1, 1});
    rectangle->DispatchMouseMove({1, 1}, {1, 0});
    EXPECT_EQ(0, Eval<int>("#events"));
    // The script made these as Lua globals, so they are cleared by hand.
    RunObjectLua("events = nil Handlers = nil");
}

TEST_F(ShapesTest, AHandlerThatRemovesTheShapeAndReleasesItsObjectLetsTheDispatchFinish)
{
    Rectangle* rectangle = AddRectangle(object, RectangleData(0, 0, 4, 4));
    int calls = 0;
    // This function is stored in the very component it removes, so the dispatch must keep the
    // shape and its object alive until it returns. Afterwards both rectangle and the fixture's
    // object pointer are unusable.
    rectangle->OnMouseDown = [&](Kavo::MouseButton::Type, Vector)
    {
        ++calls;
        object->RemoveComponent("Rectangle");
        object->Detach();
        object.reset();
    };
    std::vector<std::string> log;
    game.GetRootObject()->AddComponent<ListenerProbe>("ChildControl", &log);
    rectangle->DispatchMouseDown(Kavo::MouseButton::Right, {0, 0});
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(log.empty()) << "detached: no ancestor left to tell";
    EXPECT_EQ(nullptr, game.GetRootObject()->GetChild("Shape"));
}

} // namespace
