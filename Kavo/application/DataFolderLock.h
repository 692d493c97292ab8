#pragma once

#include <boost/filesystem/path.hpp>

namespace Kavo
{

// One game per data folder: the lock file in that folder, opened exclusively while this object
// lives. Any other game that would use the same folder finds it taken, whatever its environment.
class DataFolderLock
{
public:
    explicit DataFolderLock(const boost::filesystem::path& folder);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    // Another game holds the folder. A lock file that cannot be made (a folder that cannot be
    // written) is no other game: the game runs without the lock, with a warning row.
    bool IsTakenByAnotherGame() const { return takenByAnother; }

    static const char* const FileName;

private:
    void* handle = nullptr;
    bool takenByAnother = false;
};

} // namespace Kavo
