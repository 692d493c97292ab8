/*
 * Mounts a ZIP archive, or one folder inside it, as a read-only tree of files and folders. The
 * constructor opens the archive and reads its central directory, and each accepted entry goes into
 * two indexes, one by file path and one by folder path. Existence checks and listings are answered
 * from these indexes without touching the archive. Opening a file goes back to the archive, checks
 * the local header and copies the data into memory. The indexes and folder lists hold pointers to
 * stored nodes, so the containers must keep their elements in place as they grow.
 */
#include "Kavo/resources/ZipPackage.h"

#include "Kavo/application/Log.h"
#include "Kavo/resources/PackageNames.h"
#include "Kavo/resources/ZipCentralDirectory.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <limits>

namespace fs = boost::filesystem;

namespace Kavo
{

namespace
{

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint64_t LocalHeaderSize = 30;
constexpr std::uint16_t StoredMethod = 0;

std::uint16_t U16(const unsigned char* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

std::uint32_t U32(const unsigned char* bytes) { return std::uint32_t(U16(bytes)) | std::uint32_t(U16(bytes + 2)) << 16; }

// A count of 0 gives the empty path, which stands for the root. For a, b and c with a count of 2
// the result is "a/b".
std::string JoinElements(const std::vector<std::string>& elements, std::size_t count)
{
    std::string joined;
    for (std::size_t i = 0; i < count; ++i)
        joined += (i ? "/" : "") + elements[i];
    return joined;
}

// Paths in the indexes have no leading slash, so names directly in the root are not joined to
// anything.
std::string Child(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace

ZipPackage::ZipPackage(const fs::path& archiveFile, const fs::path& innerPath)
    : Package(PackageType::Zip, innerPath.empty() ? archiveFile : archiveFile / DropTrailingSeparator(innerPath)),
      archivePath(archiveFile)
{
    // The error_code form keeps a missing path from throwing. A path that is not a regular file
    // ends the constructor without a log row, while an archive that cannot be opened gets a
    // warning.
    boost::system::error_code error;
    if (!fs::is_regular_file(archivePath, error) || error)
        return;
    archive = std::make_unique<FileStream>(archivePath);
    if (!archive->IsValid())
    {
        GetLog()->WriteWarning("ZIP archive \"" + archivePath.string() + "\" cannot be read; nothing of it is mounted");
        return;
    }
    valid = ReadCentralDirectory(innerPath);
}

bool ZipPackage::ReadCentralDirectory(const fs::path& innerPath)
{
    ZipCentralDirectory directory;
    if (!directory.Read(*archive, archive->GetLength()))
    {
        GetLog()->WriteWarning("ZIP archive \"" + archivePath.string() + "\" is refused (" + directory.GetRefusal() +
                               "); nothing of it is mounted");
        return false;
    }
    // Makes the root first, so it exists even when no entry falls under the inner path.
    GetOrCreateFolder("");
    std::string prefix = NormalizeFolderPath(innerPath.generic_string());
    // The slash makes the comparison stop at a folder border: with "data/" an entry "database/x"
    // does not match.
    if (!prefix.empty())
        prefix += "/";
    std::size_t escaping = 0;
    for (const ZipCentralDirectory::Entry& record : directory.GetEntries())
    {
        // Separators are unified before the name is tested and compared, so both steps see forward
        // slashes only.
        std::string name = record.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        // An entry that names its way out of the archive is no part of it.
        if (!IsNameInsideRoot(name))
        {
            ++escaping;
            continue;
        }
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Names become relative to the mounted folder: with the prefix "data/", "data/a.txt" turns
        // into "a.txt".
        name.erase(0, prefix.size());
        FileEntry entry;
        entry.method = record.method;
        // This size is the one in the archive; OpenFile compares it with the uncompressed size.
        // The name is left empty here and is set by AddEntry.
        entry.size = record.compressedSize;
        entry.uncompressedSize = record.uncompressedSize;
        entry.localHeaderOffset = record.localHeaderOffset;
        AddEntry(name, entry);
    }
    ReportPartialRead(directory, escaping);
    return true;
}

void ZipPackage::ReportPartialRead(const ZipCentralDirectory& directory, std::size_t escaping) const
{
    // Includes the entries dropped for their names, so the subtraction in the message cannot wrap.
    // With 10 announced, 8 read and 1 escaping, the row says 7 of 10. Entries outside the inner
    // path still count as kept.
    const std::uint64_t read = directory.GetEntries().size();
    const std::uint64_t announced = directory.GetAnnouncedCount();
    if (read == announced && escaping == 0)
        return;
    std::string why;
    if (read < announced)
        why = "its directory is cut short";
    if (escaping)
        why += std::string(why.empty() ? "" : ", and ") + std::to_string(escaping) +
               (escaping == 1 ? " entry names a place" : " entries name places") + " outside the archive";
    GetLog()->WriteWarning("ZIP archive \"" + archivePath.string() + "\" is read in part (" + why + "): " +
                           std::to_string(read - escaping) + " of " + std::to_string(announced) +
                           " entries are kept");
}

void ZipPackage::AddEntry(const std::string& name, const FileEntry& entry)
{
    const std::vector<std::string> elements = SplitPackageName(name);
    if (elements.empty())
        return;
    // A trailing slash marks a folder entry. Creating it even without files is what makes empty
    // folders visible.
    if (name.back() == '/')
    {
        GetOrCreateFolder(JoinElements(elements, elements.size()));
        return;
    }
    FolderNode& parent = GetOrCreateFolder(JoinElements(elements, elements.size() - 1));
    // The later entry of a name is the one that opens; the name stays listed once.
    auto existing = fileIndex.find(Child(parent.path, elements.back()));
    // The stored node is overwritten in place, so the pointers in the index and in the parent's
    // list stay good.
    if (existing != fileIndex.end())
    {
        *existing->second = entry;
        // The assignment has just replaced the name with the empty one of the incoming entry, so
        // it is set again.
        existing->second->name = elements.back();
        return;
    }
    fileEntries.push_back(entry);
    // From here on the index and the parent folder refer to the stored element, not to the
    // parameter.
    FileEntry& file = fileEntries.back();
    file.name = elements.back();
    fileIndex[Child(parent.path, file.name)] = &file;
    parent.files.push_back(&file);
}

// Archives need not list folders as entries of their own: missing ancestors are made here.
ZipPackage::FolderNode& ZipPackage::GetOrCreateFolder(const std::string& path)
{
    auto found = folderIndex.find(path);
    if (found != folderIndex.end())
        return *found->second;
    const std::size_t slash = path.rfind('/');
    // Recurses towards the root: "a/b/c" asks for "a/b", then "a", then the empty path, which has
    // no parent and ends it. This has to happen before the node is added, or back() below could
    // give an ancestor.
    FolderNode* parent = path.empty() ? nullptr : &GetOrCreateFolder(slash == std::string::npos ? "" : path.substr(0, slash));
    folderNodes.push_back(FolderNode{path, slash == std::string::npos ? path : path.substr(slash + 1), {}, {}});
    FolderNode& node = folderNodes.back();
    folderIndex[path] = &node;
    if (parent)
        parent->folders.push_back(&node);
    return node;
}

const ZipPackage::FolderNode* ZipPackage::FindFolder(const std::string& name) const
{
    // A name that leads out of the root gives the same null as an unknown folder.
    if (!IsNameInsideRoot(name))
        return nullptr;
    auto found = folderIndex.find(NormalizeFolderPath(name));
    return found == folderIndex.end() ? nullptr : found->second;
}

bool ZipPackage::FileExists(const std::string& name) const
{
    // The name is looked up as given, while folder names go through NormalizeFolderPath first.
    return IsNameInsideRoot(name) && fileIndex.count(name) != 0;
}

bool ZipPackage::DirectoryExists(const std::string& name) const { return FindFolder(name) != nullptr; }

namespace
{

using Names = std::vector<std::string>;

// Depth first, pre-order: visit(folder, its path relative to start) for each folder below start.
template <typename Visit>
void WalkBelow(const ZipPackage::FolderNode& start, Visit visit)
{
    // Drops the start path and its slash: below "data", the folder "data/maps" is passed on as
    // "maps". The root has nothing to drop.
    const std::size_t cut = start.path.empty() ? 0 : start.path.size() + 1;
    // Pushed in reverse so that the first child is on top. If a and b are below the start and c is
    // in a, the visits come in the order a, c, b.
    std::vector<const ZipPackage::FolderNode*> stack(start.folders.rbegin(), start.folders.rend());
    while (!stack.empty())
    {
        const ZipPackage::FolderNode* node = stack.back();
        stack.pop_back();
        visit(*node, node->path.substr(cut));
        stack.insert(stack.end(), node->folders.rbegin(), node->folders.rend());
    }
}

void AddFileNames(const ZipPackage::FolderNode& folder, const std::string& prefix, Names& names)
{
    for (const ZipPackage::FileEntry* file : folder.files)
        names.push_back(prefix + file->name);
}

void AddOwnFileNames(const ZipPackage::FolderNode& folder, Names& names) { AddFileNames(folder, "", names); }

void AddOwnFolderNames(const ZipPackage::FolderNode& folder, Names& names)
{
    for (const ZipPackage::FolderNode* child : folder.folders)
        names.push_back(child->name);
}

void AddAllFileNames(const ZipPackage::FolderNode& start, Names& names)
{
    // Files of the start folder are listed by bare name, those further down with their relative
    // path, such as "maps/x.txt".
    AddFileNames(start, "", names);
    WalkBelow(start, [&](const ZipPackage::FolderNode& node, const std::string& relative) {
        AddFileNames(node, relative + "/", names);
    });
}

void AddAllFolderPaths(const ZipPackage::FolderNode& start, Names& names)
{
    WalkBelow(start, [&](const ZipPackage::FolderNode&, const std::string& relative) { names.push_back(relative); });
}

} // namespace

bool ZipPackage::GetFiles(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolder(folder, &AddOwnFileNames, files);
}

bool ZipPackage::GetDirectories(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolder(folder, &AddOwnFolderNames, folders);
}

bool ZipPackage::GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const
{
    return ListFolder(folder, &AddAllFileNames, files);
}

bool ZipPackage::GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const
{
    return ListFolder(folder, &AddAllFolderPaths, folders);
}

bool ZipPackage::ListFolder(const std::string& folder, AddNames addNames, std::vector<std::string>& names) const
{
    // Cleared before the search, so an unknown folder leaves an empty list and false, while an
    // empty folder gives an empty list and true.
    names.clear();
    const FolderNode* node = FindFolder(folder);
    if (!node)
        return false;
    addNames(*node, names);
    return true;
}

std::unique_ptr<MemoryStream> ZipPackage::OpenFile(const std::string& name)
{
    if (!IsNameInsideRoot(name))
        return nullptr;
    // The archive stream has a single read position, so each Seek must stay together with its Read
    // when several threads open files.
    std::lock_guard<std::mutex> lock(readMutex);
    auto found = fileIndex.find(name);
    if (found == fileIndex.end())
        return nullptr;
    const FileEntry& entry = *found->second;
    // Only data stored without compression is opened, and for it both sizes must agree. The upper
    // limit comes from the 32-bit size of the stream and of Read.
    if (entry.method != StoredMethod || entry.size != entry.uncompressedSize ||
        entry.size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;

    const std::uint64_t length = archive->GetLength();
    unsigned char header[LocalHeaderSize];
    // In an archive of 1000 bytes the header may start at 970 at most. The min keeps the
    // subtraction from wrapping in one shorter than a header; the Read below then fails.
    if (entry.localHeaderOffset > length - std::min(length, LocalHeaderSize))
        return nullptr;
    archive->Seek(static_cast<std::int64_t>(entry.localHeaderOffset), Stream::FromStart);
    if (!archive->Read(header, sizeof header) || U32(header) != LocalHeaderSignature)
        return nullptr;
    // The name and extra lengths are taken from the local header, as its extra field may differ in
    // length from the one in the directory. A header at 1000 with a name of 8 bytes and no extra
    // field puts the data at 1038.
    const std::uint64_t dataOffset = entry.localHeaderOffset + LocalHeaderSize + U16(header + 26) + U16(header + 28);
    // Comparing with the remaining length avoids a sum that could overflow, and the first test
    // keeps the subtraction from wrapping.
    if (dataOffset > length || entry.size > length - dataOffset)
        return nullptr;

    const auto size = static_cast<std::uint32_t>(entry.size);
    // An empty file is a success and gives an empty stream, as null means failure to the caller.
    if (size == 0)
        return std::make_unique<MemoryStream>();
    archive->Seek(static_cast<std::int64_t>(dataOffset), Stream::FromStart);
    // The buffer gets its full size first and the archive is read straight into it. If the Read
    // fails, null is returned, not a partly filled stream.
    auto stream = std::make_unique<MemoryStream>(nullptr, size);
    if (!stream->IsValid() || !archive->Read(stream->GetData(), size))
        return nullptr;
    return stream;
}

} // namespace Kavo
