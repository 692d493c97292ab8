#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>

namespace Kavo
{

class MemoryStream;

// Writes whole host files safely: the bytes go to a temporary file beside the target, which is
// synced to the disk and then renamed over the target, and the folder is synced after the rename,
// so an interrupted save or a crash never leaves a cut or empty file. Temporary files of the same
// target that a killed save left behind are removed by the next save. Saves run one at a time,
// and a save whose data was taken earlier never replaces a file written from later data (two
// background saves of one file may reach the disk in either order).
class FileSaver
{
public:
    using Ticket = std::uint64_t;

    // Taken when the data to save is fixed, on the thread that owns that data.
    static Ticket TakeTicket();

    // Creates the missing folders of the path, then writes the stream's bytes from 0 to its size.
    // A save whose ticket is older than the last one written for the path is skipped (true).
    static bool Save(const boost::filesystem::path& path, const MemoryStream& data, Ticket ticket);
    static bool Save(const boost::filesystem::path& path, const MemoryStream& data);

    // Renames a damaged file to the first free "<name>.damaged", "<name>.damaged2", ... beside it
    // (at most 100 tries), so that a new file can take its name; the new path, or an empty one when
    // the file could not be kept aside.
    static boost::filesystem::path KeepAside(const boost::filesystem::path& path);

    // Removes the file with the temporary files that killed saves of it left; a save whose data was
    // taken before this call no longer writes the file. False when the file is still there.
    static bool Remove(const boost::filesystem::path& path);

private:
    static void RemoveStaleTemporaries(const boost::filesystem::path& path);
};

} // namespace Kavo
