#pragma once

#include "Kavo/resources/FileStream.h"
#include "Kavo/resources/Package.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace Kavo
{

class ZipCentralDirectory;

// A read-only package over a ZIP archive, or over a folder inside one. Only stored entries
// can be opened. The index is built once; OpenFile reads the archive under a mutex.
class ZipPackage : public Package
{
public:
    ZipPackage(const boost::filesystem::path& archivePath, const boost::filesystem::path& innerPath);

    bool IsReadOnly() const override { return true; }
    std::unique_ptr<MemoryStream> OpenFile(const std::string& name) override;
    bool FileExists(const std::string& name) const override;
    bool GetFiles(const std::string& folder, std::vector<std::string>& files) const override;
    bool GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const override;
    bool WriteFile(const std::string&, const boost::shared_ptr<MemoryStream>&) override { return false; }
    bool FileDelete(const std::string&) override { return false; }
    bool DirectoryExists(const std::string& name) const override;
    bool GetDirectories(const std::string& folder, std::vector<std::string>& folders) const override;
    bool GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const override;
    bool DirectoryCreate(const std::string&) override { return false; }
    bool DirectoryDelete(const std::string&) override { return false; }

    struct FileEntry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint64_t size = 0; // bytes of data in the archive
        std::uint64_t uncompressedSize = 0;
        std::uint64_t localHeaderOffset = 0;
    };

    struct FolderNode
    {
        std::string path; // relative to the inner folder, "" for the inner folder itself
        std::string name;
        std::vector<FolderNode*> folders;
        std::vector<FileEntry*> files;
    };

private:
    bool ReadCentralDirectory(const boost::filesystem::path& innerPath);
    // One warning row when entries were left out: a directory cut short, names leading outside.
    void ReportPartialRead(const ZipCentralDirectory& directory, std::size_t escaping) const;
    void AddEntry(const std::string& name, const FileEntry& entry);
    FolderNode& GetOrCreateFolder(const std::string& path);
    const FolderNode* FindFolder(const std::string& name) const;
    // Clears `names` and adds to them what addNames lists of the folder (names relative to it);
    // false for a missing folder.
    using AddNames = void (*)(const FolderNode& folder, std::vector<std::string>& names);
    bool ListFolder(const std::string& folder, AddNames addNames, std::vector<std::string>& names) const;

    boost::filesystem::path archivePath;
    std::unique_ptr<FileStream> archive;
    std::list<FolderNode> folderNodes;
    std::list<FileEntry> fileEntries;
    std::unordered_map<std::string, FolderNode*> folderIndex;
    std::unordered_map<std::string, FileEntry*> fileIndex;
    std::mutex readMutex;
};

} // namespace Kavo
