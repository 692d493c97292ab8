#include "Kavo/resources/FileSaver.h"
#include "Kavo/resources/MemoryStream.h"
#include "tests/support/TempFolder.h"

#include "platform/win32/Win32Testing.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = boost::filesystem;

Kavo::MemoryStream Bytes(const std::string& text)
{
    return Kavo::MemoryStream(text.data(), static_cast<std::uint32_t>(text.size()));
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
        names.insert(entry->path().filename().string());
    return names;
}

// The disk steps of the saves made while it lives, as "step path".
class DiskSteps
{
public:
    DiskSteps()
    {
        Win32Testing::SetDiskSyncObserver([this](const std::string& step, const std::wstring& path) {
            std::lock_guard<std::mutex> lock(mutex);
            steps.push_back(step + " " + fs::path(path).string());
        });
    }
    ~DiskSteps() { Win32Testing::SetDiskSyncObserver(nullptr); }

    std::vector<std::string> Steps() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> steps;
};

// A crash right after a save must find either the old file or the whole new one: the new bytes
// are on the disk before the rename publishes them, and the rename is on the disk before the
// save returns.
TEST(FileSaver, SyncsTheTemporaryFileThenRenamesItAndSyncsTheFolder)
{
    const KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
    const fs::path target = temp.Path() / "Profiles" / "0m";
    DiskSteps disk;
    ASSERT_TRUE(Kavo::FileSaver::Save(target, Bytes("first")));
    ASSERT_TRUE(Kavo::FileSaver::Save(target, Bytes("second")));
    EXPECT_EQ(temp.ReadFile("Profiles/0m"), "second");
    EXPECT_EQ(FilesIn(target.parent_path()), std::set<std::string>{"0m"});

    const std::vector<std::string> steps = disk.Steps();
    ASSERT_EQ(steps.size(), 6u);
    for (std::size_t save = 0; save < 2; ++save)
    {
        const std::string synced = steps[save * 3];
        const std::string prefix = "sync file " + target.string() + ".";
        ASSERT_EQ(synced.compare(0, prefix.size(), prefix), 0) << synced;
        EXPECT_EQ(synced.substr(synced.size() - 4), ".tmp") << synced;
        EXPECT_EQ(steps[save * 3 + 1], "rename " + target.string());
        EXPECT_EQ(steps[save * 3 + 2], "sync folder " + target.parent_path().string());
    }
}

// Temporary files of the same target left by a save that was killed go at the next save; those
// of other files, and files that only look alike, stay.
TEST(FileSaver, TheNextSaveRemovesStaleTemporariesOfItsTarget)
{
    const KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
    const std::vector<std::string> stale = {"List.xmlm.1a2b-3c4d.tmp", "List.xmlm.0000-ffff.tmp"};
    const std::vector<std::string> kept = {"0m.1a2b-3c4d.tmp", "List.xmlm.1A2B-3C4D.tmp", "List.xmlm.1a2b-3c4.tmp",
                                           "List.xmlm.tmp", "List.xmlm.1a2b-3c4d.tmp.bak", "List.xmlm"};
    for (const std::string& name : stale)
        temp.WriteFile(name, "cut");
    for (const std::string& name : kept)
        temp.WriteFile(name, "other");

    ASSERT_TRUE(Kavo::FileSaver::Save(temp.Path() / "List.xmlm", Bytes("list")));
    std::set<std::string> expected(kept.begin(), kept.end());
    EXPECT_EQ(FilesIn(temp.Path()), expected);
    EXPECT_EQ(temp.ReadFile("List.xmlm"), "list");
}

// A save that cannot complete leaves the old file as it was and no temporary file behind.
TEST(FileSaver, AFailedSaveLeavesTheOldFileAndNoTemporary)
{
    const KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
    temp.WriteFile("Target/keep.txt", "old");
    // A folder cannot be replaced by a file.
    EXPECT_FALSE(Kavo::FileSaver::Save(temp.Path() / "Target", Bytes("new")));
    EXPECT_EQ(FilesIn(temp.Path()), std::set<std::string>{"Target"});
    EXPECT_EQ(temp.ReadFile("Target/keep.txt"), "old");
    // Nor can a folder be made below a file.
    temp.WriteFile("plain", "old");
    EXPECT_FALSE(Kavo::FileSaver::Save(temp.Path() / "plain" / "below", Bytes("new")));
    EXPECT_EQ(temp.ReadFile("plain"), "old");
}

} // namespace
