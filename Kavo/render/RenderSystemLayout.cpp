/*
 * Works out sizes and rectangles for placing the design on the screen. For full screen, a display
 * mode is picked from the list by aspect ratio and distance to the desired size, then the layout
 * turns mode and design size into a viewport and two scales. In a window the client area serves as
 * both mode and viewport. Nothing is kept between calls, and (0, 0) stands for no mode found.
 */
#include "Kavo/render/RenderSystemLayout.h"

#include "Kavo/application/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kavo
{

namespace
{

// Every rounding of the layouts: a float computation plus one half, truncated to int (saturating,
// so a degenerate size such as a zero height cannot make the conversion undefined).
std::int32_t RoundHalfUp(float value)
{
    // For the non-negative sizes computed here this rounds to the nearest integer: 720.28 gives
    // 720 and 1066.67 gives 1067.
    return TruncateToInt(value + 0.5f);
}

float GetAspect(const IntegerVector& size)
{
    return static_cast<float>(size.x) / static_cast<float>(size.y);
}

std::vector<IntegerVector> GetModesOfAspect(const std::vector<IntegerVector>& modes, float aspect)
{
    std::vector<IntegerVector> candidates;
    // The size is tested first because the aspect divides by the height. The tolerance admits
    // rounded sizes of the same shape but keeps 4:3 and 5:4 apart: 1.333 and 1.25 differ by 0.083.
    for (const IntegerVector& mode : modes)
        if (IsUsableSize(mode) && std::fabs(GetAspect(mode) - aspect) <= 0.05f)
            candidates.push_back(mode);
    return candidates;
}

// The covering mode with the least excess; (0, 0) when none covers the desired size.
IntegerVector FindSmallestCoveringMode(const std::vector<IntegerVector>& candidates, const VideoMode& desired)
{
    IntegerVector best;
    std::int64_t bestExcess = std::numeric_limits<std::int64_t>::max();
    for (const IntegerVector& mode : candidates)
    {
        if (mode.x < desired.width || mode.y < desired.height)
            continue;
        // Excess is the sum over both axes: for a desired 800x600, 1024x768 costs 224 + 168 = 392.
        // The strict comparison below keeps the first of equal modes.
        const std::int64_t excess =
            std::int64_t(mode.x) - desired.width + std::int64_t(mode.y) - desired.height;
        if (excess < bestExcess)
        {
            best = mode;
            bestExcess = excess;
        }
    }
    return best;
}

// Fallback for when no candidate covers the desired size. A mode is judged by its worse axis: for
// a desired 1600x1200, 1024x768 is short by 576 and 1280x960 by 320, so the latter wins. An empty
// list gives (0, 0).
IntegerVector FindLeastShortMode(const std::vector<IntegerVector>& candidates, const VideoMode& desired)
{
    IntegerVector best;
    std::int64_t bestShortfall = std::numeric_limits<std::int64_t>::max();
    for (const IntegerVector& mode : candidates)
    {
        const std::int64_t shortfall =
            std::max(std::int64_t(desired.width) - mode.x, std::int64_t(desired.height) - mode.y);
        if (shortfall < bestShortfall)
        {
            best = mode;
            bestShortfall = shortfall;
        }
    }
    return best;
}

// Reads the design size from the placement, so it must run after Fill has replaced that size.
void SetScales(ViewportPlacement& placement)
{
    const Vector design(placement.designSize);
    placement.windowScale = Vector(placement.mode.x / design.x, placement.mode.y / design.y);
    placement.viewportScale =
        Vector(placement.viewport.size.x / design.x, placement.viewport.size.y / design.y);
}

} // namespace

bool IsUsableSize(const IntegerVector& size)
{
    return size.x > 0 && size.y > 0;
}

IntegerVector GetLargestDisplayMode(const std::vector<IntegerVector>& modes)
{
    IntegerVector largest;
    std::int64_t largestArea = 0;
    for (const IntegerVector& mode : modes)
    {
        // Multiplied in 64 bits, since the product of two 32-bit sides can overflow. Starting from
        // area 0 means a mode with a zero side is not chosen.
        const std::int64_t area = std::int64_t(mode.x) * mode.y;
        if (area > largestArea)
        {
            largest = mode;
            largestArea = area;
        }
    }
    return largest;
}

IntegerVector ChooseFullscreenMode(const std::vector<IntegerVector>& modes, const IntegerVector& native,
                                   const VideoMode& desired)
{
    if (!IsUsableSize(native))
        return IntegerVector();
    const float nativeAspect = GetAspect(native);
    // 16:10 (1.6) and 16:9 (1.78) screens return here, whatever the desired size; 4:3 and 5:4
    // screens go on to search the list.
    if (nativeAspect > 1.4f)
        return native;
    const std::vector<IntegerVector> candidates = GetModesOfAspect(modes, nativeAspect);
    const IntegerVector covering = FindSmallestCoveringMode(candidates, desired);
    if (IsUsableSize(covering))
        return covering;
    return FindLeastShortMode(candidates, desired);
}

IntRect ComputeFitViewport(const IntegerVector& designSize, const IntegerVector& mode,
                           const IntegerVector& native)
{
    IntRect rect(IntegerVector(), designSize);
    const float modeAspect = GetAspect(mode);
    // A mode of another aspect ratio than the screen is stretched by the monitor: pre-distort the
    // design rectangle so that it looks right after that stretch.
    const float stretch = GetAspect(native) / modeAspect;
    if (stretch > 1)
        rect.size.y = RoundHalfUp(designSize.y * stretch);
    else
        rect.size.x = RoundHalfUp(designSize.x / stretch);

    // Example: design 800x600, mode 1024x768, native 1280x1024. The stretch is 0.9375, so the
    // rectangle becomes 853x600; it is wider than the mode, so it takes the full width and becomes
    // 1024x720 at (0, 24). The monitor then shows it as 1280x960, which is 4:3 again.
    const float rectAspect = GetAspect(rect.size);
    if (rectAspect > modeAspect)
        rect.size = IntegerVector(mode.x, RoundHalfUp(mode.x / rectAspect));
    else
        rect.size = IntegerVector(RoundHalfUp(mode.y * rectAspect), mode.y);
    rect.position = IntegerVector((mode.x - rect.size.x) / 2, (mode.y - rect.size.y) / 2);
    return rect;
}

IntegerVector ComputeFillDesignSize(const IntegerVector& designSize, const IntegerVector& mode)
{
    IntegerVector size = designSize;
    const float modeAspect = GetAspect(mode);
    // Only one side grows, so the whole original design still fits: 800x600 in a 1920x1080 mode
    // becomes 1067x600.
    if (modeAspect > GetAspect(designSize))
        size.x = RoundHalfUp(designSize.y * modeAspect);
    else
        size.y = RoundHalfUp(designSize.x / modeAspect);
    return size;
}

IntRect FitRectInto(const IntRect& rect, const IntRect& bounds)
{
    IntegerVector size = rect.size;
    if (size.x > bounds.size.x || size.y > bounds.size.y)
    {
        const float p = static_cast<float>(size.x) / bounds.size.x;
        const float q = static_cast<float>(size.y) / bounds.size.y;
        // The axis that overflows more sets the scale, so the other one fits as well: 400x200 in
        // 100x100 has ratios 4 and 2 and becomes 100x50. A rectangle that already fits is centred
        // but not enlarged.
        if (p > q)
            size = IntegerVector(bounds.size.x, RoundHalfUp(rect.size.y / p));
        else
            size = IntegerVector(RoundHalfUp(rect.size.x / q), bounds.size.y);
    }
    const IntegerVector margin = bounds.size - size;
    return IntRect(bounds.position + IntegerVector(margin.x / 2, margin.y / 2), size);
}

ViewportPlacement PlaceFullScreen(ViewportLayout::Type layout, const IntegerVector& mode,
                                  const IntegerVector& designSize, const IntegerVector& native,
                                  const IntRect& previousViewport)
{
    // Starting with the previous viewport is what keeps it for a layout that matches no case.
    ViewportPlacement placement{mode, designSize, previousViewport, Vector(), Vector()};
    switch (layout)
    {
    case ViewportLayout::Fit:
        placement.viewport = ComputeFitViewport(designSize, mode, native);
        break;
    case ViewportLayout::Fill:
        placement.designSize = ComputeFillDesignSize(designSize, mode);
        placement.viewport = IntRect(IntegerVector(), mode);
        break;
    case ViewportLayout::Stretch:
        placement.viewport = IntRect(IntegerVector(), mode);
        break;
    }
    SetScales(placement);
    return placement;
}

ViewportPlacement PlaceWindowed(const IntegerVector& clientSize, const IntegerVector& designSize)
{
    ViewportPlacement placement{clientSize, designSize, IntRect(IntegerVector(), clientSize), Vector(),
                                Vector()};
    SetScales(placement);
    return placement;
}

} // namespace Kavo
