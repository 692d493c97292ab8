/*
 * Turns Direct3D vertex elements into attribute locations, component counts and byte offsets.
 * Create passes each element through Describe up to the end marker in stream 0xFF and returns null
 * at the first one that cannot be expressed. The finished declaration keeps the device alive until
 * it is destroyed.
 */
#include "platform/d3d9/VertexDeclaration9.h"

#include "platform/d3d9/Device9.h"
#include "platform/d3d9/HlslTranslator.h"

#include <string>

namespace KavoD3D9
{
namespace
{

const char* UsageName(BYTE usage)
{
    switch (usage)
    {
    case D3DDECLUSAGE_POSITION: return "POSITION";
    case D3DDECLUSAGE_COLOR: return "COLOR";
    case D3DDECLUSAGE_TEXCOORD: return "TEXCOORD";
    default: return nullptr;
    }
}

bool Describe(const D3DVERTEXELEMENT9& element, VertexDeclaration9::Attribute& attribute)
{
    const char* usage = UsageName(element.Usage);
    if (element.Stream != 0 || !usage || element.Type > D3DDECLTYPE_D3DCOLOR)
        return false;
    // The lookup name is usage plus index, so TEXCOORD with index 1 becomes TEXCOORD1. A negative
    // location makes the element fail below.
    attribute.location = HlslTranslator::AttributeLocation(usage + std::to_string(element.UsageIndex));
    attribute.bgraColor = element.Type == D3DDECLTYPE_D3DCOLOR;
    // FLOAT1 to FLOAT4 are the types 0 to 3, so FLOAT3 gives 2 + 1 = 3. D3DCOLOR is 4 and needs
    // its own case.
    attribute.components = attribute.bgraColor ? 4 : element.Type + 1;
    attribute.offset = element.Offset;
    return attribute.location >= 0;
}

} // namespace

VertexDeclaration9* VertexDeclaration9::Create(Device9* device, const D3DVERTEXELEMENT9* elements)
{
    std::vector<Attribute> attributes;
    for (const D3DVERTEXELEMENT9* element = elements; element->Stream != 0xFF; ++element)
    {
        Attribute attribute{};
        if (!Describe(*element, attribute))
            return nullptr;
        attributes.push_back(attribute);
    }
    return new VertexDeclaration9(device, std::move(attributes));
}

VertexDeclaration9::VertexDeclaration9(Device9* device, std::vector<Attribute> attributes)
    : device(device), attributes(std::move(attributes))
{
    device->AddRef();
}

VertexDeclaration9::~VertexDeclaration9()
{
    device->Forget(this);
    device->Release();
}

} // namespace KavoD3D9
