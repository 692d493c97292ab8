/*
 * Fills a Direct3D adapter description from the strings of the OpenGL driver. The first valid
 * request opens a hidden window with a GL 3.3 core context, reads vendor, renderer and version,
 * and destroys both again. The result lives in a function-local static, so later requests reuse
 * it, a failed first attempt included. The version text is then packed into the four-part driver
 * version.
 */
#include "platform/d3d9/Direct3D9.h"
#include "platform/win32/Win32Sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace KavoD3D9
{
namespace
{

const unsigned glVendor = 0x1F00;
const unsigned glRenderer = 0x1F01;
const unsigned glVersion = 0x1F02;

struct GlIdentity
{
    // Stays false when video, window or context could not be had, or when the renderer string is
    // empty.
    bool known = false;
    std::string vendor;
    std::string renderer;
    std::string version;
};

// glGetString needs a current context, so calls belong between creating and deleting one. A
// missing function or a null result gives an empty string.
std::string ReadGlString(unsigned name)
{
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// Asks a throw-away hidden window's context, once: the answer does not change while the process runs.
GlIdentity ReadGlIdentity()
{
    GlIdentity identity;
    // Keeps the GL library loaded for the process, as every window of the program does.
    if (!Win32::EnsureVideo())
        return identity;
    // SDL reads these attributes when it makes the window and the context, so they are set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return identity;
    if (SDL_GLContext context = SDL_GL_CreateContext(window))
    {
        identity.vendor = ReadGlString(glVendor);
        identity.renderer = ReadGlString(glRenderer);
        identity.version = ReadGlString(glVersion);
        identity.known = !identity.renderer.empty();
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return identity;
}

// The driver's own version follows its name in the GL version text ("4.5 (Core Profile) Mesa 22.3.6").
LARGE_INTEGER ParseDriverVersion(const std::string& version)
{
    // Numbers that sscanf does not find stay 0. "4.5 (Core Profile) Mesa 22.3.6" is cut after its
    // last space to "22.3.6", which gives 22, 3, 6, 0: HighPart 0x00160003, LowPart 0x00060000.
    unsigned parts[4] = {0, 0, 0, 0};
    std::string::size_type space = version.rfind(' ');
    const char* text = version.c_str() + (space == std::string::npos ? 0 : space + 1);
    std::sscanf(text, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    LARGE_INTEGER result{};
    result.u.HighPart = static_cast<LONG>(((parts[0] & 0xFFFF) << 16) | (parts[1] & 0xFFFF));
    result.u.LowPart = ((parts[2] & 0xFFFF) << 16) | (parts[3] & 0xFFFF);
    return result;
}

void CopyText(char* target, std::size_t size, const std::string& text)
{
    // Text longer than the target is cut, and the terminating zero is still written.
    std::snprintf(target, size, "%s", text.c_str());
}

} // namespace

HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    static const GlIdentity identity = ReadGlIdentity();
    if (!identity.known)
        return D3DERR_NOTAVAILABLE;
    // Fields not set below read as zero.
    std::memset(identifier, 0, sizeof(*identifier));
    CopyText(identifier->Description, sizeof(identifier->Description), identity.renderer);
    CopyText(identifier->Driver, sizeof(identifier->Driver), identity.vendor);
    CopyText(identifier->DeviceName, sizeof(identifier->DeviceName), "\\\\.\\DISPLAY1");
    identifier->DriverVersion = ParseDriverVersion(identity.version);
    return D3D_OK;
}

} // namespace KavoD3D9
