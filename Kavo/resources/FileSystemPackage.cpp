/*
 * Serves a folder of the host file system as a package. Names come in relative to the root and
 * pass through ToHostPath, which refuses those outside the root before the disk is touched; the
 * methods that change files also refuse when the package is read-only. The four public listings
 * share two walkers, one flat and one recursive, and pick files or folders by EntryKind. Once
 * BuildFileCache has filled the cache, FileExists answers from it instead of asking the disk, and
 * cacheMutex guards that set.
 */
#include "Kavo/resources/FileSystemPackage.h"

#include "Kavo/resources/FileSaver.h"
#include "Kavo/resources/FileStream.h"
#include "Kavo/resources/PackageNames.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>

namespace fs = boost::filesystem;

namespace Kavo
{

namespace
{

bool IsKind(const fs::file_status& status, bool wantFolder)
{
    return wantFolder ? fs::is_directory(status) : fs::is_regular_file(status);
}

// The status of a host path; a path that is not there is no error, only "not found".
fs::file_status StatusOf(const fs::path& hostPath, boost::system::error_code& error)
{
    const fs::file_status status = fs::status(hostPath, error);
    if (status.type() == fs::file_not_found)
        error.clear();
    return status;
}

} // namespace

bool CheckFileSystemError(const boost::system::error_code& error)
{
    if (!error)
        return true;
    std::printf("filesystem error: %s\n", error.message().c_str());
    return false;
}

FileSystemPackage::FileSystemPackage(const fs::path& root, bool isReadOnly)
    : Package(PackageType::FileSystem, root), readOnly(isReadOnly)
{
    boost::system::error_code error;
    if (fs::is_directory(GetRootPath(), error))
    {
        valid = true;
        return;
    }
    fs::create_directories(GetRootPath(), error);
    // The folder is looked up again after creation, so the package is valid only when the root
    // really is a folder.
    valid = !error && fs::is_directory(GetRootPath(), error);
}

// hostPath is set only when the result is true. Backslashes become slashes, so "models\a.xml"
// leads to models/a.xml under the root, and an empty name means the root itself.
bool FileSystemPackage::ToHostPath(const std::string& name, fs::path& hostPath) const
{
    if (!IsNameInsideRoot(name))
        return false;
    std::string generic = name;
    std::replace(generic.begin(), generic.end(), '\\', '/');
    hostPath = generic.empty() ? GetRootPath() : GetRootPath() / generic;
    return true;
}

std::unique_ptr<MemoryStream> FileSystemPackage::OpenFile(const std::string& name)
{
    fs::path hostPath;
    if (!ToHostPath(name, hostPath))
        return nullptr;
    FileStream file(hostPath);
    if (!file.IsValid())
        return nullptr;
    return std::make_unique<MemoryStream>(file);
}

bool FileSystemPackage::FileExists(const std::string& name) const
{
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        // An empty cache counts as not built and the disk is asked; otherwise the cache alone
        // decides. The block ends the lock before the disk is queried.
        if (!fileCache.empty())
            return fileCache.count(name) != 0;
    }
    fs::path hostPath;
    if (!ToHostPath(name, hostPath))
        return false;
    boost::system::error_code error;
    const fs::file_status status = StatusOf(hostPath, error);
    return CheckFileSystemError(error) && fs::is_regular_file(status);
}

bool FileSystemPackage::DirectoryExists(const std::string& name) const
{
    fs::path hostPath;
    if (!ToHostPath(name, hostPath))
        return false;
    boost::system::error_code error;
    const fs::file_status status = StatusOf(hostPath, error);
    return CheckFileSystemError(error) && fs::is_directory(status);
}

bool FileSystemPackage::GetFiles(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolder(folder, EntryKind::File, files);
}

bool FileSystemPackage::GetDirectories(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolder(folder, EntryKind::Folder, folders);
}

bool FileSystemPackage::GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolderRecursive(folder, EntryKind::File, files);
}

bool FileSystemPackage::GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolderRecursive(folder, EntryKind::Folder, folders);
}

bool FileSystemPackage::ListFolder(const std::string& folder, EntryKind kind, std::vector<std::string>& names) const
{
    names.clear();
    fs::path hostPath;
    if (!ToHostPath(folder, hostPath))
        return false;
    boost::system::error_code error;
    // A missing folder gives false without a message, because StatusOf clears that error before
    // CheckFileSystemError sees it.
    const fs::file_status status = StatusOf(hostPath, error);
    if (!CheckFileSystemError(error) || !fs::is_directory(status))
        return false;
    for (fs::directory_iterator entry(hostPath, error), end; !error && entry != end; entry.increment(error))
    {
        boost::system::error_code entryError;
        // The status call runs first and sets entryError, so an entry that cannot be queried is
        // skipped and the walk goes on.
        if (IsKind(entry->status(entryError), kind == EntryKind::Folder) && !entryError)
            names.push_back(entry->path().filename().generic_string());
    }
    return true;
}

bool FileSystemPackage::ListFolderRecursive(const std::string& folder, EntryKind kind,
                                            std::vector<std::string>& names) const
{
    names.clear();
    fs::path hostPath;
    if (!ToHostPath(folder, hostPath))
        return false;
    boost::system::error_code error;
    if (!fs::is_directory(hostPath, error))
        return false;
    fs::recursive_directory_iterator entry(hostPath, error), end;
    for (; !error && entry != end; entry.increment(error))
    {
        boost::system::error_code entryError;
        // Names are relative to the listed folder, not to the package root: listing "models" gives
        // "cars/a.xml" for models/cars/a.xml.
        if (IsKind(entry->status(entryError), kind == EntryKind::Folder) && !entryError)
            names.push_back(entry->path().lexically_relative(hostPath).generic_string());
    }
    // A walk that breaks off returns no names at all, so a caller never takes part of the tree for
    // the whole.
    if (error)
    {
        names.clear();
        return false;
    }
    return true;
}

bool FileSystemPackage::WriteFile(const std::string& name, const boost::shared_ptr<MemoryStream>& data)
{
    fs::path hostPath;
    // The tests run left to right, and a name in which SplitPackageName finds no parts is refused,
    // since it names no file to write.
    if (readOnly || !data || !ToHostPath(name, hostPath) || SplitPackageName(name).empty())
        return false;
    return FileSaver::Save(hostPath, *data);
}

bool FileSystemPackage::FileDelete(const std::string& name)
{
    fs::path hostPath;
    if (readOnly || !ToHostPath(name, hostPath))
        return false;
    boost::system::error_code error;
    const fs::file_status status = StatusOf(hostPath, error);
    // Only a regular file passes, which keeps remove_all below from deleting a folder's whole
    // content.
    if (!CheckFileSystemError(error) || !fs::is_regular_file(status))
        return false;
    fs::remove_all(hostPath, error);
    return CheckFileSystemError(error);
}

bool FileSystemPackage::DirectoryCreate(const std::string& name)
{
    fs::path hostPath;
    if (readOnly || !ToHostPath(name, hostPath))
        return false;
    boost::system::error_code error;
    // An existing folder counts as success, so a second call with the same name also returns true.
    if (fs::is_directory(hostPath, error))
        return true;
    fs::create_directories(hostPath, error);
    return !error;
}

bool FileSystemPackage::DirectoryDelete(const std::string& name)
{
    fs::path hostPath;
    if (readOnly || !ToHostPath(name, hostPath))
        return false;
    boost::system::error_code error;
    const fs::file_status status = StatusOf(hostPath, error);
    if (!CheckFileSystemError(error) || !fs::is_directory(status))
        return false;
    // Deletes the folder with everything in it; it does not have to be empty.
    fs::remove_all(hostPath, error);
    return CheckFileSystemError(error);
}

void FileSystemPackage::BuildFileCache()
{
    std::vector<std::string> files;
    // The walk is done before the lock is taken, so FileExists is not held up by it. A failed walk
    // leaves files empty and adds nothing to the cache. Listing from the empty name makes the
    // cached names relative to the root.
    GetFilesRecursive("", files);
    std::lock_guard<std::mutex> lock(cacheMutex);
    fileCache.insert(files.begin(), files.end());
}

} // namespace Kavo
