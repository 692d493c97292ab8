/*
 * Sets up Direct3D 9, keeps its device usable across losses and makes resources for callers. Init
 * creates the device, checks its shader versions and ends the initial lost state before loading
 * the built-in shaders. Later, Reset and CheckDevice reset the device from the stored present
 * parameters, with OnDeviceLost before the attempt and OnDeviceReset after a success. The base
 * class turns these two calls into OnLost and OnReset, which give back and fetch again the
 * surfaces held here.
 */
#include "Kavo/render/RenderDeviceDX9.h"

#include "Kavo/application/Log.h"
#include "Kavo/application/StringHelpers.h"
#include "Kavo/application/WindowWin.h"
#include "Kavo/render/RenderTargetDX9.h"
#include "Kavo/render/RenderTextureDX9.h"
#include "Kavo/render/ShaderDX9.h"
#include "Kavo/render/VertexBufferDX9.h"
#include "Kavo/resources/MemoryStream.h"
#include "Kavo/resources/Storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Kavo
{
namespace
{

const char* const CreationFailureText = "Game can not be started. Error creating direct3d 9 graphical engine";
const char* const VertexShaderFailureText =
    "Game can not be started. Video cards without Vertex Shader 2.0 are not supported.";
const char* const PixelShaderFailureText =
    "Game can not be started. Video cards without Pixel Shader 2.0 are not supported.";

std::string HexCode(HRESULT code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(code));
    return text;
}

// The shader version's major number sits in bits 8 to 15.
unsigned MajorVersion(DWORD version)
{
    // Version 0xFFFE0300 (vertex shader 3.0) shifts to 0xFFFE03, and the mask leaves 3.
    return (version >> 8) & 0xFF;
}

std::string ReadText(const Storage& storage, const std::string& name, bool& found)
{
    const std::unique_ptr<MemoryStream> stream = storage.OpenFile(name).second;
    // Tells a missing file from an empty one, since both return an empty string.
    found = stream != nullptr;
    if (!stream || stream->GetSize() == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(stream->GetData()), stream->GetSize());
}

struct BuiltInShader
{
    const char* name;
    ShaderKind::Type kind;
};

// Each name is the stem of a .vsh and .psh pair under Shaders/DX9, and each kind is the shader's
// slot in builtInShaders.
const BuiltInShader BuiltInShaders[] = {
    {"poscolor", ShaderKind::PosColor},
    {"poscolortex", ShaderKind::PosColorTex},
    {"poscolortex2", ShaderKind::PosColorTex2},
    {"poscolortexpal", ShaderKind::PosColorTexPal},
    {"poscolortex2pal", ShaderKind::PosColorTex2Pal},
};

} // namespace

std::unique_ptr<RenderDevice> CreateRenderDevice(const Storage& storage)
{
    return std::make_unique<RenderDeviceDX9>(storage);
}

RenderDeviceDX9::RenderDeviceDX9(const Storage& storage) : storage(storage)
{
    // Null when Direct3D 9 is unavailable; construction goes on, and Init reports the failure
    // through CreateDevice.
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    std::memset(&presentParameters, 0, sizeof(presentParameters));
    std::fill(std::begin(viewProjection), std::end(viewProjection), 0.0f);
    // Elements 0, 5, 10 and 15 are the diagonal, so the matrix starts as the identity.
    for (int i = 0; i < 4; ++i)
        viewProjection[i * 5] = 1.0f;
}

RenderDeviceDX9::~RenderDeviceDX9()
{
    // This class's OnLost still runs here, which it could not from the base destructor. Nothing
    // happens if the device is already lost.
    OnDeviceLost();
    // The array belongs to the base class and would outlive this destructor, so the shaders are
    // deleted here, while the Direct3D device still exists.
    for (std::unique_ptr<Shader>& shader : builtInShaders)
        shader.reset();
    for (IDirect3DVertexDeclaration9*& declaration : declarations)
        if (declaration)
            std::exchange(declaration, nullptr)->Release();
    if (device)
        std::exchange(device, nullptr)->Release();
    if (direct3D)
        std::exchange(direct3D, nullptr)->Release();
}

void RenderDeviceDX9::GetDisplayModes(std::vector<IntegerVector>& modes)
{
    modes.clear();
    if (!direct3D)
        return;
    const UINT count = direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i)
    {
        D3DDISPLAYMODE mode{};
        if (FAILED(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode)))
            continue;
        const IntegerVector size(static_cast<std::int32_t>(mode.Width), static_cast<std::int32_t>(mode.Height));
        // The adapter lists a size again for each refresh rate: 1024x768 at 60 and 75 Hz gives a
        // single entry.
        if (std::find(modes.begin(), modes.end(), size) == modes.end())
            modes.push_back(size);
    }
}

IntegerVector RenderDeviceDX9::GetDesktopResolution()
{
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return IntegerVector(static_cast<std::int32_t>(mode.dmPelsWidth), static_cast<std::int32_t>(mode.dmPelsHeight));
}

IntRect RenderDeviceDX9::GetWorkArea()
{
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Edges become a position and a size: a 40-pixel taskbar at the bottom of 1920x1080 gives 0,
    // 0, 1920, 1040.
    return IntRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

// OpenGL samples texels at pixel centres already: Direct3D 9's half-pixel shift would blur every sprite.
Vector RenderDeviceDX9::GetPixelCenterOffset()
{
    return Vector(0.0f, 0.0f);
}

bool RenderDeviceDX9::IsWindowedAllowed()
{
    return true;
}

Window* RenderDeviceDX9::CreateWindow(const IntRect& rect)
{
    WindowWin* window = new WindowWin(rect, L"Kavo_render_window");
    // CreateDevice and the message boxes use this handle, so the window has to be made before
    // Init.
    deviceWindow = window->GetHandle();
    return window;
}

bool RenderDeviceDX9::Init(const VideoMode& mode, bool fullScreen, bool vsync)
{
    FillPresentParameters(mode, fullScreen, vsync);
    if (!CreateDevice() || !CheckShaderModel())
        return false;
    CreateVertexDeclarations();
    // Ends the lost state that began at construction; OnReset fetches the surfaces and sets the
    // default states before any shader is loaded.
    OnDeviceReset();
    return LoadBuiltInShaders();
}

// Sets only what a mode change alters; the formats, swap effect and window written by CreateDevice
// stay for later resets.
void RenderDeviceDX9::FillPresentParameters(const VideoMode& mode, bool fullScreen, bool vsync)
{
    presentParameters.BackBufferWidth = static_cast<UINT>(mode.width);
    presentParameters.BackBufferHeight = static_cast<UINT>(mode.height);
    presentParameters.Windowed = fullScreen ? FALSE : TRUE;
    presentParameters.PresentationInterval = vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

bool RenderDeviceDX9::CreateDevice()
{
    HRESULT result = D3DERR_NOTAVAILABLE;
    if (direct3D)
    {
        D3DDISPLAYMODE displayMode{};
        direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode);
        presentParameters.BackBufferFormat = displayMode.Format;
        presentParameters.BackBufferCount = 0;
        presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
        presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        presentParameters.hDeviceWindow = deviceWindow;
        presentParameters.EnableAutoDepthStencil = TRUE;
        presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        presentParameters.Flags = 0;
        presentParameters.FullScreen_RefreshRateInHz = 0;
        result = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, deviceWindow,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                        &presentParameters, &device);
        // Hardware vertex processing is tried first; software processing is the fallback when that
        // device is refused.
        if (FAILED(result))
            result = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, deviceWindow,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParameters, &device);
    }
    if (device)
        return true;
    ShowGraphicsError(std::string(CreationFailureText) + " (code " + HexCode(result) + ")");
    return false;
}

unsigned RenderDeviceDX9::GetLargestTextureSide()
{
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return 0;
    return std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
}

// Needs a device, so Init calls it only after CreateDevice succeeded. The vertex shader is tested
// first: when both versions are below 2, only its message appears.
bool RenderDeviceDX9::CheckShaderModel()
{
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    const char* failure = nullptr;
    if (MajorVersion(caps.VertexShaderVersion) < 2)
        failure = VertexShaderFailureText;
    else if (MajorVersion(caps.PixelShaderVersion) < 2)
        failure = PixelShaderFailureText;
    if (!failure)
        return true;
    // A game that was starting full screen would hide the message.
    FillPresentParameters(VideoMode(320, 240), false, false);
    // No OnDeviceLost is needed first: the device is still in its initial lost state and OnReset
    // has not yet fetched any surfaces. The message follows whether or not this reset works.
    ResetDirect3DDevice();
    ShowGraphicsError(failure);
    return false;
}

void RenderDeviceDX9::ShowGraphicsError(const std::string& text)
{
    MessageBoxW(deviceWindow, Utf8ToWide(text).c_str(), L"Graphics Error", MB_ICONERROR);
}

void RenderDeviceDX9::CreateVertexDeclarations()
{
    // The offsets must agree with GetVertexStride: 8 bytes of position, 4 of colour and 8 per
    // texture pair end at 12, 20 and 28. The two texture pairs are told apart by usage index, 0
    // and 1.
    const D3DVERTEXELEMENT9 position = {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
    const D3DVERTEXELEMENT9 color = {0, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0};
    const D3DVERTEXELEMENT9 tex1 = {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0};
    const D3DVERTEXELEMENT9 tex2 = {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1};
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    const D3DVERTEXELEMENT9 posColor[] = {position, color, end};
    const D3DVERTEXELEMENT9 posColorTex[] = {position, color, tex1, end};
    const D3DVERTEXELEMENT9 posColorTex2[] = {position, color, tex1, tex2, end};
    device->CreateVertexDeclaration(posColor, &declarations[VertexFormat::PosColor]);
    device->CreateVertexDeclaration(posColorTex, &declarations[VertexFormat::PosColorTex]);
    device->CreateVertexDeclaration(posColorTex2, &declarations[VertexFormat::PosColorTex2]);
}

// Nothing can be drawn without the five built-in pairs, so a missing or broken one ends the start.
bool RenderDeviceDX9::LoadBuiltInShaders()
{
    for (const BuiltInShader& builtIn : BuiltInShaders)
    {
        Shader* shader = LoadShader(builtIn.name, builtIn.kind);
        if (!shader)
        {
            GetLog()->WriteError(std::string("The built-in shader \"") + builtIn.name + "\" could not be loaded");
            ShowGraphicsError(CreationFailureText);
            return false;
        }
        // Takes over the pointer from LoadShader; shaders stored before a later failure stay until
        // the destructor deletes them.
        builtInShaders[builtIn.kind].reset(shader);
    }
    return true;
}

void RenderDeviceDX9::Reset(const VideoMode& mode, bool fullScreen, bool vsync)
{
    if (!device)
        return;
    // Direct3D refuses a reset while default-pool resources are held, so the surfaces go first and
    // the listeners get their chance to release theirs. An already lost device is not announced
    // again.
    OnDeviceLost();
    FillPresentParameters(mode, fullScreen, vsync);
    // A device that failed to reset stays lost: CheckDevice tries again every frame.
    if (ResetDirect3DDevice())
        OnDeviceReset();
}

bool RenderDeviceDX9::ResetDirect3DDevice()
{
    // Direct3D may write to the structure it is given; the copy keeps the stored request unchanged
    // for the next try.
    D3DPRESENT_PARAMETERS parameters = presentParameters;
    const HRESULT result = device->Reset(&parameters);
    if (SUCCEEDED(result))
        return true;
    GetLog()->WriteError("The graphics device could not be reset to " + std::to_string(parameters.BackBufferWidth) +
                         "x" + std::to_string(parameters.BackBufferHeight) + " (code " + HexCode(result) + ")");
    return false;
}

bool RenderDeviceDX9::CheckDevice()
{
    if (!device)
        return false;
    switch (device->TestCooperativeLevel())
    {
    case D3D_OK:
        // Returns at once unless the device was marked lost, so it can run on every check.
        OnDeviceReset();
        return true;
    case D3DERR_DEVICELOST:
        OnDeviceLost();
        // The device cannot be reset yet; the pause holds a waiting loop to about ten checks a
        // second.
        Sleep(100);
        return false;
    case D3DERR_DEVICENOTRESET:
        // The loss may first be noticed in this state, so the release work has to run here too;
        // after an earlier D3DERR_DEVICELOST it does nothing.
        OnDeviceLost();
        if (ResetDirect3DDevice())
        {
            OnDeviceReset();
            return true;
        }
        Sleep(100);
        return false;
    default:
        return false;
    }
}

void RenderDeviceDX9::OnLost()
{
    BindVertexBuffer(nullptr);
    SetVertexFormat(VertexFormat::None);
    // Each pointer is cleared as its reference is given back, so a later OnLost cannot release it
    // twice.
    if (savedDepthStencil)
        std::exchange(savedDepthStencil, nullptr)->Release();
    if (savedBackBuffer)
        std::exchange(savedBackBuffer, nullptr)->Release();
}

void RenderDeviceDX9::OnReset()
{
    // Both getters add a reference, which OnLost has to give back before the next reset.
    device->GetRenderTarget(0, &savedBackBuffer);
    device->GetDepthStencilSurface(&savedDepthStencil);
    // A reset returns the render states to Direct3D's defaults, so the engine's own are set again
    // each time.
    SetDefaultStates();
}

VertexBuffer* RenderDeviceDX9::CreateVertexBuffer(unsigned vertexBytes, unsigned indexBytes)
{
    return new VertexBufferDX9(*this, vertexBytes, indexBytes);
}

RenderTexture* RenderDeviceDX9::CreateTexture(const IntegerVector& size, int pixelFormat, unsigned bitsPerPixel,
                                              bool renderTarget)
{
    return new RenderTextureDX9(*this, size, pixelFormat, bitsPerPixel, renderTarget);
}

RenderTarget* RenderDeviceDX9::CreateRenderTarget(const IntegerVector& size, bool depth)
{
    return new RenderTargetDX9(*this, size, depth);
}

Shader* RenderDeviceDX9::LoadShader(const std::string& name, ShaderKind::Type kind)
{
    if (!device)
        return nullptr;
    bool vertexFound = false;
    bool pixelFound = false;
    const std::string vertexSource = ReadText(storage, "Shaders/DX9/" + name + ".vsh", vertexFound);
    const std::string pixelSource = ReadText(storage, "Shaders/DX9/" + name + ".psh", pixelFound);
    if (!vertexFound || !pixelFound)
        return nullptr;
    // The unique_ptr deletes the shader if it fails to compile; on success, release hands it to
    // the caller.
    auto shader = std::make_unique<ShaderDX9>(*this);
    if (!shader->Compile(kind, vertexSource, pixelSource))
        return nullptr;
    // Every shader of the engine takes the view-projection matrix, user shaders as well as built-in ones.
    shader->SetParameters({"view_proj"});
    return shader.release();
}

} // namespace Kavo
