#pragma once

#include "Kavo/resources/Package.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Kavo
{

// The ordered list of mounted packages. Lookups ask the most recently mounted package first.
// Mounting and moving happen on the main thread; lookups may also come from workers.
class Storage
{
public:
    using PackagePtr = boost::shared_ptr<Package>;
    using OpenedFile = std::pair<PackagePtr, std::unique_ptr<MemoryStream>>;

    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage();

    // The package already mounted at that root, or a new one appended to the list; null when
    // no valid package can be made.
    PackagePtr Mount(const boost::filesystem::path& path, bool readOnly,
                     std::optional<PackageType::Type> type = std::nullopt);
    // The package factory: a path starting "http:" is a web package, one that runs through an
    // existing regular file a ZIP archive (the rest of the path is a folder inside it), anything
    // else a host folder, unless the type says otherwise.
    static PackagePtr CreatePackage(const boost::filesystem::path& path, bool readOnly,
                                    std::optional<PackageType::Type> type = std::nullopt);

    OpenedFile OpenFile(const std::string& name) const;
    PackagePtr GetPackageContainingFile(const std::string& name) const;
    PackagePtr GetPackageContainingDirectory(const std::string& name) const;
    PackagePtr GetPackageByPath(const boost::filesystem::path& path) const;

    bool UnloadPackage(const PackagePtr& package);
    bool UnloadPackageByPath(const boost::filesystem::path& path);
    // Afterwards the package has exactly `before` packages in front of it in mount order
    // (or stands last when there are fewer).
    void MovePackage(const PackagePtr& package, std::size_t before);

    // In mount order, first mounted first.
    std::list<PackagePtr> GetPackages() const;

private:
    template <typename Test>
    PackagePtr FindFromLastMounted(Test test) const;

    mutable std::mutex listMutex;
    std::list<PackagePtr> packages;
};

} // namespace Kavo
