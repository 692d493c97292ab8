// Feeds arbitrary bytes to the cursor-file decoder (.cur and .ani) and checks what it gives.
#include "platform/win32/Win32Sdl.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    Win32::CursorFile file;
    // Refusing the bytes is a normal result; only a file the decoder accepts is checked.
    if (!Win32::DecodeCursorFile(std::vector<std::uint8_t>(data, data + size), file))
        return 0;
    for (const Win32::CursorImage& image : file.frames)
    {
        // The sign checks come first, so the casts never see a negative size. The hot spot must
        // lie inside the image: at width 32, 31 passes and 32 aborts.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) ||
            image.hotX < 0 || image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height)
            std::abort();
    }
    for (const Win32::CursorFile::Step& step : file.steps)
        if (step.frame >= file.frames.size())
            std::abort();
    return 0;
}
