#pragma once

// The OpenGL 3.3 core entry points the stand-in calls, taken from SDL_GL_GetProcAddress (there is no GL link
// library). Only the stand-in's own .cpp files include this header.

// Both headers define APIENTRY (empty on Linux): take the Win32 one first and let SDL's replace it.
#include "platform/win32/Win32Types.h"
#undef APIENTRY
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

namespace KavoD3D9
{

#define KAVO_GL_FUNCTIONS(X)                                                                                          \
    X(GetError) X(GetIntegerv) X(Enable) X(Disable) X(Viewport) X(DepthRange) X(Scissor) X(ClearColor) X(ClearDepth) \
    X(ClearStencil) X(Clear) X(ColorMask) X(DepthMask) X(StencilMask) X(StencilFunc) X(StencilOp) X(BlendFunc)      \
    X(DepthFunc) X(CullFace) X(FrontFace) X(GenTextures) X(DeleteTextures) X(BindTexture) X(TexImage2D)              \
    X(TexSubImage2D) X(TexParameteri) X(TexParameteriv) X(ActiveTexture) X(PixelStorei) X(ReadPixels) X(GenBuffers)  \
    X(DeleteBuffers) X(BindBuffer) X(BufferData) X(BufferSubData) X(GenVertexArrays) X(DeleteVertexArrays)          \
    X(BindVertexArray) X(EnableVertexAttribArray) X(DisableVertexAttribArray) X(VertexAttribPointer) X(DrawArrays)   \
    X(DrawElementsBaseVertex) X(CreateShader) X(ShaderSource) X(CompileShader) X(GetShaderiv) X(GetShaderInfoLog)   \
    X(DeleteShader) X(CreateProgram) X(AttachShader) X(LinkProgram) X(GetProgramiv) X(GetProgramInfoLog)            \
    X(DeleteProgram) X(UseProgram) X(GetUniformLocation) X(Uniform1i) X(Uniform4fv) X(GenFramebuffers)              \
    X(DeleteFramebuffers) X(BindFramebuffer) X(FramebufferTexture2D) X(FramebufferRenderbuffer)                     \
    X(CheckFramebufferStatus) X(BlitFramebuffer) X(GenRenderbuffers) X(DeleteRenderbuffers) X(BindRenderbuffer)      \
    X(RenderbufferStorage) X(GenSamplers) X(DeleteSamplers) X(BindSampler) X(SamplerParameteri) X(ReadBuffer)        \
    X(DrawBuffer) X(GetFramebufferAttachmentParameteriv) X(Uniform1f)

class GlFunctions
{
public:
#define KAVO_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
    KAVO_GL_FUNCTIONS(KAVO_GL_MEMBER)
#undef KAVO_GL_MEMBER

    // Needs a current context. False when an entry point is missing.
    bool Load();
};

// The entry points of the process, loaded when the first device makes its context.
GlFunctions& Gl();

} // namespace KavoD3D9
