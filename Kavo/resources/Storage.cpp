/*
 * Keeps the mounted packages in one list guarded by a mutex and answers lookups from it. Mount
 * reuses a package with the same root or lets CreatePackage choose and build one, then appends it.
 * File and folder lookups walk a copy of the list from its end, so the mutex is held for copying
 * or changing the list but not while packages are queried.
 */
#include "Kavo/resources/Storage.h"

#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/MemoryPackage.h"
#include "Kavo/resources/PackageNames.h"
#include "Kavo/resources/WebPackage.h"
#include "Kavo/resources/ZipPackage.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <iterator>

namespace fs = boost::filesystem;

namespace Kavo
{

namespace
{

struct ArchiveSplit
{
    fs::path archive;
    fs::path inner;
};

// The first regular file on the way from the path up to its first element.
bool FindArchiveInPath(const fs::path& path, ArchiveSplit& split)
{
    const std::string full = path.string();
    // For "data/a.zip/maps" with a file "data/a.zip", the first candidate fails and the second
    // matches: archive is "data/a.zip" and inner is "maps". A candidate that does not exist or
    // cannot be examined just moves the search one element up.
    for (fs::path candidate = DropTrailingSeparator(path); !candidate.empty(); candidate = candidate.parent_path())
    {
        boost::system::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        if (error || !fs::is_regular_file(status))
            continue;
        split.archive = candidate;
        // The + 1 skips the separator after the archive. When the path is the archive itself that
        // lands past the end, where substr would throw, so min caps it and inner stays empty.
        const std::string rest = full.substr(std::min(full.size(), candidate.string().size() + 1));
        split.inner = rest;
        return true;
    }
    return false;
}

bool StartsWithHttp(const fs::path& path) { return path.string().compare(0, 5, "http:") == 0; }

} // namespace

Storage::~Storage()
{
    // The list is emptied under the lock and the packages are released after it, first mounted
    // first, so no package destructor runs while the mutex is held.
    std::list<PackagePtr> unloading;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        unloading.swap(packages);
    }
    while (!unloading.empty())
        unloading.pop_front();
}

Storage::PackagePtr Storage::Mount(const fs::path& path, bool readOnly, std::optional<PackageType::Type> type)
{
    // A package already mounted there is returned as it is; readOnly and type then have no effect.
    // This check and the append below lock separately, which relies on mounting staying on one
    // thread.
    if (PackagePtr mounted = GetPackageByPath(path))
        return mounted;
    PackagePtr package = CreatePackage(path, readOnly, type);
    if (package)
    {
        std::lock_guard<std::mutex> lock(listMutex);
        packages.push_back(package);
    }
    return package;
}

Storage::PackagePtr Storage::CreatePackage(const fs::path& path, bool readOnly,
                                           std::optional<PackageType::Type> type)
{
    if (type && (*type < PackageType::FileSystem || *type > PackageType::Web))
        return nullptr;
    ArchiveSplit split{path, fs::path()};
    if (!type && StartsWithHttp(path))
        type = PackageType::Web;
    // With Zip requested and no regular file on the way, split keeps its initial values: the whole
    // path as archive and an empty inner folder. An explicit FileSystem, Memory or Web skips this
    // search.
    if ((!type || *type == PackageType::Zip) && FindArchiveInPath(path, split))
        type = PackageType::Zip;
    if (!type)
        type = PackageType::FileSystem;

    PackagePtr package;
    switch (*type)
    {
    case PackageType::Zip:
        package.reset(new ZipPackage(split.archive, split.inner));
        break;
    case PackageType::Memory:
        package.reset(new MemoryPackage(path, readOnly));
        break;
    case PackageType::FileSystem:
        package.reset(new FileSystemPackage(path, readOnly));
        break;
    case PackageType::Web:
        package.reset(new WebPackage(path.string(), readOnly));
        break;
    }
    // The constructors report failure through IsValid; a rejected package is freed when the
    // pointer goes out of scope.
    if (!package || !package->IsValid())
        return nullptr;
    return package;
}

std::list<Storage::PackagePtr> Storage::GetPackages() const
{
    std::lock_guard<std::mutex> lock(listMutex);
    return packages;
}

template <typename Test>
Storage::PackagePtr Storage::FindFromLastMounted(Test test) const
{
    // The copied pointers keep every package alive during the tests, even if another thread
    // unloads one meanwhile.
    const std::list<PackagePtr> snapshot = GetPackages();
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (test(**it))
            return *it;
    return nullptr;
}

Storage::OpenedFile Storage::OpenFile(const std::string& name) const
{
    OpenedFile opened;
    // The test does the opening itself, so a file is not looked up first and opened later. The
    // first stream obtained stays in opened; when no package has the file, both halves are null.
    opened.first = FindFromLastMounted([&](Package& package) {
        opened.second = package.OpenFile(name);
        return opened.second != nullptr;
    });
    return opened;
}

Storage::PackagePtr Storage::GetPackageContainingFile(const std::string& name) const
{
    return FindFromLastMounted([&](const Package& package) { return package.FileExists(name); });
}

Storage::PackagePtr Storage::GetPackageContainingDirectory(const std::string& name) const
{
    return FindFromLastMounted([&](const Package& package) { return package.DirectoryExists(name); });
}

Storage::PackagePtr Storage::GetPackageByPath(const fs::path& path) const
{
    // Roots are compared by elements, so "data/pack/" matches "data\pack". This search starts at
    // the first mounted package, unlike the name lookups.
    const std::vector<std::string> wanted = HostPathElements(path);
    for (const PackagePtr& package : GetPackages())
        if (HostPathElements(package->GetRootPath()) == wanted)
            return package;
    return nullptr;
}

bool Storage::UnloadPackage(const PackagePtr& package)
{
    PackagePtr unloaded;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        auto entry = std::find(packages.begin(), packages.end(), package);
        if (entry == packages.end())
            return false;
        unloaded = *entry;
        packages.erase(entry);
    }
    return true; // the package goes with its last holder, outside the lock
}

bool Storage::UnloadPackageByPath(const fs::path& path)
{
    // Declared before the lock and so released after it: a package held by nothing but the list is
    // destroyed with the mutex free.
    PackagePtr package = GetPackageByPath(path);
    if (!package)
        return false;
    std::lock_guard<std::mutex> lock(listMutex);
    packages.remove(package);
    return true;
}

void Storage::MovePackage(const PackagePtr& package, std::size_t before)
{
    if (!package)
        return;
    std::lock_guard<std::mutex> lock(listMutex);
    // Removing first makes `before` count the other packages: moving the first of three to 1 puts
    // it second. A package not in the list yet is inserted as well.
    packages.remove(package);
    auto place = packages.begin();
    std::advance(place, std::min(before, packages.size()));
    packages.insert(place, package);
}

} // namespace Kavo
