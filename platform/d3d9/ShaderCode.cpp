/*
 * Packs a translated shader into the DWORD stream that Direct3D passes around as shader code, and
 * unpacks it again, checking the version token before deserializing and the stored stage against
 * it afterwards.
 */
#include "platform/d3d9/ShaderCode.h"

namespace KavoD3D9
{
namespace
{

DWORD VersionToken(TranslatedShader::Stage stage)
{
    return stage == TranslatedShader::Stage::Vertex ? D3DVS_VERSION(2, 0) : D3DPS_VERSION(2, 0);
}

} // namespace

std::string ShaderCode::Encode(const TranslatedShader& shader)
{
    const std::string record = shader.Serialize();
    const DWORD header[2] = {VersionToken(shader.stage), static_cast<DWORD>(record.size())};
    std::string code(reinterpret_cast<const char*>(header), sizeof header);
    code += record;
    // Rounds up to whole DWORDs: a record of 13 bytes makes 8 + 13 = 21, padded to 24. The length
    // word still says 13, so Decode leaves the padding out.
    code.resize((code.size() + 3) / 4 * 4, '\0');
    return code;
}

std::optional<TranslatedShader> ShaderCode::Decode(const DWORD* code)
{
    if (!code || (code[0] != VersionToken(TranslatedShader::Stage::Vertex) &&
                  code[0] != VersionToken(TranslatedShader::Stage::Pixel)))
        return std::nullopt;
    std::optional<TranslatedShader> shader =
        TranslatedShader::Deserialize(std::string(reinterpret_cast<const char*>(code + 2), code[1]));
    if (shader && VersionToken(shader->stage) != code[0])
        return std::nullopt;
    return shader;
}

} // namespace KavoD3D9
