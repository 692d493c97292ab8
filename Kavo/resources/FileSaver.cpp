/*
 * Replaces, deletes and sets aside files on disk, one operation at a time under saveMutex. A save
 * compares its ticket with the last one recorded for the path, clears leftover temporaries, writes
 * a new temporary file, moves it over the target and only then records the ticket. Removal records
 * a ticket too, so it takes part in the same ordering. The helpers in the unnamed namespace take
 * no lock themselves; they rely on the caller for it.
 */
#include "Kavo/resources/FileSaver.h"

#include "Kavo/application/StringHelpers.h"
#include "Kavo/resources/MemoryStream.h"

#include "platform/win32/Windows.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Kavo
{

namespace
{

std::atomic<FileSaver::Ticket> lastTicket{0};
std::mutex saveMutex;
std::map<std::string, FileSaver::Ticket> writtenTickets; // guarded by saveMutex

// Temporary files are the target's name followed by ".xxxx-xxxx.tmp" (x a hexadecimal digit).
const char* const TemporaryPattern = ".%%%%-%%%%.tmp";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsTemporaryOf(const std::string& name, const std::string& target)
{
    const std::string pattern = TemporaryPattern;
    // The length is checked first, which keeps the indexing below in bounds. For the target
    // "a.xml" a name must have 5 + 14 = 19 characters, as "a.xml.0f3c-91ab.tmp" has.
    if (name.size() != target.size() + pattern.size() || name.compare(0, target.size(), target) != 0)
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = name[target.size() + i];
        if (pattern[i] == '%' ? !IsHexDigit(c) : c != pattern[i])
            return false;
    }
    return true;
}

// The bytes reach the disk before the file is closed, so the rename never publishes a file whose
// content a crash could still lose.
bool WriteDurably(const boost::filesystem::path& path, const MemoryStream& data)
{
    // CREATE_NEW fails when the name already exists, so another file is never overwritten here. A
    // failed write leaves the file in place for the caller to delete.
    HANDLE file = CreateFileW(Utf8ToWide(path.string()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // WriteFile is skipped for an empty stream; otherwise a short write counts as a failure even
    // when the call itself succeeds.
    bool durable = data.GetSize() == 0 || (WriteFile(file, data.GetData(), data.GetSize(), &written, nullptr) &&
                                           written == data.GetSize());
    durable = durable && FlushFileBuffers(file);
    CloseHandle(file);
    return durable;
}

bool CreateFolderOf(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    const boost::filesystem::path folder = path.parent_path();
    if (folder.empty() || boost::filesystem::is_directory(folder, error))
        return true;
    boost::filesystem::create_directories(folder, error);
    return !error;
}

bool ReplaceThroughTemporaryFile(const boost::filesystem::path& path, const MemoryStream& data)
{
    if (!CreateFolderOf(path))
        return false;
    boost::system::error_code error;
    const boost::filesystem::path temporary = boost::filesystem::unique_path(path.string() + TemporaryPattern, error);
    if (error)
        return false;
    // The rename is on the disk before the save counts as done: the folder is synced after it.
    if (WriteDurably(temporary, data) &&
        MoveFileExW(Utf8ToWide(temporary.string()).c_str(), Utf8ToWide(path.string()).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    boost::filesystem::remove(temporary, error);
    return false;
}

// One key per file, however the path was spelled.
std::string SaveKey(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    const boost::filesystem::path absolute =
        path.is_absolute() ? path : boost::filesystem::current_path(error) / path;
    // Normalising folds "/data/x/../a.xml" and "/data/a.xml" into the same key, so both are held
    // to the same ticket.
    return absolute.lexically_normal().string();
}

} // namespace

FileSaver::Ticket FileSaver::TakeTicket() { return ++lastTicket; }

bool FileSaver::Save(const boost::filesystem::path& path, const MemoryStream& data, Ticket ticket)
{
    std::lock_guard<std::mutex> lock(saveMutex);
    const std::string key = SaveKey(path);
    auto written = writtenTickets.find(key);
    // With tickets 5 and 6 taken in that order, if 6 is written first, 5 finds 6 > 5 and reports
    // success without writing. An equal ticket is written again.
    if (written != writtenTickets.end() && written->second > ticket)
        return true;
    RemoveStaleTemporaries(path);
    if (!ReplaceThroughTemporaryFile(path, data))
        return false;
    // Recorded only after the replacement, so a failed save does not cause an older one that still
    // waits to be skipped.
    writtenTickets[key] = ticket;
    return true;
}

bool FileSaver::Save(const boost::filesystem::path& path, const MemoryStream& data)
{
    return Save(path, data, TakeTicket());
}

boost::filesystem::path FileSaver::KeepAside(const boost::filesystem::path& path)
{
    std::lock_guard<std::mutex> lock(saveMutex);
    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        const boost::filesystem::path aside =
            path.string() + ".damaged" + (attempt > 1 ? std::to_string(attempt) : std::string());
        boost::system::error_code error;
        if (boost::filesystem::exists(aside, error))
            continue;
        boost::filesystem::rename(path, aside, error);
        // Only a taken name moves on to the next attempt; a rename that fails ends the search with
        // an empty path.
        return error ? boost::filesystem::path() : aside;
    }
    return boost::filesystem::path();
}

bool FileSaver::Remove(const boost::filesystem::path& path)
{
    std::lock_guard<std::mutex> lock(saveMutex);
    writtenTickets[SaveKey(path)] = TakeTicket();
    RemoveStaleTemporaries(path);
    boost::system::error_code error;
    boost::filesystem::remove(path, error);
    return !boost::filesystem::exists(path, error) && !error;
}

// Saves of this process hold the save mutex, so a temporary file seen here belongs to a save that
// was killed before its rename.
void FileSaver::RemoveStaleTemporaries(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    const boost::filesystem::path folder = path.has_parent_path() ? path.parent_path() : boost::filesystem::path(".");
    const std::string target = path.filename().string();
    for (boost::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
    {
        if (IsTemporaryOf(entry->path().filename().string(), target))
        {
            // A separate error code, so a file that cannot be deleted does not end the loop, whose
            // condition tests error.
            boost::system::error_code ignored;
            boost::filesystem::remove(entry->path(), ignored);
        }
    }
}

} // namespace Kavo
