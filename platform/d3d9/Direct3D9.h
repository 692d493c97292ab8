#pragma once

// IDirect3D9: the display facts of SDL's first display and device creation. It keeps SDL's video subsystem
// started while it lives.

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/d3d9.h"

namespace KavoD3D9
{

class Direct3D9 : public RefCounted<IDirect3D9>
{
public:
    // Null when SDL's video subsystem does not start.
    static Direct3D9* Create();

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

private:
    Direct3D9() = default;
    ~Direct3D9() override;
};

} // namespace KavoD3D9
