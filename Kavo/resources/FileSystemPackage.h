#pragma once

#include "Kavo/resources/Package.h"

#include <mutex>
#include <unordered_set>

namespace boost::system
{
class error_code;
}

namespace Kavo
{

// True when the code is clear; otherwise prints "filesystem error: <message>" and returns false.
bool CheckFileSystemError(const boost::system::error_code& error);

// A package over a folder of the host file system.
class FileSystemPackage : public Package
{
public:
    // Creates the root folder (with its parents) when it does not exist.
    FileSystemPackage(const boost::filesystem::path& rootPath, bool readOnly);

    bool IsReadOnly() const override { return readOnly; }
    std::unique_ptr<MemoryStream> OpenFile(const std::string& name) override;
    bool FileExists(const std::string& name) const override;
    bool GetFiles(const std::string& folder, std::vector<std::string>& files) const override;
    bool GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const override;
    bool WriteFile(const std::string& name, const boost::shared_ptr<MemoryStream>& data) override;
    bool FileDelete(const std::string& name) override;
    bool DirectoryExists(const std::string& name) const override;
    bool GetDirectories(const std::string& folder, std::vector<std::string>& folders) const override;
    bool GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const override;
    bool DirectoryCreate(const std::string& name) override;
    bool DirectoryDelete(const std::string& name) override;

    // Remembers every file name now below the root; FileExists then answers from memory only.
    // Meant for read-only packages: later writes and deletes do not update it.
    void BuildFileCache();

private:
    enum class EntryKind
    {
        File,
        Folder,
    };

    // root/name, or false for names that would leave the root.
    bool ToHostPath(const std::string& name, boost::filesystem::path& hostPath) const;
    bool ListFolder(const std::string& folder, EntryKind kind, std::vector<std::string>& names) const;
    bool ListFolderRecursive(const std::string& folder, EntryKind kind, std::vector<std::string>& names) const;

    bool readOnly;
    mutable std::mutex cacheMutex;
    std::unordered_set<std::string> fileCache;
};

} // namespace Kavo
