/*
 * Compiles a vertex and a pixel program with D3DX, finds the registers of named constants in each,
 * and sends parameter values to them. Compile has to run before SetParameters, which looks names
 * up in the constant tables that Compile leaves behind; after another Compile the parameters must
 * be set up again, as registers may have moved. A setter stores its value and uploads it at once
 * only when this shader is the device's current one, while Apply uploads all stored values.
 */
#include "Kavo/render/ShaderDX9.h"

#include "Kavo/render/RenderDeviceDX9.h"
#include "Kavo/render/ShaderParameterDX9.h"

#include "platform/win32/Windows.h"

#include <cstring>
#include <utility>

namespace Kavo
{
namespace
{

// The pointer is already null when Release runs, so a repeated call does nothing.
template <class Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object)
        std::exchange(object, nullptr)->Release();
}

// The compiled code, or null; the compiler's messages (also the warnings of a good compile) go to a box.
ID3DXBuffer* CompileProgram(const std::string& source, const char* profile, const char* caption,
                            ID3DXConstantTable*& table)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, "main", profile, 0, &code,
                      &messages, &table);
    if (messages)
    {
        // The box is modal, so compilation waits here until the user closes it.
        MessageBoxA(nullptr, static_cast<const char*>(messages->GetBufferPointer()), caption, MB_OK);
        messages->Release();
    }
    return code;
}

// Whether the program declares the constant, and where.
bool FindConstant(ID3DXConstantTable* table, const char* name, unsigned& firstRegister, unsigned& registerCount)
{
    // A missing table, as after a failed compile, counts as not found. So does a constant the
    // compiler dropped because the program never uses it. The output registers are then left
    // unchanged.
    D3DXHANDLE handle = table ? table->GetConstantByName(nullptr, name) : nullptr;
    if (!handle)
        return false;
    D3DXCONSTANT_DESC description{};
    // Goes in as the room for descriptions and comes back as the number found.
    UINT count = 1;
    if (FAILED(table->GetConstantDesc(handle, &description, &count)) || count == 0)
        return false;
    firstRegister = description.RegisterIndex;
    registerCount = description.RegisterCount;
    return true;
}

} // namespace

ShaderDX9::ShaderDX9(RenderDeviceDX9& device) : device(device)
{
}

ShaderDX9::~ShaderDX9()
{
    // The device is told before any program is released, while the object is still whole.
    device.OnShaderDeleted(this);
    ReleaseAndClear(vertexConstants);
    ReleaseAndClear(pixelConstants);
    ReleaseAndClear(vertexShader);
    ReleaseAndClear(pixelShader);
}

bool ShaderDX9::Compile(ShaderKind::Type newKind, const std::string& vertexSource, const std::string& pixelSource)
{
    // Old programs and tables go first, so that the new pointers overwrite nothing still owned and
    // a failed compile cannot leave the old pair in use.
    ReleaseAndClear(vertexConstants);
    ReleaseAndClear(pixelConstants);
    ReleaseAndClear(vertexShader);
    ReleaseAndClear(pixelShader);
    ID3DXBuffer* vertexCode = CompileProgram(vertexSource, "vs_2_0", "vsh shader error", vertexConstants);
    ID3DXBuffer* pixelCode = CompileProgram(pixelSource, "ps_2_0", "psh shader error", pixelConstants);
    // Both halves are required: if one fails, no shader object is created from the other.
    const bool compiled = vertexCode && pixelCode;
    if (compiled)
    {
        IDirect3DDevice9* direct3DDevice = device.GetDirect3DDevice();
        direct3DDevice->CreateVertexShader(static_cast<const DWORD*>(vertexCode->GetBufferPointer()), &vertexShader);
        direct3DDevice->CreatePixelShader(static_cast<const DWORD*>(pixelCode->GetBufferPointer()), &pixelShader);
    }
    // Direct3D keeps its own copy of the byte code, so the buffers can go. They are released on
    // failure too, when one of them may exist.
    ReleaseAndClear(vertexCode);
    ReleaseAndClear(pixelCode);
    // After a failed compile the right side is not evaluated, and the previous kind stays.
    return compiled && SetDefaultAttributes(newKind);
}

void ShaderDX9::SetParameters(std::initializer_list<const char*> names)
{
    ClearParameters();
    for (const char* name : names)
    {
        auto parameter = std::make_unique<ShaderParameterDX9>(name);
        // A name found in neither program still gets an entry, so that indices match the order of
        // the names: for three names with the second unused, the third keeps index 2.
        parameter->inVertexProgram =
            FindConstant(vertexConstants, name, parameter->vertexRegister, parameter->vertexRegisterCount);
        parameter->inPixelProgram =
            FindConstant(pixelConstants, name, parameter->pixelRegister, parameter->pixelRegisterCount);
        parameters.push_back(std::move(parameter));
    }
}

// Gives null for -1, which FindParameter returns for an unknown name, so setters ignore it. The
// cast holds because SetParameters fills the list with ShaderParameterDX9 objects.
ShaderParameterDX9* ShaderDX9::GetParameterDX9(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= parameters.size())
        return nullptr;
    return static_cast<ShaderParameterDX9*>(parameters[static_cast<std::size_t>(index)].get());
}

void ShaderDX9::SetMatrix(int index, const float matrix[16])
{
    ShaderParameterDX9* parameter = GetParameterDX9(index);
    if (!parameter)
        return;
    parameter->type = ShaderParameter::Matrix4;
    // The sixteen floats are copied in the order given, without transposing; the caller's array
    // need not outlive the call.
    std::memcpy(parameter->value, matrix, 16 * sizeof(float));
    UploadIfBound(*parameter);
}

void ShaderDX9::SetVector2(int index, float x, float y)
{
    ShaderParameterDX9* parameter = GetParameterDX9(index);
    if (!parameter)
        return;
    parameter->type = ShaderParameter::Float2;
    const float values[2] = {x, y};
    std::memcpy(parameter->value, values, sizeof(values));
    UploadIfBound(*parameter);
}

void ShaderDX9::SetInt(int index, int value)
{
    ShaderParameterDX9* parameter = GetParameterDX9(index);
    if (!parameter)
        return;
    parameter->type = ShaderParameter::Integer;
    std::memcpy(parameter->value, &value, sizeof(value));
    UploadIfBound(*parameter);
}

// Parameters that were never set have type NotSet and upload nothing.
void ShaderDX9::Apply()
{
    for (const std::unique_ptr<ShaderParameter>& parameter : parameters)
        UploadParameter(static_cast<const ShaderParameterDX9&>(*parameter));
}

// Constant registers belong to the device, not to a shader. Writing them while another shader is
// bound would overwrite that shader's values, so the value waits in the parameter for Apply.
void ShaderDX9::UploadIfBound(const ShaderParameterDX9& parameter)
{
    if (device.GetCurrentShader() == this)
        UploadParameter(parameter);
}

void ShaderDX9::UploadParameter(const ShaderParameterDX9& parameter)
{
    IDirect3DDevice9* direct3DDevice = device.GetDirect3DDevice();
    if (!direct3DDevice)
        return;
    float floats[16];
    // Copying reads the byte storage as floats without breaking the aliasing rules. All 64 bytes
    // are taken whatever the type.
    std::memcpy(floats, parameter.value, sizeof(floats));
    switch (parameter.type)
    {
    case ShaderParameter::Integer:
    {
        // An integer register has four components, so 3 is sent as 3, 0, 0, 0.
        int integers[4] = {};
        std::memcpy(integers, parameter.value, sizeof(int));
        if (parameter.inVertexProgram)
            direct3DDevice->SetVertexShaderConstantI(parameter.vertexRegister, integers, 1);
        if (parameter.inPixelProgram)
            direct3DDevice->SetPixelShaderConstantI(parameter.pixelRegister, integers, 1);
        break;
    }
    // Type 2 has no name in the enumeration and is sent like Float2.
    case 2:
    case ShaderParameter::Float2:
    {
        // Float registers are four wide as well; the unused half is sent as zeros.
        const float vector[4] = {floats[0], floats[1], 0.0f, 0.0f};
        if (parameter.inVertexProgram)
            direct3DDevice->SetVertexShaderConstantF(parameter.vertexRegister, vector, 1);
        if (parameter.inPixelProgram)
            direct3DDevice->SetPixelShaderConstantF(parameter.pixelRegister, vector, 1);
        break;
    }
    case ShaderParameter::Matrix4:
        // A matrix fills four registers. When the compiler reserved fewer, nothing is sent,
        // because four would spill into the registers of the next constant.
        if (parameter.inVertexProgram && parameter.vertexRegisterCount >= 4)
            direct3DDevice->SetVertexShaderConstantF(parameter.vertexRegister, floats, 4);
        if (parameter.inPixelProgram && parameter.pixelRegisterCount >= 4)
            direct3DDevice->SetPixelShaderConstantF(parameter.pixelRegister, floats, 4);
        break;
    default: break;
    }
}

} // namespace Kavo
