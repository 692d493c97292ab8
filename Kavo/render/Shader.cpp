/*
 * Holds the shader logic that needs no graphics API: parameter lookup by name and the vertex
 * attribute names for each kind.
 */
#include "Kavo/render/Shader.h"

#include "Kavo/render/ShaderParameter.h"

namespace Kavo
{

Shader::~Shader() = default;

int Shader::FindParameter(const std::string& name) const
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

void Shader::SetMatrix(const std::string& name, const float matrix[16])
{
    // An unknown name gives -1 and is dropped here, before the index overload is called.
    const int index = FindParameter(name);
    if (index >= 0)
        SetMatrix(index, matrix);
}

void Shader::ClearParameters()
{
    parameters.clear();
}

bool Shader::SetDefaultAttributes(ShaderKind::Type newKind)
{
    // Stored before the switch, so the kind changes even when the result is false.
    kind = newKind;
    switch (newKind)
    {
    case ShaderKind::PosColor: BindAttributes({"pos", "color"}); return true;
    // The palette adds no vertex input, so paletted kinds share the plain kind's list.
    case ShaderKind::PosColorTex:
    case ShaderKind::PosColorTexPal: BindAttributes({"pos", "color", "tex"}); return true;
    case ShaderKind::PosColorTex2:
    case ShaderKind::PosColorTex2Pal: BindAttributes({"pos", "color", "tex1", "tex2"}); return true;
    default: return false;
    }
}

} // namespace Kavo
