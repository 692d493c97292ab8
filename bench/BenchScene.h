#pragma once

// The scene both drawing benchmarks draw, so their figures compare: 16-pixel sprites of one 64×64
// texture, spread over the frame and moving with it.

#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/HardwareColor.h"
#include "Kavo/render/RenderTexture.h"
#include "Kavo/render/Vertices.h"

#include <vector>

namespace BenchScene
{

const int Width = 800;
const int Height = 600;
const int SpritesPerFrame = 10000;
const int TextureSide = 64;

inline void FillTexture(Kavo::RenderTexture& texture)
{
    std::vector<unsigned char> pixels(TextureSide * TextureSide * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : i * 7);
    texture.Upload(Kavo::IntegerVector(TextureSide, TextureSide), Kavo::RenderTexture::RGBA32, 32, pixels.data(),
                   static_cast<unsigned>(pixels.size()), nullptr);
}

inline void MakeSpriteQuad(int index, int frame, Kavo::VertexPosColorTex (&quad)[4])
{
    const float x = static_cast<float>((index * 37 + frame) % (Width - 16));
    const float y = static_cast<float>((index * 53) % (Height - 16));
    const Kavo::HardwareColor color(0xFFFFFFFF);
    quad[0] = {{x, y}, color, {0, 0}};
    quad[1] = {{x + 16, y}, color, {1, 0}};
    quad[2] = {{x + 16, y + 16}, color, {1, 1}};
    quad[3] = {{x, y + 16}, color, {0, 1}};
}

} // namespace BenchScene
