/*
 * Runs one list of escaping names against a folder, a zip and a memory package and expects both
 * reads and changes to be refused. A test builds a fresh Layout on disk, opens one kind of package
 * over it and hands both to ExpectNothingOutside. That function first proves that the package
 * works, then tries the names, then checks that the inner file, the secret and the root are still
 * there.
 */
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/ZipPackage.h"

#include "tests/resources/ZipWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace Kavo;
using KavoTest::TempFolder;
using KavoTest::ZipWriter;

namespace
{

// Each names secret.txt (beside the root) or a place above the root.
const char* const EscapingNames[] = {
    "../secret.txt", "..\\secret.txt", "a/../../secret.txt", "a\\..\\..\\secret.txt", "/secret.txt",
    "\\secret.txt",  "..",             "a/..",               "../root",
};

// The package's root is <temp>/root; secret.txt lies beside it, and each package also holds
// a/inside.txt.
struct Layout
{
    Layout() : folder(TempFolder::Unique())
    {
        folder.WriteFile("secret.txt", "secret");
        folder.WriteFile("root/a/inside.txt", "inside");
        // The last three entries are real, so a lookup that merely joined "root/" and
        // "../secret.txt" as text would find one. Without them a failed open could just mean that
        // the archive has no such entry.
        folder.WriteFile("archive.zip", ZipWriter::Build({{"root/a/inside.txt", "inside"},
                                                          {"secret.txt", "secret"},
                                                          {"root/../secret.txt", "secret"},
                                                          {"root/a/../../secret.txt", "secret"}}));
        MemoryPackage memory(folder.Path() / "memory.mem", false);
        memory.WriteFile("a/inside.txt", boost::shared_ptr<MemoryStream>(new MemoryStream("inside", 6)));
        memory.SaveToFile();
    }
    TempFolder folder;
};

void ExpectNothingOutside(Package& package, const Layout& layout)
{
    // A package that failed to open would refuse the names as well, so it has to prove that it is
    // usable first.
    ASSERT_TRUE(package.IsValid());
    EXPECT_TRUE(package.FileExists("a/inside.txt"));
    // These bytes differ from "secret", so a write that got out shows when secret.txt is read back
    // below.
    auto data = boost::shared_ptr<MemoryStream>(new MemoryStream("overwritten", 11));
    for (const char* name : EscapingNames)
    {
        SCOPED_TRACE(name);
        std::vector<std::string> names;
        EXPECT_EQ(package.OpenFile(name), nullptr);
        EXPECT_FALSE(package.FileExists(name));
        EXPECT_FALSE(package.DirectoryExists(name));
        EXPECT_FALSE(package.GetFiles(name, names));
        EXPECT_FALSE(package.GetFilesRecursive(name, names));
        EXPECT_FALSE(package.GetDirectories(name, names));
        EXPECT_FALSE(package.GetDirectoriesRecursive(name, names));
        EXPECT_FALSE(package.WriteFile(name, data));
        EXPECT_FALSE(package.FileDelete(name));
        EXPECT_FALSE(package.DirectoryCreate(name));
        EXPECT_FALSE(package.DirectoryDelete(name));
    }
    // The exact list shows that the refused calls neither removed the inner file nor left a new
    // one behind.
    std::vector<std::string> listed;
    ASSERT_TRUE(package.GetFilesRecursive("", listed));
    EXPECT_EQ(listed, std::vector<std::string>{"a/inside.txt"});
    EXPECT_EQ(layout.folder.ReadFile("secret.txt"), "secret");
    // "a/.." resolves to the root itself, so a DirectoryDelete that followed it could remove this
    // folder.
    EXPECT_TRUE(boost::filesystem::exists(layout.folder.Path() / "root"));
}

} // namespace

TEST(PackageTraversal, FolderPackageStaysInsideItsRoot)
{
    Layout layout;
    FileSystemPackage package(layout.folder.Path() / "root", false);
    ExpectNothingOutside(package, layout);
}

TEST(PackageTraversal, ZipPackageStaysInsideItsFolder)
{
    Layout layout;
    ZipPackage package(layout.folder.Path() / "archive.zip", "root");
    ExpectNothingOutside(package, layout);
}

TEST(PackageTraversal, MemoryPackageStaysInsideItsTree)
{
    Layout layout;
    MemoryPackage package(layout.folder.Path() / "memory.mem", false);
    ExpectNothingOutside(package, layout);
}
