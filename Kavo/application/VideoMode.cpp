/*
 * Compares two screen resolutions: equal only when width and height both match.
 */
#include "Kavo/application/VideoMode.h"

namespace Kavo
{

bool operator==(const VideoMode& a, const VideoMode& b) { return a.width == b.width && a.height == b.height; }

bool operator!=(const VideoMode& a, const VideoMode& b) { return !(a == b); }

} // namespace Kavo
