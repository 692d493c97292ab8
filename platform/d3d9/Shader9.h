#pragma once

// A vertex or pixel shader: the translated program and its compiled GL shader object.

#include "platform/d3d9/RefCounted.h"
#include "platform/d3d9/TranslatedShader.h"

namespace KavoD3D9
{

class Device9;

template <class Interface, TranslatedShader::Stage StageOfShader>
class Shader9 : public RefCounted<Interface>
{
public:
    // Null when the code is not a program of this stage or the GL shader does not compile.
    static Shader9* Create(Device9* device, const DWORD* code);

    unsigned GlShader() const { return glShader; }
    const TranslatedShader& Translated() const { return translated; }

private:
    Shader9(Device9* device, TranslatedShader translated, unsigned glShader);
    ~Shader9() override;

    Device9* device;
    TranslatedShader translated;
    unsigned glShader;
};

using VertexShader9 = Shader9<IDirect3DVertexShader9, TranslatedShader::Stage::Vertex>;
using PixelShader9 = Shader9<IDirect3DPixelShader9, TranslatedShader::Stage::Pixel>;

} // namespace KavoD3D9
