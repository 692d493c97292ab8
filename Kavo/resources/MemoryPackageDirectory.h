#pragma once

#include "Kavo/resources/MemoryPackageFile.h"

#include <list>
#include <memory>
#include <string>

namespace Kavo
{

class MemoryPackage;
class Stream;

// One folder of a memory package. It owns its files and sub-folders, kept in creation order,
// which is also the order of the file format.
class MemoryPackageDirectory
{
public:
    using Files = std::list<std::unique_ptr<MemoryPackageFile>>;
    using Directories = std::list<std::unique_ptr<MemoryPackageDirectory>>;

    MemoryPackageDirectory(MemoryPackage& package, MemoryPackageDirectory* parent, std::string name, std::string path);

    const std::string& GetName() const { return name; }
    const std::string& GetPath() const { return path; }
    MemoryPackageDirectory* GetParent() const { return parent; }
    Files& GetFiles() { return files; }
    const Files& GetFiles() const { return files; }
    Directories& GetDirectories() { return directories; }
    const Directories& GetDirectories() const { return directories; }

    // The folder block: file count, file records, folder count, folder records.
    bool Write(Stream& stream) const;
    // Adds the block read from the stream to the contents; false at the first read that fails or
    // at damaged data, keeping what was read before.
    bool Read(Stream& stream, unsigned depth);

private:
    bool ReadFiles(Stream& stream);
    bool ReadDirectories(Stream& stream, unsigned depth);

    MemoryPackage& package;
    MemoryPackageDirectory* parent;
    std::string name;
    std::string path;
    Files files;
    Directories directories;
};

} // namespace Kavo
