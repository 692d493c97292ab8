/*
 * Exercises Storage, which keeps mounted packages in an order and answers a lookup from the latest
 * one that has the name. The tests mount temporary folders and compare package pointers, so they
 * show which package answered and not just that the contents match. They also cover the factory
 * that picks a package kind from a path, the comparison of root paths, reordering, unloading, and
 * the saving of memory packages when the storage ends.
 */
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/Storage.h"
#include "Kavo/resources/ZipPackage.h"

#include "tests/resources/ZipWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace Kavo;
using KavoTest::TempFolder;
using KavoTest::ZipWriter;

namespace
{

// Gives an empty string for a missing stream as well as an empty one, so the data pointer is read
// only when there are bytes behind it.
std::string Text(const std::unique_ptr<MemoryStream>& stream)
{
    if (!stream || stream->GetSize() == 0)
        return "";
    return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
}

} // namespace

TEST(Storage, LaterMountsOverrideEarlierOnes)
{
    TempFolder data = TempFolder::Unique(), mod = TempFolder::Unique();
    data.WriteFile("Text.xml", "base");
    data.WriteFile("only-base.xml", "base");
    data.WriteFile("Levels/1.xml", "level");
    mod.WriteFile("Text.xml", "mod");
    Storage storage;
    Storage::PackagePtr base = storage.Mount(data.Path(), true);
    Storage::PackagePtr later = storage.Mount(mod.Path(), true);
    ASSERT_TRUE(base && later);

    // The result pairs the package that answered with the opened stream; both are null when no
    // package has the file.
    Storage::OpenedFile text = storage.OpenFile("Text.xml");
    EXPECT_EQ(text.first, later);
    EXPECT_EQ(Text(text.second), "mod");
    // The later package lacks this file, so the search goes on to the earlier one.
    EXPECT_EQ(storage.OpenFile("only-base.xml").first, base);
    Storage::OpenedFile missing = storage.OpenFile("missing.xml");
    EXPECT_EQ(missing.first, nullptr);
    EXPECT_EQ(missing.second, nullptr);
    EXPECT_EQ(storage.GetPackageContainingFile("Text.xml"), later);
    EXPECT_EQ(storage.GetPackageContainingDirectory("Levels"), base);
    EXPECT_EQ(storage.GetPackageContainingDirectory("Nothing"), nullptr);
}

TEST(Storage, MountingAMountedRootReturnsThatPackage)
{
    TempFolder folder = TempFolder::Unique();
    Storage storage;
    Storage::PackagePtr first = storage.Mount(folder.Path(), false);
    // The read-only flag and the kind differ from the first call, but a root that is already
    // mounted gives back its package and these arguments have no effect.
    EXPECT_EQ(storage.Mount(folder.Path() / "", true, PackageType::Memory), first);
    EXPECT_EQ(storage.GetPackages().size(), 1u);
}

TEST(Storage, FactoryPicksTheKindFromThePath)
{
    TempFolder folder = TempFolder::Unique();
    folder.WriteFile("games/data.zip", ZipWriter::Build({{"levels/a.txt", "A"}}));
    folder.WriteFile("plain.bin", "not an archive");
    const boost::filesystem::path zip = folder.Path() / "games" / "data.zip";

    // The path runs through the archive into a folder within it. That folder becomes the root, so
    // "levels/a.txt" is asked for as "a.txt".
    Storage::PackagePtr inner = Storage::CreatePackage(zip / "levels/", true);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetType(), PackageType::Zip);
    EXPECT_TRUE(inner->FileExists("a.txt"));
    EXPECT_EQ(inner->GetRootPath(), zip / "levels");

    Storage::PackagePtr whole = Storage::CreatePackage(zip, true);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->FileExists("levels/a.txt"));

    // A file that is not an archive, a missing memory file and an unknown kind give null, not an
    // invalid package.
    EXPECT_EQ(Storage::CreatePackage(folder.Path() / "plain.bin", true), nullptr);
    EXPECT_EQ(Storage::CreatePackage(folder.Path() / "missing.mem", false, PackageType::Memory), nullptr);
    EXPECT_EQ(Storage::CreatePackage(folder.Path(), false, static_cast<PackageType::Type>(4)), nullptr);
    EXPECT_EQ(Storage::CreatePackage("http://localhost:1/data", true), nullptr); // a web package, not a folder

    // The element with the colon comes after a folder path, so it does not turn the whole path
    // into a web address.
    Storage::PackagePtr upper = Storage::CreatePackage(folder.Path() / "HTTP:x", false);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetType(), PackageType::FileSystem);
}

TEST(Storage, PackageByPathComparesElementsExactly)
{
    TempFolder folder = TempFolder::Unique();
    Storage storage;
    // Mounted with backslashes and found with forward slashes, a trailing one included. Letter
    // case still counts, and a parent folder does not match.
    Storage::PackagePtr package = storage.Mount(folder.Path() / "D:\\games\\data", false);
    ASSERT_NE(package, nullptr);
    const std::string root = folder.Path().string();
    EXPECT_EQ(storage.GetPackageByPath(root + "/D:/games/data/"), package);
    EXPECT_EQ(storage.GetPackageByPath(root + "/d:/games/data"), nullptr);
    EXPECT_EQ(storage.GetPackageByPath(root + "/D:/games"), nullptr);
}

// The second number is how many packages precede the moved one afterwards. Moving P0 to 2 takes it
// out, leaving 1, 2, 3, and puts it back after two of them: 1, 2, 0, 3. A number past the end,
// such as 9, puts it last.
TEST(Storage, MovePackageSetsTheNumberOfPackagesBeforeIt)
{
    TempFolder folder = TempFolder::Unique();
    struct Case
    {
        int moved;
        std::size_t before;
        std::vector<int> expected;
    } cases[] = {
        {3, 1, {0, 3, 1, 2}}, {0, 2, {1, 2, 0, 3}}, {0, 9, {1, 2, 3, 0}}, {1, 1, {0, 1, 2, 3}}, {2, 0, {2, 0, 1, 3}},
    };
    for (const Case& c : cases)
    {
        Storage storage;
        std::vector<Storage::PackagePtr> mounted;
        for (int i = 0; i < 4; ++i)
            mounted.push_back(storage.Mount(folder.Path() / ("P" + std::to_string(i)), true));
        storage.MovePackage(mounted[c.moved], c.before);
        std::vector<int> order;
        for (const Storage::PackagePtr& package : storage.GetPackages())
            order.push_back(int(std::find(mounted.begin(), mounted.end(), package) - mounted.begin()));
        EXPECT_EQ(order, c.expected) << "P" << c.moved << " to " << c.before;
    }
}

TEST(Storage, UnloadingRemovesThePackage)
{
    TempFolder folder = TempFolder::Unique();
    Storage storage;
    Storage::PackagePtr a = storage.Mount(folder.Path() / "a", false);
    Storage::PackagePtr b = storage.Mount(folder.Path() / "b", false);
    EXPECT_TRUE(storage.UnloadPackage(a));
    // The package has already been removed, so a second unload finds nothing and reports false.
    EXPECT_FALSE(storage.UnloadPackage(a));
    EXPECT_TRUE(storage.UnloadPackageByPath(folder.Path() / "b/"));
    EXPECT_FALSE(storage.UnloadPackageByPath(folder.Path() / "b"));
    EXPECT_TRUE(storage.GetPackages().empty());

    Storage::PackagePtr adopted = Storage::CreatePackage(folder.Path() / "c", false);
    // Moving a package that was never mounted enters it into the list.
    storage.MovePackage(adopted, 0);
    EXPECT_EQ(storage.GetPackages().front(), adopted);
}

TEST(Storage, DestroyingTheStorageSavesMemoryPackagesThatAskForIt)
{
    TempFolder folder = TempFolder::Unique();
    // The file has to exist beforehand, since a memory package on a missing file is not created;
    // an empty one is accepted.
    folder.WriteFile("profile.mem", "");
    {
        Storage storage;
        Storage::PackagePtr package = storage.Mount(folder.Path() / "profile.mem", false, PackageType::Memory);
        ASSERT_NE(package, nullptr);
        auto& memory = static_cast<MemoryPackage&>(*package);
        // Saving at the end happens on request. The inner scope ends the package pointer and then
        // the storage, so the file is written before its size is read below.
        memory.SetSaveOnDestroy();
        ASSERT_TRUE(memory.WriteFile("a.txt", boost::shared_ptr<MemoryStream>(new MemoryStream("A", 1))));
    }
    // 22 bytes in all: 5 for the name "a.txt", 1 for its data "A" and four parts of 4 bytes.
    EXPECT_EQ(folder.ReadFile("profile.mem").size(), 4u + 4 + 5 + 4 + 1 + 4);
}
