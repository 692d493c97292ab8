/*
 * Sets up a hidden 64 by 48 OpenGL window with a Direct3D 9 device on it for a test, and draws,
 * reads back and cleans up for it. SetUp leaves the device with alpha blending on, culling off and
 * a pixel projection loaded. A test then binds a shader pair with UseShader, draws through the
 * quad helpers, which pick the vertex declaration themselves, and looks at the result with
 * ReadRenderTarget. Shaders and declarations belong to the fixture and go in TearDown, while
 * textures belong to the test that made them. Process-wide, an extra hold on SDL's video subsystem
 * outlasts the fixtures.
 */
#include "DeviceFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace KavoD3D9Test
{

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error, so the failure shows only in what the caller does with the text.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

namespace
{

// SDL unloads Mesa's GL driver with the last GL window, and the leak checker cannot name (or suppress) what
// an unloaded driver left behind. The test process keeps the video subsystem and the driver loaded.
class KeepVideoRunning : public ::testing::Environment
{
public:
    // Nothing here gives back what it takes: SDL counts subsystem starts, so the SDL_QuitSubSystem
    // in a fixture's TearDown lowers the count without reaching zero.
    void SetUp() override
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_LoadLibrary(nullptr);
    }
};

::testing::Environment* const keepVideoRunning = ::testing::AddGlobalTestEnvironment(new KeepVideoRunning);

} // namespace

// A failed ASSERT returns from here at once and the test body is skipped, but googletest still
// runs TearDown. That is why the members start as null and TearDown checks them.
void DeviceFixture::SetUp()
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("d3d9 test", 0, 0, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    D3DPRESENT_PARAMETERS parameters = Parameters(Width, Height);
    ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, HwndFromSdlWindow(window),
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &parameters, &device),
              D3D_OK);
    // The engine's default states.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetPixelProjection(Width, Height);
}

// Releases run from the objects made by the device, to the device, to IDirect3D9, and the window
// goes last because the device draws into it. The expected counts of zero make a test fail if
// something still holds a reference to the device or to IDirect3D9.
void DeviceFixture::TearDown()
{
    for (IDirect3DVertexDeclaration9* declaration : declarations)
        if (declaration)
            declaration->Release();
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
    if (device)
        EXPECT_EQ(device->Release(), 0u);
    if (direct3D)
        EXPECT_EQ(direct3D->Release(), 0u);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Tests flip switches such as ReportShaderModel1 and FailDeviceCreation through free functions
    // rather than on the fixture, so they are put back here before the next test.
    KavoD3D9::Testing::ResetSwitches();
}

// Fields not named here stay zero from the braces, which means no multisampling. The window is the
// fixture's own; a caller aiming at another window must overwrite hDeviceWindow, as the device
// creation test does.
D3DPRESENT_PARAMETERS DeviceFixture::Parameters(UINT width, UINT height) const
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = HwndFromSdlWindow(window);
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Present does not wait for the display's refresh, so tests are not slowed to its rate.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

namespace
{

// The caller owns the returned buffer and must release it. A failed compile is recorded with the
// compiler's message but does not stop the test here, so callers check for null.
ID3DXBuffer* Compile(const std::string& path, const char* profile)
{
    const std::string source = ReadFile(path);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr,
                                             "main", profile, 0, &code, &errors, nullptr);
    EXPECT_EQ(result, D3D_OK) << path << ": " << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // Released whatever the result, since the compiler can hand back warnings along with good
    // code.
    if (errors)
        errors->Release();
    return code;
}

} // namespace

// Can be called again in one test to change shaders. Both sources are compiled before the old pair
// is released, so a compile error leaves the earlier pair in place. An ASSERT in this helper ends
// only the helper, not the test that called it.
void DeviceFixture::UseShader(const std::string& name)
{
    const std::string base = std::string(KAVO_FRAMEWORK_DATA) + "/Shaders/DX9/" + name;
    ID3DXBuffer* vertexCode = Compile(base + ".vsh", "vs_2_0");
    ID3DXBuffer* pixelCode = Compile(base + ".psh", "ps_2_0");
    ASSERT_TRUE(vertexCode && pixelCode);
    // The create calls below overwrite these pointers, so the fixture's reference to the old pair
    // has to go first.
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(vertexCode->GetBufferPointer()), &vertexShader),
              D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(pixelCode->GetBufferPointer()), &pixelShader),
              D3D_OK);
    vertexCode->Release();
    pixelCode->Release();
    device->SetVertexShader(vertexShader);
    device->SetPixelShader(pixelShader);
}

// Creates a declaration on first use and keeps it for the rest of the test. The local is a
// reference to the array slot, so the create call fills the slot that TearDown later releases.
void DeviceFixture::UseDeclaration(bool textured)
{
    IDirect3DVertexDeclaration9*& declaration = declarations[textured ? 1 : 0];
    if (!declaration)
    {
        // Offsets follow the vertex structs: x and y fill bytes 0 to 7, the colour 8 to 11, and u
        // and v start at 12. Without texture the third entry is already the end marker, and the
        // fourth is then never reached.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            textured ? D3DVERTEXELEMENT9{0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0}
                     : D3DVERTEXELEMENT9 D3DDECL_END(),
            D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    }
    device->SetVertexDeclaration(declaration);
}

// Gives x * 2 / width - 1 and 1 - y * 2 / height. In a 64 by 48 target the point (32, 12) becomes
// (0, 0.5). The negative y scale puts row 0 at the top. Call it again when the target changes
// size.
void DeviceFixture::SetPixelProjection(UINT width, UINT height)
{
    // Row-vector convention: (x, y, 0, 1) * M, one row per register.
    const float matrix[16] = {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    device->SetVertexShaderConstantF(0, matrix, 4);
}

// The corners run clockwise on screen, and the indices split them into triangles 0-1-2 and 0-2-3
// with the same winding. The caller must have bound a shader that takes position and colour.
void DeviceFixture::DrawQuad(float left, float top, float right, float bottom, D3DCOLOR color)
{
    const VertexPosColor quad[4] = {
        {left, top, color}, {right, top, color}, {right, bottom, color}, {left, bottom, color}};
    const WORD indices[6] = {0, 1, 2, 0, 2, 3};
    UseDeclaration(false);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad,
                                             sizeof(VertexPosColor)),
              D3D_OK);
}

void DeviceFixture::DrawTexturedQuad(float left, float top, float right, float bottom)
{
    // White leaves the texel as it is in a shader that multiplies it by the vertex colour.
    const D3DCOLOR white = 0xFFFFFFFF;
    const VertexPosColorTex quad[4] = {{left, top, white, 0, 0},
                                       {right, top, white, 1, 0},
                                       {right, bottom, white, 1, 1},
                                       {left, bottom, white, 0, 1}};
    UseDeclaration(true);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(VertexPosColorTex)), D3D_OK);
}

// A render target is not generally lockable, so its pixels go through a system memory surface of
// the same size and format, which GetRenderTargetData requires. The copy assumes four bytes a
// pixel.
Image DeviceFixture::ReadRenderTarget()
{
    Image image;
    IDirect3DSurface9* target = nullptr;
    EXPECT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    // The empty image has no pixels, so At must not be called on it.
    if (!target)
        return image;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    image.width = desc.Width;
    image.height = desc.Height;
    image.pixels.resize(desc.Width * desc.Height);
    // Row by row, because the locked pitch may be wider than the pixels, while the image is
    // packed.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&image.pixels[y * desc.Width], static_cast<const char*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    // GetRenderTarget added this reference; keeping it would make a later Reset fail.
    target->Release();
    return image;
}

// The texture is in the managed pool, so it outlives a Reset, and the caller releases it. The
// pitch is both the step between source rows and the number of bytes copied from each, so rows
// must be packed: 8 for two A8R8G8B8 texels, 4 for four L8 texels.
IDirect3DTexture9* DeviceFixture::CreateTexture(UINT width, UINT height, D3DFORMAT format, const void* pixels,
                                                UINT pitch)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (!texture)
        return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, static_cast<const char*>(pixels) + y * pitch,
                    pitch);
    texture->UnlockRect(0);
    return texture;
}

} // namespace KavoD3D9Test
