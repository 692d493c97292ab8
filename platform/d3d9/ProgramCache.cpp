/*
 * Links pairs of GL shader objects into programs and keeps them in a map under the two shader
 * names. Get calls Link the first time it sees a pair and stores the outcome even on failure, as
 * an entry with id 0. Link also collects the uniform locations for later drawing. ForgetShader has
 * to drop a deleted shader's entries, because GL may give its name to a new shader that would then
 * match them.
 */
#include "platform/d3d9/ProgramCache.h"

#include "platform/d3d9/GlFunctions.h"
#include "platform/d3d9/TranslatedShader.h"

#include <SDL.h>

namespace KavoD3D9
{
namespace
{

void BindSamplerUnits(unsigned program, const TranslatedShader& shader)
{
    for (const ShaderConstant& constant : shader.constants)
    {
        if (constant.registerSet != D3DXRS_SAMPLER)
            continue;
        // Sampler register n reads texture unit n. The location is -1 when the linker dropped an
        // unused sampler.
        const int location = Gl().GetUniformLocation(program, shader.SamplerName(constant.registerIndex).c_str());
        if (location >= 0)
            Gl().Uniform1i(location, static_cast<int>(constant.registerIndex));
    }
}

} // namespace

// Clear calls GL, so the context must still be current when the cache is destroyed.
ProgramCache::~ProgramCache()
{
    Clear();
}

ProgramCache::Program* ProgramCache::Get(unsigned vertexShader, const TranslatedShader& vertex,
                                               unsigned pixelShader, const TranslatedShader& pixel)
{
    const auto key = std::make_pair(vertexShader, pixelShader);
    auto found = programs.find(key);
    if (found == programs.end())
        found = programs.emplace(key, Link(vertexShader, vertex, pixelShader, pixel)).first;
    // A map does not move its elements, so the pointer holds until ForgetShader or Clear removes
    // the entry.
    return found->second.id != 0 ? &found->second : nullptr;
}

ProgramCache::Program ProgramCache::Link(unsigned vertexShader, const TranslatedShader& vertex, unsigned pixelShader,
                                         const TranslatedShader& pixel)
{
    GlFunctions& gl = Gl();
    Program program;
    program.id = gl.CreateProgram();
    gl.AttachShader(program.id, vertexShader);
    gl.AttachShader(program.id, pixelShader);
    gl.LinkProgram(program.id);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program.id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[1024] = {};
        gl.GetProgramInfoLog(program.id, sizeof log, nullptr, log);
        SDL_Log("d3d9: vertex and pixel shader do not link: %s", log);
        gl.DeleteProgram(program.id);
        // The empty Program has id 0; once stored by Get, it keeps the pair from being linked and
        // logged again.
        return Program{};
    }
    // Uniform calls write to the program in use, so this comes before them. The program stays in
    // use after Link returns.
    gl.UseProgram(program.id);
    BindSamplerUnits(program.id, vertex);
    BindSamplerUnits(program.id, pixel);
    program.vertexRegisters = gl.GetUniformLocation(program.id, vertex.RegisterArrayName());
    program.vertexRegisterCount = vertex.floatRegisterCount;
    program.pixelRegisters = gl.GetUniformLocation(program.id, pixel.RegisterArrayName());
    program.pixelRegisterCount = pixel.floatRegisterCount;
    program.targetFlip = gl.GetUniformLocation(program.id, TargetFlipName);
    // A uniform starts at 0, which would flatten every y to 0; the initial -1 gives the off-screen
    // flip. The location is -1 when the vertex shader has no such uniform.
    if (program.targetFlip >= 0)
        gl.Uniform1f(program.targetFlip, program.targetFlipValue);
    return program;
}

void ProgramCache::ForgetShader(unsigned glShader)
{
    for (auto it = programs.begin(); it != programs.end();)
    {
        // Vertex and pixel shaders share one set of GL names, so either half of the key may match.
        if (it->first.first != glShader && it->first.second != glShader)
        {
            ++it;
            continue;
        }
        if (it->second.id != 0)
            Gl().DeleteProgram(it->second.id);
        it = programs.erase(it);
    }
}

void ProgramCache::Clear()
{
    for (auto& entry : programs)
        if (entry.second.id != 0)
            Gl().DeleteProgram(entry.second.id);
    programs.clear();
}

} // namespace KavoD3D9
