/*
 * Carries out Direct3D 9 device calls with OpenGL. Setters mostly record state, and a draw gathers
 * it in PrepareDraw before the GL call. Creation and Reset both run ApplyPresentation,
 * CreateSwapChain and ResetStates in that order. The back buffer is the window's own frame buffer
 * when size and bit depths match, otherwise an off-screen texture that Present copies. Window rows
 * run bottom-up and off-screen rows top-down, so GlRow and the flip uniform follow the current
 * target. Setters take no references; a dying object is removed from the bindings through Forget.
 */
#include "platform/d3d9/Device9.h"

#include "platform/d3d9/Buffer9.h"
#include "platform/d3d9/GlFunctions.h"
#include "platform/d3d9/Surface9.h"
#include "platform/d3d9/TestSwitches.h"
#include "platform/d3d9/Texture9.h"
#include "platform/d3d9/VertexDeclaration9.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <malloc.h>

namespace KavoD3D9
{
namespace
{

// BindVertexAttributes switches this many slots off before each draw, so an attribute location at
// or above it would stay enabled for later draws.
const unsigned AttributeSlots = 11;

// GL_NONE marks a type that cannot be drawn; the four draw calls test for it before anything else.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_NONE;
    }
}

// Whether GL takes a surface of that size: no side beyond the limit GL reports (GL_MAX_TEXTURE_SIZE,
// GL_MAX_RENDERBUFFER_SIZE). A surface's bytes are then counted well within 32 bits.
bool FitsGlLimit(UINT width, UINT height, GLenum limit)
{
    // Stays 0 if the query writes nothing, and then every size is refused.
    GLint maxSize = 0;
    Gl().GetIntegerv(limit, &maxSize);
    return width != 0 && height != 0 && width <= static_cast<UINT>(maxSize) && height <= static_cast<UINT>(maxSize);
}

// Vertices (or indices) that primitiveCount primitives of a type take.
UINT ElementCount(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    // Strips and fans share an edge between neighbours: 4 triangles take 6 vertices.
    default: return primitiveCount + 2;
    }
}

RECT Intersect(const RECT& a, const RECT& b)
{
    // Rectangles that do not overlap would come out inverted: 0..10 and 20..30 give left 20, right
    // 10. Right is then moved to 20, an empty width, because GL rejects a negative scissor size.
    RECT rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
    return rect;
}

// Mesa's software rasteriser allocates and frees its memory of a frame (bins, scene data) in every frame. With
// glibc's defaults the top of the heap goes back to the system after a frame and is faulted in again during
// the next, hundreds of page faults a frame: the process keeps what it freed instead.
void KeepFreedHeapMemory()
{
    // The static's initializer runs once per process, however many devices are made.
    static const bool kept = [] {
        // Blocks below 32 MiB come from the heap instead of a mapping of their own, which would be
        // unmapped when freed; up to 256 MiB may then stay free at the heap's top.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)kept;
}

// The EGL calls that tell a window surface's size; empty where the video driver is not EGL's.
struct EglSurfaceQuery
{
    using Display = void*;
    using Surface = void*;
    using Int = std::int32_t;
    static constexpr Int Draw = 0x3059, Width = 0x3057, Height = 0x3056;

    Display (*getDisplay)() = nullptr;
    Surface (*getSurface)(Int) = nullptr;
    unsigned (*query)(Display, Surface, Int, Int*) = nullptr;

    // Writes width and height only when both queries succeed, so on failure the caller keeps the
    // values it had. Testing getSurface is enough, because the three pointers are either all set
    // or all null.
    bool Query(int& width, int& height) const
    {
        Surface surface = getSurface ? getSurface(Draw) : nullptr;
        Int surfaceWidth = 0, surfaceHeight = 0;
        if (!surface || !query(getDisplay(), surface, Width, &surfaceWidth) ||
            !query(getDisplay(), surface, Height, &surfaceHeight))
            return false;
        width = surfaceWidth;
        height = surfaceHeight;
        return true;
    }
};

// Looked up once, with the first context current: only the offscreen driver needs it.
const EglSurfaceQuery& OffscreenSurfaceQuery()
{
    static const EglSurfaceQuery query = [] {
        EglSurfaceQuery found;
        // Under another video driver the pointers stay null and Query returns false.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") != 0)
            return found;
        found.getDisplay = reinterpret_cast<decltype(found.getDisplay)>(SDL_GL_GetProcAddress("eglGetCurrentDisplay"));
        found.getSurface = reinterpret_cast<decltype(found.getSurface)>(SDL_GL_GetProcAddress("eglGetCurrentSurface"));
        found.query = reinterpret_cast<decltype(found.query)>(SDL_GL_GetProcAddress("eglQuerySurface"));
        // A partly found set is emptied, which keeps the all-or-nothing rule that Query relies on.
        if (!found.getDisplay || !found.getSurface || !found.query)
            found = EglSurfaceQuery();
        return found;
    }();
    return query;
}

// The size of the window's own frame buffer. SDL's drawable size, except under the offscreen driver:
// its window surface (an EGL pbuffer) keeps the size the window was made with, whatever size SDL
// gives the window later, so the surface itself is asked.
void GetWindowFrameBufferSize(SDL_Window* window, int& width, int& height)
{
    // SDL's answer goes in first as the fallback; the query replaces it only when it succeeds.
    SDL_GL_GetDrawableSize(window, &width, &height);
    OffscreenSurfaceQuery().Query(width, height);
}

// True when the window has that size, both as SDL reports it and as its frame buffer really is.
bool WindowHasSize(SDL_Window* window, UINT width, UINT height)
{
    // Both sizes must match. An offscreen window made at 640x480 and resized to 800x600 reports
    // 800x600 through SDL while its surface is still 640x480, so it has neither size here.
    int drawableWidth = 0, drawableHeight = 0, bufferWidth = 0, bufferHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    GetWindowFrameBufferSize(window, bufferWidth, bufferHeight);
    return static_cast<UINT>(drawableWidth) == width && static_cast<UINT>(drawableHeight) == height &&
           static_cast<UINT>(bufferWidth) == width && static_cast<UINT>(bufferHeight) == height;
}

} // namespace

// Returns null with the reason in result, or a device that is ready to draw. Parameters are
// completed in place, so the caller sees the sizes and format chosen. The device is built only
// once a context is current and the GL functions are loaded, because its constructor already calls
// them.
Device9* Device9::Create(IDirect3D9* direct3D, SDL_Window* window, D3DPRESENT_PARAMETERS& parameters,
                         HRESULT* result)
{
    *result = CompleteParameters(window, parameters);
    if (FAILED(*result))
        return nullptr;
    KeepFreedHeapMemory();
    // SDL applies these when it creates the context, so they must be set before that call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // The order matters: the context has to be current before the function pointers are loaded.
    if (!context || SDL_GL_MakeCurrent(window, context) != 0 || !Gl().Load())
    {
        SDL_Log("d3d9: no OpenGL 3.3 core context: %s", SDL_GetError());
        if (context)
            SDL_GL_DeleteContext(context);
        *result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    Device9* device = new Device9(direct3D, window, context);
    device->presentation = parameters;
    // The window takes its full-screen size first: the back buffer may then fit it.
    device->ApplyPresentation();
    // ResetStates binds the surfaces made here, so it has to come after.
    device->CreateSwapChain();
    device->ResetStates();
    return device;
}

// Fills in missing values in place, then checks them. Only a windowed device gets defaults for
// size and format; a full-screen request with a zero width or an unknown format is refused.
HRESULT Device9::CompleteParameters(SDL_Window* window, D3DPRESENT_PARAMETERS& parameters)
{
    // A windowed device takes what is missing from the window and the desktop, as Direct3D does.
    if (parameters.Windowed)
    {
        int width = 0, height = 0;
        // The window's size replaces only a dimension given as 0, each on its own: 0 x 600 in an
        // 800x500 window becomes 800 x 600.
        SDL_GetWindowSize(window, &width, &height);
        if (parameters.BackBufferWidth == 0)
            parameters.BackBufferWidth = static_cast<UINT>(width);
        if (parameters.BackBufferHeight == 0)
            parameters.BackBufferHeight = static_cast<UINT>(height);
        if (parameters.BackBufferFormat == D3DFMT_UNKNOWN)
            parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (parameters.BackBufferCount == 0)
        parameters.BackBufferCount = 1;
    const bool formatSupported =
        parameters.BackBufferFormat == D3DFMT_X8R8G8B8 || parameters.BackBufferFormat == D3DFMT_A8R8G8B8;
    // The depth format matters only when an automatic depth-stencil buffer is asked for; otherwise
    // it is ignored.
    const bool depthSupported = !parameters.EnableAutoDepthStencil || parameters.AutoDepthStencilFormat == D3DFMT_D24S8;
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0 || !formatSupported || !depthSupported ||
        parameters.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Each register holds four values, so every register file is four times its register count long.
// StoreRegisters relies on that to work out its limits.
Device9::Device9(IDirect3D9* direct3D, SDL_Window* window, SDL_GLContext context)
    : direct3D(direct3D), window(window), context(context), vertexConstants(VertexRegisterCount * 4, 0.0f),
      pixelConstants(PixelRegisterCount * 4, 0.0f), vertexIntegers(IntegerRegisterCount * 4, 0),
      pixelIntegers(IntegerRegisterCount * 4, 0)
{
    // Keeps the Direct3D object alive for as long as the device; released as the destructor's last
    // step.
    direct3D->AddRef();
    GlFunctions& gl = Gl();
    gl.GenFramebuffers(1, &drawFramebuffer);
    gl.GenFramebuffers(1, &readFramebuffer);
    gl.GenVertexArrays(1, &vertexArray);
    gl.GenBuffers(1, &streamVertexBuffer);
    gl.GenBuffers(1, &streamIndexBuffer);
    // The one vertex array stays bound from here, as a core context needs one for attribute setup
    // and drawing. The draw framebuffer has nothing attached until AttachTargets runs.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    gl.BindVertexArray(vertexArray);
    pipeline.CreateSamplers();
    pipeline.ResetToDefaults(false);
}

Device9::~Device9()
{
    // The deletions below act on the current context, so it must be this device's own.
    SDL_GL_MakeCurrent(window, context);
    programs.Clear();
    pipeline.DestroySamplers();
    // The bindings let go of the swap chain surfaces before those are destroyed.
    renderTarget = depthStencil = nullptr;
    Surface9::Destroy(backBuffer);
    Surface9::Destroy(autoDepthStencil);
    GlFunctions& gl = Gl();
    gl.DeleteFramebuffers(1, &drawFramebuffer);
    gl.DeleteFramebuffers(1, &readFramebuffer);
    gl.DeleteVertexArrays(1, &vertexArray);
    gl.DeleteBuffers(1, &streamVertexBuffer);
    gl.DeleteBuffers(1, &streamIndexBuffer);
    // The context is detached from the window before it is deleted.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    // Only a window that this device made full-screen is put back.
    if (madeFullScreen)
        SDL_SetWindowFullscreen(window, 0);
    direct3D->Release();
}

// Makes or resizes the back buffer and the automatic depth-stencil buffer to the stored
// presentation. It also decides anew whether they live in the window, so a back buffer moved out
// earlier can return at the next Reset.
void Device9::CreateSwapChain()
{
    const UINT width = presentation.BackBufferWidth;
    const UINT height = presentation.BackBufferHeight;
    // Decided once for both surfaces: colour and depth are either both in the window or both
    // off-screen.
    backBufferInWindow = WindowFitsBackBuffer();
    // Made once at 1x1 and given its real size by Resize below, so the same surface object serves
    // across Resets.
    if (!backBuffer)
        backBuffer = Surface9::CreateColorBuffer(this, Surface9::Owner::Device, 1, 1, presentation.BackBufferFormat);
    backBuffer->Resize(width, height, presentation.BackBufferFormat, backBufferInWindow);
    if (presentation.EnableAutoDepthStencil && !autoDepthStencil)
        autoDepthStencil = Surface9::CreateDepthStencil(this, Surface9::Owner::Device, 1, 1, D3DPOOL_DEFAULT);
    if (presentation.EnableAutoDepthStencil)
        autoDepthStencil->Resize(width, height, D3DFMT_D24S8, backBufferInWindow);
    else if (autoDepthStencil)
    {
        // A Reset without an automatic depth buffer drops the old one; ResetStates then binds
        // none.
        Surface9::Destroy(autoDepthStencil);
        autoDepthStencil = nullptr;
    }
    // The window's buffer is not storage the device made, so it gets its first contents here.
    if (backBufferInWindow)
        InitializeWindowStorage();
}

// True when the window's frame buffer can stand in for the back buffer: the same size and exactly
// the same bit depths. A match lets Present swap without a copy.
bool Device9::WindowFitsBackBuffer() const
{
    if (!WindowHasSize(window, presentation.BackBufferWidth, presentation.BackBufferHeight))
        return false;
    GlFunctions& gl = Gl();
    // Framebuffer 0 is the window's; the queries below look at whatever is bound for drawing.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const auto bits = [&gl](GLenum attachment, GLenum size) {
        // Asking for the bit size of an absent attachment is a GL error, so its type is asked
        // first and an absent one counts as 0 bits.
        GLint type = GL_NONE, value = 0;
        gl.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE)
            gl.GetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, size, &value);
        return value;
    };
    // An X8R8G8B8 buffer reads and blends as opaque: the window's buffer must then have no alpha.
    const GLint alpha = presentation.BackBufferFormat == D3DFMT_A8R8G8B8 ? 8 : 0;
    // The comparison is for equality, not for "at least": without an automatic depth buffer, a
    // window that has depth bits does not fit.
    const GLint depth = presentation.EnableAutoDepthStencil ? 24 : 0;
    const GLint stencil = presentation.EnableAutoDepthStencil ? 8 : 0;
    const bool fits = bits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                      bits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                      bits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
                      bits(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == alpha &&
                      bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) == depth &&
                      bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) == stencil;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    // Clears errors the queries may have left, so that a later error check does not take them for
    // its own.
    while (gl.GetError() != GL_NO_ERROR)
    {
    }
    return fits;
}

// As new storage of the device's own: zero colour, depth 1, stencil 0.
void Device9::InitializeWindowStorage()
{
    GlFunctions& gl = Gl();
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.DrawBuffer(GL_BACK);
    // The scissor test and the write masks limit glClear too, so they are opened to reach every
    // pixel.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearDepth(1.0);
    gl.ClearStencil(0);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // renderTarget is still null when the first device state is being built; BindDrawFramebuffer
    // then picks the device's own framebuffer.
    BindDrawFramebuffer();
    pipeline.RestoreWriteMasksAndScissorTest();
}

// Switches from the window's buffer to off-screen storage in the middle of use, keeping colour,
// depth and stencil. It is called when the window no longer has the back buffer's size, or when
// the application pairs a window buffer with one that is not.
void Device9::MoveBackBufferOutOfWindow()
{
    // Read before Resize, which is given the same size but new storage.
    const UINT width = backBuffer->Desc().Width;
    const UINT height = backBuffer->Desc().Height;
    // Cleared before AttachTargets runs below: that method calls this one only while the flag is
    // set, so the two cannot recurse.
    backBufferInWindow = false;
    backBuffer->Resize(width, height, backBuffer->Desc().Format, false);
    if (autoDepthStencil)
        autoDepthStencil->Resize(width, height, D3DFMT_D24S8, false);
    GlFunctions& gl = Gl();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.ReadBuffer(GL_BACK);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer->GlTexture(), 0);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               autoDepthStencil ? autoDepthStencil->GlRenderbuffer() : 0);
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    // A blit is clipped by the scissor test as well.
    gl.Disable(GL_SCISSOR_TEST);
    // The window's rows run bottom-up, the off-screen ones top-down.
    const GLint w = static_cast<GLint>(width), h = static_cast<GLint>(height);
    // The destination's rows are given in reverse, h down to 0, which flips the picture: with h =
    // 600, source row 0 lands in row 599.
    gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // GL allows only nearest filtering for depth and stencil.
    if (autoDepthStencil)
        gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    pipeline.RestoreWriteMasksAndScissorTest();
    AttachTargets();
    // GlRow depends on where the target lives, so the viewport and scissor are sent again with the
    // new row order.
    ApplyViewport();
    ApplyScissorRect();
}

// Sets the window mode and the swap interval from the stored presentation.
void Device9::ApplyPresentation()
{
    if (!presentation.Windowed)
    {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // Remembers that the device changed the window, so that a later windowed Reset or the
        // destructor undoes it.
        madeFullScreen = true;
    }
    else if (madeFullScreen)
    {
        SDL_SetWindowFullscreen(window, 0);
        madeFullScreen = false;
    }
    // Every interval except IMMEDIATE waits for one vertical blank.
    SDL_GL_SetSwapInterval(presentation.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

// Direct3D's state after creation and after every Reset.
void Device9::ResetStates()
{
    pipeline.ResetToDefaults(presentation.EnableAutoDepthStencil != FALSE);
    textures.fill(nullptr);
    declaration = nullptr;
    streamSource = nullptr;
    streamOffset = streamStride = 0;
    indices = nullptr;
    vertexShader = nullptr;
    pixelShader = nullptr;
    // Both targets are set before AttachTargets, which looks at them as a pair.
    renderTarget = backBuffer;
    depthStencil = autoDepthStencil;
    AttachTargets();
    // The viewport and scissor need the new target's size and row order, so they follow it.
    viewport = D3DVIEWPORT9{0, 0, backBuffer->Desc().Width, backBuffer->Desc().Height, 0.0f, 1.0f};
    SurfaceRect(backBuffer, scissorRect);
    ApplyViewport();
    ApplyScissorRect();
    inScene = false;
}

// Counts the live resources of the default pool; while there are some, Reset is refused.
// ResourceDestroyed has to be given the same pool to keep the count even.
void Device9::ResourceCreated(D3DPOOL pool)
{
    if (pool == D3DPOOL_DEFAULT)
        ++defaultPoolResources;
}

void Device9::ResourceDestroyed(D3DPOOL pool)
{
    if (pool == D3DPOOL_DEFAULT)
        --defaultPoolResources;
}

// Removes a dying object from every binding. It only compares addresses, so any kind of object can
// be passed, and one that is not bound changes nothing.
void Device9::Forget(const void* object)
{
    for (Texture9*& texture : textures)
        if (texture == object)
            texture = nullptr;
    if (declaration == object)
        declaration = nullptr;
    if (streamSource == object)
        streamSource = nullptr;
    if (indices == object)
        indices = nullptr;
    if (vertexShader == object)
        vertexShader = nullptr;
    if (pixelShader == object)
        pixelShader = nullptr;
    if (renderTarget == object || depthStencil == object)
    {
        // A render target must always exist, so the back buffer takes its place; a lost
        // depth-stencil buffer leaves none bound.
        renderTarget = renderTarget == object ? backBuffer : renderTarget;
        depthStencil = depthStencil == object ? nullptr : depthStencil;
        AttachTargets();
    }
}

void Device9::ForgetProgramsOf(unsigned glShader)
{
    programs.ForgetShader(glShader);
}

// Clears new storage through a temporary framebuffer. A nonzero glTexture selects colour; with 0,
// the renderbuffer is cleared as depth and stencil.
void Device9::InitializeStorage(unsigned glTexture, unsigned glRenderbuffer)
{
    GlFunctions& gl = Gl();
    unsigned framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (glTexture != 0)
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glTexture, 0);
    else
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, glRenderbuffer);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    gl.ClearColor(0, 0, 0, 0);
    gl.ClearDepth(1.0);
    gl.ClearStencil(0);
    gl.Clear(glTexture != 0 ? GL_COLOR_BUFFER_BIT : GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The usual target is bound again before the temporary framebuffer goes: deleting a bound
    // framebuffer would leave the window's bound in its place.
    BindDrawFramebuffer();
    gl.DeleteFramebuffers(1, &framebuffer);
    // Puts back the scissor test and the write masks that were opened for the clear.
    pipeline.RestoreWriteMasksAndScissorTest();
}

void Device9::Lose(unsigned lostChecks)
{
    status = Status::Lost;
    lostChecksLeft = lostChecks;
}

// Each check while lost uses up one of lostChecksLeft. After Lose(2) two calls answer
// D3DERR_DEVICELOST, and from the third on the answer is D3DERR_DEVICENOTRESET until a Reset
// succeeds.
HRESULT Device9::TestCooperativeLevel()
{
    if (status == Status::Ready)
        return D3D_OK;
    if (status == Status::Lost && lostChecksLeft > 0)
    {
        --lostChecksLeft;
        return D3DERR_DEVICELOST;
    }
    status = Status::NotReset;
    return D3DERR_DEVICENOTRESET;
}

HRESULT Device9::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    GLint maxSize = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Only the two version fields depend on the switch; the other capabilities stay the same.
    const bool shaderModel1 = TestSwitches::Instance().shaderModel1;
    *caps = D3DCAPS9{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<DWORD>(maxSize);
    caps->MaxSimultaneousTextures = 8;
    caps->VertexShaderVersion = shaderModel1 ? D3DVS_VERSION(1, 1) : D3DVS_VERSION(2, 0);
    caps->MaxVertexShaderConst = VertexRegisterCount;
    caps->PixelShaderVersion = shaderModel1 ? D3DPS_VERSION(1, 4) : D3DPS_VERSION(2, 0);
    return D3D_OK;
}

// The device's own two surfaces are not refused for existing, only while the application holds
// references to them.
bool Device9::HasBlockingResources() const
{
    return defaultPoolResources > 0 || backBuffer->ApplicationReferences() > 0 ||
           (autoDepthStencil && autoDepthStencil->ApplicationReferences() > 0);
}

// Everything is checked before anything changes, so a refused Reset keeps the old presentation and
// swap chain. On success all states and bindings return to their defaults.
HRESULT Device9::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    // Reset does not count as a check: only TestCooperativeLevel brings lostChecksLeft down to 0.
    if (status == Status::Lost && lostChecksLeft > 0)
        return D3DERR_DEVICELOST;
    // A failed Reset leaves the device waiting for the next one.
    if (FAILED(CompleteParameters(window, *parameters)) || HasBlockingResources())
    {
        status = Status::NotReset;
        return D3DERR_INVALIDCALL;
    }
    // The window mode comes first, because CreateSwapChain compares the back buffer with the
    // window's resulting size.
    presentation = *parameters;
    ApplyPresentation();
    CreateSwapChain();
    ResetStates();
    status = Status::Ready;
    return D3D_OK;
}

HRESULT Device9::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    // Source and destination rectangles are not supported: the whole back buffer fills the window.
    if (status != Status::Ready)
        return D3DERR_DEVICELOST;
    // A window resized without Reset gets the back buffer scaled to it from now on.
    if (backBufferInWindow && !WindowHasSize(window, backBuffer->Desc().Width, backBuffer->Desc().Height))
        MoveBackBufferOutOfWindow();
    // The frame is already in the window's back buffer, upright, so a swap is enough.
    if (backBufferInWindow)
    {
        SDL_GL_SwapWindow(window);
        return D3D_OK;
    }
    int width = 0, height = 0;
    // The target is the frame buffer's present size, so a back buffer of another size is
    // stretched, with linear filtering.
    GetWindowFrameBufferSize(window, width, height);
    AttachForReading(backBuffer);
    GlFunctions& gl = Gl();
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Left on, the scissor test would cut the copy to the application's rectangle.
    gl.Disable(GL_SCISSOR_TEST);
    // The back buffer holds its top row in GL's row 0: the blit turns it upright.
    gl.BlitFramebuffer(0, 0, backBuffer->Desc().Width, backBuffer->Desc().Height, 0, height, width, 0,
                       GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // Rendering goes on in the device's own framebuffer, the only one the off-screen path draws
    // to.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    pipeline.RestoreWriteMasksAndScissorTest();
    return D3D_OK;
}

HRESULT Device9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** texture, HANDLE*)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    // Passed on to Texture9::Create, which does the checks and reports through it.
    HRESULT result = D3D_OK;
    *texture = Texture9::Create(this, width, height, levels, usage, format, pool, &result);
    return result;
}

HRESULT Device9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** buffer, HANDLE*)
{
    // Only vertex declarations describe vertices here: fixed-function vertex formats are not supported.
    if (!buffer || length == 0 || fvf != 0 || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(this, length, usage, pool, D3DFMT_UNKNOWN);
    return D3D_OK;
}

HRESULT Device9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    if (!buffer || length == 0 || format != D3DFMT_INDEX16 || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *buffer = new IndexBuffer(this, length, usage, pool, format);
    return D3D_OK;
}

HRESULT Device9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                           D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL, IDirect3DSurface9** surface,
                                           HANDLE*)
{
    // The size is checked against GL's renderbuffer limit before any storage is made. D24S8
    // without multisampling is the one kind accepted.
    if (!surface || !FitsGlLimit(width, height, GL_MAX_RENDERBUFFER_SIZE) || format != D3DFMT_D24S8 ||
        multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    *surface = Surface9::CreateDepthStencil(this, Surface9::Owner::Self, width, height, D3DPOOL_DEFAULT);
    return D3D_OK;
}

HRESULT Device9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** surface, HANDLE*)
{
    const bool colour = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    // Only system memory surfaces in the two 32-bit colour formats are made; GetRenderTargetData
    // takes such a surface as its destination.
    if (!surface || !FitsGlLimit(width, height, GL_MAX_TEXTURE_SIZE) || !colour || pool != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    *surface = Surface9::CreateSystemMemory(this, width, height, format);
    return D3D_OK;
}

// Uses a framebuffer kept for reading, so the draw binding and its attachments stay as they are.
void Device9::AttachForReading(const Surface9* surface)
{
    Gl().BindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    Gl().FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->GlTexture(), 0);
    Gl().ReadBuffer(GL_COLOR_ATTACHMENT0);
}

HRESULT Device9::GetRenderTargetData(IDirect3DSurface9* source, IDirect3DSurface9* destination)
{
    Surface9* from = static_cast<Surface9*>(source);
    Surface9* to = static_cast<Surface9*>(destination);
    // ReadPixels writes straight into the destination's memory without scaling or conversion, so
    // both size and format must match.
    if (!from || !to || !from->IsRenderTarget() || to->Desc().Pool != D3DPOOL_SYSTEMMEM ||
        from->Desc().Width != to->Desc().Width || from->Desc().Height != to->Desc().Height ||
        from->Desc().Format != to->Desc().Format)
        return D3DERR_INVALIDCALL;
    if (status != Status::Ready)
        return D3DERR_DEVICELOST;
    const UINT width = from->Desc().Width, height = from->Desc().Height;
    if (from->InWindow())
    {
        Gl().BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        Gl().ReadBuffer(GL_BACK);
    }
    else
        AttachForReading(from);
    // Rows of 4-byte pixels always fill a multiple of 4 bytes, so this alignment adds no padding
    // and the pitch is width * 4.
    Gl().PixelStorei(GL_PACK_ALIGNMENT, 4);
    // An off-screen buffer's row 0 is Direct3D's top row, so its rows arrive top-down; the window's bottom-up.
    Gl().ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, to->Memory());
    if (from->InWindow())
    {
        const std::size_t pitch = std::size_t(width) * 4;
        // Swaps rows from both ends towards the middle: with 4 rows, 0 with 3 and 1 with 2. The
        // middle row of an odd height stays where it is.
        for (UINT top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(to->Memory() + top * pitch, to->Memory() + (top + 1) * pitch,
                             to->Memory() + bottom * pitch);
    }
    return D3D_OK;
}

// Makes the current render target and depth-stencil buffer the ones GL draws to. It has to run
// after each change of either pointer, since GL does not follow them by itself.
void Device9::AttachTargets()
{
    // The window's colour buffer goes only with the window's depth-stencil buffer, and that only with it.
    const bool windowPair = renderTarget->InWindow() ? depthStencil == autoDepthStencil
                                                     : !(depthStencil && depthStencil->InWindow());
    // GL cannot mix the window's buffers with others in one framebuffer. The back buffer moves
    // off-screen instead, and that call attaches the targets itself, so nothing is left to do
    // here.
    if (backBufferInWindow && !windowPair)
    {
        MoveBackBufferOutOfWindow();
        return;
    }
    GlFunctions& gl = Gl();
    if (!renderTarget->InWindow())
    {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, renderTarget->GlTexture(),
                                0);
        // Renderbuffer 0 detaches what an earlier target left there.
        gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   depthStencil ? depthStencil->GlRenderbuffer() : 0);
    }
    BindDrawFramebuffer();
    // Tells the pipeline which way up the target is, since the row order differs between the
    // window and off-screen.
    pipeline.SetUpright(renderTarget->InWindow());
}

// Binds framebuffer 0 for a target in the window and the device's own otherwise, also while no
// target is set yet.
void Device9::BindDrawFramebuffer()
{
    const bool toWindow = renderTarget && renderTarget->InWindow();
    Gl().BindFramebuffer(GL_DRAW_FRAMEBUFFER, toWindow ? 0 : drawFramebuffer);
    Gl().DrawBuffer(toWindow ? GL_BACK : GL_COLOR_ATTACHMENT0);
}

// Turns the top edge of a rectangle counted from above into the row GL wants. Off-screen rows
// already run that way. In a window 600 high, a rectangle 100 high at top 10 starts at row 600 -
// 10 - 100 = 490.
LONG Device9::GlRow(LONG top, LONG height) const
{
    if (!renderTarget->InWindow())
        return top;
    return static_cast<LONG>(renderTarget->Desc().Height) - top - height;
}

void Device9::SurfaceRect(const Surface9* surface, RECT& rect) const
{
    rect = RECT{0, 0, static_cast<LONG>(surface->Desc().Width), static_cast<LONG>(surface->Desc().Height)};
}

HRESULT Device9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    Surface9* target = static_cast<Surface9*>(surface);
    if (index != 0 || !target || !target->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    // Stored without a reference; Forget puts the back buffer here if the surface is destroyed
    // while bound.
    renderTarget = target;
    AttachTargets();
    // A new render target brings a viewport and scissor rectangle of its whole size.
    viewport = D3DVIEWPORT9{0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
    SurfaceRect(target, scissorRect);
    ApplyViewport();
    ApplyScissorRect();
    return D3D_OK;
}

HRESULT Device9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (index != 0 || !surface)
        return D3DERR_INVALIDCALL;
    // The caller gets its own reference and has to release it.
    renderTarget->AddRef();
    *surface = renderTarget;
    return D3D_OK;
}

HRESULT Device9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Surface9* target = static_cast<Surface9*>(surface);
    if (target && !target->IsDepthStencil())
        return D3DERR_INVALIDCALL;
    // Null is allowed and means drawing without depth and stencil.
    depthStencil = target;
    AttachTargets();
    return D3D_OK;
}

HRESULT Device9::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = depthStencil;
    // With nothing bound the output has already been set to null.
    if (!depthStencil)
        return D3DERR_NOTFOUND;
    depthStencil->AddRef();
    return D3D_OK;
}

HRESULT Device9::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT Device9::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT Device9::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Unknown flags, and depth or stencil clears without such a buffer, are refused even while the
    // device is lost.
    if ((flags & ~known) != 0 || ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && !depthStencil))
        return D3DERR_INVALIDCALL;
    // On a lost device the clear succeeds without doing anything, as the draws do.
    if (status != Status::Ready)
        return D3D_OK;
    // A clear reaches no further than the viewport: it covers all of it without rectangles,
    // otherwise the part of each rectangle inside it.
    const RECT whole{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                     static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
    if (rectCount == 0 || !rects)
        ClearRect(whole, flags, color, z, stencil);
    for (DWORD i = 0; rects && i < rectCount; ++i)
        ClearRect(Intersect(whole, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}), flags, color, z,
                  stencil);
    return D3D_OK;
}

void Device9::ClearRect(const RECT& rect, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    GlFunctions& gl = Gl();
    // The scissor rectangle is what limits glClear to the area; the viewport has no effect on it.
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(rect.left, GlRow(rect.top, rect.bottom - rect.top), rect.right - rect.left, rect.bottom - rect.top);
    // The masks are opened so the application's write masks do not hold the clear back.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFF);
    // D3DCOLOR is 0xAARRGGBB: 0xFF804020 gives red 128/255, green 64/255, blue 32/255 and alpha 1.
    gl.ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                  ((color >> 24) & 0xFF) / 255.0f);
    gl.ClearDepth(z);
    gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
    GLbitfield bits = 0;
    bits |= (flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0;
    bits |= (flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0;
    bits |= (flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0;
    gl.Clear(bits);
    // The clear used GL's scissor and masks for itself, so the application's values are put back,
    // the rectangle included.
    pipeline.RestoreWriteMasksAndScissorTest();
    ApplyScissorRect();
}

HRESULT Device9::SetViewport(const D3DVIEWPORT9* newViewport)
{
    if (!newViewport)
        return D3DERR_INVALIDCALL;
    // Kept in Direct3D's top-down terms, so it can be converted again when the target's row order
    // changes.
    viewport = *newViewport;
    ApplyViewport();
    return D3D_OK;
}

HRESULT Device9::GetViewport(D3DVIEWPORT9* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = viewport;
    return D3D_OK;
}

void Device9::ApplyViewport()
{
    Gl().Viewport(static_cast<GLint>(viewport.X),
                  static_cast<GLint>(GlRow(static_cast<LONG>(viewport.Y), static_cast<LONG>(viewport.Height))),
                  static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
    Gl().DepthRange(viewport.MinZ, viewport.MaxZ);
}

HRESULT Device9::SetScissorRect(const RECT* rect)
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    scissorRect = *rect;
    ApplyScissorRect();
    return D3D_OK;
}

void Device9::ApplyScissorRect()
{
    // An inverted rectangle becomes an empty one: left 50, right 20 gives width 0 instead of -30,
    // which GL would reject.
    const LONG width = std::max<LONG>(0, scissorRect.right - scissorRect.left);
    const LONG height = std::max<LONG>(0, scissorRect.bottom - scissorRect.top);
    Gl().Scissor(scissorRect.left, GlRow(scissorRect.top, height), width, height);
}

HRESULT Device9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return pipeline.SetRenderState(state, value) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    // The null test comes first, so the pipeline is not handed a missing output.
    return value && pipeline.GetRenderState(state, *value) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    return pipeline.SetSamplerState(sampler, type, value) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= StageCount)
        return D3DERR_INVALIDCALL;
    // The cast goes through IDirect3DTexture9 because that is the interface expected for every
    // texture here. Null clears the stage.
    textures[stage] = static_cast<Texture9*>(static_cast<IDirect3DTexture9*>(texture));
    return D3D_OK;
}

HRESULT Device9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                         IDirect3DVertexDeclaration9** newDeclaration)
{
    if (!elements || !newDeclaration)
        return D3DERR_INVALIDCALL;
    *newDeclaration = VertexDeclaration9::Create(this, elements);
    return *newDeclaration ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device9::SetVertexDeclaration(IDirect3DVertexDeclaration9* newDeclaration)
{
    declaration = static_cast<VertexDeclaration9*>(newDeclaration);
    return D3D_OK;
}

HRESULT Device9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    // Vertices come from stream 0 alone; other streams are refused.
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    streamSource = static_cast<VertexBuffer*>(buffer);
    streamOffset = offset;
    streamStride = stride;
    return D3D_OK;
}

HRESULT Device9::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    indices = static_cast<IndexBuffer*>(buffer);
    return D3D_OK;
}

// Brings GL to the recorded state for one draw. False means there is nothing to draw with, and the
// callers then skip the GL call but still return D3D_OK. It leaves the vertex array bound, which
// the indexed draws need before they bind their index buffer.
bool Device9::PrepareDraw(unsigned arrayBuffer, std::size_t vertexOffset, UINT stride)
{
    // Fixed-function drawing is not supported: without a shader pair nothing is drawn.
    if (status != Status::Ready || !declaration || !vertexShader || !pixelShader)
        return false;
    // Programs are looked up by the pair of shaders; ForgetProgramsOf drops those of a shader that
    // goes.
    ProgramCache::Program* program = programs.Get(vertexShader->GlShader(), vertexShader->Translated(),
                                                  pixelShader->GlShader(), pixelShader->Translated());
    if (!program)
        return false;
    GlFunctions& gl = Gl();
    gl.UseProgram(program->id);
    // Window and off-screen targets need opposite vertical directions. A uniform's value stays
    // with its program, so it is sent only when it differs from the value last given to this one.
    const float targetFlip = renderTarget->InWindow() ? 1.0f : -1.0f;
    if (program->targetFlip >= 0 && program->targetFlipValue != targetFlip)
    {
        gl.Uniform1f(program->targetFlip, targetFlip);
        program->targetFlipValue = targetFlip;
    }
    // A negative location means the program has no such uniform. The smaller count keeps the
    // upload within both the program's array and the stored registers.
    if (program->vertexRegisters >= 0)
        gl.Uniform4fv(program->vertexRegisters, std::min(program->vertexRegisterCount, VertexRegisterCount),
                      vertexConstants.data());
    if (program->pixelRegisters >= 0)
        gl.Uniform4fv(program->pixelRegisters, std::min(program->pixelRegisterCount, PixelRegisterCount),
                      pixelConstants.data());
    BindTextures();
    gl.BindVertexArray(vertexArray);
    // glVertexAttribPointer records the buffer bound at that moment, so this has to come before
    // BindVertexAttributes.
    gl.BindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    BindVertexAttributes(vertexOffset, stride);
    return true;
}

void Device9::BindTextures()
{
    GlFunctions& gl = Gl();
    for (unsigned stage = 0; stage < StageCount; ++stage)
    {
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        // Texture 0 unbinds the stage, so a texture from an earlier draw does not remain.
        gl.BindTexture(GL_TEXTURE_2D, textures[stage] ? textures[stage]->GlTexture() : 0);
        gl.BindSampler(stage, pipeline.Sampler(stage));
    }
}

void Device9::BindVertexAttributes(std::size_t vertexOffset, UINT stride)
{
    GlFunctions& gl = Gl();
    // Switches off what an earlier declaration enabled; a leftover slot would go on reading from
    // its old buffer.
    for (unsigned slot = 0; slot < AttributeSlots; ++slot)
        gl.DisableVertexAttribArray(slot);
    for (const VertexDeclaration9::Attribute& attribute : declaration->Attributes())
    {
        // With a buffer bound, GL reads this pointer as a byte offset: vertices starting at 64
        // with an attribute at 12 give 76.
        const void* pointer = reinterpret_cast<const void*>(vertexOffset + attribute.offset);
        gl.EnableVertexAttribArray(attribute.location);
        // D3DCOLOR is 0xAARRGGBB: bytes B, G, R, A in memory.
        if (attribute.bgraColor)
            gl.VertexAttribPointer(attribute.location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
        else
            gl.VertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, stride, pointer);
    }
}

// Replaces the whole contents for each draw from memory; GL keeps the old data for draws already
// issued.
void Device9::UploadStreamVertices(const void* vertices, std::size_t bytes)
{
    Gl().BindBuffer(GL_ARRAY_BUFFER, streamVertexBuffer);
    Gl().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
}

HRESULT Device9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    // Wrong arguments are reported even for zero primitives; a count of zero is then a success
    // that draws nothing.
    if (PrimitiveMode(type) == GL_NONE || !streamSource)
        return D3DERR_INVALIDCALL;
    // The stream offset goes into the attribute pointers and startVertex into the draw: 2 listed
    // triangles from vertex 3 read vertices 3 to 8.
    if (primitiveCount > 0 && PrepareDraw(streamSource->GlBuffer(), streamOffset, streamStride))
        Gl().DrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex),
                        static_cast<GLsizei>(ElementCount(type, primitiveCount)));
    return D3D_OK;
}

HRESULT Device9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                      UINT primitiveCount)
{
    if (PrimitiveMode(type) == GL_NONE || !streamSource || !indices)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || !PrepareDraw(streamSource->GlBuffer(), streamOffset, streamStride))
        return D3D_OK;
    // The index binding is part of the vertex array, and creating or unlocking an index buffer
    // changes it as well, so it is set again for each draw.
    Gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->GlBuffer());
    // The start is a byte offset of 2 per 16-bit index: startIndex 6 becomes 12. GL adds
    // baseVertex to each index after reading it.
    Gl().DrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(ElementCount(type, primitiveCount)),
                                GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(std::size_t(startIndex) * 2),
                                baseVertex);
    return D3D_OK;
}

HRESULT Device9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    if (PrimitiveMode(type) == GL_NONE || !vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    const UINT vertexCount = ElementCount(type, primitiveCount);
    // Drawing from memory leaves stream 0 unset, as in Direct3D.
    streamSource = nullptr;
    streamOffset = streamStride = 0;
    // Checked after the stream is unset, so the bindings change even when nothing is drawn.
    if (primitiveCount == 0 || status != Status::Ready)
        return D3D_OK;
    UploadStreamVertices(vertices, std::size_t(vertexCount) * stride);
    // The uploaded vertices begin at byte 0 of the stream buffer, hence the zero offset.
    if (PrepareDraw(streamVertexBuffer, 0, stride))
        Gl().DrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(vertexCount));
    return D3D_OK;
}

HRESULT Device9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                        UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                        const void* vertices, UINT stride)
{
    if (PrimitiveMode(type) == GL_NONE || !indexData || !vertices || stride == 0 || indexFormat != D3DFMT_INDEX16)
        return D3DERR_INVALIDCALL;
    // Drawing from memory leaves stream 0 and the indices unset, as in Direct3D.
    streamSource = nullptr;
    streamOffset = streamStride = 0;
    indices = nullptr;
    if (primitiveCount == 0 || status != Status::Ready)
        return D3D_OK;
    const UINT indexCount = ElementCount(type, primitiveCount);
    // Indices count from the start of the caller's array, so everything before minVertexIndex is
    // uploaded too: minimum 10, count 4 and stride 20 give 280 bytes.
    UploadStreamVertices(vertices, (std::size_t(minVertexIndex) + vertexCount) * stride);
    if (!PrepareDraw(streamVertexBuffer, 0, stride))
        return D3D_OK;
    // Bound only after PrepareDraw, which binds the vertex array that holds this binding.
    Gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndexBuffer);
    Gl().BufferData(GL_ELEMENT_ARRAY_BUFFER, std::size_t(indexCount) * 2, indexData, GL_STREAM_DRAW);
    Gl().DrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr,
                                0);
    return D3D_OK;
}

HRESULT Device9::CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader)
{
    if (!code || !shader)
        return D3DERR_INVALIDCALL;
    *shader = VertexShader9::Create(this, code);
    // Create gives null for code it does not accept, and that becomes the error here.
    return *shader ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device9::SetVertexShader(IDirect3DVertexShader9* shader)
{
    vertexShader = static_cast<VertexShader9*>(shader);
    return D3D_OK;
}

HRESULT Device9::CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader)
{
    if (!code || !shader)
        return D3DERR_INVALIDCALL;
    *shader = PixelShader9::Create(this, code);
    return *shader ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    pixelShader = static_cast<PixelShader9*>(shader);
    return D3D_OK;
}

namespace
{

template <class Value>
HRESULT StoreRegisters(std::vector<Value>& file, UINT start, const Value* data, UINT count)
{
    // Counted in registers of four values, and tested by subtraction so start + count cannot
    // overflow. With 16 registers, start 14 leaves room for 2, so a count of 3 is refused and
    // nothing is written.
    const UINT registers = static_cast<UINT>(file.size() / 4);
    if (!data || start > registers || count > registers - start)
        return D3DERR_INVALIDCALL;
    std::copy(data, data + std::size_t(count) * 4, file.begin() + std::size_t(start) * 4);
    return D3D_OK;
}

} // namespace

HRESULT Device9::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    // Only the stored copy changes here; PrepareDraw sends the registers to whichever program
    // draws next, so they survive a change of shader.
    return StoreRegisters(vertexConstants, start, data, count);
}

HRESULT Device9::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    return StoreRegisters(pixelConstants, start, data, count);
}

// Integer registers are kept, but shader model 2 programs translated here never read them: HLSL integers
// live in the float registers.
HRESULT Device9::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    return StoreRegisters(vertexIntegers, start, data, count);
}

HRESULT Device9::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    return StoreRegisters(pixelIntegers, start, data, count);
}

} // namespace KavoD3D9
