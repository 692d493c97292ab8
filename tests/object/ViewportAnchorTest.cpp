/*
 * Checks how a ViewportAnchor shifts its object when the visible area changes. A fake 1280 x 768
 * display stands behind a 1024 x 768 design, so full screen with the Fill layout widens the area
 * by 512 scene units and leaves the height alone. Tests switch the mode through SetMode and then
 * read the positions: an anchor moves its object by the snap target times the growth, and back
 * when the area shrinks. The fixture publishes its render system in the global texture services
 * for the length of a test.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/application/Window.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/Components/ViewportAnchor.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/TextureLoader.h"
#include "tests/render/FakeRenderDevice.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KavoTest;
using Kavo::IntegerVector;
using Kavo::ObjectPtr;
using Kavo::Vector;
using Kavo::VideoMode;
using Kavo::ViewportLayout;
using Kavo::Components::Transform;
using Kavo::Components::ViewportAnchor;

namespace
{

// A window without a frame: window and client rectangles are one and the same, so the conversions
// return their input.
class PlainWindow : public Kavo::Window
{
public:
    using Window::Window;
    void SetRect(const Kavo::IntRect& rect) override { windowRect = clientRect = rect; }
    void SetClientRect(const Kavo::IntRect& rect) override { SetRect(rect); }
    void SetVisible(bool) override {}
    void SetFullScreen(bool) override {}
    void SetBordered(bool) override {}
    void SetTitle(const std::wstring&) override {}
    Kavo::IntRect WindowToClientRect(const Kavo::IntRect& rect) const override { return rect; }
    Kavo::IntRect ClientToWindowRect(const Kavo::IntRect& rect) const override { return rect; }
};

// A display whose native mode is the wide 1280 x 768.
class WideDisplayDevice : public FakeRenderDevice
{
public:
    void GetDisplayModes(std::vector<IntegerVector>& modes) override { modes = {{1024, 768}, {1280, 768}}; }
    Kavo::IntegerVector GetDesktopResolution() override { return {1280, 768}; }
    Kavo::Window* CreateWindow(const Kavo::IntRect& rect) override { return new PlainWindow(rect); }
};

// Design size 1024 x 768, windowed at that size; objects move in scene units (twice render units).
class ViewportAnchorTest : public ObjectLoadingFixture
{
protected:
    ViewportAnchorTest()
    {
        renderSystem = std::make_unique<Kavo::RenderSystem>(IntegerVector(1024, 768),
                                                            std::make_unique<WideDisplayDevice>());
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(renderSystem->Create(VideoMode(1024, 768), false, ViewportLayout::Stretch));
        Kavo::GetTextureServices().renderSystem = renderSystem.get();
    }
    ~ViewportAnchorTest() override
    {
        // renderSystem is destroyed right after this body, before the base fixture, so the objects
        // leave the root and the global pointer is cleared while it still exists.
        for (const ObjectPtr& child : game.GetRootObject()->WalkChildren())
            child->Detach();
        Kavo::GetTextureServices().renderSystem = nullptr;
    }

    // The tests call this while the design size is still 1024 x 768, so the object starts at (100,
    // 50) with no shift applied.
    ObjectPtr Anchored(const Vector& snap)
    {
        ObjectPtr object = MakeObject("Anchored", game.GetRootObject());
        object->AddComponent<Transform>("Transform")->SetPosition(Vector(100, 50));
        object->AddComponent<ViewportAnchor>("ViewportAnchor")->SetSnapTarget(snap);
        return object;
    }

    void SetMode(bool fullScreen, ViewportLayout::Type layout, bool vsync = false)
    {
        // The requested mode is the same in each call; only the layout and the full screen flag
        // decide whether the area widens.
        renderSystem->SetVideoMode(VideoMode(1024, 768), fullScreen, layout, vsync);
    }

    static Vector Position(const ObjectPtr& object) { return object->GetTransform()->GetPosition(); }

    std::unique_ptr<Kavo::RenderSystem> renderSystem;
};

TEST_F(ViewportAnchorTest, AnchoredObjectsFollowTheVisibleAreaAcrossTheLayouts)
{
    ObjectPtr right = Anchored(Vector(1, 0));
    ObjectPtr centred = Anchored(Vector(0.5f, 0.5f));
    ObjectPtr fixed = Anchored(Vector(0, 0));
    struct Case
    {
        bool fullScreen;
        ViewportLayout::Type layout;
        IntegerVector designSize;
        float rightX; // the visible area grew by 256 render units, 512 scene units
        float centredX;
    };
    // The same objects go through the cases in order, and each return to Fill must give the same
    // place, so a shift that piles up would show. Snap 1 gives 100 + 512 = 612, snap 0.5 gives 100
    // + 256 = 356.
    const Case cases[] = {
        {true, ViewportLayout::Fill, {1280, 768}, 612, 356},
        {true, ViewportLayout::Fit, {1024, 768}, 100, 100},
        {true, ViewportLayout::Fill, {1280, 768}, 612, 356},
        {true, ViewportLayout::Stretch, {1024, 768}, 100, 100},
        {true, ViewportLayout::Fill, {1280, 768}, 612, 356},
        {false, ViewportLayout::Fill, {1024, 768}, 100, 100}, // windowed, every layout keeps the design
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << test.layout << (test.fullScreen ? " full screen" : ""));
        SetMode(test.fullScreen, test.layout);
        ASSERT_EQ(test.designSize, renderSystem->GetCurrentDesignSize());
        EXPECT_EQ(Vector(test.rightX, 50), Position(right));
        EXPECT_EQ(Vector(test.centredX, 50), Position(centred)) << "the height did not change";
        EXPECT_EQ(Vector(100, 50), Position(fixed));
    }
}

TEST_F(ViewportAnchorTest, OnlyChangesOfTheVisibleAreaMoveAndTheSnapTargetAppliesFromTheNextChange)
{
    ObjectPtr object = Anchored(Vector(1, 0));
    SetMode(true, ViewportLayout::Fill);
    ASSERT_EQ(Vector(612, 50), Position(object));
    // An anchor that added its shift on every mode change would stand at 1124 after this.
    SetMode(true, ViewportLayout::Fill, true); // vsync only
    EXPECT_EQ(Vector(612, 50), Position(object));

    auto* anchor = static_cast<ViewportAnchor*>(object->GetComponent("ViewportAnchor"));
    anchor->SetSnapTarget(Vector(0.5f, 0));
    anchor->enabled.Set(false); // the switch is not consulted
    EXPECT_EQ(Vector(612, 50), Position(object));
    SetMode(false, ViewportLayout::Fill);
    // The new target governs the way back: the area shrinks by 512, so 612 - 0.5 * 512 = 356 and
    // not the starting 100.
    EXPECT_EQ(Vector(356, 50), Position(object));

    object->RemoveComponent("ViewportAnchor");
    SetMode(true, ViewportLayout::Fill);
    EXPECT_EQ(Vector(356, 50), Position(object)) << "a removed anchor is no longer told";
}

TEST_F(ViewportAnchorTest, AnAnchorMadeInAWidenedAreaMovesOnceTheObjectIsComplete)
{
    SetMode(true, ViewportLayout::Fill);
    ObjectPtr live = MakeObject("Live", game.GetRootObject());
    live->AddComponent<Transform>("Transform")->SetPosition(Vector(100, 50));
    // The target goes in with the component's data, because SetSnapTarget after the add would only
    // count from the next change.
    Kavo::DataStorage snap;
    snap.Set("X", 0.5f);
    snap.Set("Y", 1.0f);
    live->AddComponent<ViewportAnchor>("ViewportAnchor", snap);
    EXPECT_EQ(Vector(356, 50), Position(live));

    // Components are built in name order: the anchor comes before the Transform it moves.
    WriteModel("Anchored", R"(<Model TYPE="Kavo::Object"><Data NAME="Components">)"
                           R"(<Data NAME="Anchor" Type="Kavo::Components::ViewportAnchor" X="1"/>)"
                           R"(<Data NAME="Transform" Type="Kavo::Components::Transform" X="10" Y="20"/>)"
                           R"(</Data></Model>)");
    ObjectPtr loaded = Kavo::CreateObject("Anchored");
    ASSERT_NE(nullptr, loaded);
    // 10 + 512 = 522. The anchor has no Transform to move at the time it is built, so the shift
    // has to wait for the rest of the object.
    EXPECT_EQ(Vector(522, 20), Position(loaded));
    EXPECT_EQ(0u, log.ErrorCount());

    // Without a Transform a change moves nothing.
    ObjectPtr bare = MakeObject("Bare", game.GetRootObject());
    bare->AddComponent<ViewportAnchor>("ViewportAnchor")->SetSnapTarget(Vector(1, 1));
    SetMode(false, ViewportLayout::Fill);
    EXPECT_EQ(Vector(10, 20), Position(loaded));
}

TEST_F(ViewportAnchorTest, AnAnchorDestroyedByAnotherAnchorsMoveIsNotToldAgain)
{
    ObjectPtr first = Anchored(Vector(1, 0));
    ObjectPtr second = Anchored(Vector(1, 0));
    // The second anchor goes away while the first is handling the same change. The expected 100
    // also relies on first being told before second: the other way round, second would already
    // stand at 612.
    first->GetTransform()->SetOnPositionChange([&] { second->RemoveComponent("ViewportAnchor"); });
    SetMode(true, ViewportLayout::Fill);
    EXPECT_EQ(Vector(612, 50), Position(first));
    EXPECT_EQ(Vector(100, 50), Position(second));
}

TEST_F(ViewportAnchorTest, ScriptsReadAndSetTheSnapTarget)
{
    ObjectPtr object = Anchored(Vector(0.25f, 0));
    ScopedLuaGlobals lua;
    lua.Set("object", object);
    // before is left global so that Eval can read it after the chunk has ended; anchor is local to
    // the chunk.
    lua.Run(R"lua(
        local anchor = object:GetComponent("ViewportAnchor")
        before = anchor:GetSnapTarget().x
        anchor:SetSnapTarget(Vector(1, 0.5))
    )lua",
            {"object", "before"});
    EXPECT_EQ(0.25f, Eval<float>("before"));
    auto* anchor = static_cast<ViewportAnchor*>(object->GetComponent("ViewportAnchor"));
    EXPECT_EQ(Vector(1, 0.5f), anchor->GetSnapTarget());
    Kavo::DataStorage saved;
    anchor->Save(saved);
    // Whole values are saved without decimals.
    EXPECT_EQ("1", saved.Get("X"));
    EXPECT_EQ("0.5", saved.Get("Y"));
}

} // namespace
