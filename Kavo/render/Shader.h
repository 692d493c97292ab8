#pragma once

#include "Kavo/render/RenderDeviceEnums.h"
#include "Kavo/render/ShaderParameter.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Kavo
{

// A vertex and pixel shader pair with named parameters and a kind (the vertex format and palette use it
// is written for). Parameters are addressed by their position in the list SetParameters made.
class Shader
{
public:
    Shader() = default;
    virtual ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Compiler messages are shown in a message box per program, also for a program that compiled.
    virtual bool Compile(ShaderKind::Type kind, const std::string& vertexSource, const std::string& pixelSource) = 0;
    // Replaces the parameter list.
    virtual void SetParameters(std::initializer_list<const char*> names) = 0;
    // A value is uploaded at once when the shader is bound, else on its next Apply.
    virtual void SetMatrix(int index, const float matrix[16]) = 0;
    virtual void SetVector2(int index, float x, float y) = 0;
    virtual void SetInt(int index, int value) = 0;
    virtual void Apply() = 0;
    virtual void BindAttributes(std::initializer_list<const char*> names) = 0;

    // The index of the first parameter of that name; -1 when there is none.
    int FindParameter(const std::string& name) const;
    // Nothing when there is no such parameter.
    void SetMatrix(const std::string& name, const float matrix[16]);
    void ClearParameters();

    ShaderKind::Type GetKind() const { return kind; }
    std::size_t GetParameterCount() const { return parameters.size(); }
    const ShaderParameter& GetParameter(std::size_t index) const { return *parameters[index]; }

protected:
    // Stores the kind and declares its vertex attributes; false for a kind outside 1..5.
    bool SetDefaultAttributes(ShaderKind::Type newKind);

    ShaderKind::Type kind = ShaderKind::None;
    std::vector<std::unique_ptr<ShaderParameter>> parameters;
};

} // namespace Kavo
