#pragma once

// The D3DX 9 shader compiler and constant table the render device uses.
// Profiles "vs_2_0" and "ps_2_0"; the compiled code is for this stand-in's CreateVertexShader and
// CreatePixelShader only.

#include "platform/d3d9/d3d9.h"

typedef const char* LPCSTR;
typedef const char* D3DXHANDLE;

#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)

struct D3DXMACRO
{
    LPCSTR Name;
    LPCSTR Definition;
};

// Include handlers are not supported: the shaders of the engine include nothing.
struct ID3DXInclude;
typedef ID3DXInclude* LPD3DXINCLUDE;

enum D3DXREGISTER_SET
{
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS
{
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE
{
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_SAMPLER2D = 12,
};

struct D3DXCONSTANT_DESC
{
    LPCSTR Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    const void* DefaultValue;
};

struct ID3DXBuffer : IUnknown
{
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

// The top-level constants of one compiled program, found by name.
struct ID3DXConstantTable : IUnknown
{
    // Null when there is no top-level constant of that name (parent constants are not supported).
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) = 0;
    // *count is the room in descriptions on entry (one is enough) and the number written on return.
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* descriptions, UINT* count) = 0;
};

typedef ID3DXBuffer* LPD3DXBUFFER;
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

// Compiles HLSL source (sourceLength bytes, no terminator needed) for "vs_2_0" or "ps_2_0".
// On failure the result is a failed HRESULT, *code and *table are null and *errors (when asked for)
// holds the compiler's messages as zero-terminated text.
HRESULT D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                          LPCSTR entryPoint, LPCSTR profile, DWORD flags, LPD3DXBUFFER* code,
                          LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table);
