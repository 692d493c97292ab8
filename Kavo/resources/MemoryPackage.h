#pragma once

#include "Kavo/resources/MemoryPackageDirectory.h"
#include "Kavo/resources/Package.h"

#include <functional>
#include <mutex>
#include <unordered_map>

namespace Kavo
{

class WorkerPool;

// A package whose folders and files live in memory, loaded from and saved to one host file:
// a folder block is a file count, file records (name, size, bytes), a folder count and folder
// records (name, folder block); integers are 32-bit little-endian.
// Names are looked up exactly as given, never normalised.
class MemoryPackage : public Package
{
public:
    // Valid when the file could be opened; an invalid package is still usable and can be saved.
    MemoryPackage(const boost::filesystem::path& filePath, bool readOnly);
    ~MemoryPackage() override;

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

    bool LoadFromFile();
    // Replaces the tree with the one in the stream. False when the data ended early or is
    // damaged; what was read before stays loaded.
    bool LoadDirectoryTree(Stream& stream);
    // The whole tree in the file format; null when it does not fit in a stream.
    std::unique_ptr<MemoryStream> Serialize() const;
    // A file that did not load completely is never written over: before the first save it is kept
    // whole beside itself (FileSaver::KeepAside, with a warning row), and the tree is saved to a
    // fresh file; when it cannot be kept aside the save is refused with an error row (false).
    bool SaveToFile();
    // Told once, on the main thread, whether the save is on the disk (the file renamed into place).
    using SaveDone = std::function<void(bool saved)>;
    // Serialises now and writes the file on the pool; the package may change or go meanwhile.
    // False when the save is refused (the cases above, or a tree too large to save), with an error
    // row, and `done` is told so at once; otherwise `done` is told by a task of the pool's main
    // thread queue once the write ended (a failed write is an error row of its own).
    bool SaveToFileInParallel(WorkerPool& pool, SaveDone done = SaveDone());
    // The same for any package; packages of other types are left alone (false).
    static bool SaveToFileInParallel(Package& package, WorkerPool& pool, SaveDone done = SaveDone());

    void SetSaveOnDestroy(bool save = true) { saveOnDestroy = save; }
    // False after a load that stopped early, until the damaged file is kept aside by a save.
    bool IsLoadComplete() const { return loadComplete; }
    const boost::filesystem::path& GetFilePath() const { return filePath; }

private:
    friend class MemoryPackageDirectory;

    using Elements = std::vector<std::string>;

    // Records made while loading; null for a name that cannot be one (damage).
    MemoryPackageFile* CreateLoadedFile(MemoryPackageDirectory& parent, const std::string& name);
    MemoryPackageDirectory* CreateLoadedDirectory(MemoryPackageDirectory& parent, const std::string& name);

    MemoryPackageFile& CreateFile(MemoryPackageDirectory& parent, const std::string& name);
    MemoryPackageDirectory& CreateDirectory(MemoryPackageDirectory& parent, const std::string& name);
    MemoryPackageDirectory& GetOrCreateDirectory(const Elements& elements);
    void DestroyFile(MemoryPackageFile& file);
    void DestroyDirectory(MemoryPackageDirectory& directory);
    void ClearDirectory(MemoryPackageDirectory& directory);
    void Unindex(MemoryPackageDirectory& directory);

    const MemoryPackageDirectory* FindDirectory(const std::string& name) const;
    // Clears `names` and adds the names of a folder's files or subfolders (addNames), with those
    // of every folder below it when recursive; false for a missing folder.
    using AddNames = void (*)(const MemoryPackageDirectory& directory, const std::string& prefix,
                              std::vector<std::string>& names);
    bool ListFolder(const std::string& folder, bool recursive, AddNames addNames, std::vector<std::string>& names) const;
    std::unique_ptr<MemoryStream> SerializeLocked() const;
    // False when the file may not be written: it did not load completely and could not be kept aside.
    bool MayWriteFile();

    boost::filesystem::path filePath;
    bool readOnly;
    bool saveOnDestroy = false;
    bool loadComplete = true;
    std::unique_ptr<MemoryPackageDirectory> root;
    std::unordered_map<std::string, MemoryPackageDirectory*> directoryIndex;
    std::unordered_map<std::string, MemoryPackageFile*> fileIndex;
    mutable std::mutex treeMutex;
};

} // namespace Kavo
