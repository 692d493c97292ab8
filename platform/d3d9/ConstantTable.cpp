/*
 * Looks up reflected shader constants by handle or name and describes them in D3DX's structure,
 * one description per constant.
 */
#include "platform/d3d9/ConstantTable.h"

namespace KavoD3D9
{

const ShaderConstant* ConstantTable::Find(D3DXHANDLE handle) const
{
    if (!handle)
        return nullptr;
    // A handle from GetConstantByName points at the characters of a stored name, so addresses are
    // compared first; only then is the handle read as text.
    for (const ShaderConstant& constant : constants)
        if (constant.name.c_str() == handle)
            return &constant;
    for (const ShaderConstant& constant : constants)
        if (constant.name == handle)
            return &constant;
    return nullptr;
}

D3DXHANDLE ConstantTable::GetConstantByName(D3DXHANDLE parent, LPCSTR name)
{
    // Constants have no children here, so a lookup below a parent finds nothing.
    if (parent)
        return nullptr;
    const ShaderConstant* constant = Find(name);
    return constant ? constant->name.c_str() : nullptr;
}

HRESULT ConstantTable::GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* descriptions, UINT* count)
{
    const ShaderConstant* constant = Find(handle);
    if (!constant || !count)
        return D3DERR_INVALIDCALL;
    // Without room for a description the call only reports how many there are: 1.
    if (!descriptions || *count == 0)
    {
        *count = 1;
        return D3D_OK;
    }
    D3DXCONSTANT_DESC& desc = descriptions[0];
    desc = D3DXCONSTANT_DESC{};
    desc.Name = constant->name.c_str();
    desc.RegisterSet = constant->registerSet;
    desc.RegisterIndex = constant->registerIndex;
    desc.RegisterCount = constant->registerCount;
    desc.Class = constant->parameterClass;
    desc.Type = constant->type;
    desc.Rows = constant->rows;
    desc.Columns = constant->columns;
    desc.Elements = constant->elements;
    desc.Bytes = constant->bytes;
    *count = 1;
    return D3D_OK;
}

} // namespace KavoD3D9
