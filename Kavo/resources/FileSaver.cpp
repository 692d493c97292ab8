#include "Kavo/resources/FileSaver.h"

#include "Kavo/resources/MemoryStream.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cstdio>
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

bool WriteWhole(const boost::filesystem::path& path, const MemoryStream& data)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    bool written = data.GetSize() == 0 || std::fwrite(data.GetData(), data.GetSize(), 1, file) == 1;
    written = std::fclose(file) == 0 && written;
    return written;
}

bool ReplaceThroughTemporaryFile(const boost::filesystem::path& path, const MemoryStream& data)
{
    boost::system::error_code error;
    const boost::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !boost::filesystem::is_directory(folder, error))
    {
        boost::filesystem::create_directories(folder, error);
        if (error)
            return false;
    }
    const boost::filesystem::path temporary =
        boost::filesystem::unique_path(path.string() + ".%%%%-%%%%.tmp", error);
    if (error)
        return false;
    if (WriteWhole(temporary, data))
    {
        boost::filesystem::rename(temporary, path, error);
        if (!error)
            return true;
    }
    boost::filesystem::remove(temporary, error);
    return false;
}

// One key per file, however the path was spelled.
std::string SaveKey(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    const boost::filesystem::path absolute =
        path.is_absolute() ? path : boost::filesystem::current_path(error) / path;
    return absolute.lexically_normal().string();
}

} // namespace

FileSaver::Ticket FileSaver::TakeTicket() { return ++lastTicket; }

bool FileSaver::Save(const boost::filesystem::path& path, const MemoryStream& data, Ticket ticket)
{
    std::lock_guard<std::mutex> lock(saveMutex);
    const std::string key = SaveKey(path);
    auto written = writtenTickets.find(key);
    if (written != writtenTickets.end() && written->second > ticket)
        return true;
    if (!ReplaceThroughTemporaryFile(path, data))
        return false;
    writtenTickets[key] = ticket;
    return true;
}

bool FileSaver::Save(const boost::filesystem::path& path, const MemoryStream& data)
{
    return Save(path, data, TakeTicket());
}

} // namespace Kavo
