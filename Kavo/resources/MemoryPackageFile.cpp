/*
 * Holds one file record's bytes and moves them to and from a stream as a 32-bit size followed by
 * the content, where having no data is written as size 0.
 */
#include "Kavo/resources/MemoryPackageFile.h"

namespace Kavo
{

MemoryPackageFile::MemoryPackageFile(MemoryPackageDirectory& folder, std::string fileName, std::string filePath)
    : parent(folder), name(std::move(fileName)), path(std::move(filePath))
{
}

void MemoryPackageFile::SetData(const MemoryStream* source)
{
    if (source)
        data = std::make_unique<MemoryStream>(source->GetData(), source->GetSize());
    else
        data.reset();
}

bool MemoryPackageFile::Write(Stream& stream) const
{
    const std::uint32_t size = data ? data->GetSize() : 0;
    if (!stream.WriteUInt32(size))
        return false;
    return size == 0 || stream.Write(data->GetData(), size);
}

bool MemoryPackageFile::Read(Stream& stream)
{
    std::uint32_t size = 0;
    if (!stream.ReadUInt32(size))
        return false;
    if (size == 0)
        return true;
    // Checked before allocating, so a damaged size cannot request a huge buffer: 4000 with 10
    // bytes left fails here.
    if (size > stream.GetBytesLeft())
        return false;
    auto bytes = std::make_unique<MemoryStream>(nullptr, size);
    if (!bytes->IsValid() || !stream.Read(bytes->GetData(), size))
        return false;
    // Assigned only after a full read, so a failure leaves the earlier data unchanged.
    data = std::move(bytes);
    return true;
}

} // namespace Kavo
