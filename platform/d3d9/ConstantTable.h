#pragma once

// ID3DXConstantTable over the constants the translator reflected: global numeric constants in float
// registers (member offset / 16) and samplers in sampler registers.

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/TranslatedShader.h"

#include <vector>

namespace KavoD3D9
{

class ConstantTable : public RefCounted<ID3DXConstantTable>
{
public:
    explicit ConstantTable(std::vector<ShaderConstant> constants) : constants(std::move(constants)) {}

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override;
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* descriptions, UINT* count) override;

private:
    ~ConstantTable() override = default;

    // A handle is the name pointer GetConstantByName returned, or (as D3DX allows) a name.
    const ShaderConstant* Find(D3DXHANDLE handle) const;

    std::vector<ShaderConstant> constants;
};

} // namespace KavoD3D9
