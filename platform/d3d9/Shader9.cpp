#include "platform/d3d9/Shader9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/GlFunctions.h"
#include "platform/d3d9/ShaderCode.h"


namespace KavoD3D9
{
namespace
{

unsigned CompileGlShader(TranslatedShader::Stage stage, const std::string& glsl)
{
    GlFunctions& gl = Gl();
    const unsigned shader = gl.CreateShader(stage == TranslatedShader::Stage::Vertex ? GL_VERTEX_SHADER
                                                                                     : GL_FRAGMENT_SHADER);
    const char* text = glsl.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    char log[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    SDL_Log("d3d9: GL shader does not compile: %s", log);
    gl.DeleteShader(shader);
    return 0;
}

} // namespace

template <class Interface, TranslatedShader::Stage StageOfShader>
Shader9<Interface, StageOfShader>* Shader9<Interface, StageOfShader>::Create(Device9* device, const DWORD* code)
{
    std::optional<TranslatedShader> translated = ShaderCode::Decode(code);
    if (!translated || translated->stage != StageOfShader)
        return nullptr;
    const unsigned glShader = CompileGlShader(StageOfShader, translated->glsl);
    if (glShader == 0)
        return nullptr;
    return new Shader9(device, std::move(*translated), glShader);
}

template <class Interface, TranslatedShader::Stage StageOfShader>
Shader9<Interface, StageOfShader>::Shader9(Device9* device, TranslatedShader translated, unsigned glShader)
    : device(device), translated(std::move(translated)), glShader(glShader)
{
    device->AddRef();
}

template <class Interface, TranslatedShader::Stage StageOfShader>
Shader9<Interface, StageOfShader>::~Shader9()
{
    device->Forget(this);
    device->ForgetProgramsOf(glShader);
    Gl().DeleteShader(glShader);
    device->Release();
}

template class Shader9<IDirect3DVertexShader9, TranslatedShader::Stage::Vertex>;
template class Shader9<IDirect3DPixelShader9, TranslatedShader::Stage::Pixel>;

} // namespace KavoD3D9
