/*
 * Builds shader objects from Direct3D shader code. Create decodes the code, checks its stage and
 * compiles the GLSL before it constructs anything, so every Shader9 owns a compiled GL shader.
 * Vertex GLSL passes through WithTargetFlip on the way. Each object holds a reference to its
 * device, which the destructor needs for its clean-up.
 */
#include "platform/d3d9/Shader9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/GlFunctions.h"
#include "platform/d3d9/ProgramCache.h"
#include "platform/d3d9/ShaderCode.h"


namespace KavoD3D9
{
namespace
{

// Translated vertex programs turn the image upside down for the off-screen buffers; the flip becomes a
// uniform so that the same program draws upright into the window's frame buffer.
std::string WithTargetFlip(const std::string& glsl)
{
    // This must match the translated statement character for character. Without a match the GLSL
    // is used unchanged and the program has no flip uniform.
    const std::string flip = "gl_Position.y = -gl_Position.y;";
    const std::size_t at = glsl.find(flip);
    const std::size_t lineEnd = glsl.find('\n');
    if (at == std::string::npos || lineEnd == std::string::npos || glsl.compare(0, 8, "#version") != 0)
        return glsl;
    std::string text = glsl;
    // The later position is edited first, as inserting the declaration would shift it. The
    // declaration goes on the second line because #version has to stay first. A factor of -1 acts
    // like the old statement, and 1 leaves y as it is.
    text.replace(at, flip.size(), std::string("gl_Position.y = ") + ProgramCache::TargetFlipName + " * gl_Position.y;");
    text.insert(lineEnd + 1, std::string("uniform float ") + ProgramCache::TargetFlipName + ";\n");
    return text;
}

unsigned CompileGlShader(TranslatedShader::Stage stage, const std::string& translated)
{
    GlFunctions& gl = Gl();
    const bool vertex = stage == TranslatedShader::Stage::Vertex;
    const unsigned shader = gl.CreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const std::string glsl = vertex ? WithTargetFlip(translated) : translated;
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
    // GL never uses 0 as a shader name, so Create can take it as failure.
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
    // The new object starts with one reference, which belongs to the caller.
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
    // The order matters: the device must still exist for both Forget calls, and the programs go
    // before the shader they were linked from. Release comes last because it may delete the
    // device.
    device->Forget(this);
    device->ForgetProgramsOf(glShader);
    Gl().DeleteShader(glShader);
    device->Release();
}

// The member definitions are in a .cpp file, so other files can link to them only through these
// two instantiations.
template class Shader9<IDirect3DVertexShader9, TranslatedShader::Stage::Vertex>;
template class Shader9<IDirect3DPixelShader9, TranslatedShader::Stage::Pixel>;

} // namespace KavoD3D9
