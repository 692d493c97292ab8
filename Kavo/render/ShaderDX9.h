/*
 * Ties the Shader interface to Direct3D 9, keeping the two compiled programs beside the constant
 * tables that lead from parameter names to registers.
 */
#pragma once

#include "Kavo/render/Shader.h"

#include "platform/d3d9/d3dx9.h"

namespace Kavo
{

class RenderDeviceDX9;
class ShaderParameterDX9;

// A shader pair compiled by D3DX ("vs_2_0" and "ps_2_0", entry "main").
class ShaderDX9 : public Shader
{
public:
    explicit ShaderDX9(RenderDeviceDX9& device);
    ~ShaderDX9() override;

    // The render device must already hold a Direct3D device when both sources compile.
    bool Compile(ShaderKind::Type kind, const std::string& vertexSource, const std::string& pixelSource) override;
    // Call it after Compile; before that there are no tables and no name is found.
    void SetParameters(std::initializer_list<const char*> names) override;
    void SetMatrix(int index, const float matrix[16]) override;
    void SetVector2(int index, float x, float y) override;
    void SetInt(int index, int value) override;
    void Apply() override;
    // The vertex declarations bind the inputs on Direct3D 9.
    void BindAttributes(std::initializer_list<const char*>) override {}

    using Shader::SetMatrix;

    // Borrowed, with no reference added; null before the first successful Compile.
    IDirect3DVertexShader9* GetVertexShader() const { return vertexShader; }
    IDirect3DPixelShader9* GetPixelShader() const { return pixelShader; }

private:
    ShaderParameterDX9* GetParameterDX9(int index) const;
    void UploadIfBound(const ShaderParameterDX9& parameter);
    void UploadParameter(const ShaderParameterDX9& parameter);

    // Must outlive the shader, whose destructor still calls it.
    RenderDeviceDX9& device;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    // Kept after compiling because SetParameters reads them.
    ID3DXConstantTable* vertexConstants = nullptr;
    ID3DXConstantTable* pixelConstants = nullptr;
};

} // namespace Kavo
