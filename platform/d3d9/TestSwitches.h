#pragma once

#include "platform/d3d9/d3d9types.h"

#include <atomic>

namespace KavoD3D9
{

// The process-wide failure switches behind D3D9Testing.h.
class TestSwitches
{
public:
    static TestSwitches& Instance();

    std::atomic<HRESULT> deviceCreationFailure{D3D_OK};
    std::atomic<bool> shaderModel1{false};
};

} // namespace KavoD3D9
