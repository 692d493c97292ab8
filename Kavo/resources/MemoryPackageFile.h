#pragma once

#include "Kavo/resources/MemoryStream.h"

#include <memory>
#include <string>

namespace Kavo
{

class MemoryPackageDirectory;

// One file of a memory package: its name, its path in the package and its bytes (or none).
class MemoryPackageFile
{
public:
    MemoryPackageFile(MemoryPackageDirectory& parent, std::string name, std::string path);

    const std::string& GetName() const { return name; }
    const std::string& GetPath() const { return path; }
    MemoryPackageDirectory& GetParent() const { return parent; }

    const MemoryStream* GetData() const { return data.get(); }
    void SetData(const MemoryStream* source);

    // The data size (0 without data), then the bytes.
    bool Write(Stream& stream) const;
    // A size that claims more bytes than remain fails before anything is allocated.
    bool Read(Stream& stream);

private:
    MemoryPackageDirectory& parent;
    std::string name;
    std::string path;
    std::unique_ptr<MemoryStream> data;
};

} // namespace Kavo
