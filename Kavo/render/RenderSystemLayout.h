#pragma once

// How the design rectangle is placed on the screen: the choice of the full-screen mode and the
// viewport of each layout. Pure functions of the display facts, the mode and the design size.

#include "Kavo/application/IntRect.h"
#include "Kavo/application/IntegerVector.h"
#include "Kavo/application/Vector.h"
#include "Kavo/application/VideoMode.h"

#include <vector>

namespace Kavo
{

struct ViewportLayout
{
    enum Type : int
    {
        // Full screen: the design keeps its aspect ratio, centred between black bars.
        Fit = 0,
        // Full screen: the design size is widened in one direction to the screen's aspect ratio.
        Fill = 1,
        // Full screen: the design is stretched over the whole screen.
        Stretch = 2,
    };
};

// Scripts see the constants of ViewportLayout under this class.
class ViewportLayoutEnum
{
};

// Where the design lands for one mode.
struct ViewportPlacement
{
    // The back-buffer size in use.
    IntegerVector mode;
    // The design size after the layout: widened by Fill in full screen, else the design size.
    IntegerVector designSize;
    // In back-buffer pixels.
    IntRect viewport;
    // mode / designSize and viewport size / designSize, per axis.
    Vector windowScale;
    Vector viewportScale;
};

// The first mode with the largest area; (0, 0) for an empty list.
IntegerVector GetLargestDisplayMode(const std::vector<IntegerVector>& modes);

// The display mode closest to the desired one among those of the native aspect ratio (a wide native
// screen is always used at its own size); (0, 0) when no mode has the native aspect ratio.
IntegerVector ChooseFullscreenMode(const std::vector<IntegerVector>& modes, const IntegerVector& native,
                                   const VideoMode& desired);

// The design rectangle with its aspect ratio kept, corrected for the monitor stretching a mode whose
// aspect ratio differs from the native one, and centred in the mode.
IntRect ComputeFitViewport(const IntegerVector& designSize, const IntegerVector& mode,
                           const IntegerVector& native);

// The design size widened in one direction to the aspect ratio of the mode.
IntegerVector ComputeFillDesignSize(const IntegerVector& designSize, const IntegerVector& mode);

// The rectangle shrunk to fit the bounds with its aspect ratio kept, centred in them.
IntRect FitRectInto(const IntRect& rect, const IntRect& bounds);

// Full screen at the given mode, by layout. An unknown layout keeps the previous viewport.
ViewportPlacement PlaceFullScreen(ViewportLayout::Type layout, const IntegerVector& mode,
                                  const IntegerVector& designSize, const IntegerVector& native,
                                  const IntRect& previousViewport);

// In a window every layout uses the whole client area.
ViewportPlacement PlaceWindowed(const IntegerVector& clientSize, const IntegerVector& designSize);

// True when both sides are positive: a size that can be divided by and drawn into.
bool IsUsableSize(const IntegerVector& size);

} // namespace Kavo
