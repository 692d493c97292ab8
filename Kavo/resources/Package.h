#pragma once

#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/PackageType.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

// A mounted source of files and folders. Names are narrow, "/"-separated and relative to the
// root; "" is the root folder. Listing operations clear their output first and return false
// when the folder does not exist.
class Package : public boost::enable_shared_from_this<Package>
{
public:
    Package(PackageType::Type type, const boost::filesystem::path& rootPath);
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    virtual ~Package() = default;

    virtual bool IsReadOnly() const = 0;
    // The whole file in a new stream owned by the caller, or null.
    virtual std::unique_ptr<MemoryStream> OpenFile(const std::string& name) = 0;
    virtual bool FileExists(const std::string& name) const = 0;
    virtual bool GetFiles(const std::string& folder, std::vector<std::string>& files) const = 0;
    // Every file below the folder, relative to it.
    virtual bool GetFilesRecursive(const std::string& folder, std::vector<std::string>& files) const = 0;
    virtual bool WriteFile(const std::string& name, const boost::shared_ptr<MemoryStream>& data) = 0;
    virtual bool FileDelete(const std::string& name) = 0;
    virtual bool DirectoryExists(const std::string& name) const = 0;
    virtual bool GetDirectories(const std::string& folder, std::vector<std::string>& folders) const = 0;
    virtual bool GetDirectoriesRecursive(const std::string& folder, std::vector<std::string>& folders) const = 0;
    virtual bool DirectoryCreate(const std::string& name) = 0;
    virtual bool DirectoryDelete(const std::string& name) = 0;

    PackageType::Type GetType() const { return type; }
    const boost::filesystem::path& GetRootPath() const { return rootPath; }
    bool IsValid() const { return valid; }

    unsigned GetDirectoryFilesCount(const std::string& folder) const;
    // The bytes of every file below the folder (saturating at the largest unsigned value).
    unsigned GetDirectorySize(const std::string& folder);

protected:
    bool valid = false;

private:
    PackageType::Type type;
    boost::filesystem::path rootPath;
};

} // namespace Kavo
