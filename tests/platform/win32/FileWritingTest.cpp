/*
 * Exercises the Win32 file calls on a POSIX host with real files: creating, writing, flushing,
 * locking, moving and closing. Tests that need the disk make a temporary folder of their own, pass
 * its paths through Wide, and compare the result of a call, GetLastError and the bytes on disk.
 * The last error is read straight after the call that failed, since a later call may change it.
 */
#include "platform/win32/Win32Internal.h"
#include "platform/win32/Windows.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::wstring Wide(const boost::filesystem::path& path) { return Win32::Detail::FromUtf8(path.string()); }

// Share mode 0 makes the handle exclude other opens while it lives. The caller closes it; failure
// comes back as INVALID_HANDLE_VALUE, not as null.
HANDLE Create(const boost::filesystem::path& path, DWORD disposition)
{
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A short write counts as a failure too: the call has to succeed and also report the full length.
bool WriteAll(HANDLE file, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

TEST(FileWriting, NewFilesAreWrittenFlushedAndClosed)
{
    const KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
    HANDLE file = Create(temp.Path() / "a.bin", CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteAll(file, "hello"));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(temp.ReadFile("a.bin"), "hello");

    // CREATE_NEW refuses a file that is there and does not make missing parent folders; the two
    // refusals differ only in their error code.
    EXPECT_EQ(Create(temp.Path() / "a.bin", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Create(temp.Path() / "missing" / "a.bin", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // CREATE_ALWAYS has to empty the old file: writing "hi" over "hello" without truncation would
    // leave "hillo".
    file = Create(temp.Path() / "a.bin", CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteAll(file, "hi"));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(temp.ReadFile("a.bin"), "hi");
}

// OPEN_ALWAYS creates a missing file but does not truncate an existing one; share mode 0 is what
// turns the handle into a lock.
HANDLE OpenLock(const boost::filesystem::path& path)
{
    return CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An exclusive open is refused to every other exclusive open of the file, of this process or of
// another, until the handle is closed; the file and what it holds stay.
TEST(FileWriting, AnExclusiveOpenIsALockUntilClosed)
{
    const KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
    temp.WriteFile("game.lock", "kept");
    const boost::filesystem::path path = temp.Path() / "game.lock";
    HANDLE first = OpenLock(path);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenLock(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    const pid_t child = fork();
    // The child reports through its exit code alone. _exit skips destructors and exit handlers, so
    // the test's cleanup is left to the parent.
    if (child == 0)
        _exit(OpenLock(path) == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";
    EXPECT_TRUE(CloseHandle(first));
    HANDLE again = OpenLock(path);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_EQ(temp.ReadFile("game.lock"), "kept");
    EXPECT_EQ(OpenLock(temp.Path() / "missing" / "game.lock"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FileWriting, HandlesThatAreNoFilesAreRefused)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // A live handle of another kind, the failure value of CreateFileW and null must all give the
    // same error.
    for (HANDLE handle : {mutex, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)})
    {
        EXPECT_FALSE(WriteAll(handle, "x"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(FlushFileBuffers(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(FileWriting, MovingReplacesATargetOnlyWhenAsked)
{
    const KavoTest::TempFolder temp = KavoTest::TempFolder::Unique();
    temp.WriteFile("new", "new");
    temp.WriteFile("old", "old");
    const std::wstring from = Wide(temp.Path() / "new"), to = Wide(temp.Path() / "old");
    EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(temp.ReadFile("old"), "old");
    EXPECT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(temp.ReadFile("old"), "new");
    EXPECT_FALSE(boost::filesystem::exists(temp.Path() / "new"));
    // The move above took the source away, so the error is about the source, even though replacing
    // is allowed.
    EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
