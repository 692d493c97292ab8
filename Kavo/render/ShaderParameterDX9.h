#pragma once

#include "Kavo/render/ShaderParameter.h"

namespace Kavo
{

// Where a parameter lives in the constant registers of the vertex and of the pixel program.
class ShaderParameterDX9 : public ShaderParameter
{
public:
    explicit ShaderParameterDX9(const std::string& name) : ShaderParameter(name) {}

    bool inVertexProgram = false;
    unsigned vertexRegister = 0;
    unsigned vertexRegisterCount = 0;
    bool inPixelProgram = false;
    unsigned pixelRegister = 0;
    unsigned pixelRegisterCount = 0;
};

} // namespace Kavo
