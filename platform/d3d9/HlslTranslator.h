#pragma once

// Translates one shader model 2 HLSL program into GLSL 330 core: glslang (HLSL front end, DX9-compatible
// mode) to SPIR-V, then SPIRV-Cross to GLSL. Interface variables are named by their semantics so the two
// stages link the way Direct3D links them; the global constants become one vec4 register array.

#include "platform/d3d9/TranslatedShader.h"

#include <string>
#include <utility>
#include <vector>

namespace KavoD3D9
{

class HlslTranslator
{
public:
    using Defines = std::vector<std::pair<std::string, std::string>>;

    struct Result
    {
        bool succeeded = false;
        TranslatedShader shader;
        std::string messages;
    };

    static Result Translate(const std::string& source, TranslatedShader::Stage stage, const std::string& entryPoint,
                            const Defines& defines);

    // Vertex attribute location of a Direct3D input semantic ("POSITION0", "COLOR1", "TEXCOORD3"); -1 when the
    // stand-in has no slot for it. Vertex declarations use the same table.
    static int AttributeLocation(const std::string& semantic);
};

} // namespace KavoD3D9
