#pragma once

// A window, an IDirect3D9 and a windowed device with the engine's present parameters, plus helpers that draw
// and read back pixels.

#include "platform/d3d9/D3D9Testing.h"
#include "platform/d3d9/d3dx9.h"
#include "tests/support/RgbNear.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace KavoD3D9Test
{

struct VertexPosColor
{
    float x, y;
    D3DCOLOR color;
};

struct VertexPosColorTex
{
    float x, y;
    D3DCOLOR color;
    float u, v;
};

// Pixels of a read-back surface, rows top-down, each 0xAARRGGBB.
struct Image
{
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(UINT x, UINT y) const { return pixels[y * width + x]; }
    // The colour without the alpha byte.
    std::uint32_t Rgb(UINT x, UINT y) const { return At(x, y) & 0xFFFFFF; }
};

std::string ReadFile(const std::string& path);

class DeviceFixture : public ::testing::Test
{
protected:
    static constexpr UINT Width = 64;
    static constexpr UINT Height = 48;

    void SetUp() override;
    void TearDown() override;

    D3DPRESENT_PARAMETERS Parameters(UINT width, UINT height) const;
    // The built-in pair of that name from data/Shaders/DX9, bound to the device.
    void UseShader(const std::string& name);
    void UseDeclaration(bool textured);
    // Maps pixel coordinates (top-left origin) to clip space for the shaders' view_proj.
    void SetPixelProjection(UINT width, UINT height);
    void DrawQuad(float left, float top, float right, float bottom, D3DCOLOR color);
    void DrawTexturedQuad(float left, float top, float right, float bottom);
    Image ReadRenderTarget();
    IDirect3DTexture9* CreateTexture(UINT width, UINT height, D3DFORMAT format, const void* pixels, UINT pitch);

    SDL_Window* window = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DVertexDeclaration9* declarations[2] = {};
};

} // namespace KavoD3D9Test

namespace KavoD3D9Test
{

using KavoTest::RgbNear;

} // namespace KavoD3D9Test
