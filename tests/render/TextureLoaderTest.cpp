/*
 * Loads textures by path from mounted folders and checks which file is chosen, what a failure
 * logs, how handles share textures and that parallel loading equals serial loading. The base
 * fixture connects storage, decoders and a factory for textures in plain memory; a test then
 * mounts the test data, a temporary folder, or both. Some tests replace the factory to count
 * textures or to make an upload fail. Paths are mostly given without an extension, so the search
 * for the file is part of what is tested.
 */
#include "Kavo/application/WorkerPool.h"
#include "tests/render/HostilePictures.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace
{

using Kavo::TextureHandle;

class TextureLoading : public KavoTest::TextureServicesFixture
{
protected:
    // The raw bytes of a fixture file, for writing it into the temporary folder. Binary mode keeps
    // line ends from being translated, which would damage a picture.
    static std::string Fixture(const std::string& name)
    {
        std::ifstream in(std::string(KAVO_TEST_DATA) + "/textures/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
};

TEST_F(TextureLoading, APathWithoutExtensionTakesTheFirstExtensionThatAnyPackageHolds)
{
    MountData("textures/order");
    // Searched first, but it only has the JPEG.
    temp.WriteFile("Box.jpg", Fixture("order/Box.jpg"));
    // The package mounted last is searched first. Still, the extension counts more than the
    // package: the PNG in the other folder is taken before the JPEG found here.
    storage.Mount(temp.Path(), true);

    std::unique_ptr<Kavo::RenderTexture> box(Kavo::LoadTexture("Box"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize(), Kavo::IntegerVector(4, 2)) << "the PNG wins";

    // With an extension in the path no other is tried, which the different size of the JPEG shows.
    std::unique_ptr<Kavo::RenderTexture> jpeg(Kavo::LoadTexture("Box.jpg"));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->GetSize(), Kavo::IntegerVector(16, 16));
}

TEST_F(TextureLoading, TheContentDecidesTheFormatNotTheName)
{
    MountData("textures/order");
    std::unique_ptr<Kavo::RenderTexture> texture(Kavo::LoadTexture("Disguised"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetPixelFormat(), Kavo::RenderTexture::RGBA32);
}

TEST_F(TextureLoading, AMissingOrUndecodableFileGivesAHandleWithoutTextureAndOneErrorRow)
{
    temp.WriteFile("Broken.png", "\x89PNG but nothing after");
    storage.Mount(temp.Path(), true);
    for (const char* path : {"Missing", "Missing.png", "Broken"})
    {
        // A path that finds no file logs one row. "Broken" finds Broken.png, so the decoder's row
        // about the content comes before or after the general one, which makes two.
        KavoTest::LogCapture log;
        TextureHandle handle(path);
        EXPECT_EQ(handle.GetHandler(), nullptr) << path;
        // The decoder says why it cannot read the file it was given.
        const bool opened = std::string(path) == "Broken";
        EXPECT_EQ(log.ErrorCount(), opened ? 2u : 1u) << path;
        if (opened)
            EXPECT_TRUE(log.Contains("Texture Broken.png is not a picture in a format that can be read"));
        // This row names the path as it was asked for, while the decoder's row names the file with
        // its extension.
        EXPECT_TRUE(log.Contains(std::string("Resource not loaded: ") + path));
    }
}

// Whichever way a picture is loaded, the row that refuses it names the file that was opened.
TEST_F(TextureLoading, APictureBeyondTheLimitsIsRefusedWithARowNamingItsFile)
{
    using namespace KavoTest::HostilePictures;
    temp.WriteFile("Sprites/Huge.png", Png(37838, 37838, PngRgb));
    storage.Mount(temp.Path(), true);
    KavoTest::LogCapture log;
    EXPECT_EQ(Kavo::LoadTexture("Sprites/Huge"), nullptr);
    EXPECT_EQ(Kavo::LoadTexture("Sprites/Huge.png"), nullptr);
    std::vector<TextureHandle> loaded;
    // This test sets no worker pool, so the callback must have run by the time the call returns.
    Kavo::LoadTexturesInParallel({"Sprites/Huge"},
                                 [&loaded](const std::vector<TextureHandle>& textures) { loaded = textures; });
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].GetHandler(), nullptr);
    const auto rows = log.Rows();
    // One row for each of the three loads: the parallel call adds no general row, unlike a handle
    // made directly.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_EQ(row.message.find("Texture Sprites/Huge.png (37838 x 37838 pixels) has more than"), 0u)
            << row.message;
}

TEST_F(TextureLoading, HandlesOfOnePathShareOneTextureMadeOnce)
{
    MountData("textures");
    int created = 0;
    // Replaces the fixture's factory with one that counts; the fixture's destructor resets the
    // services afterwards.
    Kavo::GetTextureServices().createTexture = [&created](const Kavo::IntegerVector& size, int format,
                                                          unsigned bits) {
        ++created;
        return new KavoTest::MemoryTexture(size, format, bits);
    };
    {
        // Both handles live only in this block, so that the check after it sees the texture
        // unloaded with its last handle.
        TextureHandle first("rgba");
        TextureHandle second("rgba");
        EXPECT_EQ(created, 1);
        ASSERT_NE(first.GetHandler(), nullptr);
        EXPECT_EQ(first.GetHandler(), second.GetHandler());
        // Pixel (1, 1) of the fixture is the transparent one and (0, 1) is opaque black, so this
        // reads the alpha mask built by the upload.
        EXPECT_FALSE(first.GetHandler()->IsOpaqueAt({1, 1}));
        EXPECT_TRUE(first.GetHandler()->IsOpaqueAt({0, 1}));
    }
    EXPECT_FALSE(TextureHandle::IsLoaded("rgba"));
}

TEST_F(TextureLoading, AnUploadThatDoesNotFitTheTextureGivesNoTexture)
{
    MountData("textures");
    // The texture is made one row higher than asked, so MemoryTexture::Upload finds that the size
    // does not match and returns false.
    Kavo::GetTextureServices().createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits) {
        return new KavoTest::MemoryTexture(Kavo::IntegerVector(size.x, size.y + 1), format, bits);
    };
    EXPECT_EQ(Kavo::LoadTexture("rgba"), nullptr);
}

TEST_F(TextureLoading, TexturePathsInAFolderMatchTheExtensionsExactly)
{
    // The content is not a picture, which does not matter: only names are compared.
    for (const char* name : {"Cards/a.png", "Cards/b.PNG", "Cards/sub/c.jpg", "Cards/d.txt", "Other/e.png"})
        temp.WriteFile(name, "x");
    Storage::PackagePtr package = storage.Mount(temp.Path(), true);
    // b.PNG is left out because case counts, d.txt because of its extension and e.png because of
    // its folder. Subfolders are included, and the results lose their extension.
    const std::vector<std::string> expected = {"Cards/a", "Cards/sub/c"};
    EXPECT_EQ(Kavo::GetTexturesPathsInFolder("Cards", nullptr), expected);
    EXPECT_EQ(Kavo::GetTexturesPathsInFolder("Cards", package.get()), expected);
    EXPECT_TRUE(Kavo::GetTexturesPathsInFolder("Nowhere", nullptr).empty());
}

// Records the thread on which the last copy of a callback goes.
struct DestroyedOn
{
    ~DestroyedOn() { *thread = std::this_thread::get_id(); }
    // Shared with the test, so the id can still be read after this object is gone.
    std::shared_ptr<std::thread::id> thread;
};

TEST_F(TextureLoading, ParallelLoadingGivesWhatSerialLoadingGives)
{
    MountData("textures");
    std::vector<std::string> paths = Kavo::GetTexturesPathsInFolder("", nullptr);
    ASSERT_GE(paths.size(), 8u);
    // Puts a path that fails between good ones, so a result that slipped to a neighbour's place
    // would show.
    paths.insert(paths.begin() + 1, "Missing");

    // Held through the whole test, so that parallel loading meets one path that is already loaded.
    TextureHandle cachedBefore("rgba");
    Kavo::WorkerPool pool(2);
    Kavo::GetDataServices().workers = &pool;
    std::vector<TextureHandle> loaded;
    std::thread::id calledOn;
    auto destroyedOn = std::make_shared<std::thread::id>();
    {
        // The temporary also runs the destructor and writes an id at once. Its pointer is still
        // valid then, because a type with its own destructor gets no implicit move and is copied.
        // The later write, by the shared object, is the one that matters; the local guard ends
        // with this block, leaving the callback's copies as the last owners.
        auto guard = std::make_shared<DestroyedOn>(DestroyedOn{destroyedOn});
        Kavo::LoadTexturesInParallel(paths, [&, guard](const std::vector<TextureHandle>& textures) {
            loaded = textures;
            calledOn = std::this_thread::get_id();
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The callback runs on this thread inside RunMainThreadTasks, so the loop has to keep calling
    // it. The deadline turns a load that never finishes into a failure instead of a hang.
    while (loaded.empty() && std::chrono::steady_clock::now() < deadline)
    {
        pool.StartIdleWorkers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pool.RunMainThreadTasks();
    }
    pool.Shutdown();
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_EQ(*destroyedOn, std::this_thread::get_id());

    ASSERT_EQ(loaded.size(), paths.size());
    EXPECT_EQ(loaded[1].GetHandler(), nullptr);
    // A failed path is remembered too, as long as a handle to it exists.
    EXPECT_TRUE(TextureHandle::IsLoaded("Missing"));
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        EXPECT_EQ(loaded[i].GetPath(), paths[i]);
        if (i == 1)
            continue;
        // LoadTexture gives a texture of its own that the caller must delete, so the pixels are
        // compared between two separate loads.
        std::unique_ptr<Kavo::RenderTexture> serial(Kavo::LoadTexture(paths[i]));
        const auto* parallel = AsMemory(loaded[i]);
        ASSERT_NE(parallel, nullptr) << paths[i];
        EXPECT_EQ(parallel->GetSize(), serial->GetSize()) << paths[i];
        EXPECT_EQ(parallel->pixels, static_cast<KavoTest::MemoryTexture*>(serial.get())->pixels) << paths[i];
    }
    const auto cached = std::find(paths.begin(), paths.end(), "rgba") - paths.begin();
    EXPECT_EQ(loaded[cached].GetHandler(), cachedBefore.GetHandler()) << "a cached texture is reused";
}

} // namespace
