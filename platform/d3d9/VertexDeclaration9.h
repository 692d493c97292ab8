#pragma once

// A vertex declaration: the elements of stream 0 up to D3DDECL_END.

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

namespace KavoD3D9
{

class Device9;

class VertexDeclaration9 : public RefCounted<IDirect3DVertexDeclaration9>
{
public:
    struct Attribute
    {
        int location;
        int components;
        bool bgraColor;
        UINT offset;
    };

    // Null for elements the stand-in cannot feed: other streams, types other than FLOAT1..4 and D3DCOLOR,
    // usages other than POSITION, COLOR and TEXCOORD.
    static VertexDeclaration9* Create(Device9* device, const D3DVERTEXELEMENT9* elements);

    const std::vector<Attribute>& Attributes() const { return attributes; }

private:
    VertexDeclaration9(Device9* device, std::vector<Attribute> attributes);
    ~VertexDeclaration9() override;

    Device9* device;
    std::vector<Attribute> attributes;
};

} // namespace KavoD3D9
