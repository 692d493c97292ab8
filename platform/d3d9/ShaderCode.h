#pragma once

// The code buffer of D3DXCompileShader, read back by CreateVertexShader and CreatePixelShader: the version
// token of the profile, the byte length of the translated record, the record.

#include "platform/d3d9/TranslatedShader.h"

#include <optional>
#include <string>

namespace KavoD3D9
{

class ShaderCode
{
public:
    static std::string Encode(const TranslatedShader& shader);
    // Empty when the code is not such a buffer.
    static std::optional<TranslatedShader> Decode(const DWORD* code);
};

} // namespace KavoD3D9
