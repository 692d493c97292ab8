/*
 * Lets tests provoke failures and inspect shader caching: some functions store a value in one
 * process-wide object, the others act directly on the given device or on the shader cache.
 */
#include "platform/d3d9/TestSwitches.h"

#include "platform/d3d9/D3D9Testing.h"
#include "platform/d3d9/Device9.h"
#include "platform/d3d9/ShaderCache.h"

namespace KavoD3D9
{

TestSwitches& TestSwitches::Instance()
{
    static TestSwitches switches;
    return switches;
}

namespace Testing
{

void FailDeviceCreation(HRESULT code)
{
    TestSwitches::Instance().deviceCreationFailure = code;
}

void ReportShaderModel1(bool enabled)
{
    TestSwitches::Instance().shaderModel1 = enabled;
}

void LoseDevice(IDirect3DDevice9* device, unsigned lostChecks)
{
    static_cast<Device9*>(device)->Lose(lostChecks);
}

bool DrawsIntoWindow(IDirect3DDevice9* device)
{
    return static_cast<Device9*>(device)->BackBufferInWindow();
}

void ResetSwitches()
{
    // Only the two stored switches return to their defaults; a device told to be lost and the
    // shader cache keep their state.
    FailDeviceCreation(D3D_OK);
    ReportShaderModel1(false);
}

ShaderCacheCounts GetShaderCacheCounts()
{
    return ShaderCache::Instance().Counts();
}

void ForgetShaderMemoryCache()
{
    ShaderCache::Instance().ForgetMemory();
}

} // namespace Testing
} // namespace KavoD3D9
