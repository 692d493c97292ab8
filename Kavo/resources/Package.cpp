/*
 * Implements the parts of Package that do not depend on how a package stores its files. The root
 * path is kept without its trailing separator, and the file count and byte size of a folder are
 * derived from the virtual GetFilesRecursive and OpenFile.
 */
#include "Kavo/resources/Package.h"

#include "Kavo/resources/PackageNames.h"

#include <algorithm>
#include <limits>

namespace Kavo
{

Package::Package(PackageType::Type packageType, const boost::filesystem::path& root)
    : type(packageType), rootPath(DropTrailingSeparator(root))
{
}

unsigned Package::GetDirectoryFilesCount(const std::string& folder) const
{
    std::vector<std::string> files;
    // A missing folder and an empty one both count as 0.
    if (!GetFilesRecursive(folder, files))
        return 0;
    return static_cast<unsigned>(files.size());
}

unsigned Package::GetDirectorySize(const std::string& folder)
{
    std::vector<std::string> files;
    if (!GetFilesRecursive(folder, files))
        return 0;
    // Listed names are relative to the folder; OpenFile wants them relative to the root.
    const std::string normalized = NormalizeFolderPath(folder);
    const std::string prefix = normalized.empty() ? "" : normalized + "/";
    std::uint64_t total = 0;
    for (const std::string& file : files)
    {
        // Each file is opened whole just to learn its size; one that does not open adds nothing.
        if (std::unique_ptr<MemoryStream> stream = OpenFile(prefix + file))
            total += stream->GetSize();
    }
    return static_cast<unsigned>(std::min<std::uint64_t>(total, std::numeric_limits<unsigned>::max()));
}

} // namespace Kavo
