/*
 * Tests that animation components find what they animate and keep the right state when they come
 * from model data or from a script. The first two tests write a model, build an object from it,
 * check the linked sprite, and push the live state back into the model to see what gets saved. The
 * third adds three kinds of animation from Lua, reads their settings through script globals and
 * then steps one of them to its end. Storage, models and the game come from the loading fixture.
 */
#include "tests/object/ObjectLoadingSupport.h"

#include "Kavo/object/Components/Sprite.h"
#include "Kavo/object/Components/Update/ChildAnimation.h"
#include "Kavo/object/Components/Update/SpriteAnimation.h"
#include "Kavo/object/Components/Update/TextureAnimation.h"
#include "Kavo/object/FramePipes.h"
#include "Kavo/render/Sprite.h"

#include <gtest/gtest.h>

using namespace KavoTest;
using Kavo::IntRect;
using Kavo::ObjectPtr;
using Kavo::Components::ChildAnimation;
using Kavo::Components::SpriteAnimation;
using Kavo::Components::TextureAnimation;

namespace
{

// Adds nothing to the loading fixture; it only gives these tests a suite name of their own.
class AnimationLoadingTest : public ObjectLoadingFixture
{
};

// Entries are made in name order: both animations come before the "Sprite" entry they animate.
TEST_F(AnimationLoadingTest, AnimationsMadeBeforeTheirSpriteFindItOnceTheObjectIsBuilt)
{
    // The animation entry has no Type key, so its name serves as the type. The rects read back
    // below are half the model's numbers: Y 4 and size 4 become (0, 2, 2, 2), and RightBorder 8
    // becomes 4, which leaves room for two frames of width 2 in a row. Frame 2 therefore starts
    // the second row at (0, 4).
    WriteModel("Sheet", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                        "<Data NAME=\"Kavo::Components::SpriteAnimation\" NFrames=\"4\" FPS=\"8\" Frame=\"2\" "
                        "RightBorder=\"8\"/>"
                        "<Data NAME=\"Sprite\" Type=\"Kavo::Components::Sprite\"><Data NAME=\"SpriteData\" "
                        "X=\"0\" Y=\"4\" SizeX=\"4\" SizeY=\"4\"/></Data>"
                        "</Data></Model>");
    ObjectPtr object = Kavo::CreateObject("Sheet");
    ASSERT_NE(nullptr, object);
    auto* animation = dynamic_cast<SpriteAnimation*>(object->GetComponent("Kavo::Components::SpriteAnimation"));
    ASSERT_NE(nullptr, animation);
    auto* sprite = dynamic_cast<Kavo::Components::Sprite*>(object->GetComponent("Sprite"));
    ASSERT_NE(nullptr, sprite);
    // Both components must share one sprite; a private copy in the animation would move its frame
    // without any change on screen.
    EXPECT_EQ(sprite->GetSprite(), animation->GetSprite());
    EXPECT_EQ(IntRect(0, 2, 2, 2), *animation->GetFirstFrameRect());
    EXPECT_EQ(IntRect(0, 4, 2, 2), sprite->GetSprite()->GetTextureRect()) << "frame 2 starts the second row";

    object->AttachTo(game.GetRootObject());
    // At 8 frames a second, 0.125 s is exactly one frame, so frame 2 becomes 3, the second column
    // of the second row.
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.125f);
    EXPECT_EQ(3, animation->GetFrame());
    EXPECT_EQ(IntRect(2, 4, 2, 2), sprite->GetSprite()->GetTextureRect());

    // Writes the live components back into the model, so the saved frame is the 3 reached above
    // and not the 2 that was loaded.
    object->PushData();
    const Kavo::DataStorage& saved =
        models.GetModel("Sheet").GetData().GetData("Components").GetData("Kavo::Components::SpriteAnimation");
    EXPECT_EQ(3, saved.GetInt("Frame"));
    EXPECT_EQ(4, saved.GetInt("NFrames"));
}

TEST_F(AnimationLoadingTest, ATextureAnimationMadeBeforeItsSpriteUsesItAndSavesNoDelayLock)
{
    // Here the name and the type of the animation differ, and "Animation" still sorts before
    // "Sprite". The delay of 1 second keeps the component off, which must not be mistaken for a
    // switch set by the owner when it is saved.
    WriteModel("Frames", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                         "<Data NAME=\"Animation\" Type=\"Kavo::Components::TextureAnimation\" Delay=\"1\">"
                         "<Array NAME=\"Frames\"><Data Texture=\"./a.png\" SizeX=\"4\" SizeY=\"4\"/></Array></Data>"
                         "<Data NAME=\"Sprite\" Type=\"Kavo::Components::Sprite\"/>"
                         "</Data></Model>");
    ObjectPtr object = Kavo::CreateObject("Frames");
    ASSERT_NE(nullptr, object);
    // The listed sprite has to be the object's render component; an animation that made its own
    // would leave a second one under the type's name.
    EXPECT_EQ(object->GetComponent("Sprite"), object->GetRender());
    EXPECT_FALSE(object->HasComponent("Kavo::Components::Sprite")) << "the listed Sprite is used, not doubled";
    auto* animation = dynamic_cast<TextureAnimation*>(object->GetComponent("Animation"));
    ASSERT_NE(nullptr, animation);
    EXPECT_FALSE(animation->enabled.Get()) << "off during its delay";
    EXPECT_EQ(0, animation->GetIndex());

    object->PushData();
    const Kavo::DataStorage& saved =
        models.GetModel("Frames").GetData().GetData("Components").GetData("Animation");
    // The texture path is saved without its extension, while the size comes back as the 4 that the
    // model gave.
    EXPECT_EQ("./a", saved.GetDataArray("Frames").front().Get("Texture"));
    EXPECT_EQ(4.0f, saved.GetDataArray("Frames").front().GetFloat("SizeX"));
    EXPECT_FALSE(saved.Has("Enabled")) << "the start delay's lock is not saved";
    EXPECT_FALSE(saved.Has("Delay"));
}

TEST_F(AnimationLoadingTest, ScriptsAddAnimationsByTypeAndDriveThem)
{
    ObjectPtr object = MakeObject("Owner", game.GetRootObject());
    // Three children give the child animation three frames to step through; the numbers below
    // depend on that count.
    MakeObject("A", object);
    MakeObject("B", object);
    MakeObject("C", object);
    ScopedLuaGlobals lua;
    ScriptReports reports;
    lua.Set("owner", object);
    // Each setter is followed by a getter whose result goes into a global, because locals end with
    // the chunk. The child index goes to 1 and then by 1 to 2. The sheet has 5 frames and goes
    // from 3 by -4 to -1, which wraps to 4.
    lua.Run("local children = owner:AddComponent('Kavo::Components::ChildAnimation')\n"
            "children:SetCyclic(true) children:SetPingPong(true) children:SetForward(false)\n"
            "children:SetFPS(8)\n"
            "children:SetIndexTo(1) children:SetIndexBy(1)\n"
            "finished = 0\n"
            "children.OnFinish:Set(function() finished = finished + 1 end)\n"
            "modes = { children:IsCyclic(), children:IsPingPong(), children:IsForward() }\n"
            "index = children:GetIndex()\n"
            "children:SetProgressTo(0.5)\n"
            "duration = children:GetDuration()\n"
            "local sheet = owner:AddComponent('Kavo::Components::SpriteAnimation')\n"
            "sheet:SetNFrames(5) sheet:SetFrameTo(3) sheet:SetFrameBy(-4)\n"
            "sheet:SetCyclicMode(false) sheet:SetForwardMode(false) sheet:SetPingPongMode(true)\n"
            "sheetModes = { sheet:GetCyclicMode(), sheet:GetForwardMode(), sheet:GetPingPongMode() }\n"
            "frame = sheet:GetFrame() frames = sheet:GetNFrames()\n"
            "local textures = owner:AddComponent('Kavo::Components::TextureAnimation')\n"
            "textureFrames = textures:GetFramesCount() textureIndex = textures:GetIndex()\n",
            {"finished", "modes", "index", "duration", "sheetModes", "frame", "frames", "textureFrames",
             "textureIndex"});
    // Checked before the values, since a script that stopped at an error would leave the later
    // globals unset.
    EXPECT_EQ("", reports.Take());
    EXPECT_EQ(2, Eval<int>("index"));
    EXPECT_TRUE(Eval<bool>("modes[1] and modes[2] and not modes[3]"));
    // Three children at 8 frames a second last 3 / 8 = 0.375 s.
    EXPECT_EQ(0.375f, Eval<float>("duration"));
    EXPECT_EQ(4, Eval<int>("frame"));
    EXPECT_EQ(5, Eval<int>("frames"));
    EXPECT_TRUE(Eval<bool>("not sheetModes[1] and not sheetModes[2] and sheetModes[3]"));
    EXPECT_EQ(0, Eval<int>("textureFrames"));
    // With no frames there is no valid index, and -1 says so.
    EXPECT_EQ(-1, Eval<int>("textureIndex"));

    auto* children = dynamic_cast<ChildAnimation*>(object->GetComponent("Kavo::Components::ChildAnimation"));
    ASSERT_NE(nullptr, children);
    EXPECT_EQ(1, children->GetIndex()) << "halfway backward over three children";
    // The script left the animation running backward. With cycling off and child 0 shown there is
    // nothing left to step to, so one frame's time ends it and calls the Lua function once.
    children->SetCyclic(false);
    children->SetIndexTo(0);
    Kavo::RunUpdatePipe(game.GetRootObject(), 0.125f);
    EXPECT_EQ(1, Eval<int>("finished"));
}

} // namespace
