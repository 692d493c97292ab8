/*
 * Answers display questions from SDL's display 0 and turns a device request into a Device9 on an
 * existing SDL window. An object is made only after SDL's video subsystem has started, and its
 * destructor gives that start back. Mode queries refuse bad input before they write to the
 * caller's structure. CreateDevice checks its arguments in a fixed order and leaves the GL work to
 * Device9::Create.
 */
#include "platform/d3d9/Direct3D9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/TestSwitches.h"

#include <SDL.h>

namespace KavoD3D9
{
namespace
{

void FillMode(const SDL_DisplayMode& sdlMode, D3DDISPLAYMODE& mode)
{
    mode.Width = static_cast<UINT>(sdlMode.w);
    mode.Height = static_cast<UINT>(sdlMode.h);
    mode.RefreshRate = static_cast<UINT>(sdlMode.refresh_rate);
    mode.Format = D3DFMT_X8R8G8B8;
}

bool OneVertexProcessingMode(DWORD flags)
{
    const DWORD modes = flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                 D3DCREATE_MIXED_VERTEXPROCESSING);
    // Clearing the lowest set bit leaves zero only when one mode was given. Hardware with software
    // is 0x60, and 0x60 & 0x5F = 0x40, so the pair is refused.
    return modes != 0 && (modes & (modes - 1)) == 0;
}

} // namespace

Direct3D9* Direct3D9::Create()
{
    // SDL counts these starts, so each successful one pairs with one quit in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    return new Direct3D9();
}

Direct3D9::~Direct3D9()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Modes are reported as SDL lists them, in X8R8G8B8 only.
UINT Direct3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (adapter != D3DADAPTER_DEFAULT || format != D3DFMT_X8R8G8B8)
        return 0;
    const int count = SDL_GetNumDisplayModes(0);
    return count > 0 ? static_cast<UINT>(count) : 0;
}

HRESULT Direct3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    SDL_DisplayMode sdlMode{};
    // The count is 0 for another adapter or format, so the index test refuses those as well.
    if (!displayMode || mode >= GetAdapterModeCount(adapter, format) ||
        SDL_GetDisplayMode(0, static_cast<int>(mode), &sdlMode) != 0)
        return D3DERR_INVALIDCALL;
    FillMode(sdlMode, *displayMode);
    return D3D_OK;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    SDL_DisplayMode sdlMode{};
    if (!displayMode || adapter != D3DADAPTER_DEFAULT || SDL_GetDesktopDisplayMode(0, &sdlMode) != 0)
        return D3DERR_INVALIDCALL;
    FillMode(sdlMode, *displayMode);
    return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // A failure set by the tests wins over the argument checks; a success code falls through to
    // them.
    const HRESULT failure = TestSwitches::Instance().deviceCreationFailure;
    if (FAILED(failure))
        return failure;
    // The parameters may still be null here, as they are checked only below.
    HWND deviceWindow = parameters && parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* window = SdlWindowFromHwnd(deviceWindow);
    if (!parameters || adapter != D3DADAPTER_DEFAULT || !window || !OneVertexProcessingMode(behaviorFlags) ||
        (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    HRESULT result = D3D_OK;
    *device = Device9::Create(this, window, *parameters, &result);
    return result;
}

} // namespace KavoD3D9

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return KavoD3D9::Direct3D9::Create();
}
