#pragma once

// Pixel layouts a clip can deliver its frames in: four bytes a pixel, B, G, R, A in memory.
enum TheoraOutputMode
{
    TH_UNDEFINED = 0,
    // Colour from the picture, A = 255.
    TH_BGRX,
    // The picture holds two halves side by side: colour on the left, alpha as the luma of the right
    // half. The clip is half the picture's width.
    TH_BGRA,
};
