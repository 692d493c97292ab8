/*
 * Checks that textures decoded ahead of time have the same pixels as textures loaded by the
 * components themselves, and that DecodeTextures gives the same results on one thread and on
 * several. The fixture replaces the creation of textures with a function that counts them and
 * makes MemoryTexture objects, whose pixels can be read back. The first test compares pixels and
 * counts for a whole object. The second calls DecodeTextures directly and tells the threads apart
 * by the ids that the package records when a file is opened.
 */
#include "ObjectLoadingSupport.h"

#include "Kavo/application/WorkerPool.h"
#include "Kavo/object/ModelTexturePreload.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/resources/RecordingPackage.h"

#include <boost/make_shared.hpp>

#include <set>
#include <thread>

using namespace KavoTest;
using Kavo::ObjectPtr;

namespace
{

// A component that holds the texture that its "Texture" path names, as sprites do.
class TextureHolder : public Kavo::Components::IComponent
{
public:
    // The handle is made while the object is being built and kept as long as the component, so the
    // texture stays loaded for the object's lifetime.
    TextureHolder(Kavo::Object& owner, const Kavo::DataStorage& data)
        : IComponent(owner, data), texture(data.GetPath("Texture"))
    {
    }
    int GetUsedmemory() const override { return GetBaseUsedMemory(); }
    std::string GetType() const override { return "Test::TextureHolder"; }

    Kavo::TextureHandle texture;
};

// The files of a memory package, with the threads that opened them.
class ThreadRecordingPackage : public RecordingPackage
{
public:
    std::unique_ptr<Kavo::MemoryStream> OpenFile(const std::string& name) override
    {
        {
            // The lock covers only the set. It is released before the file is read, so this mutex
            // does not force the reads of several threads into a row.
            std::lock_guard<std::mutex> lock(threadsMutex);
            openers.insert(std::this_thread::get_id());
        }
        return RecordingPackage::OpenFile(name);
    }
    std::set<std::thread::id> Openers()
    {
        // Returns a copy made under the lock, so the caller can compare it without holding the
        // mutex.
        std::lock_guard<std::mutex> lock(threadsMutex);
        return openers;
    }

private:
    std::mutex threadsMutex;
    std::set<std::thread::id> openers;
};

std::string ReadTextureFile(const std::string& name)
{
    // Binary mode keeps the image bytes as they are on platforms that translate line ends. A file
    // that cannot be opened gives an empty string.
    boost::filesystem::ifstream in(boost::filesystem::path(KAVO_TEST_DATA) / "textures" / name,
                                   std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ModelTexturePreloadTest : public ObjectLoadingFixture
{
protected:
    ModelTexturePreloadTest()
    {
        Kavo::RegisterComponentFromData<TextureHolder>(factory, "Test::TextureHolder");
        Kavo::TextureServices& services = Kavo::GetTextureServices();
        services.decoders = &decoders;
        // The function captures this fixture and is stored in global services, so the destructor
        // has to put default services back before the fixture is gone.
        services.createTexture = [this](const Kavo::IntegerVector& size, int format, unsigned bits)
        {
            ++texturesMade;
            return new MemoryTexture(size, format, bits);
        };
        WriteModel("Gallery", "<Model TYPE=\"Kavo::Object\"><Data NAME=\"Components\">"
                              "<Data NAME=\"A\" Type=\"Test::TextureHolder\" Texture=\"*/a\"/>"
                              "<Data NAME=\"B\" Type=\"Test::TextureHolder\" Texture=\"*/Sub/b\"/>"
                              "</Data></Model>");
        folder.WriteFile("Gallery/a.png", ReadTextureFile("grey16.png"));
        folder.WriteFile("Gallery/Sub/b.tga", ReadTextureFile("box.tga"));
        // From here on, files that no component names: a plain one, one name with two extensions,
        // and one with its extension in capitals. They show what a preload of the folder picks up.
        folder.WriteFile("Gallery/unused.png", ReadTextureFile("grey16.png"));
        folder.WriteFile("Gallery/dup.png", ReadTextureFile("grey16.png"));
        folder.WriteFile("Gallery/dup.jpg", ReadTextureFile("box.jpg"));
        folder.WriteFile("Gallery/CAPS.PNG", ReadTextureFile("grey16.png"));
    }
    ~ModelTexturePreloadTest() override { Kavo::GetTextureServices() = Kavo::TextureServices(); }

    // Gives an empty list when the component is missing, is of another class or holds no
    // MemoryTexture. Two empty lists would compare equal, so a test has to check that the pixels
    // are there before it compares them.
    static std::vector<std::uint8_t> PixelsOf(const ObjectPtr& object, const std::string& component)
    {
        auto* holder = dynamic_cast<TextureHolder*>(object->GetComponent(component));
        auto* texture = holder ? dynamic_cast<const MemoryTexture*>(holder->texture.GetHandler()) : nullptr;
        return texture ? texture->pixels : std::vector<std::uint8_t>();
    }

    Kavo::TextureDecoderList decoders;
    int texturesMade = 0;
};

TEST_F(ModelTexturePreloadTest, PreloadOnAndOffGiveTheSameTextures)
{
    Kavo::WorkerPool pool(3);
    Kavo::GetDataServices().workers = &pool;
    std::vector<std::uint8_t> a, b;
    {
        // The object lives in its own scope so that its handles let go of the textures. Otherwise
        // the second load would find them already there and the count below would mean nothing.
        ObjectPtr plain = Kavo::CreateObject("Gallery", false);
        ASSERT_NE(nullptr, plain);
        a = PixelsOf(plain, "A");
        b = PixelsOf(plain, "B");
    }
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // One texture for each of the two components; without preload the other files stay untouched.
    EXPECT_EQ(2, texturesMade);
    EXPECT_FALSE(Kavo::TextureHandle::IsLoaded("Gallery/a"));

    // Counts the second load alone. If the components loaded their textures again after the
    // preload, the result would be 6 instead of 4.
    texturesMade = 0;
    ObjectPtr preloaded = Kavo::CreateObject("Gallery", true);
    ASSERT_NE(nullptr, preloaded);
    EXPECT_EQ(a, PixelsOf(preloaded, "A"));
    EXPECT_EQ(b, PixelsOf(preloaded, "B"));
    EXPECT_EQ(4, texturesMade) << "a, Sub/b, dup once and unused; nothing loaded again by the components";
    EXPECT_TRUE(Kavo::TextureHandle::IsLoaded("Gallery/a"));
    EXPECT_FALSE(Kavo::TextureHandle::IsLoaded("Gallery/unused"))
        << "what the object does not use goes again";
    EXPECT_FALSE(Kavo::TextureHandle::IsLoaded("Gallery/dup"));
    EXPECT_FALSE(Kavo::TextureHandle::IsLoaded("Gallery/CAPS"));
    EXPECT_EQ(0u, log.ErrorCount());
    pool.Shutdown();
}

TEST_F(ModelTexturePreloadTest, NamesAreDecodedOneSlotEachOnAllProcessorsOrOnTheCallingThread)
{
    const std::vector<std::string> files = {"grey16.png", "box.tga", "box.jpg", "box.bmp", "mono.bmp"};
    std::vector<std::string> names;
    // Eight copies of five files give 40 names. The stem drops the extension, so box.tga, box.jpg
    // and box.bmp all become "Many/0box" in copy 0. With the two names added below there are 42.
    for (int copy = 0; copy < 8; ++copy)
        for (const std::string& file : files)
            names.push_back("Many/" + std::to_string(copy) + boost::filesystem::path(file).stem().string());
    names.push_back(names.front()); // the same name twice gets two records
    names.push_back("Many/none");
    // Mounted last, so it is asked first.
    auto mountFiles = [&]
    {
        // A new package for each call starts with no recorded threads, so each run is judged by
        // its own openers.
        auto package = boost::make_shared<ThreadRecordingPackage>();
        for (int copy = 0; copy < 8; ++copy)
            for (const std::string& file : files)
                package->Put("Many/" + std::to_string(copy) + file, ReadTextureFile(file));
        storage.MovePackage(package, storage.GetPackages().size());
        return package;
    };
    auto package = mountFiles();

    // Without a pool the calling thread does all the work, even though eight processors are given.
    const std::vector<Kavo::TextureDecoder::TextureInfo> serial = Kavo::DecodeTextures(names, nullptr, 8);
    ASSERT_EQ(names.size(), serial.size());
    EXPECT_FALSE(serial.back().HasPixels());
    // Slot 40 of 42 is the repeated first name, and the last slot is "Many/none", which has no
    // file and keeps its place without pixels.
    EXPECT_TRUE(serial[names.size() - 2].HasPixels());
    EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, package->Openers());

    Kavo::WorkerPool pool(4);
    // A pool alone is not enough: with 0 or 1 processors the work still stays on the calling
    // thread.
    for (unsigned processors : {0u, 1u})
    {
        package = mountFiles();
        Kavo::DecodeTextures(names, &pool, processors);
        EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, package->Openers()) << processors;
    }

    const std::vector<Kavo::TextureDecoder::TextureInfo> parallel = Kavo::DecodeTextures(names, &pool, 8);
    ASSERT_EQ(serial.size(), parallel.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // Stops the test on a difference before the pixel pointers are used; the comparison below
        // is of the bytes, not of the addresses.
        ASSERT_EQ(serial[i].HasPixels(), parallel[i].HasPixels()) << names[i];
        if (serial[i].HasPixels())
            EXPECT_EQ(*serial[i].pixels, *parallel[i].pixels) << names[i];
    }
    pool.Shutdown();
}

} // namespace
