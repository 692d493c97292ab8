/*
 * Writes a translated shader as a flat byte record and reads it back, turning down input that does
 * not fit the layout exactly. Numbers take four bytes and texts carry their length in front, so
 * the record needs no separators. Reader moves one position forward and refuses to pass the end,
 * which lets Deserialize stop at the first failure. Serialize on one side and Deserialize with
 * ReadConstant on the other must keep the same field order.
 */
#include "platform/d3d9/TranslatedShader.h"

#include <cstdint>
#include <cstring>

namespace KavoD3D9
{
namespace
{

const char Magic[] = "KVSH1";

// Low byte first on every host: 300, or 0x12C, is written as 2C 01 00 00.
void PutNumber(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutText(std::string& out, const std::string& text)
{
    PutNumber(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// Reads from a byte string; every read checks the bytes that remain.
class Reader
{
public:
    explicit Reader(const std::string& bytes) : bytes(bytes) {}

    bool Number(std::uint32_t& value)
    {
        // The position never exceeds the size, so this subtraction cannot wrap.
        if (bytes.size() - position < 4)
            return false;
        value = 0;
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set
        // all the higher bits.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[position + i])) << (8 * i);
        position += 4;
        return true;
    }

    bool Text(std::string& text)
    {
        std::uint32_t length = 0;
        // The length is compared with what remains, not added to the position, so a huge value
        // cannot overflow the sum.
        if (!Number(length) || bytes.size() - position < length)
            return false;
        text.assign(bytes, position, length);
        position += length;
        return true;
    }

    bool Skip(std::size_t count)
    {
        if (bytes.size() - position < count)
            return false;
        position += count;
        return true;
    }

    bool AtEnd() const { return position == bytes.size(); }

private:
    // Only a reference, so the byte string must outlive the reader.
    const std::string& bytes;
    std::size_t position = 0;
};

bool ReadConstant(Reader& reader, ShaderConstant& constant)
{
    std::uint32_t set = 0, index = 0, count = 0, parameterClass = 0, type = 0, rows = 0, columns = 0, elements = 0,
                  bytes = 0;
    if (!reader.Text(constant.name) || !reader.Number(set) || !reader.Number(index) || !reader.Number(count) ||
        !reader.Number(parameterClass) || !reader.Number(type) || !reader.Number(rows) || !reader.Number(columns) ||
        !reader.Number(elements) || !reader.Number(bytes))
        return false;
    // The range test precedes the casts, so a damaged record cannot bring in a register set or
    // class above the last known one.
    if (set > D3DXRS_SAMPLER || parameterClass > D3DXPC_STRUCT)
        return false;
    constant.registerSet = static_cast<D3DXREGISTER_SET>(set);
    constant.registerIndex = index;
    constant.registerCount = count;
    constant.parameterClass = static_cast<D3DXPARAMETER_CLASS>(parameterClass);
    constant.type = static_cast<D3DXPARAMETER_TYPE>(type);
    constant.rows = rows;
    constant.columns = columns;
    constant.elements = elements;
    constant.bytes = bytes;
    return true;
}

} // namespace

std::string TranslatedShader::Serialize() const
{
    // The terminating zero of the array is left out here and in the comparison in Deserialize.
    std::string out(Magic, sizeof Magic - 1);
    PutNumber(out, static_cast<std::uint32_t>(stage));
    PutText(out, glsl);
    PutNumber(out, floatRegisterCount);
    PutNumber(out, static_cast<std::uint32_t>(constants.size()));
    for (const ShaderConstant& constant : constants)
    {
        PutText(out, constant.name);
        PutNumber(out, constant.registerSet);
        PutNumber(out, constant.registerIndex);
        PutNumber(out, constant.registerCount);
        PutNumber(out, constant.parameterClass);
        PutNumber(out, constant.type);
        PutNumber(out, constant.rows);
        PutNumber(out, constant.columns);
        PutNumber(out, constant.elements);
        PutNumber(out, constant.bytes);
    }
    return out;
}

std::optional<TranslatedShader> TranslatedShader::Deserialize(const std::string& bytes)
{
    // Input shorter than the magic, even empty, compares unequal, so the Skip below cannot fail.
    if (bytes.compare(0, sizeof Magic - 1, Magic) != 0)
        return std::nullopt;
    Reader reader(bytes);
    reader.Skip(sizeof Magic - 1);
    TranslatedShader shader;
    std::uint32_t stage = 0, constantCount = 0;
    if (!reader.Number(stage) || stage > 1 || !reader.Text(shader.glsl) || !reader.Number(shader.floatRegisterCount) ||
        !reader.Number(constantCount))
        return std::nullopt;
    shader.stage = static_cast<Stage>(stage);
    // The count is not used to reserve memory: if it is too large, the loop ends at the first
    // constant that runs out of bytes.
    for (std::uint32_t i = 0; i < constantCount; ++i)
    {
        ShaderConstant constant;
        if (!ReadConstant(reader, constant))
            return std::nullopt;
        shader.constants.push_back(std::move(constant));
    }
    // Leftover bytes make the record invalid, which is why ShaderCode stores the exact length next
    // to its padded data.
    if (!reader.AtEnd())
        return std::nullopt;
    return shader;
}

const char* TranslatedShader::RegisterArrayName() const
{
    return stage == Stage::Vertex ? "vs_c" : "ps_c";
}

std::string TranslatedShader::SamplerName(UINT samplerRegister) const
{
    // Register 3 gives vs_s3 in a vertex shader and ps_s3 in a pixel shader.
    return (stage == Stage::Vertex ? "vs_s" : "ps_s") + std::to_string(samplerRegister);
}

} // namespace KavoD3D9
