/*
 * Checks a package that keeps a whole folder tree in memory and stores it in a single file. The
 * helpers build that file format by hand, so loading is tested against known bytes and saving is
 * compared with them. Most tests start from a LoadedPackage, change its package, save it directly,
 * through a worker pool or on destruction, and open the same file again with a second package. The
 * damage tests rely on one rule: a file that did not load completely must not be overwritten until
 * it has been kept aside. LogCapture counts the error and warning rows along the way.
 */
#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/MemoryPackage.h"

#include "tests/resources/ZipWriter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <functional>
#include <thread>

using namespace Kavo;
using KavoTest::TempFolder;
using KavoTest::ZipWriter;

namespace
{

boost::shared_ptr<MemoryStream> Bytes(const std::string& text)
{
    return boost::shared_ptr<MemoryStream>(new MemoryStream(text.data(), static_cast<std::uint32_t>(text.size())));
}

// Takes a reference, so a caller has to be sure that OpenFile did not return null. Empty streams
// are answered early, before their data pointer is used.
std::string Text(const MemoryStream& stream)
{
    if (stream.GetSize() == 0)
        return "";
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// A name is stored as its length followed by its characters, with no terminator.
std::string Name(const std::string& name) { return ZipWriter::U32(name.size()) + name; }

// The file of a package holding only a/b/c.txt with the given bytes.
std::string AbcFile(const std::string& bytes)
{
    // A folder block holds a file count, the files, a folder count, and then each folder's name
    // followed directly by that folder's own block. The blocks nest, so the last zero ends b, a
    // and the root together.
    return ZipWriter::U32(0) + ZipWriter::U32(1) + Name("a") +          // root: no files, folder a
           ZipWriter::U32(0) + ZipWriter::U32(1) + Name("b") +          // a: no files, folder b
           ZipWriter::U32(1) + Name("c.txt") + ZipWriter::U32(bytes.size()) + bytes + // b: c.txt
           ZipWriter::U32(0);                                           // b: no folders
}

// A package loaded from the given file bytes, in its own temporary folder.
struct LoadedPackage
{
    // The file has to be written before the package is made, because the constructor loads it.
    // That is why the package is created in the body and not in the initializer list.
    explicit LoadedPackage(const std::string& bytes, bool readOnly = false) : folder(TempFolder::Unique())
    {
        folder.WriteFile("package.mem", bytes);
        package = std::make_unique<MemoryPackage>(folder.Path() / "package.mem", readOnly);
    }
    // Declared before the package, so it is destroyed after it: a save made by the package's
    // destructor still finds its folder.
    TempFolder folder;
    // Held by pointer so that a test can destroy the package early and then look at what its
    // destructor wrote.
    std::unique_ptr<MemoryPackage> package;
};

} // namespace

TEST(MemoryPackage, SavedLayoutIsFoldersOfCountedNamedRecords)
{
    LoadedPackage loaded("");
    MemoryPackage& package = *loaded.package;
    EXPECT_TRUE(package.IsValid());
    // Writing a file creates the folders on its path, so a and a/b exist without a DirectoryCreate
    // call.
    ASSERT_TRUE(package.WriteFile("a/b/c.txt", Bytes("hello")));
    EXPECT_TRUE(package.DirectoryExists("a"));
    EXPECT_TRUE(package.DirectoryExists("a/b"));
    std::unique_ptr<MemoryStream> saved = package.Serialize();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Text(*saved), AbcFile("hello"));

    // SaveToFile must produce the same bytes as Serialize, and a second package must be able to
    // load them.
    ASSERT_TRUE(package.SaveToFile());
    EXPECT_EQ(loaded.folder.ReadFile("package.mem"), AbcFile("hello"));
    MemoryPackage reloaded(loaded.folder.Path() / "package.mem", true);
    ASSERT_TRUE(reloaded.IsLoadComplete());
    std::unique_ptr<MemoryStream> file = reloaded.OpenFile("a/b/c.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Text(*file), "hello");
}

TEST(MemoryPackage, MissingFileGivesAnInvalidPackageThatCanStillBeSaved)
{
    TempFolder folder = TempFolder::Unique();
    // Neither the file nor its Profiles folder exists. IsValid is false because nothing was
    // loaded, yet writes are accepted and the save creates the folder.
    MemoryPackage package(folder.Path() / "Profiles" / "1m", false);
    EXPECT_FALSE(package.IsValid());
    ASSERT_TRUE(package.WriteFile("Profile.xml", Bytes("<Model/>")));
    ASSERT_TRUE(package.SaveToFile());
    EXPECT_TRUE(MemoryPackage(folder.Path() / "Profiles" / "1m", true).FileExists("Profile.xml"));
}

TEST(MemoryPackage, RewrittenFileMovesToTheEndOfItsFolder)
{
    LoadedPackage loaded("");
    MemoryPackage& package = *loaded.package;
    // Writing x again removes its old entry and appends a new one, so the order x, y, z becomes y,
    // z, x.
    for (const char* name : {"x", "y", "z", "x"})
        ASSERT_TRUE(package.WriteFile(name, Bytes(name)));
    std::vector<std::string> files;
    ASSERT_TRUE(package.GetFiles("", files));
    EXPECT_EQ(files, (std::vector<std::string>{"y", "z", "x"}));
}

TEST(MemoryPackage, EmptyDataSurvivesOnlyUntilSaved)
{
    // One file record named zero with a data length of zero, then a folder count of zero.
    LoadedPackage loaded(ZipWriter::U32(1) + Name("zero") + ZipWriter::U32(0) + ZipWriter::U32(0));
    MemoryPackage& package = *loaded.package;
    EXPECT_TRUE(package.FileExists("zero"));
    // A record loaded with zero length exists but has no data object, so it opens as null. An
    // empty stream written in this run opens as a stream of size 0; the format cannot tell the two
    // apart.
    EXPECT_EQ(package.OpenFile("zero"), nullptr);
    ASSERT_TRUE(package.WriteFile("written", Bytes("")));
    std::unique_ptr<MemoryStream> written = package.OpenFile("written");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetSize(), 0u);
    // Null data is accepted and makes a file without data, which then opens as null.
    ASSERT_TRUE(package.WriteFile("none", nullptr));
    EXPECT_EQ(package.OpenFile("none"), nullptr);
}

TEST(MemoryPackage, NamesAreLookedUpExactly)
{
    LoadedPackage loaded(AbcFile("c"));
    MemoryPackage& package = *loaded.package;
    std::vector<std::string> files;
    EXPECT_TRUE(package.GetFiles("a/b", files));
    EXPECT_EQ(files, std::vector<std::string>{"c.txt"});
    // Paths are not normalized: a trailing slash, a backslash or a leading slash makes the lookup
    // miss.
    EXPECT_FALSE(package.GetFiles("a/b/", files));
    EXPECT_FALSE(package.FileExists("a\\b\\c.txt"));
    EXPECT_FALSE(package.FileExists("/a/b/c.txt"));
}

TEST(MemoryPackage, RecursiveListingsGoByLevels)
{
    LoadedPackage loaded("");
    MemoryPackage& package = *loaded.package;
    for (const char* folder : {"A/A1", "A/A2/X", "B/B1"})
        ASSERT_TRUE(package.DirectoryCreate(folder));
    for (const char* file : {"top.txt", "A/a.txt", "A/A2/X/x.txt", "B/B1/b.txt"})
        ASSERT_TRUE(package.WriteFile(file, Bytes(file)));
    std::vector<std::string> names;
    ASSERT_TRUE(package.GetDirectoriesRecursive("", names));
    // Each folder lists its direct subfolders first and then goes into them one by one. The root
    // gives A and B, A gives A1 and A2, A2 gives X, and only then does B give B1. This is not a
    // strict order by depth, since A/A2/X comes before B/B1.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "A/A1", "A/A2", "A/A2/X", "B/B1"}));
    ASSERT_TRUE(package.GetFilesRecursive("", names));
    EXPECT_EQ(names, (std::vector<std::string>{"top.txt", "A/a.txt", "A/A2/X/x.txt", "B/B1/b.txt"}));
    ASSERT_TRUE(package.GetFilesRecursive("A", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "A2/X/x.txt"}));
    // Each file holds its own path as data, so the size below A is 7 + 12 = 19 bytes, taken over
    // its subfolders as well.
    EXPECT_EQ(package.GetDirectorySize("A"), std::string("A/a.txt").size() + std::string("A/A2/X/x.txt").size());
    EXPECT_FALSE(package.GetFilesRecursive("C", names));
}

TEST(MemoryPackage, DeletingAFolderTakesEverythingBelowIt)
{
    LoadedPackage loaded(AbcFile("c"));
    MemoryPackage& package = *loaded.package;
    ASSERT_TRUE(package.WriteFile("top.txt", Bytes("t")));
    ASSERT_TRUE(package.DirectoryDelete("a"));
    EXPECT_FALSE(package.DirectoryExists("a"));
    EXPECT_FALSE(package.DirectoryExists("a/b"));
    EXPECT_FALSE(package.FileExists("a/b/c.txt"));
    // The first delete already took the folder, so the second finds nothing and returns false.
    EXPECT_FALSE(package.DirectoryDelete("a"));
    ASSERT_TRUE(package.WriteFile("a/b/c.txt", Bytes("again")));
    // Deleting the root empties it, but the root itself stays and can still be used.
    ASSERT_TRUE(package.DirectoryDelete(""));
    EXPECT_TRUE(package.DirectoryExists(""));
    EXPECT_FALSE(package.FileExists("top.txt"));
    EXPECT_FALSE(package.DirectoryExists("a"));
    EXPECT_TRUE(package.FileDelete("a/b/c.txt") == false);
}

TEST(MemoryPackage, ReadOnlyPackageRefusesChanges)
{
    LoadedPackage loaded(AbcFile("c"), true);
    MemoryPackage& package = *loaded.package;
    EXPECT_FALSE(package.WriteFile("x", Bytes("x")));
    EXPECT_FALSE(package.FileDelete("a/b/c.txt"));
    EXPECT_FALSE(package.DirectoryCreate("d"));
    EXPECT_FALSE(package.DirectoryDelete("a"));
    EXPECT_NE(package.OpenFile("a/b/c.txt"), nullptr);
}

TEST(MemoryPackage, DamagedFilesLoadWhatPrecedesTheDamageAndSayWhere)
{
    const std::string good = AbcFile("hello");
    // The first two cuts are measured from the end of the good file, whose last 4 bytes are the
    // folder count of b. Cutting 6 bytes also takes 2 of the 5 data bytes, so c.txt is known by
    // name but has no full data. The other cases claim lengths or counts far beyond the bytes
    // present, which must end the load without reading past the end or reserving that much memory.
    // A name with a slash would look like a path into a folder.
    struct Case
    {
        const char* what;
        std::string bytes;
        bool hasC; // a record whose data is cut off stays, without data
    } cases[] = {
        {"cut inside the data", good.substr(0, good.size() - 6), true},
        {"cut before the last folder count", good.substr(0, good.size() - 4), true},
        {"name longer than the file", ZipWriter::U32(1) + ZipWriter::U32(0xFFFFFFF0) + "abc", false},
        {"data longer than the file", ZipWriter::U32(1) + Name("f") + ZipWriter::U32(0xFFFFFFF0) + "abc", false},
        {"huge counts", ZipWriter::U32(0xFFFFFFFF) + Name("f") + ZipWriter::U32(1) + "x", false},
        {"a name with a separator", ZipWriter::U32(1) + Name("x/y") + ZipWriter::U32(0) + ZipWriter::U32(0), false},
    };
    for (const Case& c : cases)
    {
        KavoTest::LogCapture log;
        LoadedPackage loaded(c.bytes);
        // The file was found and read, so the package is valid; IsLoadComplete is what tells a
        // caller that part of it is lost.
        EXPECT_TRUE(loaded.package->IsValid()) << c.what;
        EXPECT_FALSE(loaded.package->IsLoadComplete()) << c.what;
        EXPECT_EQ(loaded.package->FileExists("a/b/c.txt"), c.hasC) << c.what;
        // Loading stops at the first damage, so it reports one row and not one for each record
        // that follows.
        EXPECT_EQ(log.ErrorCount(), 1u) << c.what;
        EXPECT_TRUE(log.Contains("package.mem")) << c.what;
    }
}

namespace
{

std::string FileRecord(const std::string& name, const std::string& bytes)
{
    return Name(name) + ZipWriter::U32(bytes.size()) + bytes;
}

// A folder block: the file records given, then the folder records given (each a name and a block).
std::string Block(const std::vector<std::string>& files, const std::vector<std::pair<std::string, std::string>>& folders)
{
    // Files are counted and written before folders, the order in which they are loaded. The second
    // part of each folder pair is a finished block, so nested calls build a tree from the inside
    // out.
    std::string block = ZipWriter::U32(files.size());
    for (const std::string& file : files)
        block += file;
    block += ZipWriter::U32(folders.size());
    for (const auto& folder : folders)
        block += Name(folder.first) + folder.second;
    return block;
}

// Lists the whole tree below a folder, as folders or as files, in the package's own order. A
// missing folder fails the calling test.
std::vector<std::string> Listed(MemoryPackage& package, bool folders, const std::string& folder = "")
{
    std::vector<std::string> names;
    EXPECT_TRUE(folders ? package.GetDirectoriesRecursive(folder, names) : package.GetFilesRecursive(folder, names));
    return names;
}

} // namespace

// "", "." and ".." would list as names that open the folder itself, or its parent.
TEST(MemoryPackage, RecordsNamedLikeTheFolderOrItsParentAreDamage)
{
    const std::string good = FileRecord("ok", "1");
    for (const char* name : {"", ".", ".."})
    {
        for (bool asFolder : {false, true})
        {
            // The bad record follows ok in both forms: as the second file, or as a folder, since
            // folders come after the files. What was read before the damage must stay, and neither
            // the bad record nor the file inside it may appear.
            const std::string bytes = asFolder ? Block({good}, {{name, Block({FileRecord("in", "x")}, {})}})
                                               : Block({good, FileRecord(name, "x")}, {});
            KavoTest::LogCapture log;
            LoadedPackage loaded(bytes);
            EXPECT_FALSE(loaded.package->IsLoadComplete()) << name;
            EXPECT_EQ(Listed(*loaded.package, false), std::vector<std::string>{"ok"}) << name;
            EXPECT_TRUE(Listed(*loaded.package, true).empty()) << name;
            EXPECT_EQ(loaded.package->OpenFile(name), nullptr) << name;
            EXPECT_EQ(log.ErrorCount(), 1u) << name;
        }
    }
}

// As in ZIP archives, a later record of a name wins; folders of one name are one folder.
TEST(MemoryPackage, RecordsOfOneNameMergeAndTheLaterFileWins)
{
    // The listings are in package order, which shows how the merge works. For f, g, f the earlier
    // f is removed and the later one appended, giving g, f with the data 3. A repeated folder
    // keeps its first place and takes in the new files: x, then y and x, gives a/y, a/x.
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> files;   // recursive listing
        std::vector<std::string> folders; // recursive listing
        std::vector<std::pair<const char*, const char*>> contents;
    } cases[] = {
        {"a file twice", Block({FileRecord("f", "1"), FileRecord("g", "2"), FileRecord("f", "3")}, {}),
         {"g", "f"}, {}, {{"f", "3"}, {"g", "2"}}},
        {"a folder twice",
         Block({}, {{"a", Block({FileRecord("x", "1")}, {})},
                    {"b", Block({}, {})},
                    {"a", Block({FileRecord("y", "2"), FileRecord("x", "3")}, {})}}),
         {"a/y", "a/x"}, {"a", "b"}, {{"a/x", "3"}, {"a/y", "2"}}},
        {"folders twice at two levels",
         Block({}, {{"a", Block({}, {{"b", Block({FileRecord("p", "1")}, {})}})},
                    {"a", Block({}, {{"b", Block({FileRecord("q", "2")}, {})}})}}),
         {"a/b/p", "a/b/q"}, {"a", "a/b"}, {{"a/b/p", "1"}, {"a/b/q", "2"}}},
    };
    for (const Case& c : cases)
    {
        KavoTest::LogCapture log;
        LoadedPackage loaded(c.bytes);
        EXPECT_TRUE(loaded.package->IsLoadComplete()) << c.what;
        EXPECT_EQ(log.ErrorCount(), 0u) << c.what;
        EXPECT_EQ(Listed(*loaded.package, false), c.files) << c.what;
        EXPECT_EQ(Listed(*loaded.package, true), c.folders) << c.what;
        for (const auto& content : c.contents)
            EXPECT_EQ(Text(*loaded.package->OpenFile(content.first)), content.second) << c.what;

        // What the run writes is saved, with one record per name.
        ASSERT_TRUE(loaded.package->WriteFile("new.txt", Bytes("n"))) << c.what;
        // This only sets a flag; the file is written when the package is destroyed on the next
        // line, so it must not be read back before then.
        loaded.package->SetSaveOnDestroy();
        loaded.package.reset();
        MemoryPackage reloaded(loaded.folder.Path() / "package.mem", true);
        EXPECT_TRUE(reloaded.IsLoadComplete()) << c.what;
        // Both lists are sorted, so the test does not depend on the saved order. A name saved
        // twice would still show up as an extra entry.
        std::vector<std::string> files = c.files;
        files.insert(files.begin(), "new.txt");
        std::sort(files.begin(), files.end());
        std::vector<std::string> saved = Listed(reloaded, false);
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, files) << c.what;
        for (const auto& content : c.contents)
            EXPECT_EQ(Text(*reloaded.OpenFile(content.first)), content.second) << c.what;
    }
}

TEST(MemoryPackage, FoldersNestedBeyondReasonAreDamage)
{
    // Each pass adds a folder block with no files and one subfolder d, so every block lies inside
    // the one before it. The loader has to give up at some depth instead of using up the stack,
    // and the outer levels it has read stay usable.
    std::string bytes;
    for (int depth = 0; depth < 5000; ++depth)
        bytes += ZipWriter::U32(0) + ZipWriter::U32(1) + Name("d");
    KavoTest::LogCapture log;
    LoadedPackage loaded(bytes);
    EXPECT_FALSE(loaded.package->IsLoadComplete());
    EXPECT_TRUE(loaded.package->DirectoryExists("d/d/d"));
}

namespace
{

// A player's package: the profile model, then folders of further files.
std::string PlayerPackageFile()
{
    // Files at the root and in two folders, so that cuts fall into counts, names and data at both
    // depths.
    return Block({FileRecord("Profile.xml", "<Model Name=\"Ann\" Unlocked=\"5\"/>")},
                 {{"Levels", Block({FileRecord("1.xml", "<Model Stars=\"3\"/>"), FileRecord("2.xml", "<Model Stars=\"1\"/>")}, {})},
                  {"Shots", Block({FileRecord("a.png", "PNG")}, {})}});
}

using SavePath = std::function<bool(MemoryPackage& package)>;

// Lets one test run the same checks on the direct and the background save. The result of the
// second tells that the save was queued, not that it was written.
const std::pair<const char*, SavePath> SavePaths[] = {
    {"SaveToFile", [](MemoryPackage& package) { return package.SaveToFile(); }},
    {"SaveToFileInParallel",
     [](MemoryPackage& package) {
         // The pool lives only inside this function. Its shutdown finishes queued saves, so the
         // file is on disk by the time a test reads it.
         WorkerPool pool(1);
         const bool queued = package.SaveToFileInParallel(pool);
         pool.StartIdleWorkers();
         return queued;
     }},
};

} // namespace

// A file cut anywhere (at every record boundary and inside every record) is never written over by
// either save: it is kept whole beside itself, and the package goes to a fresh file with the change.
TEST(MemoryPackage, APartlyLoadedFileIsKeptAsideWholeAndTheSaveGoesToAFreshFile)
{
    const std::string whole = PlayerPackageFile();
    for (const auto& save : SavePaths)
    {
        // The range includes the full length as a control: that case must load completely and
        // leave no damaged copy.
        for (std::size_t length = 1; length <= whole.size(); ++length)
        {
            const std::string bytes = whole.substr(0, length);
            SCOPED_TRACE(std::string(save.first) + ", " + std::to_string(length) + " of " + std::to_string(whole.size()));
            KavoTest::LogCapture log;
            LoadedPackage loaded(bytes);
            // Read before the save, because it decides which files and log rows are expected
            // afterwards.
            const bool complete = loaded.package->IsLoadComplete();
            // No shorter piece may pass as complete, or the save would overwrite a file that still
            // holds lost records.
            EXPECT_EQ(complete, length == whole.size());
            ASSERT_TRUE(loaded.package->WriteFile("Change.xml", Bytes("new")));
            EXPECT_TRUE(save.second(*loaded.package));
            // The kept file must match the damaged input byte for byte, with neither the change
            // nor the loader's partial view in it.
            if (!complete)
                EXPECT_EQ(loaded.folder.ReadFile("package.mem.damaged"), bytes);
            EXPECT_EQ(loaded.folder.Exists("package.mem.damaged"), !complete);
            MemoryPackage saved(loaded.folder.Path() / "package.mem", true);
            EXPECT_TRUE(saved.IsLoadComplete());
            EXPECT_EQ(Text(*saved.OpenFile("Change.xml")), "new");
            // The one error comes from loading. Keeping the file aside is a warning, and neither
            // the save nor the second load may add an error.
            EXPECT_EQ(log.ErrorCount(), complete ? 0u : 1u) << "the damaged load";
            EXPECT_EQ(log.WarningCount(), complete ? 0u : 1u) << "where the damaged file is kept";
        }
    }
}

// Only the first save keeps the damaged file aside; an earlier kept file is not replaced.
TEST(MemoryPackage, LaterSavesWriteTheFreshFileAndEarlierDamagedCopiesStay)
{
    // Thirty bytes end inside the first file's data: 4 for the count, 4 + 11 for the name
    // Profile.xml and 4 for the data length make 23, which leaves 7 bytes of XML.
    const std::string damaged = PlayerPackageFile().substr(0, 30);
    LoadedPackage loaded(damaged);
    // The plain name is taken by an older copy, so the next one has to go to damaged2.
    loaded.folder.WriteFile("package.mem.damaged", "older");
    ASSERT_TRUE(loaded.package->SaveToFile());
    ASSERT_TRUE(loaded.package->WriteFile("Change.xml", Bytes("later")));
    // This second save finds a sound file that the first one wrote. Keeping that aside too would
    // create damaged3 for no loss.
    loaded.package->SetSaveOnDestroy();
    loaded.package.reset();
    EXPECT_EQ(loaded.folder.ReadFile("package.mem.damaged"), "older");
    EXPECT_EQ(loaded.folder.ReadFile("package.mem.damaged2"), damaged);
    EXPECT_FALSE(loaded.folder.Exists("package.mem.damaged3"));
    MemoryPackage saved(loaded.folder.Path() / "package.mem", true);
    EXPECT_EQ(Text(*saved.OpenFile("Change.xml")), "later");
}

// Where the damaged file cannot be kept aside, every save path refuses with an error row.
TEST(MemoryPackage, ADamagedFileThatCannotBeKeptAsideIsNeverSaved)
{
    const std::string damaged = PlayerPackageFile().substr(0, 30);
    LoadedPackage loaded(damaged);
    // Takes the plain name and then the numbers 2 to 100, which leaves the package no name to keep
    // the file under.
    loaded.folder.WriteFile("package.mem.damaged", "");
    for (int number = 2; number <= 100; ++number)
        loaded.folder.WriteFile("package.mem.damaged" + std::to_string(number), "");
    // A refusal does not change the package's state: the second save path meets the same condition
    // and refuses again with its own single error.
    for (const auto& save : SavePaths)
    {
        KavoTest::LogCapture log;
        EXPECT_FALSE(save.second(*loaded.package)) << save.first;
        EXPECT_EQ(log.ErrorCount(), 1u) << save.first;
        EXPECT_TRUE(log.Contains("is not saved: its file did not load completely")) << save.first;
    }
    // A separate capture for the save made by the destructor, which has no return value and can
    // show its failure only in the log.
    KavoTest::LogCapture log;
    loaded.package->SetSaveOnDestroy();
    loaded.package.reset();
    // The damaged file is still the only record of what was in it, so it must be unchanged after
    // three refused saves.
    EXPECT_EQ(loaded.folder.ReadFile("package.mem"), damaged);
    EXPECT_EQ(log.ErrorCount(), 2u); // the refusal, then the failed save
}

// A damaged file removed from outside since it was read leaves nothing to keep: the save goes on.
TEST(MemoryPackage, ADamagedFileRemovedSinceItWasReadIsSavedAfresh)
{
    const std::string damaged = PlayerPackageFile().substr(0, 30);
    for (const auto& save : SavePaths)
    {
        SCOPED_TRACE(save.first);
        LoadedPackage loaded(damaged);
        // Removed after loading, so the package still counts as incomplete although there is no
        // file left to protect.
        boost::filesystem::remove(loaded.folder.Path() / "package.mem");
        ASSERT_TRUE(loaded.package->WriteFile("Change.xml", Bytes("new")));
        EXPECT_TRUE(save.second(*loaded.package));
        EXPECT_FALSE(loaded.folder.Exists("package.mem.damaged"));
        MemoryPackage saved(loaded.folder.Path() / "package.mem", true);
        EXPECT_EQ(Text(*saved.OpenFile("Change.xml")), "new");
    }
}

TEST(MemoryPackage, SaveOnDestroyWritesTheFile)
{
    LoadedPackage loaded("");
    ASSERT_TRUE(loaded.package->WriteFile("a/b/c.txt", Bytes("bye")));
    loaded.package->SetSaveOnDestroy();
    loaded.package.reset();
    EXPECT_EQ(loaded.folder.ReadFile("package.mem"), AbcFile("bye"));
}

TEST(MemoryPackage, BackgroundSavesKeepTheLatestDataAndLeaveNoTemporaryFiles)
{
    // Without workers the queued saves still have to be written by the time the pool is gone; with
    // four, several saves of one file may be under way at once.
    for (unsigned workers : {0u, 4u})
    {
        LoadedPackage loaded("");
        {
            WorkerPool pool(workers);
            for (int version = 0; version < 20; ++version)
            {
                ASSERT_TRUE(loaded.package->WriteFile("a/b/c.txt", Bytes("v" + std::to_string(version))));
                // Called twenty times for the same file without waiting. An older save that
                // finishes late must not replace a newer one, so the file has to end up with v19.
                loaded.package->SaveToFileInParallel(pool);
                pool.StartIdleWorkers();
            }
        } // the pool's shutdown finishes the queued saves
        EXPECT_EQ(loaded.folder.ReadFile("package.mem"), AbcFile("v19")) << workers;
        // Counts the entries of the folder: package.mem must be the only one, with no temporary
        // file left over.
        std::size_t entries = std::distance(boost::filesystem::directory_iterator(loaded.folder.Path()),
                                            boost::filesystem::directory_iterator());
        EXPECT_EQ(entries, 1u);
    }
}

namespace
{

// Runs the pool's main-thread tasks until the save's waiter was told (the pool's own worker writes).
void RunMainThreadUntilTold(WorkerPool& pool, const int& told)
{
    // The counter is a plain int because the waiter runs on this thread, inside
    // RunMainThreadTasks. The loop ends only once the waiter has been told; a refused save has
    // told it already, so the loop is skipped.
    while (told == 0)
    {
        pool.StartIdleWorkers();
        pool.RunMainThreadTasks();
        std::this_thread::yield();
    }
}

} // namespace

// The waiter of a background save is told its outcome once, on the main thread's queue, and is told
// "saved" only when the file is in place; a write that fails on the worker or a refused save is
// told "not saved", a refusal at once.
TEST(MemoryPackage, ABackgroundSaveTellsItsWaiterTheOutcome)
{
    // A row separates two answers: queued is what the call returns at once, saved is what the
    // waiter hears later. They differ when the folder's name is taken by a file, since that shows
    // only when the worker tries to write.
    struct Case
    {
        const char* what;
        std::function<void(TempFolder& folder)> prepare;
        bool queued;
        bool saved;
        std::size_t errorRows;
    } cases[] = {
        {"written", [](TempFolder&) {}, true, true, 0},
        {"its folder is a file", [](TempFolder& folder) { folder.WriteFile("Profiles", "a file"); }, true, false, 1},
        {"a damaged file that cannot be kept aside",
         [](TempFolder& folder) {
             // The first 30 bytes of a good file load as damaged, and the loop takes every name
             // the damaged file could be kept under. Number 1 stands for the name without a
             // number.
             folder.WriteFile("Profiles/0m", PlayerPackageFile().substr(0, 30));
             for (int number = 1; number <= 100; ++number)
                 folder.WriteFile("Profiles/0m.damaged" + (number > 1 ? std::to_string(number) : ""), "");
         },
         false, false, 2}, // the damaged load, the refusal
    };
    for (unsigned workers : {0u, 1u})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(workers) + " workers");
            TempFolder folder = TempFolder::Unique();
            // Has to run before the package is made, because the constructor reads the file that
            // this puts in place.
            c.prepare(folder);
            const boost::filesystem::path file = folder.Path() / "Profiles" / "0m";
            // Starts before the load, so the damaged load counts among the expected rows. A file
            // that is simply missing adds none.
            KavoTest::LogCapture log;
            auto package = std::make_unique<MemoryPackage>(file, false);
            ASSERT_TRUE(package->WriteFile("Options.xml", Bytes("<Model Layout=\"2\"/>")));
            WorkerPool pool(workers);
            int told = 0;
            bool saved = false, inPlace = false;
            // The waiter holds references to locals that are destroyed before the pool, so the
            // test must not leave this scope until the waiter has been told.
            const bool queued = package->SaveToFileInParallel(pool, [&](bool outcome) {
                ++told;
                saved = outcome;
                // Looks at the disk while the waiter is being told, which proves that the file was
                // in place at that moment and not just later.
                inPlace = folder.ReadFile("Profiles/0m").find("Options.xml") != std::string::npos;
            });
            package.reset(); // the package may go while its save runs
            EXPECT_EQ(queued, c.queued);
            // Even if the worker is already done, the outcome waits in the queue until this thread
            // runs its tasks. A refusal has no task and is told inside the call.
            EXPECT_EQ(told, c.queued ? 0 : 1) << "a queued save is told on the main thread's queue";
            RunMainThreadUntilTold(pool, told);
            // Runs the queue once more, so that a second call of the waiter would show up in the
            // count.
            pool.RunMainThreadTasks();
            EXPECT_EQ(told, 1);
            EXPECT_EQ(saved, c.saved);
            EXPECT_EQ(inPlace, c.saved);
            EXPECT_EQ(log.ErrorCount(), c.errorRows);
        }
    }
}
