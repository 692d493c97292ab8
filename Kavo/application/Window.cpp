/*
 * Starts the window and client rectangles from the same given rectangle.
 */
#include "Kavo/application/Window.h"

namespace Kavo
{

Window::Window(const IntRect& rect) : windowRect(rect), clientRect(rect) {}

} // namespace Kavo
