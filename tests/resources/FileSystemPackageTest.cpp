/*
 * Checks a package that maps its names onto a real folder on disk. Every test makes its own
 * temporary folder and opens a FileSystemPackage on it, with the second constructor argument
 * deciding whether changes are refused. Files are put in place or read back either through the
 * package or directly through the folder helper, so that one side can verify the other. The
 * temporary folder is declared before the package and so outlives it.
 */
#include "Kavo/resources/FileSystemPackage.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kavo;
using KavoTest::TempFolder;

namespace
{

boost::shared_ptr<MemoryStream> Bytes(const std::string& text)
{
    return boost::shared_ptr<MemoryStream>(new MemoryStream(text.data(), static_cast<std::uint32_t>(text.size())));
}

// A null stream and an empty one both give an empty text, so a test that must tell them apart has
// to look at the pointer itself.
std::string Text(const std::unique_ptr<MemoryStream>& stream)
{
    if (!stream || stream->GetSize() == 0)
        return "";
    return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
}

// Takes a copy and sorts it, because the order in which a disk folder lists its entries is not
// fixed.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FileSystemPackage, MissingRootIsCreatedButAFileCannotBeARoot)
{
    TempFolder folder = TempFolder::Unique();
    // The root is created with its parents even though the package is read-only; that flag guards
    // the contents, not the root. The trailing slash is dropped from the stored path.
    FileSystemPackage created(folder.Path() / "new" / "root/", true);
    EXPECT_TRUE(created.IsValid());
    EXPECT_TRUE(boost::filesystem::is_directory(folder.Path() / "new" / "root"));
    EXPECT_EQ(created.GetRootPath(), folder.Path() / "new" / "root");

    folder.WriteFile("file.bin", "x");
    FileSystemPackage onFile(folder.Path() / "file.bin", false);
    EXPECT_FALSE(onFile.IsValid());
}

TEST(FileSystemPackage, WritesCreateFoldersAndReplaceFilesWhole)
{
    TempFolder folder = TempFolder::Unique();
    FileSystemPackage package(folder.Path(), false);
    ASSERT_TRUE(package.WriteFile("a/b/c.txt", Bytes("first version")));
    EXPECT_TRUE(package.DirectoryExists("a"));
    EXPECT_TRUE(package.DirectoryExists("a/b"));
    // The second text is shorter than the first. Writing over the old bytes without cutting the
    // file would leave the tail of the first version behind.
    ASSERT_TRUE(package.WriteFile("a/b/c.txt", Bytes("short")));
    EXPECT_EQ(Text(package.OpenFile("a/b/c.txt")), "short");
    ASSERT_TRUE(package.WriteFile("empty.txt", Bytes("")));
    EXPECT_EQ(folder.ReadFile("empty.txt"), "");
    // Null data is refused here, while an empty stream makes an empty file. A MemoryPackage
    // accepts both.
    EXPECT_FALSE(package.WriteFile("null.txt", nullptr));

    // Nothing but the written files is left behind (no temporary files).
    std::vector<std::string> files;
    ASSERT_TRUE(package.GetFilesRecursive("", files));
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{"a/b/c.txt", "empty.txt"}));
}

TEST(FileSystemPackage, ReadOnlyPackageRefusesChangesButReads)
{
    TempFolder folder = TempFolder::Unique();
    // Written through the folder helper, since the package itself would refuse to create it.
    folder.WriteFile("sub/x.txt", "x");
    FileSystemPackage package(folder.Path(), true);
    EXPECT_FALSE(package.WriteFile("y.txt", Bytes("y")));
    EXPECT_FALSE(package.FileDelete("sub/x.txt"));
    EXPECT_FALSE(package.DirectoryCreate("new"));
    EXPECT_FALSE(package.DirectoryDelete("sub"));
    EXPECT_EQ(Text(package.OpenFile("sub/x.txt")), "x");
}

TEST(FileSystemPackage, DeletesTakeOnlyTheirOwnKind)
{
    TempFolder folder = TempFolder::Unique();
    folder.WriteFile("sub/x.txt", "x");
    FileSystemPackage package(folder.Path(), false);
    EXPECT_FALSE(package.FileDelete("sub"));
    EXPECT_FALSE(package.DirectoryDelete("sub/x.txt"));
    EXPECT_TRUE(package.FileExists("sub/x.txt"));
    EXPECT_TRUE(package.FileDelete("sub/x.txt"));
    EXPECT_FALSE(package.FileExists("sub/x.txt"));
    EXPECT_TRUE(package.DirectoryCreate("sub/deeper/still"));
    // The folder still holds deeper/still, so the delete has to take the whole tree and not just
    // an empty folder.
    EXPECT_TRUE(package.DirectoryDelete("sub"));
    EXPECT_FALSE(package.DirectoryExists("sub"));
}

TEST(FileSystemPackage, ListingsAreRelativeToTheFolder)
{
    TempFolder folder = TempFolder::Unique();
    folder.WriteFile("x.txt", "x");
    folder.WriteFile("sub/y.txt", "y");
    folder.WriteFile("sub/deep/z.txt", "z");
    FileSystemPackage package(folder.Path(), true);
    // The old entry shows that a listing replaces the contents of the vector instead of adding to
    // them.
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(package.GetFilesRecursive("", names));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"sub/deep/z.txt", "sub/y.txt", "x.txt"}));
    // Names are relative to the folder asked for, so sub/y.txt is listed as y.txt.
    ASSERT_TRUE(package.GetFilesRecursive("sub", names));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"deep/z.txt", "y.txt"}));
    ASSERT_TRUE(package.GetDirectoriesRecursive("", names));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"sub", "sub/deep"}));
    ASSERT_TRUE(package.GetFiles("", names));
    EXPECT_EQ(names, std::vector<std::string>{"x.txt"});
    ASSERT_TRUE(package.GetDirectories("sub", names));
    EXPECT_EQ(names, std::vector<std::string>{"deep"});
    // A failed listing also clears the vector, so a caller that ignores the result does not see
    // the names of the previous call.
    EXPECT_FALSE(package.GetFiles("missing", names));
    EXPECT_TRUE(names.empty());
    // Count and size include subfolders: y.txt and deep/z.txt hold one byte each, which gives two
    // files and two bytes, and the root adds x.txt for three.
    EXPECT_EQ(package.GetDirectoryFilesCount("sub"), 2u);
    EXPECT_EQ(package.GetDirectorySize("sub"), 2u);
    EXPECT_EQ(package.GetDirectorySize(""), 3u);
    EXPECT_EQ(package.GetDirectoryFilesCount("missing"), 0u);
}

TEST(FileSystemPackage, FileCacheAnswersExistenceOnly)
{
    TempFolder folder = TempFolder::Unique();
    folder.WriteFile("old.txt", "old");
    FileSystemPackage package(folder.Path(), true);
    package.BuildFileCache();
    // Added after the cache was built, so FileExists does not know it, while OpenFile goes to the
    // disk and finds it.
    folder.WriteFile("new.txt", "new");
    EXPECT_TRUE(package.FileExists("old.txt"));
    EXPECT_FALSE(package.FileExists("new.txt"));
    EXPECT_EQ(Text(package.OpenFile("new.txt")), "new");
}

TEST(FileSystemPackage, BackslashSeparatesFolders)
{
    TempFolder folder = TempFolder::Unique();
    folder.WriteFile("a/b.txt", "b");
    FileSystemPackage package(folder.Path(), false);
    // Both separators reach the same file here. A MemoryPackage compares names exactly and does
    // not accept the backslash.
    EXPECT_TRUE(package.FileExists("a\\b.txt"));
    EXPECT_EQ(Text(package.OpenFile("a\\b.txt")), "b");
}

// Looking for a name in several mounted folders misses in most of them: a miss says nothing.
TEST(FileSystemPackage, MissesAreQuietAnswers)
{
    TempFolder folder = TempFolder::Unique();
    folder.WriteFile("file.txt", "x");
    FileSystemPackage package(folder.Path(), false);
    std::vector<std::string> names;
    // The capture starts after the package is built, so just the queries below are held to
    // printing nothing.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(package.FileExists("missing.txt"));
    EXPECT_FALSE(package.FileExists("missing/deeper.txt"));
    // The path runs through a file as if it were a folder, which the system may report differently
    // from a plain missing name; it must still be a quiet false.
    EXPECT_FALSE(package.FileExists("file.txt/below.txt"));
    EXPECT_FALSE(package.DirectoryExists("missing"));
    EXPECT_FALSE(package.GetFiles("missing", names));
    EXPECT_FALSE(package.GetDirectories("missing", names));
    EXPECT_FALSE(package.GetFilesRecursive("missing", names));
    EXPECT_FALSE(package.GetDirectoriesRecursive("missing", names));
    EXPECT_FALSE(package.FileDelete("missing.txt"));
    EXPECT_FALSE(package.DirectoryDelete("missing"));
    EXPECT_EQ(package.OpenFile("missing.txt"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
