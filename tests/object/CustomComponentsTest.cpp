/*
 * Runs the line, clipping, custom render and custom update components inside a live TestGame,
 * covering loading and saving of keys, drawing, ticking and failure reports. Tests hang objects
 * under the game's root, add components to them, then query a component directly or drive frames
 * with Update followed by Render. Probes and native hooks append to one shared log, so its entries
 * give the call order across objects. Tests that expect failures create ScriptReports before any
 * hook runs and read its captured lines afterwards.
 */
#include "ObjectTestSupport.h"

#include "Kavo/object/Components/CustomRender.h"
#include "Kavo/object/Components/CustomUpdate.h"
#include "Kavo/object/Components/Line.h"
#include "Kavo/object/Components/RenderClipping.h"
#include "Kavo/object/Components/Transform.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/object/ObjectFactory.h"
#include "Kavo/object/RegisterObjectTypes.h"
#include "Kavo/resources/DataStorage.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace KavoTest;
using Kavo::DataStorage;
using Kavo::ObjectPtr;
using Kavo::Rect;
using Kavo::Vector;
using Kavo::Components::CustomRender;
using Kavo::Components::CustomUpdate;
using Kavo::Components::Line;

namespace
{

DataStorage MakeData(const std::map<std::string, std::string>& keys)
{
    DataStorage data;
    for (const auto& key : keys)
        data.Set(key.first, key.second);
    return data;
}

class CustomComponentsTest : public ::testing::Test
{
protected:
    ObjectPtr Root() { return game.GetRootObject(); }

    TestGame game;
    // Hooks hold references to this log and to locals of a test, while the components that own the
    // hooks belong to objects in the game. Frames must therefore be driven inside the test body,
    // as those locals are gone once it returns.
    std::vector<std::string> log;
};

TEST_F(CustomComponentsTest, LineAndRenderKeysLoadAndSave)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> keys;
        Vector delta;
        std::uint32_t colour;
        bool hasClip;
        Rect clip;
        std::map<std::string, std::string> saved; // every key Save writes besides "Type"
    };
    // Save leaves out values equal to the loading defaults, so the first row expects no keys.
    // Decimal 4278190335 equals 0xFF0000FF and is written back in hexadecimal. The clip is stored
    // as position and size but held as edges: 4 + 10 = 14 and -2 + 6 = 4. Unless both sizes are
    // above zero there is no clip, and the clip keys that were loaded are dropped on saving.
    const Case cases[] = {
        {"defaults", {}, Vector(), 0xFFFFFFFF, false, Rect(), {}},
        {"delta and a hexadecimal colour",
         {{"DX", "3"}, {"DY", "-4"}, {"Color", "0x80FF0000"}},
         Vector(3, -4),
         0x80FF0000,
         false,
         Rect(),
         {{"DX", "3"}, {"DY", "-4"}, {"Color", "0x80FF0000"}}},
        {"a decimal colour", {{"Color", "4278190335"}}, Vector(), 0xFF0000FF, false, Rect(), {{"Color", "0xFF0000FF"}}},
        {"an own clip and clipping ignored",
         {{"ClippingX", "4"}, {"ClippingY", "-2"}, {"ClippingSizeX", "10"}, {"ClippingSizeY", "6"},
          {"ClippingIgnore", "true"}},
         Vector(),
         0xFFFFFFFF,
         true,
         Rect(4, -2, 14, 4),
         {{"ClippingX", "4"}, {"ClippingY", "-2"}, {"ClippingSizeX", "10"}, {"ClippingSizeY", "6"},
          {"ClippingIgnore", "true"}}},
        {"a clip of size 0 is no clip",
         {{"ClippingX", "4"}, {"ClippingSizeX", "0"}, {"ClippingSizeY", "6"}},
         Vector(),
         0xFFFFFFFF,
         false,
         Rect(),
         {}},
        {"a negative clip size is no clip", {{"ClippingSizeX", "5"}, {"ClippingSizeY", "-1"}}, Vector(), 0xFFFFFFFF,
         false, Rect(), {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ObjectPtr object = MakeObject("O", Root());
        // Even an empty storage counts as data: the colour then defaults to opaque white, whereas
        // a line added with no data argument starts at 0.
        auto* line = object->AddComponent<Line>("Line", MakeData(test.keys));
        EXPECT_EQ(test.delta, line->GetDelta());
        EXPECT_EQ(test.colour, line->GetColor().GetHardwareColor());
        EXPECT_EQ(test.hasClip, line->HasClip());
        if (test.hasClip)
            EXPECT_EQ(test.clip, line->GetClip());
        // The expected flag comes from the key being present, not from its value, so a row with
        // the value "false" would need its own expected field.
        EXPECT_EQ(test.keys.count("ClippingIgnore") != 0, line->GetClippingIgnore());

        DataStorage saved;
        line->Save(saved);
        std::map<std::string, std::string> written;
        for (const auto& entry : saved.GetStrings())
            if (entry.first != "Type")
                written[entry.first] = entry.second;
        // Comparing whole maps catches an unexpected extra key as well as a missing or wrong one.
        EXPECT_EQ(test.saved, written);
    }
}

TEST_F(CustomComponentsTest, ALineWithoutDataIsInvisibleNeverHitAndAlwaysOnScreen)
{
    ObjectPtr object = MakeObject("O", Root());
    auto* transform = object->AddComponent<Kavo::Components::Transform>("Transform");
    transform->SetPosition(Vector(10, 20));
    transform->SetScale(Kavo::Scale(2, 3));
    auto* line = object->AddComponent<Line>("Line");
    EXPECT_EQ(0u, line->GetColor().GetHardwareColor());
    DataStorage saved;
    line->Save(saved);
    // Zero differs from the white that loading assumes, so it has to be written out or the line
    // would come back visible.
    EXPECT_EQ("0x00000000", saved.Get("Color"));

    line->SetDelta(Vector(-3, 4));
    EXPECT_EQ(Rect(0, 0, -3, 4), line->GetAABB()) << "not normalised";
    // The size stays zero even with a delta set; the extent shows up only in the two boxes.
    EXPECT_EQ(Vector(), line->GetSize());
    const Kavo::Components::OrientedBox box = line->GetGlobalBox();
    EXPECT_EQ(Vector(10, 20), box.corner);
    // The box is the delta multiplied by the scale on each axis, -3 * 2 = -6 and 4 * 3 = 12,
    // starting at the transform's position. The negative sign is kept, so the direction of the
    // line survives.
    EXPECT_EQ(Vector(-6, 12), box.size);
    EXPECT_TRUE(line->IsOnScreen());
    EXPECT_FALSE(line->IsPointInside(Vector(10, 20)));
    transform->SetPosition(Vector(1e6f, 1e6f));
    EXPECT_TRUE(line->IsOnScreen());
}

TEST_F(CustomComponentsTest, AZeroSizeRenderClippingSavesTheSizeItsLoadingRequires)
{
    ObjectPtr object = MakeObject("O", Root());
    auto* clipping = object->AddComponent<Kavo::Components::RenderClipping>("RenderClipping");
    // The rectangle is given by edges, so equal left and right, and equal top and bottom, mean a
    // size of 0 at position (5, 6).
    clipping->SetRect(Rect(5, 6, 5, 6));
    DataStorage saved;
    clipping->Save(saved);
    // The fallback "missing" tells an absent key from a stored "0"; leaving the zero out as a
    // default would break the reload below.
    EXPECT_EQ("0", saved.Get("SizeX", "missing"));
    EXPECT_EQ("0", saved.Get("SizeY", "missing"));
    Kavo::Components::RenderClipping reloaded(*MakeObject("Copy"), saved);
    EXPECT_EQ(Rect(5, 6, 5, 6), reloaded.GetRect());
}

TEST_F(CustomComponentsTest, ACustomRenderWithoutCallbacksDrawsNothingAndIsOnScreen)
{
    ObjectPtr object = MakeObject("O", Root());
    auto* custom = object->AddComponent<CustomRender>("CustomRender");
    EXPECT_TRUE(custom->IsOnScreen());
    EXPECT_EQ(Rect(), custom->GetAABB());
    EXPECT_FALSE(custom->IsPointInside(Vector()));
    custom->Draw(); // nothing to call

    custom->CustomIsOnScreen = [] { return false; };
    custom->CustomGetAABB = [] { return Rect(1, 2, 3, 4); };
    // Draw consults CustomIsOnScreen before calling RenderFunction, so the counter stays at 0
    // while the answer is false. Clearing that callback brings back the default of being on
    // screen, and the next Draw raises it to 1.
    int draws = 0;
    custom->RenderFunction = [&] { ++draws; };
    EXPECT_EQ(Rect(1, 2, 3, 4), custom->GetAABB());
    custom->Draw();
    EXPECT_EQ(0, draws) << "off screen by its own answer";
    custom->CustomIsOnScreen.clear();
    custom->Draw();
    EXPECT_EQ(1, draws);
}

TEST_F(CustomComponentsTest, CustomHooksRunInUpdateAndDrawOrder)
{
    ObjectPtr a = MakeObject("A", Root());
    ObjectPtr b = MakeObject("B", Root());
    // Names sort in the same order as the components and objects are added, so the expected log
    // fixes the sequence without showing which of the two decides it.
    a->AddComponent<TickProbe>("1", [&](TickProbe&) { log.push_back("tick A1"); });
    auto* update = a->AddComponent<CustomUpdate>("2");
    update->SetSpeedMultiplier(2);
    float received = 0;
    update->UpdateFunction = [&](float elapsed)
    {
        received = elapsed;
        log.push_back("custom update A2");
    };
    a->AddComponent<TickProbe>("3", [&](TickProbe&) { log.push_back("tick A3"); });
    b->AddComponent<CustomUpdate>("CustomUpdate")->UpdateFunction = [&](float) { log.push_back("custom update B"); };
    a->AddComponent<DrawProbe>("Render", &log);
    b->AddComponent<CustomRender>("CustomRender")->RenderFunction = [&] { log.push_back("custom draw B"); };
    MakeObject("C", Root())->AddComponent<DrawProbe>("Render", &log);

    // All updates finish before any drawing starts, and the custom hooks take their turn between
    // the probes. The step of 0.125 times the multiplier 2 is exactly 0.25 in binary floating
    // point, which is why a plain equality check on the float works.
    game.Update(0.125f);
    game.Render();
    EXPECT_EQ((std::vector<std::string>{"tick A1", "custom update A2", "tick A3", "custom update B", "draw A",
                                        "custom draw B", "draw C"}),
              log);
    EXPECT_EQ(0.25f, received) << "scaled by the speed multiplier";
}

TEST_F(CustomComponentsTest, AFailingHookIsReportedOncePerFailureAndTheFrameGoesOn)
{
    ScriptReports reports;
    ObjectPtr object = MakeObject("O", Root());
    object->AddComponent<CustomUpdate>("1")->UpdateFunction = [](float) { throw std::runtime_error("update broke"); };
    object->AddComponent<TickProbe>("2", [&](TickProbe&) { log.push_back("tick after"); });
    auto* failing = object->AddComponent<CustomRender>("CustomRender");
    failing->RenderFunction = [] { throw std::runtime_error("draw broke"); };
    // The return type must be spelled out, because a lambda that only throws would be deduced as
    // returning void.
    failing->CustomGetAABB = []() -> Rect { throw std::runtime_error("box broke"); };
    MakeObject("Next", Root())->AddComponent<DrawProbe>("Render", &log);

    for (int frame = 0; frame < 2; ++frame)
    {
        game.Update(0.125f);
        game.Render();
    }
    // The later component and the next object still run in both frames, so a throwing hook ends
    // only its own call. It also stays installed, which is why it fails again in the second frame.
    EXPECT_EQ((std::vector<std::string>{"tick after", "draw Next", "tick after", "draw Next"}), log);
    // Two failing hooks over two frames give four reports. The exact count also shows that the
    // throwing box callback is not reached by these frames. The assertion stops the test before
    // the loop could index past the end.
    ASSERT_EQ(4u, reports.lines.size()) << reports.Take();
    for (int frame = 0; frame < 2; ++frame)
    {
        // Update runs before Render, so frame n puts its update report at 2n and its draw report
        // at 2n + 1.
        EXPECT_NE(std::string::npos, reports.lines[2 * frame].find("update broke")) << reports.lines[2 * frame];
        EXPECT_NE(std::string::npos, reports.lines[2 * frame + 1].find("draw broke"))
            << reports.lines[2 * frame + 1];
    }
    reports.lines.clear();
    // Asking for the box directly does reach the callback: the exception becomes one report and
    // the caller gets an empty rectangle.
    EXPECT_EQ(Rect(), failing->GetAABB());
    EXPECT_EQ(1u, reports.lines.size());
}

TEST_F(CustomComponentsTest, ScriptsSetTheCallbacksAndTheirErrorsAreContained)
{
    ScriptReports reports;
    ScopedLuaGlobals lua;
    ObjectPtr object = MakeObject("O", Root());
    auto* custom = object->AddComponent<CustomRender>("CustomRender");
    auto* update = object->AddComponent<CustomUpdate>("CustomUpdate");
    lua.Set("object", object);
    lua.Run(R"lua(
        calls = {}
        local render = object:GetComponent("CustomRender")
        render.Render:Set(function() table.insert(calls, "render") end)
        render.CustomGetAABB:Set(function() return Rect(1, 2, 3, 4) end)
        object:GetComponent("CustomUpdate").Update:Set(function(elapsed)
            table.insert(calls, "update " .. elapsed)
            if elapsed > 0.1 then error("too slow") end
        end)
    )lua",
            {"calls", "object"});
    EXPECT_EQ(Rect(1, 2, 3, 4), custom->GetAABB());
    // The script records each call before checking the 0.1 limit, so 0.0625 passes and 0.125 is
    // logged and then raises the only error. Both steps are powers of two, which keeps their text
    // in the log exact. Render still follows the failed update.
    game.Update(0.0625f);
    game.Update(0.125f);
    game.Render();
    EXPECT_EQ((std::vector<std::string>{"update 0.0625", "update 0.125", "render"}), LuaStrings("calls"));
    ASSERT_EQ(1u, reports.lines.size()) << reports.Take();
    EXPECT_NE(std::string::npos, reports.lines[0].find("too slow")) << reports.lines[0];

    reports.lines.clear();
    // The number 7 cannot be read as a rectangle, so a script that returns normally can still
    // cause a report.
    RunObjectLua(R"lua(object:GetComponent("CustomRender").CustomGetAABB:Set(function() return 7 end))lua");
    EXPECT_EQ(Rect(), custom->GetAABB()) << "a wrong answer reads as the all-zero rectangle";
    EXPECT_EQ(1u, reports.lines.size()) << reports.Take();

    // Clearing from the script empties the same callback that native code sees.
    RunObjectLua(R"lua(object:GetComponent("CustomUpdate").Update:Clear())lua");
    EXPECT_TRUE(update->UpdateFunction.empty());
}

TEST_F(CustomComponentsTest, TheFactoryMakesEachClassByItsTypeName)
{
    Kavo::ObjectFactory factory;
    Kavo::RegisterObjectTypes(factory);
    ObjectPtr object = MakeObject("O", Root());
    object->AddComponent<Kavo::Components::Transform>("Transform");
    // One storage serves all the types in the first loop; the sizes are there because loading a
    // RenderClipping requires them.
    const DataStorage data = MakeData({{"X", "1"}, {"SizeX", "2"}, {"SizeY", "2"}});
    for (const char* type : {"Kavo::Components::Line", "Kavo::Components::RenderOrder",
                             "Kavo::Components::RenderClipping", "Kavo::Components::ViewportAnchor"})
    {
        SCOPED_TRACE(type);
        auto fromData = factory.CreateComponent(type, *object, data);
        ASSERT_TRUE(fromData);
        EXPECT_EQ(type, fromData->GetType());
        // The same type name must also work without data, through the overload that takes only the
        // owner.
        auto fromOwner = factory.CreateComponent(type, *object);
        ASSERT_TRUE(fromOwner);
    }
    // The callback components are created here from the owner alone, and their reported type must
    // match the registered name.
    for (const char* type : {"Kavo::Components::CustomRender", "Kavo::Components::CustomUpdate"})
    {
        SCOPED_TRACE(type);
        auto made = factory.CreateComponent(type, *object);
        ASSERT_TRUE(made);
        EXPECT_EQ(type, made->GetType());
    }
}

} // namespace
