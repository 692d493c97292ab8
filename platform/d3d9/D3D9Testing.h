#pragma once

// Switches that make the Direct3D 9 stand-in fail the way a real machine can, for tests of the engine's
// failure paths, and the shader cache's counters.

#include "platform/d3d9/d3d9.h"

namespace KavoD3D9
{
namespace Testing
{

// Every CreateDevice fails with this code until it is set back to D3D_OK.
void FailDeviceCreation(HRESULT code);

// While on, GetDeviceCaps reports vertex shader 1.1 and pixel shader 1.4.
void ReportShaderModel1(bool enabled);

// The device becomes lost: TestCooperativeLevel answers D3DERR_DEVICELOST lostChecks times (Reset fails
// with D3DERR_DEVICELOST meanwhile), then D3DERR_DEVICENOTRESET until a Reset succeeds.
void LoseDevice(IDirect3DDevice9* device, unsigned lostChecks);

// True while the device's back buffer is the window's own frame buffer (Present then only swaps).
bool DrawsIntoWindow(IDirect3DDevice9* device);

// Switches everything above back off.
void ResetSwitches();

struct ShaderCacheCounts
{
    unsigned memoryHits = 0;
    unsigned diskHits = 0;
    unsigned translations = 0;
};

ShaderCacheCounts GetShaderCacheCounts();
// Empties the in-memory cache and zeroes the counters, as a new process would start.
void ForgetShaderMemoryCache();

} // namespace Testing
} // namespace KavoD3D9
