#include "Kavo/application/Matrix.h"
#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/RenderSystem.h"
#include "Kavo/render/Sprite.h"
#include "Kavo/resources/ModelManager.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/resources/RecordingPackage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{

using Kavo::RenderTexture;
using Kavo::Sprite;
using Kavo::TextureHandle;
using Kavo::Vector;

// A render system on a 64 x 48 window whose design size equals it, so one render unit is one pixel;
// textures come from the decoders and the render system, models from a memory package.
class SpriteDrawingTest : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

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
        RenderTexture* texture = renderSystem->CreateTexture(size, RenderTexture::RGBA32, 32);
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), bgra.begin(), bgra.end());
        EXPECT_TRUE(texture->Upload(size, RenderTexture::RGBA32, 32, pixels.data(), 64, nullptr));
        return TextureHandle(texture);
    }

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
        for (unsigned y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[y * desc.Width], static_cast<const char*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        copy->UnlockRect();
        copy->Release();
        target->Release();
        return pixels;
    }

    static std::uint32_t Rgb(const std::vector<std::uint32_t>& pixels, int x, int y)
    {
        return pixels[y * Width + x] & 0xFFFFFF;
    }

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

    Kavo::Storage storage;
    Kavo::ModelManager modelManager;
    boost::shared_ptr<KavoTest::RecordingPackage> models = boost::make_shared<KavoTest::RecordingPackage>();
    Kavo::TextureDecoderList decoders;
    std::unique_ptr<Kavo::RenderSystem> renderSystem;
};

// The fixture's 4 x 2 picture, tinted cyan: red becomes black, white cyan, and the transparent
// pixel shows the background. The hot spot (2, 1) lands on scene (40, 40), render (20, 20).
TEST_F(SpriteDrawingTest, ASpriteFromAModelDrawsAtItsPlaceInItsColour)
{
    models->Put("Sprites/Box.xml", "<Model Texture=\"textures/rgba\" Color=\"0xFF00FFFF\"/>");
    Sprite sprite("Sprites/Box");
    const auto pixels = DrawFrame(0xFF000080, [&] { sprite.Render(Vector(40, 40)); });
    EXPECT_TRUE(Near(Rgb(pixels, 18, 19), 0x000000));
    EXPECT_TRUE(Near(Rgb(pixels, 19, 19), 0x00FF00));
    EXPECT_TRUE(Near(Rgb(pixels, 20, 19), 0x0000FF));
    EXPECT_TRUE(Near(Rgb(pixels, 21, 19), 0x00FFFF));
    EXPECT_TRUE(Near(Rgb(pixels, 19, 20), 0x000080)) << "transparent texel";
    EXPECT_TRUE(Near(Rgb(pixels, 21, 20), 0x00FF00)) << "yellow tinted cyan";
    for (auto [x, y] : {std::pair{17, 19}, {22, 19}, {18, 18}, {18, 21}})
        EXPECT_TRUE(Near(Rgb(pixels, x, y), 0x000080)) << x << ", " << y;
}

struct BlendCase
{
    const char* name;
    Sprite::ColorBlendMode colorMode;
    Sprite::AlphaBlendMode alphaMode;
    float alpha;
    std::uint32_t expected;
};

class SpriteBlending : public SpriteDrawingTest, public ::testing::WithParamInterface<BlendCase>
{
};

// Texels R 200, G 100, B 0 at alpha 128 over a background of 64 in each channel.
TEST_P(SpriteBlending, MixesWithTheBackgroundByItsBlendMode)
{
    const BlendCase& blend = GetParam();
    Sprite sprite(SolidTexture({0, 100, 200, 128}));
    sprite.SetColorBlendMode(blend.colorMode);
    sprite.SetAlphaBlendMode(blend.alphaMode);
    const auto pixels = DrawFrame(0xFF404040, [&] {
        sprite.Render(Vector(20, 20), Vector(), 0.0f, Kavo::Scale(), blend.alpha);
    });
    EXPECT_TRUE(Near(Rgb(pixels, 10, 10), blend.expected)) << blend.name;
    EXPECT_TRUE(Near(Rgb(pixels, 40, 40), 0x404040)) << blend.name;
    EXPECT_EQ(sprite.GetColor(0), 0xFFFFFFFFu) << "the alpha factor is undone after the draw";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SpriteBlending,
    ::testing::Values(BlendCase{"normal", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 1.0f, 0x845020},
                      BlendCase{"additive alpha", Sprite::COLOR_MUL, Sprite::ALPHA_ADD, 1.0f, 0xA47240},
                      BlendCase{"additive colour", Sprite::COLOR_ADD, Sprite::ALPHA_BLEND, 1.0f, 0xA47240},
                      BlendCase{"half alpha", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 0.5f, 0x62482F},
                      BlendCase{"invisible alpha", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 0.003f, 0x404040},
                      // A factor above 1 saturates at opaque vertices; NaN draws nothing.
                      BlendCase{"alpha above one", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 1.5f, 0x845020},
                      BlendCase{"huge alpha", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND, 1e10f, 0x845020},
                      BlendCase{"NaN alpha", Sprite::COLOR_MUL, Sprite::ALPHA_BLEND,
                                std::numeric_limits<float>::quiet_NaN(), 0x404040}));

} // namespace
