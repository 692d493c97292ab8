/*
 * Checks the order in which a scene's objects are drawn and hit-tested, and the clip rectangles
 * set between them. The fixture builds small trees and turns the lists from BuildRenderList and
 * BuildInputList into text to compare with expected rows. Later tests go through the draw list
 * that the game keeps: it stays valid for some changes, is rebuilt for others, and must match a
 * freshly built list either way. The rest covers how often a Render tests whether it is on screen,
 * and what scripts can set. A row "clip 0,0 0,0" normally means that no clip is in force.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/CustomRender.h"
#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/Components/RenderOrder.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

using namespace KavoTest;
using Kavo::ObjectPtr;
using Kavo::Rect;
using Kavo::Vector;
using Kavo::Components::RenderClipping;
using Kavo::Components::RenderOrder;
using Kavo::Components::Transform;

namespace
{

// Spells a clip as the expected lists do: %g leaves out trailing zeros, so 10.0 reads 10.
std::string ClipText(const Rect& clip)
{
    char text[64];
    std::snprintf(text, sizeof text, "clip %g,%g %g,%g", clip.p1.x, clip.p1.y, clip.p2.x, clip.p2.y);
    return text;
}

// Builds scenes and reads them back as text. The members are public because the cases' lambdas use
// them through a RenderListTest reference, which protected members would not allow from the
// derived test class.
class RenderListTest : public ::testing::Test
{
public:
    ObjectPtr Root() { return game.GetRootObject(); }

    // An object with a DrawProbe under the parent (the scene root when none is given).
    ObjectPtr Drawn(const std::string& name, const ObjectPtr& parent = ObjectPtr())
    {
        ObjectPtr object = MakeObject(name, parent ? parent : Root());
        // The probes append to one shared vector, so its order shows the order of drawing across
        // objects.
        object->AddComponent<DrawProbe>("Render", &draws);
        // The map also keeps the object alive after it is detached, so a test that wants it
        // destroyed must erase it here too.
        objects[name] = object;
        return object;
    }

    RenderClipping* Clip(const ObjectPtr& object, const Rect& rect)
    {
        auto* clipping = object->AddComponent<RenderClipping>("RenderClipping");
        clipping->SetRect(rect);
        return clipping;
    }

    RenderOrder* Order(const ObjectPtr& object)
    {
        // Reuses the object's RenderOrder, so an object can be follower and target at once and a
        // repeated call adds no second component.
        if (RenderOrder* order = object->GetRenderOrder())
            return order;
        return object->AddComponent<RenderOrder>("RenderOrder");
    }

    // Both ends need a RenderOrder, as the link joins two of those components and not two objects.
    void PlaceAbove(const ObjectPtr& object, const ObjectPtr& target) { Order(object)->SetAbove(Order(target)); }

    static std::vector<std::string> Entries(const Kavo::DrawList& list)
    {
        std::vector<std::string> entries;
        // An entry is either a clip change or a Render to draw, and its kind decides which field
        // is read.
        for (const Kavo::DrawListEntry& entry : list)
            entries.push_back(entry.kind == Kavo::PipeEntryKind::Clip ? ClipText(entry.clip)
                                                                      : entry.render->GetObject().GetName());
        return entries;
    }

    // Builds the list anew on each call instead of reading the one the game keeps.
    std::vector<std::string> DrawList() { return Entries(Kavo::BuildRenderList(Root())); }

    std::vector<std::string> HitTestList()
    {
        std::vector<std::string> entries;
        // These entries hold weak handles, so the names can only be read while the scene still
        // owns the objects.
        for (const Kavo::HitTestListEntry& entry : Kavo::BuildInputList(Root()))
            entries.push_back(entry.kind == Kavo::PipeEntryKind::Clip ? ClipText(entry.clip)
                                                                      : entry.object.lock()->GetName());
        return entries;
    }

    TestGame game;
    std::vector<std::string> draws;
    std::map<std::string, ObjectPtr> objects;
};

TEST_F(RenderListTest, ClippingAndRenderOrderShapeTheDrawList)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderListTest&)> build;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nested clips intersect, then the outer clip and then none are restored",
         [](RenderListTest& t)
         {
             // Outer's rectangle goes through its Transform: 10 + 2 * 50 = 110 and 20 + 2 * 40 =
             // 100. Inner's is cut to it, so its far corner is 110,100 and not 300,300. The end of
             // a clipped subtree puts back the clip that was in force before it.
             ObjectPtr outer = t.Drawn("Outer");
             auto* transform = outer->AddComponent<Transform>("Transform");
             transform->SetPosition(Vector(10, 20));
             transform->SetScale(Kavo::Scale(2, 2));
             t.Clip(outer, Rect(0, 0, 50, 40)); // global 10,20 110,100
             ObjectPtr inner = t.Drawn("Inner", outer);
             t.Clip(inner, Rect(30, 30, 300, 300)); // no Transform: taken as it is
             t.Drawn("Deep", inner);
             t.Drawn("After", outer);
             t.Drawn("Outside");
         },
         {"clip 10,20 110,100", "Outer", "clip 30,30 110,100", "Inner", "Deep", "clip 10,20 110,100", "After",
          "clip 0,0 0,0", "Outside"}},
        {"a Render that ignores clipping is drawn unclipped between its clipped siblings",
         [](RenderListTest& t)
         {
             // Free is a child of Box but must escape its clip, so the clip is lifted before it
             // and set again after it for Clipped.
             ObjectPtr box = t.Drawn("Box");
             t.Clip(box, Rect(0, 0, 100, 100));
             t.Drawn("Free", box)->GetRender()->SetClippingIgnore(true);
             t.Drawn("Clipped", box);
             t.Drawn("Top")->GetRender()->SetClippingIgnore(true); // no clip in force: nothing added
         },
         {"clip 0,0 100,100", "Box", "clip 0,0 0,0", "Free", "clip 0,0 100,100", "Clipped", "clip 0,0 0,0",
          "Top"}},
        {"an object that ignores clipping and clips its subtree restores its own rectangle",
         [](RenderListTest& t)
         {
             // The clip of Both is 50,50 150,150 cut to Box's 100,100. It is lifted for the
             // object's own Render only, and Child is clipped by it again. The two subtrees end
             // together, yet both restoring rows are written with nothing drawn between them.
             ObjectPtr box = t.Drawn("Box");
             t.Clip(box, Rect(0, 0, 100, 100));
             ObjectPtr both = t.Drawn("Both", box);
             t.Clip(both, Rect(50, 50, 150, 150));
             both->GetRender()->SetClippingIgnore(true);
             t.Drawn("Child", both);
         },
         {"clip 0,0 100,100", "Box", "clip 50,50 100,100", "clip 0,0 0,0", "Both", "clip 50,50 100,100", "Child",
          "clip 0,0 100,100", "clip 0,0 0,0"}},
        {"an object above another follows the target's subtree and the earlier followers",
         [](RenderListTest& t)
         {
             // Followers come in the order in which they were linked, A before C, each with its
             // whole subtree and its own followers: OnA stands after A1 and before C.
             ObjectPtr a = t.Drawn("A");
             t.Drawn("A1", a);
             ObjectPtr b = t.Drawn("B");
             t.Drawn("B1", b);
             ObjectPtr c = t.Drawn("C");
             t.PlaceAbove(a, b);
             t.PlaceAbove(c, b);
             t.PlaceAbove(t.Drawn("OnA"), a);
         },
         {"B", "B1", "A", "A1", "OnA", "C"}},
        {"an object placed above a hidden object is not drawn",
         [](RenderListTest& t)
         {
             // A follower is reached through its target, so a hidden target takes it out of the
             // list as well, although its own switch is on.
             ObjectPtr hidden = t.Drawn("Hidden");
             hidden->pipes.render.Set(false);
             t.PlaceAbove(t.Drawn("Above"), hidden);
             t.Drawn("Shown");
         },
         {"Shown"}},
        {"a hidden follower is left out, the others stay",
         [](RenderListTest& t)
         {
             ObjectPtr target = t.Drawn("Target");
             ObjectPtr off = t.Drawn("Off");
             // Off is linked first and hidden afterwards, so the walk has to pass over it and
             // still reach On.
             t.PlaceAbove(off, target);
             t.PlaceAbove(t.Drawn("On"), target);
             off->pipes.render.Set(false);
         },
         {"Target", "On"}},
        {"a follower inside a clipped subtree keeps its own clip only",
         [](RenderListTest& t)
         {
             ObjectPtr box = t.Drawn("Box");
             t.Clip(box, Rect(0, 0, 10, 10));
             // Inside gives up its place below Box, and Box's clip with it: Target stands outside
             // that clip, and nothing is put back for Inside.
             ObjectPtr inside = t.Drawn("Inside", box);
             t.PlaceAbove(inside, t.Drawn("Target"));
         },
         {"clip 0,0 10,10", "Box", "clip 0,0 0,0", "Target", "Inside"}},
        {"a target cycle draws neither object and does not hang",
         [](RenderListTest& t)
         {
             // A and B each wait for the other and Self waits for itself, so none of them is
             // reached from the root and the list is empty.
             ObjectPtr a = t.Drawn("A");
             ObjectPtr b = t.Drawn("B");
             t.PlaceAbove(a, b);
             t.PlaceAbove(b, a);
             ObjectPtr self = t.Drawn("Self");
             t.PlaceAbove(self, self);
         },
         {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        for (const ObjectPtr& child : Root()->WalkChildren())
            child->Detach();
        // Detaching alone would leave the old objects alive through the map; clearing it drops
        // those handles before the next scene is built.
        objects.clear();
        test.build(*this);
        EXPECT_EQ(test.expected, DrawList());
    }
}

TEST_F(RenderListTest, HitTestListFollowsRenderOrderAndClipsByTheInputSwitch)
{
    // Above leaves Box's clip to follow Target. Only the input switch of Deaf is turned off, and
    // that is enough to drop both Deaf and its follower OnDeaf from this list.
    ObjectPtr box = Drawn("Box");
    Clip(box, Rect(0, 0, 10, 10));
    ObjectPtr above = Drawn("Above", box);
    ObjectPtr target = Drawn("Target");
    PlaceAbove(above, target);
    ObjectPtr deaf = Drawn("Deaf");
    PlaceAbove(Drawn("OnDeaf"), deaf);
    deaf->pipes.input.Set(false);
    EXPECT_EQ((std::vector<std::string>{"clip 0,0 10,10", "Box", "clip 0,0 0,0", "Target", "Above"}), HitTestList());
}

TEST_F(RenderListTest, SetAboveNilAndDestroyedTargetsPutObjectsBackInPlace)
{
    ObjectPtr a = Drawn("A");
    ObjectPtr b = Drawn("B");
    ObjectPtr c = Drawn("C");
    PlaceAbove(a, c);
    PlaceAbove(b, c);
    ASSERT_EQ((std::vector<std::string>{"C", "A", "B"}), DrawList());

    // A null target puts A back where the tree has it, before C, while B stays a follower.
    Order(a)->SetAbove(nullptr);
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), DrawList());

    // Counted from 0 here, so that the links made above do not add to the number.
    game.renderInvalidations = 0;
    c->RemoveComponent("RenderOrder");
    EXPECT_EQ(1, game.renderInvalidations) << "the follower moves back: the lists change";
    EXPECT_EQ(nullptr, Order(b)->GetTarget());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), DrawList());

    // Order(c) makes a new component here, as C's first one was removed above.
    PlaceAbove(c, b);
    // The handles that the test keeps must go before the Detach; otherwise B would only leave the
    // scene and live on as C's target.
    b.reset();
    objects.erase("B");
    Root()->GetChild("B")->Detach(); // the target's object is destroyed
    EXPECT_EQ(nullptr, Order(c)->GetTarget());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), DrawList());
    c->RemoveComponent("RenderOrder"); // a follower that has left its target unlinks nothing twice
}

TEST_F(RenderListTest, TheCachedListTakesNewRectanglesAndIsRebuiltWhenRenderOrderChangesInvalidateIt)
{
    ObjectPtr a = Drawn("A");
    ObjectPtr b = Drawn("B");
    Clip(b, Rect(0, 0, 10, 10));
    // Made before the first render, so that the steps below change an existing RenderOrder of A
    // and add none to it.
    RenderOrder* order = Order(a);
    game.Render();
    ASSERT_TRUE(game.sceneDrawList.valid);

    // A new rectangle is taken at the next render; ignoring clipping outside any clip and a
    // target already in place change nothing.
    b->GetRenderClipping()->SetRect(Rect(0, 0, 20, 20));
    a->GetRender()->SetClippingIgnore(true);
    order->SetAbove(nullptr); // already in place
    EXPECT_TRUE(game.sceneDrawList.valid);
    // Drops what the first render recorded, so the check sees the second one alone.
    draws.clear();
    game.Render();
    EXPECT_EQ((std::vector<std::string>{"draw A", "draw B"}), draws);
    // The list was still valid when this render began, yet its clip row now has the new 20,20.
    EXPECT_EQ((std::vector<std::string>{"A", "clip 0,0 20,20", "B", "clip 0,0 0,0"}),
              Entries(game.sceneDrawList.list));

    // Now A really moves, behind B, so the kept order is wrong and the next render has to build
    // another list.
    order->SetAbove(Order(b));
    EXPECT_FALSE(game.sceneDrawList.valid);
    draws.clear();
    game.Render();
    EXPECT_EQ((std::vector<std::string>{"draw B", "draw A"}), draws);
    // B comes first now, so its clip is the first entry of the list.
    EXPECT_EQ(ClipText(Rect(0, 0, 20, 20)), ClipText(game.sceneDrawList.list[0].clip));
}

TEST_F(RenderListTest, AKeptListDrawsWhatAFreshListWouldAfterMovesAndChangesOfItsShape)
{
    struct Case
    {
        const char* name;
        std::function<void(RenderListTest&)> change;
    };
    // In the third change the Transform of Outer turns -5 and -10 into 10 - 2 * 5 = 0 and 20 - 2 *
    // 10 = 0. The clip is then the same 0,0 0,0 that otherwise stands for no clip, and the kept
    // and the fresh list must agree on it.
    const Case cases[] = {
        {"the clipping object moves and grows: its clip and the nested one follow",
         [](RenderListTest& t)
         {
             // Outer's clip becomes -5,7 145,27, from -5 + 3 * 50 and 7 + 0.5 * 40. Inner's
             // rectangle starts at y 30, so the two no longer overlap.
             Transform* transform = t.objects["Outer"]->GetTransform();
             transform->SetPosition(Vector(-5, 7));
             transform->SetScale(Kavo::Scale(3, 0.5f));
         }},
        {"an ancestor of the clipping objects moves",
         [](RenderListTest& t) { t.Root()->AddComponent<Transform>("Transform")->SetPosition(Vector(100, 0)); }},
        {"a clip shrinks to the all-zero rectangle",
         [](RenderListTest& t) { t.objects["Outer"]->GetRenderClipping()->SetRect(Rect(-5, -10, -5, -10)); }},
        {"a Render inside the clips starts ignoring clipping",
         [](RenderListTest& t) { t.objects["Deep"]->GetRender()->SetClippingIgnore(true); }},
        {"a Render that ignored clipping stops",
         [](RenderListTest& t) { t.objects["Free"]->GetRender()->SetClippingIgnore(false); }},
        {"a clip is added", [](RenderListTest& t) { t.Clip(t.objects["Outside"], Rect(1, 1, 2, 2)); }},
        {"a clip is removed", [](RenderListTest& t) { t.objects["Inner"]->RemoveComponent("RenderClipping"); }},
        {"an object that lives on is detached", [](RenderListTest& t) { t.objects["Inner"]->Detach(); }},
        {"an object is moved into the clipped subtree",
         [](RenderListTest& t) { t.objects["Outside"]->AttachTo(t.objects["Inner"]); }},
        {"a drawn object made elsewhere is attached",
         [](RenderListTest& t)
         {
             // Spare is made without a parent, so it is not part of the scene until the AttachTo
             // below.
             ObjectPtr spare = MakeObject("Spare");
             spare->AddComponent<DrawProbe>("Render", &t.draws);
             t.game.Render(); // its Render's creation invalidated the list: kept again from here
             spare->AttachTo(t.objects["Deep"]);
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        for (const ObjectPtr& child : Root()->WalkChildren())
            child->Detach();
        // The root outlives each case, and one of them gives it a Transform that would move the
        // next scene.
        Root()->RemoveComponent("Transform");
        objects.clear();
        ObjectPtr outer = Drawn("Outer");
        auto* transform = outer->AddComponent<Transform>("Transform");
        transform->SetPosition(Vector(10, 20));
        transform->SetScale(Kavo::Scale(2, 2));
        Clip(outer, Rect(0, 0, 50, 40));
        ObjectPtr inner = Drawn("Inner", outer);
        Clip(inner, Rect(30, 30, 300, 300));
        Drawn("Deep", inner);
        Drawn("Free", outer)->GetRender()->SetClippingIgnore(true);
        Drawn("Outside");
        // The first render makes the kept list, and the check after it ensures that the change
        // meets a valid one, not a list that would be rebuilt anyway.
        game.Render();
        ASSERT_TRUE(game.sceneDrawList.valid);

        test.change(*this);
        draws.clear();
        // Renders before the fresh list is built, so the game has to notice the change by itself.
        game.Render();
        const std::vector<std::string> fresh = DrawList();
        EXPECT_EQ(fresh, Entries(game.sceneDrawList.list));
        // Clip rows draw nothing, so the probes' record must equal the fresh list without them.
        // This holds as long as no object's name starts with "clip ".
        std::vector<std::string> drawnInOrder;
        for (const std::string& entry : fresh)
            if (entry.compare(0, 5, "clip ") != 0)
                drawnInOrder.push_back("draw " + entry);
        EXPECT_EQ(drawnInOrder, draws);
    }
}

// Counts its screen tests; on screen while `visible` says so.
class ScreenProbe : public DrawProbe
{
public:
    using DrawProbe::DrawProbe;
    bool IsOnScreen() const override
    {
        ++tests;
        return visible;
    }
    // Mutable because IsOnScreen is const and still has to count.
    mutable int tests = 0;
    bool visible = true;
};

TEST_F(RenderListTest, AVisibleRenderRetestsEverySixtiethDrawAndAnInvisibleOneEveryDraw)
{
    ObjectPtr object = MakeObject("Probe", Root());
    auto* probe = object->AddComponent<ScreenProbe>("Render", &draws);
    std::vector<int> testedAt;
    for (int drawIndex = 1; drawIndex <= 122; ++drawIndex)
    {
        const int before = probe->tests;
        probe->Draw();
        if (probe->tests != before)
            testedAt.push_back(drawIndex);
    }
    // Draws 1 and 2 both test; from then on a visible Render tests at every 60th draw: 2 + 60 = 62
    // and 62 + 60 = 122.
    EXPECT_EQ((std::vector<int>{1, 2, 62, 122}), testedAt);
    EXPECT_EQ(122u, draws.size());

    // Has no effect until the next test, at 122 + 60 = 182. Draws 123 to 181 are still drawn, and
    // 122 + 59 gives the 181 below.
    probe->visible = false;
    for (int drawIndex = 123; drawIndex <= 182; ++drawIndex)
        probe->Draw();
    EXPECT_EQ(181u, draws.size()) << "still drawn until the test at draw 182 finds it off screen";
    const int before = probe->tests;
    probe->Draw();
    probe->Draw();
    EXPECT_EQ(before + 2, probe->tests) << "tested on every draw while off screen";
    // There is no wait in this direction: an off-screen Render tests on each draw, so the very
    // next one is drawn.
    probe->visible = true;
    probe->Draw();
    EXPECT_EQ(182u, draws.size()) << "drawn again at the first draw that finds it on screen";
}

} // namespace

namespace
{

TEST_F(RenderListTest, ScriptsOrderClipAndUnclipRenders)
{
    ObjectPtr a = Drawn("A");
    ObjectPtr b = MakeObject("B", Root());
    b->AddComponent<Kavo::Components::CustomRender>("Render"); // a Render class that scripts know
    // The script below only fetches components, so both RenderOrders and the clipping must exist
    // before it runs.
    Order(a);
    Order(b);
    Clip(b, Rect());
    ScopedLuaGlobals lua;
    lua.Set("a", a);
    lua.Set("b", b);
    lua.Run(R"lua(
        a:GetComponent("RenderOrder"):SetAbove(b:GetComponent("RenderOrder"))
        local clipping = b:GetComponent("RenderClipping")
        clipping:SetRect(Rect(1, 2, 3, 4))
        width = clipping:GetRect().p2.x
        b:GetComponent("Render"):SetClippingIgnore(true)
        ignored = b:GetComponent("Render"):GetClippingIgnore()
    )lua",
            {"a", "b", "width", "ignored"});
    // B's clip is set, lifted for B itself, which ignores it, and set again. A comes before that
    // clip is closed, so a follower is drawn inside its target's clip.
    EXPECT_EQ((std::vector<std::string>{"clip 1,2 3,4", "clip 0,0 0,0", "B", "clip 1,2 3,4", "A", "clip 0,0 0,0"}),
              DrawList());
    EXPECT_EQ(3.0f, Eval<float>("width"));
    EXPECT_TRUE(Eval<bool>("ignored"));
    // nil reaches SetAbove as a null target, which unlinks A.
    RunObjectLua(R"lua(a:GetComponent("RenderOrder"):SetAbove(nil))lua");
    EXPECT_EQ(nullptr, Order(a)->GetTarget());
}

} // namespace
