#pragma once

// One HLSL program after translation to GLSL 330, with what its constant table reports.
// It is what D3DXCompileShader hands out as "code" and what the shader cache stores.

#include "platform/d3d9/d3dx9.h"

#include <optional>
#include <string>
#include <vector>

namespace KavoD3D9
{

struct ShaderConstant
{
    std::string name;
    D3DXREGISTER_SET registerSet = D3DXRS_FLOAT4;
    UINT registerIndex = 0;
    UINT registerCount = 0;
    D3DXPARAMETER_CLASS parameterClass = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
    UINT rows = 0;
    UINT columns = 0;
    UINT elements = 0;
    UINT bytes = 0;
};

class TranslatedShader
{
public:
    enum class Stage : DWORD
    {
        Vertex = 0,
        Pixel = 1,
    };

    Stage stage = Stage::Vertex;
    std::string glsl;
    // Length of the vs_c / ps_c register array the GLSL declares (0 when it has no constants).
    UINT floatRegisterCount = 0;
    std::vector<ShaderConstant> constants;

    std::string Serialize() const;
    // Empty when the bytes are not a complete record.
    static std::optional<TranslatedShader> Deserialize(const std::string& bytes);

    // The uniform names of the GLSL: the register array and the sampler of register sN.
    const char* RegisterArrayName() const;
    std::string SamplerName(UINT samplerRegister) const;
};

} // namespace KavoD3D9
