#pragma once

#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/TextureDecoderList.h"
#include "Kavo/render/TextureLoader.h"
#include "Kavo/resources/DataServices.h"
#include "Kavo/resources/FileSystemPackage.h"
#include "Kavo/resources/Storage.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace KavoTest
{

// A texture in plain memory: it keeps what was uploaded, so tests read the pixels back without a device.
class MemoryTexture : public Kavo::RenderTexture
{
public:
    MemoryTexture(const Kavo::IntegerVector& size, int pixelFormat, unsigned bitsPerPixel)
        : RenderTexture(size, pixelFormat, bitsPerPixel, false)
    {
        ++live;
    }
    ~MemoryTexture() override { --live; }

    bool Upload(const Kavo::IntegerVector& uploadSize, int format, unsigned bits, const void* uploaded,
                unsigned byteCount, const void* palette) override
    {
        if (!Matches(uploadSize, format, bits))
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(uploaded);
        pixels.assign(bytes, bytes + byteCount);
        BuildAlphaMask(uploadSize, format, uploaded, palette);
        return true;
    }

    std::vector<std::uint8_t> pixels;
    static inline int live = 0;
};

// The texture services of a test: the FreeImage decoder list, memory textures, and the storage
// list with the given host folders mounted (the last one is searched first).
class TextureServicesFixture : public ::testing::Test
{
protected:
    using Storage = Kavo::Storage;

    TextureServicesFixture()
    {
        Kavo::GetDataServices().storage = &storage;
        Kavo::TextureServices& services = Kavo::GetTextureServices();
        services.decoders = &decoders;
        services.createTexture = [](const Kavo::IntegerVector& size, int format, unsigned bits) {
            return new MemoryTexture(size, format, bits);
        };
    }

    ~TextureServicesFixture() override
    {
        Kavo::GetDataServices().storage = nullptr;
        Kavo::GetDataServices().workers = nullptr;
        Kavo::GetTextureServices() = Kavo::TextureServices();
    }

    Storage::PackagePtr MountData(const std::string& folder = "")
    {
        return storage.Mount(boost::filesystem::path(KAVO_TEST_DATA) / folder, true);
    }

    static const MemoryTexture* AsMemory(const Kavo::TextureHandle& handle)
    {
        return dynamic_cast<const MemoryTexture*>(handle.GetHandler());
    }

    Storage storage;
    Kavo::TextureDecoderList decoders;
};

} // namespace KavoTest
