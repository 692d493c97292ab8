/*
 * Runs Lua scripts against the bindings for texture handles, loading and sprites, and reads the
 * results back with Eval. The scripts keep their objects in global variables, so a texture's
 * lifetime depends on clearing these and collecting garbage. Most checks of a test end by
 * asserting that no Lua error was recorded. The parallel test also pumps a worker pool from the
 * main thread.
 */
#include "Kavo/application/WorkerPool.h"
#include "tests/application/LuaTestSupport.h"
#include "tests/render/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using KavoTest::Eval;
using KavoTest::RunLua;

class TextureLua : public KavoTest::TextureServicesFixture
{
protected:
    TextureLua() { MountData(); }
    ~TextureLua() override
    {
        // Runs before the base fixture's destructor resets the storage and texture services, so
        // the script objects held by these globals are released while the services are still set.
        RunLua("texture, copy, loaded, sprite, font = nil, nil, nil, nil, nil collectgarbage()");
    }

    KavoTest::LuaErrors errors;
};

TEST_F(TextureLua, TextureHandlesAndTheirFunctions)
{
    RunLua("texture = Texture('textures/rgba') copy = Texture(texture)");
    EXPECT_EQ(Eval<std::string>("copy:GetPath()"), "textures/rgba");
    // 4 x 2 pixels of 4 bytes make 32.
    EXPECT_EQ(Eval<int>("texture:GetHandler():GetMemorySize()"), 32);
    EXPECT_TRUE(Eval<bool>("IsLoaded('textures/rgba')"));
    EXPECT_TRUE(Eval<bool>("Texture(texture:GetHandler(), 'textures/rgba'):GetPath() == 'textures/rgba'"));
    EXPECT_TRUE(Eval<bool>("Texture('textures/missing'):GetHandler() == nil"));
    // The handlers keep their handle alive until their own finalizers ran: two collections.
    RunLua("texture, copy = nil, nil collectgarbage() collectgarbage()");
    EXPECT_FALSE(Eval<bool>("IsLoaded('textures/rgba')"));

    EXPECT_EQ(Eval<int>("#GetTextureExtensions()"), 6);
    // Lua counts from 1, so these are the first and the last of the six extensions.
    EXPECT_EQ(Eval<std::string>("GetTextureExtensions()[1] .. GetTextureExtensions()[6]"), ".png.bmp");
    EXPECT_EQ(Eval<std::string>("GetTexturesPathsInFolder('textures/order', nil):at(2)"), "textures/order/Disguised");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

TEST_F(TextureLua, AHandlerKeepsItsTextureLoadedAfterItsHandleIsCollected)
{
    // Only the handler is stored; the handle is a temporary that the collections can take, and the
    // texture must stay loaded all the same.
    RunLua("__handler = Texture('textures/rgba'):GetHandler() collectgarbage() collectgarbage()");
    EXPECT_TRUE(Eval<bool>("IsLoaded('textures/rgba')"));
    EXPECT_EQ(Eval<int>("__handler:GetMemorySize()"), 32);
    RunLua("__handler, __test_result = nil, nil collectgarbage() collectgarbage()");
    EXPECT_FALSE(Eval<bool>("IsLoaded('textures/rgba')"));
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

TEST_F(TextureLua, ParallelLoadingCallsTheScriptOnTheMainThreadWithOneHandlePerPath)
{
    Kavo::WorkerPool pool(1);
    Kavo::GetDataServices().workers = &pool;
    RunLua("local paths = vector_string() paths:push_back('textures/rgba') paths:push_back('Missing')\n"
           "paths:push_back('textures/palette')\n"
           "LoadTexturesInParallel(paths, function(textures) loaded = textures end)");
    // The script's callback runs inside RunMainThreadTasks, so the global it sets is polled
    // between the calls. After 20 seconds the loop gives up and the checks below fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Eval<bool>("loaded ~= nil") && std::chrono::steady_clock::now() < deadline)
    {
        pool.StartIdleWorkers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pool.RunMainThreadTasks();
    }
    pool.Shutdown();
    // The missing path still gets its place in the result: a handle with a nil handler, which also
    // counts as loaded.
    EXPECT_EQ(Eval<int>("#loaded"), 3);
    EXPECT_TRUE(Eval<bool>("loaded[1]:GetHandler() ~= nil and loaded[2]:GetHandler() == nil"));
    EXPECT_TRUE(Eval<bool>("IsLoaded('Missing') and loaded[3]:GetPath() == 'textures/palette'"));
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

TEST_F(TextureLua, SpritesCheckTheirVertexIndex)
{
    RunLua("sprite = Sprite(Texture('textures/rgba')) sprite:SetColorTo(0x80000000, 3)");
    // Vertex 3 is the last valid index. The value is read as unsigned because it does not fit a
    // signed 32-bit int.
    EXPECT_EQ(Eval<unsigned>("sprite:GetColor(3)"), 0x80000000u);
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
    // One index just above the range, one below it and one through the overload that takes a
    // Color.
    for (const char* call : {"sprite:SetColorTo(0, 4)", "sprite:GetColor(-1)", "sprite:SetColorTo(Color(), 9)"})
    {
        // Made anew for each call, so each must raise exactly one error. The check of errors at
        // the end expects none, so these must be recorded here and not there.
        KavoTest::LuaErrors bad;
        RunLua(call);
        EXPECT_EQ(bad.Count(), 1u) << call;
        EXPECT_TRUE(bad.Mentions(0, "outside 0..3")) << call;
    }
    EXPECT_EQ(Eval<int>("Sprite.COLOR_ADD + Sprite.VL_BOTTOM"), 3);
    EXPECT_TRUE(Eval<bool>("sprite:GetTextureSize().x == 4 and sprite:GetSize().y == 2"));
    EXPECT_FALSE(Eval<bool>("TestIntersection(sprite, sprite, 0, 0, Scale(), Scale(), Vector()).first"));
    RunLua("font = Font('fonts/test')");
    EXPECT_EQ(errors.Count(), 0u) << errors.Line();
}

} // namespace
