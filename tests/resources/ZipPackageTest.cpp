/*
 * Checks a ZIP-backed package against archives taken from fixtures or built in memory. ZipWriter
 * makes the bytes, ArchiveFile puts them in a temporary folder and opens them, and the tests
 * compare listings, contents and validity with a folder package or with literal values. Damage is
 * made by overwriting chosen header fields with bytes of the same length, so the remaining records
 * keep their places. Tests that care about warnings create the log capture before the archive,
 * because opening it is what logs.
 */
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/ZipPackage.h"

#include "tests/resources/ZipWriter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace Kavo;
using KavoTest::ZipWriter;

namespace
{

const boost::filesystem::path Fixtures = boost::filesystem::path(KAVO_TEST_DATA) / "resources";

std::string Text(const std::unique_ptr<MemoryStream>& stream)
{
    // A null stream and an empty file both give "", so a test that must tell them apart checks the
    // pointer first.
    if (!stream || stream->GetSize() == 0)
        return "";
    return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    // The names are a copy, so the caller's vector keeps the order in which the package returned
    // it.
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the archive into a temporary folder and opens it.
class ArchiveFile
{
public:
    explicit ArchiveFile(const std::string& bytes, const std::string& inner = "")
        : folder(KavoTest::TempFolder::Unique())
    {
        // The archive must be on disk before the package is constructed from its path.
        folder.WriteFile("archive.zip", bytes);
        package = std::make_unique<ZipPackage>(folder.Path() / "archive.zip", inner);
    }
    ZipPackage& operator*() { return *package; }
    ZipPackage* operator->() { return package.get(); }
    const boost::filesystem::path& Folder() const { return folder.Path(); }

private:
    // Members are destroyed in reverse order, so the package goes before the folder that holds its
    // archive.
    KavoTest::TempFolder folder;
    std::unique_ptr<ZipPackage> package;
};

// Takes the folder as the reference: its listings drive the loops, and the equality checks before
// them catch names that only the archive has. A failing ASSERT leaves this helper but not the
// calling test.
void ExpectSameTree(Package& zip, Package& folder, const std::string& start)
{
    std::vector<std::string> zipNames, folderNames;
    ASSERT_TRUE(zip.GetFilesRecursive(start, zipNames)) << start;
    ASSERT_TRUE(folder.GetFilesRecursive(start, folderNames));
    EXPECT_EQ(Sorted(zipNames), Sorted(folderNames)) << start;
    // The vectors still hold file names here, so this relies on a listing replacing their
    // contents; leftovers would be tested as folders below.
    ASSERT_TRUE(zip.GetDirectoriesRecursive(start, zipNames));
    ASSERT_TRUE(folder.GetDirectoriesRecursive(start, folderNames));
    EXPECT_EQ(Sorted(zipNames), Sorted(folderNames)) << start;
    // Listed names are relative to start, so "levels" gives "levels/" to put before them. The root
    // gets no prefix, as a leading slash would make a different name.
    const std::string prefix = start.empty() ? "" : start + "/";
    for (const std::string& sub : folderNames)
    {
        EXPECT_TRUE(zip.DirectoryExists(prefix + sub));
        std::vector<std::string> zipFiles, folderFiles;
        EXPECT_TRUE(zip.GetFiles(prefix + sub, zipFiles));
        EXPECT_TRUE(folder.GetFiles(prefix + sub, folderFiles));
        EXPECT_EQ(Sorted(zipFiles), Sorted(folderFiles)) << sub;
    }
    // folderNames held folders until now and is filled again with files.
    folder.GetFilesRecursive(start, folderNames);
    for (const std::string& file : folderNames)
    {
        EXPECT_TRUE(zip.FileExists(prefix + file)) << file;
        std::unique_ptr<MemoryStream> fromZip = zip.OpenFile(prefix + file);
        // Without this check a file that fails to open would compare equal to an empty one.
        ASSERT_NE(fromZip, nullptr) << file;
        EXPECT_EQ(Text(fromZip), Text(folder.OpenFile(prefix + file))) << file;
    }
}

} // namespace

TEST(ZipPackage, ArchiveOfAFolderTreeMatchesTheFolder)
{
    FileSystemPackage folder(Fixtures / "tree", true);
    for (const char* archive : {"tree.zip", "tree-no-folder-entries.zip"})
    {
        SCOPED_TRACE(archive);
        ZipPackage zip(Fixtures / archive, "");
        ASSERT_TRUE(zip.IsValid());
        ExpectSameTree(zip, folder, "");
        // Starting below the root checks that names come back relative to the start folder.
        ExpectSameTree(zip, folder, "levels");
    }
}

TEST(ZipPackage, ArchivesFromPythonZipfileRead)
{
    for (const char* archive : {"python.zip", "python-zip64.zip", "python-comment.zip"})
    {
        SCOPED_TRACE(archive);
        ZipPackage zip(Fixtures / archive, "");
        ASSERT_TRUE(zip.IsValid());
        EXPECT_EQ(Text(zip.OpenFile("a.txt")), "alpha");
        EXPECT_EQ(Text(zip.OpenFile("dir/b.txt")), "bravo bravo");
        std::unique_ptr<MemoryStream> empty = zip.OpenFile("dir/empty.txt");
        // An empty file must open as a stream of size 0, not as null; Text alone would hide the
        // difference.
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->GetSize(), 0u);
    }
}

TEST(ZipPackage, EndRecordsDecideWhetherTheArchiveOpens)
{
    const std::vector<ZipWriter::Entry> entries = {{"a.txt", "alpha"}, {"b/c.txt", "charlie"}};
    const std::string plain = ZipWriter::Build(entries);
    // Overwrites bytes at a distance from the end of the plain archive. That archive has no
    // comment, so its end record is exactly the last 22 bytes.
    auto patched = [&](std::size_t fromEnd, const std::string& bytes) {
        std::string archive = plain;
        archive.replace(archive.size() - fromEnd, bytes.size(), bytes);
        return archive;
    };
    // Subtracting a field's offset from 22 gives its distance from the end. The record count for
    // this disk is at offset 8, so 22 - 8 = 14 bytes from the end; setting it to 1 leaves the
    // total at offset 10 as 2, and the two differ.
    const std::size_t endRecord = 22;
    struct Case
    {
        const char* what;
        // A comment holds at most 65535 bytes, so an end record starts within the last 65535 + 22
        // = 65557 bytes. Appending 65536 zeros puts its start 65558 bytes from the end, one too
        // far to be found.
        std::string archive;
        // The last two rows fix the name limit from both sides: 1023 bytes open, 1024 refuse the
        // whole archive.
        bool valid;
    } cases[] = {
        {"classic", plain, true},
        {"ZIP64 records", ZipWriter::Build(entries, {true, false, ""}), true},
        {"comment of 10 bytes", ZipWriter::Build(entries, {false, false, std::string(10, 'c')}), true},
        {"comment of 30 bytes", ZipWriter::Build(entries, {false, false, std::string(30, 'c')}), true},
        {"comment of 65535 bytes", ZipWriter::Build(entries, {false, false, std::string(65535, 'c')}), true},
        {"fewer than 22 bytes", plain.substr(plain.size() - 21), false},
        {"end record beyond the last 65557 bytes", plain + std::string(65536, '\0'), false},
        {"second disk", patched(endRecord - 4, ZipWriter::U16(1)), false},
        {"directory on another disk", patched(endRecord - 6, ZipWriter::U16(1)), false},
        {"differing record counts", patched(endRecord - 8, ZipWriter::U16(1)), false},
        {"directory offset beyond the archive", patched(endRecord - 16, ZipWriter::U32(1u << 30)), false},
        {"bad header signature", patched(endRecord - 16, ZipWriter::U32(1)), false},
        {"name of 1024 bytes", ZipWriter::Build({{std::string(1024, 'n'), "x"}}), false},
        {"name of 1023 bytes", ZipWriter::Build({{std::string(1023, 'n'), "x"}}), true},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps one archive's warning out of the next count.
        KavoTest::LogCapture log;
        ArchiveFile zip(c.archive);
        EXPECT_EQ(zip->IsValid(), c.valid) << c.what;
        // A refused archive says so once, by its file name.
        EXPECT_EQ(log.WarningCount(), c.valid ? 0u : 1u) << c.what;
        EXPECT_EQ(log.Contains("\"" + (zip.Folder() / "archive.zip").string() + "\" is refused"), !c.valid) << c.what;
    }
}

TEST(ZipPackage, ADirectoryReadInPartSaysWhatWasKept)
{
    const std::vector<ZipWriter::Entry> entries = {{"a.txt", "alpha"}, {"b.txt", "bravo"}, {"c.txt", "charlie"}};
    std::string announcingFive = ZipWriter::Build(entries);
    // Sets both 16-bit counts, at offsets 8 and 10 of the end record, to 5. They have to agree, or
    // the archive would be refused for differing counts before its directory is read.
    announcingFive.replace(announcingFive.size() - 22 + 8, 4, ZipWriter::U16(5) + ZipWriter::U16(5));
    struct Case
    {
        const char* what;
        std::string archive;
        // Written in sorted order, because the listing is sorted before it is compared.
        std::vector<std::string> files;
        // In the second case "x/../../y.txt" goes down one level and up two, so it ends outside
        // like "../up.txt" and the absolute "/abs.txt". That makes 3 names dropped and 1 of 4
        // kept.
        const char* row;
    } cases[] = {
        {"directory cut short", announcingFive, {"a.txt", "b.txt", "c.txt"},
         "is read in part (its directory is cut short): 3 of 5 entries are kept"},
        {"names leading outside",
         ZipWriter::Build({{"../up.txt", "u"}, {"ok.txt", "o"}, {"/abs.txt", "a"}, {"x/../../y.txt", "y"}}),
         {"ok.txt"}, "is read in part (3 entries name places outside the archive): 1 of 4 entries are kept"},
    };
    for (const Case& c : cases)
    {
        KavoTest::LogCapture log;
        ArchiveFile zip(c.archive);
        ASSERT_TRUE(zip->IsValid()) << c.what;
        std::vector<std::string> files;
        EXPECT_TRUE(zip->GetFilesRecursive("", files));
        EXPECT_EQ(Sorted(files), c.files) << c.what;
        // Three dropped names still produce a single warning for the archive.
        EXPECT_EQ(log.WarningCount(), 1u) << c.what;
        EXPECT_TRUE(log.Contains("archive.zip\" " + std::string(c.row))) << c.what;
    }
}

// Tools that append to an archive leave the older entry of a name in the directory.
TEST(ZipPackage, ANameEnteredTwiceOpensTheLaterEntryAndIsListedOnce)
{
    KavoTest::LogCapture log;
    // The last entry names the folder that the file paths already imply, so the folder too could
    // be listed twice.
    ArchiveFile zip(ZipWriter::Build({{"a/x.txt", "1"}, {"a/y.txt", "22"}, {"a/x.txt", "333"}, {"a/", ""}}));
    ASSERT_TRUE(zip->IsValid());
    std::vector<std::string> names;
    EXPECT_TRUE(zip->GetFiles("a", names));
    // Compared without sorting, so the order of the listing is part of what is checked.
    EXPECT_EQ(names, (std::vector<std::string>{"x.txt", "y.txt"}));
    EXPECT_TRUE(zip->GetFilesRecursive("", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a/x.txt", "a/y.txt"}));
    EXPECT_TRUE(zip->GetDirectories("", names));
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    EXPECT_EQ(Text(zip->OpenFile("a/x.txt")), "333");
    EXPECT_EQ(zip->GetDirectoryFilesCount("a"), 2u);
    // Counts "333" and "22", 3 + 2 = 5 bytes; including the replaced "1" would give 6.
    EXPECT_EQ(zip->GetDirectorySize("a"), 5u);
    // A repeated name is accepted silently, unlike a name that leads outside.
    EXPECT_EQ(log.WarningCount(), 0u);
}

TEST(ZipPackage, InnerFolderBecomesTheRoot)
{
    // The inner folder is given with its trailing slash, and names are then looked up without that
    // prefix.
    ArchiveFile zip(ZipWriter::Build({{"levels/", ""}, {"levels/a.txt", "A"}, {"other/b.txt", "B"}}), "levels/");
    ASSERT_TRUE(zip->IsValid());
    EXPECT_EQ(Text(zip->OpenFile("a.txt")), "A");
    EXPECT_FALSE(zip->FileExists("other/b.txt"));
    EXPECT_FALSE(zip->DirectoryExists("other"));
    std::vector<std::string> files;
    ASSERT_TRUE(zip->GetFilesRecursive("", files));
    EXPECT_EQ(files, std::vector<std::string>{"a.txt"});
}

TEST(ZipPackage, FoldersComeFromEntriesAndFromFilePaths)
{
    // Neither "x" nor "x/y" has an entry of its own; they exist only through the files below them.
    ArchiveFile zip(ZipWriter::Build({{"a/", ""}, {"a/b.txt", "b"}, {"x/y/z.txt", "z"}, {"x/w.txt", "w"}}));
    std::vector<std::string> names;
    ASSERT_TRUE(zip->GetDirectories("", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "x"}));
    ASSERT_TRUE(zip->GetFiles("a", names));
    EXPECT_EQ(names, std::vector<std::string>{"b.txt"});
    EXPECT_TRUE(zip->DirectoryExists("x"));
    EXPECT_TRUE(zip->DirectoryExists("x/y"));
    ASSERT_TRUE(zip->GetFilesRecursive("", names));
    // Entries were added with "x/y/z.txt" before "x/w.txt", so the listing follows the names and
    // not the archive order.
    EXPECT_EQ(names, (std::vector<std::string>{"a/b.txt", "x/w.txt", "x/y/z.txt"}));
    ASSERT_TRUE(zip->GetDirectoriesRecursive("", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "x", "x/y"}));
    ASSERT_TRUE(zip->GetFilesRecursive("x", names));
    EXPECT_EQ(names, (std::vector<std::string>{"w.txt", "y/z.txt"}));
    EXPECT_FALSE(zip->GetFiles("missing", names));
    // names still held two files from the call before, so a failed listing must also clear it.
    EXPECT_TRUE(names.empty());
}

TEST(ZipPackage, FolderNamesAcceptTrailingSeparatorsButFileNamesAreExact)
{
    ArchiveFile zip(ZipWriter::Build({{"a/", ""}, {"a/b.txt", "b"}}));
    EXPECT_TRUE(zip->DirectoryExists("a/"));
    EXPECT_TRUE(zip->DirectoryExists("a\\"));
    EXPECT_TRUE(zip->FileExists("a/b.txt"));
    // A backslash is accepted at the end of a folder name but does not stand for a slash inside a
    // file name.
    EXPECT_FALSE(zip->FileExists("a\\b.txt"));
}

TEST(ZipPackage, OnlyStoredEntriesWithinTheArchiveOpen)
{
    // The 8 marks the first entry as compressed, though its bytes are written as they are.
    const std::string archive =
        ZipWriter::Build({{"deflated.txt", "xx", 8}, {"stored.txt", "stored"}, {"empty.txt", ""}});
    ArchiveFile zip(archive);
    EXPECT_TRUE(zip->FileExists("deflated.txt"));
    // An entry with an unsupported method stays listed but opens as null, just like a missing
    // name.
    EXPECT_EQ(zip->OpenFile("deflated.txt"), nullptr);
    EXPECT_EQ(Text(zip->OpenFile("stored.txt")), "stored");
    EXPECT_EQ(zip->OpenFile("missing.txt"), nullptr);

    // The local header shows size 0 here, so the 10 bytes can only be found through the size in
    // the central directory.
    ArchiveFile described(ZipWriter::Build({{"d.txt", "descriptor"}}, {false, true, ""}));
    EXPECT_EQ(Text(described->OpenFile("d.txt")), "descriptor");
    // The 32-bit sizes and the offset all read 0xFFFFFFFF, so the real values must come from the
    // ZIP64 extra fields.
    ArchiveFile zip64(ZipWriter::Build({{"big.txt", "sixty-four"}}, {true, false, ""}));
    EXPECT_EQ(Text(zip64->OpenFile("big.txt")), "sixty-four");
}

TEST(ZipPackage, DamagedSizesAndOffsetsOpenNothing)
{
    const std::string archive = ZipWriter::Build({{"a.txt", "alpha"}});
    // Steps back over the end record (22), the fixed part of the central header (46) and the name
    // "a.txt" (5). The local part takes 30 + 5 + 5 = 40 bytes and the archive 113, so the header
    // starts at 113 - 73 = 40.
    const std::size_t centralHeader = archive.size() - 22 - 46 - 5;
    // Offsets count from the start of the central header: 20 is the compressed size, 24 the
    // uncompressed size and 42 the local header's offset. Writing just 4 at 20 leaves 5 at 24,
    // which gives the sizes that differ.
    auto withCentralField = [&](std::size_t field, const std::string& bytes) {
        std::string damaged = archive;
        damaged.replace(centralHeader + field, bytes.size(), bytes);
        return damaged;
    };
    struct Case
    {
        const char* what;
        std::string archive;
    } cases[] = {
        {"size past the end", withCentralField(20, ZipWriter::U32(4000000000u) + ZipWriter::U32(4000000000u))},
        {"local header past the end", withCentralField(42, ZipWriter::U32(0x7FFFFFF0))},
        {"local header not at the offset", withCentralField(42, ZipWriter::U32(3))},
        {"sizes that differ", withCentralField(20, ZipWriter::U32(4))},
    };
    for (const Case& c : cases)
    {
        ArchiveFile zip(c.archive);
        // The directory can still be read, so the archive opens and lists the file; the damage
        // shows when the file is opened.
        ASSERT_TRUE(zip->IsValid()) << c.what;
        EXPECT_TRUE(zip->FileExists("a.txt")) << c.what;
        EXPECT_EQ(zip->OpenFile("a.txt"), nullptr) << c.what;
    }
}

TEST(ZipPackage, IsReadOnly)
{
    ArchiveFile zip(ZipWriter::Build({{"a/b.txt", "b"}}));
    auto data = boost::shared_ptr<MemoryStream>(new MemoryStream("x", 1));
    EXPECT_TRUE(zip->IsReadOnly());
    EXPECT_FALSE(zip->WriteFile("c.txt", data));
    EXPECT_FALSE(zip->FileDelete("a/b.txt"));
    EXPECT_FALSE(zip->DirectoryCreate("d"));
    EXPECT_FALSE(zip->DirectoryDelete("a"));
    // The refused delete must leave the entry in place.
    EXPECT_TRUE(zip->FileExists("a/b.txt"));
}

TEST(ZipPackage, ReadsFromManyThreadsAtOnce)
{
    std::vector<ZipWriter::Entry> entries;
    // Length and letter both depend on i: "f3" holds 1003 times 'd'. Data from another entry would
    // therefore show as a mismatch.
    for (int i = 0; i < 16; ++i)
        entries.push_back({"f" + std::to_string(i), std::string(1000 + i, char('a' + i))});
    ArchiveFile zip(ZipWriter::Build(entries));
    // Threads only count mismatches, and the check is made once after they have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads each read 16 files 20 times, 1280 reads through one shared package.
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 16; ++i)
                    if (Text(zip->OpenFile("f" + std::to_string(i))) != std::string(1000 + i, char('a' + i)))
                        ++wrong;
        });
    // The threads use locals of this test by reference, so they must end before it returns and
    // before wrong is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}
