/*
 * Writes and reads one folder block, recursing into sub-folders so that a call on the root covers
 * the whole tree. Reading makes its records through the owning package, which keeps the path index
 * in step, so the package's lock must be held throughout. Both directions stop at the first
 * failure.
 */
#include "Kavo/resources/MemoryPackageDirectory.h"

#include "Kavo/resources/MemoryPackage.h"

namespace Kavo
{

namespace
{

// Deeper nesting than this is taken for damage (it would only come from a corrupt file).
constexpr unsigned MaxFolderDepth = 1000;

} // namespace

MemoryPackageDirectory::MemoryPackageDirectory(MemoryPackage& owner, MemoryPackageDirectory* parentFolder,
                                               std::string folderName, std::string folderPath)
    : package(owner), parent(parentFolder), name(std::move(folderName)), path(std::move(folderPath))
{
}

bool MemoryPackageDirectory::Write(Stream& stream) const
{
    if (!stream.WriteUInt32(static_cast<std::uint32_t>(files.size())))
        return false;
    for (const auto& file : files)
        if (!stream.WriteString(file->GetName()) || !file->Write(stream))
            return false;
    if (!stream.WriteUInt32(static_cast<std::uint32_t>(directories.size())))
        return false;
    for (const auto& directory : directories)
        if (!stream.WriteString(directory->GetName()) || !directory->Write(stream))
            return false;
    return true;
}

bool MemoryPackageDirectory::Read(Stream& stream, unsigned depth)
{
    // Files precede folders in the block, so this order must match Write.
    return ReadFiles(stream) && ReadDirectories(stream, depth);
}

bool MemoryPackageDirectory::ReadFiles(Stream& stream)
{
    std::uint32_t count = 0;
    if (!stream.ReadUInt32(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::string fileName;
        if (!stream.ReadString(fileName))
            return false;
        MemoryPackageFile* file = package.CreateLoadedFile(*this, fileName);
        if (!file || !file->Read(stream))
            return false;
    }
    return true;
}

bool MemoryPackageDirectory::ReadDirectories(Stream& stream, unsigned depth)
{
    std::uint32_t count = 0;
    if (!stream.ReadUInt32(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::string folderName;
        // The root reads at depth 0, so a folder at depth 999 may still have children, while one
        // at depth 1000 that lists any is refused. This bounds the recursion.
        if (!stream.ReadString(folderName) || depth >= MaxFolderDepth)
            return false;
        // May return a folder that already holds records, in which case this block adds to them.
        MemoryPackageDirectory* folder = package.CreateLoadedDirectory(*this, folderName);
        if (!folder || !folder->Read(stream, depth + 1))
            return false;
    }
    return true;
}

} // namespace Kavo
