/*
 * Keeps a tree of folders and files in memory and answers package calls from it, with two maps
 * from full path to record so that a lookup needs no walk. The root directory owns the records
 * through nested lists while the maps hold plain pointers, so the helpers that create and destroy
 * records change list and map together. Those helpers expect treeMutex to be held by the public
 * call that uses them. Loading reads the host file into a stream that the directories parse
 * recursively; saving turns the tree into bytes under the lock and writes the file after releasing
 * it.
 */
#include "Kavo/resources/MemoryPackage.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/WorkerPool.h"
#include "Kavo/resources/FileSaver.h"
#include "Kavo/resources/FileStream.h"
#include "Kavo/resources/PackageNames.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace Kavo
{

namespace
{

// The root's path is empty, so its children get no leading slash: "" and "maps" give "maps", then
// "maps" and "a.txt" give "maps/a.txt". Both index maps use keys of this form.
std::string ChildPath(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// A name read from a file must be one element, or the index would no longer match the tree;
// "", "." and ".." name no record of their own.
bool IsRecordName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Finds the owner by address, not by name, and frees the record with it, so the caller's reference
// is dangling afterwards.
template <typename Records, typename Record>
void EraseRecord(Records& records, const Record& record)
{
    records.remove_if([&](const auto& owned) { return owned.get() == &record; });
}

} // namespace

MemoryPackage::MemoryPackage(const boost::filesystem::path& path, bool isReadOnly)
    : Package(PackageType::Memory, path), filePath(path), readOnly(isReadOnly),
      root(std::make_unique<MemoryPackageDirectory>(*this, nullptr, "", ""))
{
    // The root is indexed here and not through CreateDirectory, as it has no parent list to join.
    // ClearDirectory leaves this entry in place, so it lasts as long as the package.
    directoryIndex[""] = root.get();
    // A damaged file still counts as valid here, because LoadFromFile returns false only when the
    // file cannot be opened; loadComplete tells the damaged case apart.
    valid = LoadFromFile();
}

MemoryPackage::~MemoryPackage()
{
    // Without SetSaveOnDestroy, changes not yet saved are dropped with the package. A destructor
    // has no result to return, so a failure can only be logged.
    if (saveOnDestroy && !SaveToFile())
        GetLog()->WriteError("Memory package \"" + filePath.string() + "\" could not be saved");
}

bool MemoryPackage::LoadFromFile()
{
    FileStream file(filePath);
    if (!file.IsValid())
        return false;
    MemoryStream contents(file);
    // A short read is caught by comparing sizes, and then the tree is not touched at all. Damage
    // found while parsing leaves the records read up to that point.
    if (contents.GetSize() != file.GetLength() || !LoadDirectoryTree(contents))
    {
        loadComplete = false;
        GetLog()->WriteError("Memory package file \"" + filePath.string() + "\" is damaged: loaded " +
                             std::to_string(contents.GetPosition()) + " of " + std::to_string(file.GetLength()) +
                             " bytes");
    }
    return true;
}

bool MemoryPackage::LoadDirectoryTree(Stream& stream)
{
    // Held for the whole parse: the directories call back into CreateLoadedFile and
    // CreateLoadedDirectory, which must not lock again because the mutex is not recursive.
    std::lock_guard<std::mutex> lock(treeMutex);
    // Without this the stream would be merged into the old tree, since loaded folders join
    // existing ones of the same path.
    ClearDirectory(*root);
    // An empty file is an empty package.
    return stream.GetBytesLeft() == 0 || root->Read(stream, 0);
}

// A later record of a name replaces the earlier one, as a later ZIP entry does.
MemoryPackageFile* MemoryPackage::CreateLoadedFile(MemoryPackageDirectory& parent, const std::string& name)
{
    // Null makes the reading directory stop and report damage.
    if (!IsRecordName(name))
        return nullptr;
    auto existing = fileIndex.find(ChildPath(parent.GetPath(), name));
    if (existing != fileIndex.end())
        DestroyFile(*existing->second);
    return &CreateFile(parent, name);
}

// Folder records of one name are one folder: the later adds to what the earlier held.
MemoryPackageDirectory* MemoryPackage::CreateLoadedDirectory(MemoryPackageDirectory& parent, const std::string& name)
{
    if (!IsRecordName(name))
        return nullptr;
    auto existing = directoryIndex.find(ChildPath(parent.GetPath(), name));
    return existing != directoryIndex.end() ? existing->second : &CreateDirectory(parent, name);
}

// Does not look for an existing record of that path. Callers destroy it first; otherwise the old
// one would stay in the list while the index pointed to the new one.
MemoryPackageFile& MemoryPackage::CreateFile(MemoryPackageDirectory& parent, const std::string& name)
{
    const std::string path = ChildPath(parent.GetPath(), name);
    parent.GetFiles().push_back(std::make_unique<MemoryPackageFile>(parent, name, path));
    MemoryPackageFile& file = *parent.GetFiles().back();
    // The pointer stays good while the list changes, because the record is a heap object owned by
    // the list's unique_ptr.
    fileIndex[path] = &file;
    return file;
}

MemoryPackageDirectory& MemoryPackage::CreateDirectory(MemoryPackageDirectory& parent, const std::string& name)
{
    const std::string path = ChildPath(parent.GetPath(), name);
    parent.GetDirectories().push_back(std::make_unique<MemoryPackageDirectory>(*this, &parent, name, path));
    MemoryPackageDirectory& directory = *parent.GetDirectories().back();
    directoryIndex[path] = &directory;
    return directory;
}

// Walks down from the root one element at a time. With only "a" present, {"a", "b"} finds "a" and
// then creates "a/b"; an empty list gives the root itself.
MemoryPackageDirectory& MemoryPackage::GetOrCreateDirectory(const Elements& elements)
{
    MemoryPackageDirectory* directory = root.get();
    for (const std::string& element : elements)
    {
        auto found = directoryIndex.find(ChildPath(directory->GetPath(), element));
        directory = found != directoryIndex.end() ? found->second : &CreateDirectory(*directory, element);
    }
    return *directory;
}

void MemoryPackage::DestroyFile(MemoryPackageFile& file)
{
    // The index entry goes first, since its key is read from the record that the next step frees.
    fileIndex.erase(file.GetPath());
    EraseRecord(file.GetParent().GetFiles(), file);
}

// Empties a folder but keeps the folder and its own index entry, unlike Unindex, which removes
// that entry too. The index is cleaned before the lists are cleared, while the paths can still be
// read.
void MemoryPackage::ClearDirectory(MemoryPackageDirectory& directory)
{
    for (const auto& file : directory.GetFiles())
        fileIndex.erase(file->GetPath());
    for (const auto& child : directory.GetDirectories())
        Unindex(*child);
    directory.GetFiles().clear();
    directory.GetDirectories().clear();
}

// Removes a whole subtree from both maps and frees nothing; the caller then drops the owning list
// entry, which destroys the subtree.
void MemoryPackage::Unindex(MemoryPackageDirectory& directory)
{
    for (const auto& file : directory.GetFiles())
        fileIndex.erase(file->GetPath());
    for (const auto& child : directory.GetDirectories())
        Unindex(*child);
    directoryIndex.erase(directory.GetPath());
}

void MemoryPackage::DestroyDirectory(MemoryPackageDirectory& directory)
{
    if (!directory.GetParent())
    {
        ClearDirectory(directory); // the root itself stays
        return;
    }
    Unindex(directory);
    EraseRecord(directory.GetParent()->GetDirectories(), directory);
}

// Takes no lock, so the caller must hold treeMutex for as long as it uses the result.
const MemoryPackageDirectory* MemoryPackage::FindDirectory(const std::string& name) const
{
    if (!IsNameInsideRoot(name))
        return nullptr;
    auto found = directoryIndex.find(name);
    return found == directoryIndex.end() ? nullptr : found->second;
}

std::unique_ptr<MemoryStream> MemoryPackage::OpenFile(const std::string& name)
{
    std::lock_guard<std::mutex> lock(treeMutex);
    auto found = IsNameInsideRoot(name) ? fileIndex.find(name) : fileIndex.end();
    // A record that has no data stream gives null just as a missing name does.
    if (found == fileIndex.end() || !found->second->GetData())
        return nullptr;
    const MemoryStream& data = *found->second->GetData();
    // The caller gets a stream object of its own, so its read position is independent of the
    // record and of other openers.
    return std::make_unique<MemoryStream>(data.GetData(), data.GetSize());
}

bool MemoryPackage::FileExists(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(treeMutex);
    return IsNameInsideRoot(name) && fileIndex.count(name) != 0;
}

bool MemoryPackage::DirectoryExists(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(treeMutex);
    return FindDirectory(name) != nullptr;
}

namespace
{

// Pre-order walk below `start`, calling visit(folder, path relative to start) for each folder.
template <typename Visit>
void WalkBelow(const MemoryPackageDirectory& start, Visit visit)
{
    std::vector<std::pair<const MemoryPackageDirectory*, std::string>> stack;
    // Children are pushed in reverse so that the first is popped first. For a (holding x and y)
    // and b, the visits are a, a/x, a/y, b.
    for (auto it = start.GetDirectories().rbegin(); it != start.GetDirectories().rend(); ++it)
        stack.emplace_back(it->get(), (*it)->GetName());
    while (!stack.empty())
    {
        // Taken by value, because pop_back destroys the stack element before the visit.
        auto [directory, relative] = stack.back();
        stack.pop_back();
        visit(*directory, relative);
        const auto& children = directory->GetDirectories();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(it->get(), relative + "/" + (*it)->GetName());
    }
}

void AddFileNames(const MemoryPackageDirectory& directory, const std::string& prefix, std::vector<std::string>& names)
{
    for (const auto& file : directory.GetFiles())
        names.push_back(prefix + file->GetName());
}

void AddDirectoryNames(const MemoryPackageDirectory& directory, const std::string& prefix, std::vector<std::string>& names)
{
    for (const auto& child : directory.GetDirectories())
        names.push_back(prefix + child->GetName());
}

} // namespace

bool MemoryPackage::GetFiles(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolder(folder, false, &AddFileNames, files);
}

bool MemoryPackage::GetDirectories(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolder(folder, false, &AddDirectoryNames, folders);
}

bool MemoryPackage::GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolder(folder, true, &AddFileNames, files);
}

bool MemoryPackage::GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolder(folder, true, &AddDirectoryNames, folders);
}

bool MemoryPackage::ListFolder(const std::string& folder, bool recursive, AddNames addNames,
                               std::vector<std::string>& names) const
{
    std::lock_guard<std::mutex> lock(treeMutex);
    names.clear();
    const MemoryPackageDirectory* directory = FindDirectory(folder);
    if (!directory)
        return false;
    // The folder's own names come first without a prefix, and WalkBelow does not visit the start
    // folder again. In a recursive folder listing a parent therefore precedes its children: a, b,
    // a/x.
    addNames(*directory, "", names);
    if (recursive)
        WalkBelow(*directory, [&](const MemoryPackageDirectory& reached, const std::string& relative) {
            addNames(reached, relative + "/", names);
        });
    return true;
}

bool MemoryPackage::WriteFile(const std::string& name, const boost::shared_ptr<MemoryStream>& data)
{
    std::lock_guard<std::mutex> lock(treeMutex);
    Elements elements = SplitPackageName(name);
    // Checked before GetOrCreateDirectory, so a refused write leaves no new folders behind.
    if (readOnly || !IsNameInsideRoot(name) || elements.empty())
        return false;
    const std::string fileName = elements.back();
    elements.pop_back();
    MemoryPackageDirectory& parent = GetOrCreateDirectory(elements);
    // Writing a file again moves it to the end of its folder's list.
    auto existing = fileIndex.find(ChildPath(parent.GetPath(), fileName));
    if (existing != fileIndex.end())
        DestroyFile(*existing->second);
    // Null data is accepted and makes a record without a stream.
    CreateFile(parent, fileName).SetData(data.get());
    return true;
}

bool MemoryPackage::FileDelete(const std::string& name)
{
    std::lock_guard<std::mutex> lock(treeMutex);
    auto found = IsNameInsideRoot(name) ? fileIndex.find(name) : fileIndex.end();
    if (readOnly || found == fileIndex.end())
        return false;
    DestroyFile(*found->second);
    return true;
}

bool MemoryPackage::DirectoryCreate(const std::string& name)
{
    std::lock_guard<std::mutex> lock(treeMutex);
    if (readOnly || !IsNameInsideRoot(name))
        return false;
    // An existing folder is left as it is and still counts as success.
    if (directoryIndex.count(name) == 0)
        GetOrCreateDirectory(SplitPackageName(name));
    return true;
}

bool MemoryPackage::DirectoryDelete(const std::string& name)
{
    std::lock_guard<std::mutex> lock(treeMutex);
    auto found = IsNameInsideRoot(name) ? directoryIndex.find(name) : directoryIndex.end();
    if (readOnly || found == directoryIndex.end())
        return false;
    // Takes everything below the folder with it.
    DestroyDirectory(*found->second);
    return true;
}

std::unique_ptr<MemoryStream> MemoryPackage::Serialize() const
{
    std::lock_guard<std::mutex> lock(treeMutex);
    return SerializeLocked();
}

std::unique_ptr<MemoryStream> MemoryPackage::SerializeLocked() const
{
    // The caller holds treeMutex. The root's block is written without a name, which is how
    // LoadDirectoryTree reads it back.
    auto stream = std::make_unique<MemoryStream>(MemoryStream::Preallocate());
    if (!root->Write(*stream))
        return nullptr;
    return stream;
}

// Writing back a tree that was only partly read would cut the player's data.
bool MemoryPackage::MayWriteFile()
{
    if (loadComplete)
        return true;
    // A file removed since it was read has nothing left to cut.
    boost::system::error_code error;
    // exists() also gives false when the status could not be read, so only a clear code or "no
    // such file" counts as removed; other errors go on to KeepAside.
    if (!boost::filesystem::exists(filePath, error) &&
        (!error || error == boost::system::errc::no_such_file_or_directory))
    {
        loadComplete = true;
        return true;
    }
    const boost::filesystem::path aside = FileSaver::KeepAside(filePath);
    if (aside.empty())
    {
        GetLog()->WriteError("Memory package \"" + filePath.string() +
                             "\" is not saved: its file did not load completely and could not be kept aside");
        return false;
    }
    GetLog()->WriteWarning("Memory package file \"" + filePath.string() + "\" did not load completely; it is kept as \"" +
                           aside.string() + "\" and the package is saved to a new file");
    // Later saves now replace the new file directly and do not set another one aside.
    loadComplete = true;
    return true;
}

bool MemoryPackage::SaveToFile()
{
    if (!MayWriteFile())
        return false;
    std::unique_ptr<MemoryStream> data = Serialize();
    return data && FileSaver::Save(filePath, *data);
}

bool MemoryPackage::SaveToFileInParallel(WorkerPool& pool, SaveDone done)
{
    // Serialising comes before MayWriteFile, so a tree that does not fit leaves a damaged file
    // where it is.
    std::shared_ptr<MemoryStream> data = Serialize();
    if (!data)
        GetLog()->WriteError("Memory package \"" + filePath.string() + "\" is too large to be saved");
    if (!data || !MayWriteFile())
    {
        if (done)
            done(false);
        return false;
    }
    // Taken on the calling thread, so tickets follow the order of the calls and not the order in
    // which workers start.
    const FileSaver::Ticket ticket = FileSaver::TakeTicket();
    // The waiter (a script's function, say) is only ever touched on the main thread: the worker
    // hands it on to the main thread's queue without keeping a copy.
    auto waiter = done ? std::make_shared<SaveDone>(std::move(done)) : nullptr;
    // The task holds its own bytes and path and never touches the package. The pool is held by
    // reference and must outlive the task; mutable allows the waiter to be moved out.
    pool.RunInParallel([data, path = filePath, ticket, &pool, waiter]() mutable {
        const bool saved = FileSaver::Save(path, *data, ticket);
        if (!saved)
            GetLog()->WriteError("Memory package \"" + path.string() + "\" could not be saved");
        if (waiter)
            pool.RunInMainThread([waiter = std::move(waiter), saved] { (*waiter)(saved); });
    });
    return true;
}

bool MemoryPackage::SaveToFileInParallel(Package& package, WorkerPool& pool, SaveDone done)
{
    // The cast relies on the type tag that the constructor hands to Package.
    if (package.GetType() == PackageType::Memory)
        return static_cast<MemoryPackage&>(package).SaveToFileInParallel(pool, std::move(done));
    if (done)
        done(false);
    return false;
}

} // namespace Kavo
