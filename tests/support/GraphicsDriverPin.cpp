#include "GraphicsDriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace KavoTest
{

namespace
{

bool IsGraphicsDriver(const char* path)
{
    return std::strstr(path, "_dri.so") != nullptr || std::strstr(path, "libgallium") != nullptr;
}

int PinIfDriver(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && IsGraphicsDriver(info->dlpi_name))
    {
        // NOLOAD: only a module that is already there; NODELETE: a later dlclose keeps it mapped.
        // The handle itself is deliberately never closed.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

} // namespace

void PinLoadedGraphicsDrivers() { dl_iterate_phdr(&PinIfDriver, nullptr); }

} // namespace KavoTest
