/*
 * Renders test scenes with a real Direct3D 9 device and hands the resulting pixels back as
 * numbers. SetUp fills the global data and texture services with pointers to the fixture's own
 * members, and TearDown clears them again. A test makes its textures or models first, draws
 * through DrawFrame, then picks pixels with Rgb and compares them with Near. The storage is
 * mounted before the render system is built on it.
 */
#pragma once

#include "Kavo/application/Matrix.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/ModelManager.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/resources/RecordingPackage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace KavoTest
{

using Kavo::RenderTexture;
using Kavo::TextureHandle;
using Kavo::Vector;

// A render system on a 64 x 48 window whose design size equals it, so one render unit is one pixel;
// textures come from the decoders and the render system, models from a memory package.
class SpriteDrawingFixture : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    // The ASSERT leaves SetUp when the device can't be created. GoogleTest then skips the test
    // body but still runs TearDown, which therefore uses nothing that Create would have set up.
    void SetUp() override
    {
        storage.Mount(KAVO_FRAMEWORK_DATA, true);
        storage.Mount(KAVO_TEST_DATA, true);
        storage.MovePackage(models, 0);
        Kavo::GetDataServices().storage = &storage;
        Kavo::GetDataServices().modelManager = &modelManager;
        renderSystem = std::make_unique<Kavo::RenderSystem>(Kavo::IntegerVector(Width, Height), storage);
        ASSERT_TRUE(renderSystem->Create(Kavo::VideoMode(Width, Height), false, Kavo::ViewportLayout::Stretch));
        renderSystem->SetProjectionMatrix(Kavo::Matrix::CreateOrthographic(Vector(Width, Height)));
        Kavo::GetTextureServices().decoders = &decoders;
        Kavo::GetTextureServices().renderSystem = renderSystem.get();
    }

    void TearDown() override
    {
        // Assigning a default object resets the decoders and the render system pointer together.
        // The services are global, so pointers left in them would dangle once this fixture is
        // destroyed.
        Kavo::GetTextureServices() = Kavo::TextureServices();
        Kavo::GetDataServices().storage = nullptr;
        Kavo::GetDataServices().modelManager = nullptr;
    }

    // Draws inside one frame over the background colour and returns the back buffer (0xAARRGGBB, top-down).
    template <typename Draw> std::vector<std::uint32_t> DrawFrame(std::uint32_t background, Draw draw)
    {
        renderSystem->BeginFrame();
        renderSystem->Clear(Kavo::HardwareColor(background), 1.0f);
        draw();
        renderSystem->EndFrame();
        return ReadBackBuffer();
    }

    // A texture of one colour (B, G, R, A bytes), entered under a generated name.
    TextureHandle SolidTexture(std::array<std::uint8_t, 4> bgra)
    {
        const Kavo::IntegerVector size(4, 4);
        // Sixteen texels of four bytes make up the 64 bytes given to Upload. The checks here are
        // EXPECT because ASSERT returns without a value, which a function with a result can't do.
        RenderTexture* texture = renderSystem->CreateTexture(size, RenderTexture::RGBA32, 32);
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), bgra.begin(), bgra.end());
        EXPECT_TRUE(texture->Upload(size, RenderTexture::RGBA32, 32, pixels.data(), 64, nullptr));
        return TextureHandle(texture);
    }

    // Copies render target 0 into a system memory surface that the CPU can lock.
    // GetRenderTargetData needs both surfaces to match in size and format, so the copy is made
    // from the target's description. The reference cast throws std::bad_cast if the device is of
    // another type.
    std::vector<std::uint32_t> ReadBackBuffer()
    {
        IDirect3DDevice9* device = dynamic_cast<Kavo::RenderDeviceDX9&>(renderSystem->GetDevice()).GetDirect3DDevice();
        IDirect3DSurface9* target = nullptr;
        device->GetRenderTarget(0, &target);
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        device->GetRenderTargetData(target, copy);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<std::uint32_t> pixels(std::size_t(desc.Width) * desc.Height);
        // The pitch may be larger than the width in bytes, so each row is copied on its own and
        // the result has no padding. Four bytes a pixel assumes a 32-bit format.
        for (unsigned y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[y * desc.Width], static_cast<const char*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        copy->UnlockRect();
        copy->Release();
        // GetRenderTarget added a reference, which has to be given back.
        target->Release();
        return pixels;
    }

    // Drops alpha. The row length is Width and not the surface's, so the buffer must be 64 pixels
    // wide: (10, 10) reads element 650. The coordinates aren't checked.
    static std::uint32_t Rgb(const std::vector<std::uint32_t>& pixels, int x, int y)
    {
        return pixels[y * Width + x] & 0xFFFFFF;
    }

    // Compares blue, green and red separately, so a small difference in one can't carry into
    // another. With the default tolerance 0x845220 is near 0x845020, as green differs by 2, while
    // a difference of 4 in one channel fails.
    static ::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 3)
    {
        for (int shift : {0, 8, 16})
        {
            const int a = (actual >> shift) & 0xFF;
            const int e = (expected >> shift) & 0xFF;
            if (std::abs(a - e) > tolerance)
            {
                char text[64];
                std::snprintf(text, sizeof text, "0x%06X is not near 0x%06X", actual, expected);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // 4 x 4 texels: the left half red, the right half blue, all opaque.
    Kavo::TextureHandle HalvesTexture()
    {
        const Kavo::IntegerVector size(4, 4);
        Kavo::RenderTexture* texture = renderSystem->CreateTexture(size, Kavo::RenderTexture::RGBA32, 32);
        std::vector<std::uint8_t> pixels;
        // Bytes go in as B, G, R, A, so columns 0 and 1 get 0, 0, 255, 255, which is red.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                pixels.insert(pixels.end(), {std::uint8_t(x < 2 ? 0 : 255), 0, std::uint8_t(x < 2 ? 255 : 0), 255});
        EXPECT_TRUE(texture->Upload(size, Kavo::RenderTexture::RGBA32, 32, pixels.data(), 64, nullptr));
        return Kavo::TextureHandle(texture);
    }

    Kavo::Storage storage;
    Kavo::ModelManager modelManager;
    boost::shared_ptr<KavoTest::RecordingPackage> models = boost::make_shared<KavoTest::RecordingPackage>();
    Kavo::TextureDecoderList decoders;
    // Declared last and so destroyed first, while the storage and the decoders still exist.
    std::unique_ptr<Kavo::RenderSystem> renderSystem;
};

} // namespace KavoTest
