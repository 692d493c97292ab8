#pragma once

namespace KavoTest
{

// Keeps the graphics driver modules that are loaded now (Mesa's "*_dri.so" and its gallium
// library) in memory until the process ends.
//
// The X11/GLX path loads Mesa's DRI driver and unloads it again when the display closes, before
// LeakSanitizer runs at exit. What the driver leaked is then reported with frames in an unloaded
// module, "(<unknown module>)", which no suppression can name, and the run fails on a leak that is
// not the engine's. Pinned, the driver's frames keep their module name and tools/lsan.supp's
// "swrast_dri" rule matches them, while a leak with an engine frame is still reported.
void PinLoadedGraphicsDrivers();

} // namespace KavoTest
