// D3DXCompileShader: HLSL shader model 2 through the shader cache and the HLSL translator.

#include "platform/d3d9/ConstantTable.h"
#include "platform/d3d9/DataBuffer.h"
#include "platform/d3d9/HlslTranslator.h"
#include "platform/d3d9/ShaderCode.h"
#include "platform/d3d9/ShaderCache.h"
#include "platform/d3d9/d3dx9.h"

#include <cstring>
#include <exception>

namespace
{

using KavoD3D9::HlslTranslator;
using KavoD3D9::TranslatedShader;

// Leaves stage untouched and returns false for a profile other than these two.
bool StageOfProfile(LPCSTR profile, TranslatedShader::Stage& stage)
{
    if (std::strcmp(profile, "vs_2_0") == 0)
        stage = TranslatedShader::Stage::Vertex;
    else if (std::strcmp(profile, "ps_2_0") == 0)
        stage = TranslatedShader::Stage::Pixel;
    else
        return false;
    return true;
}

// Reads the array up to the entry with a null Name and builds two forms at once: the list for the
// translator and the text for the cache key. A define FOG without a value adds "FOG=" and a line
// break to the key.
HlslTranslator::Defines ReadDefines(const D3DXMACRO* defines, std::string& keyText)
{
    HlslTranslator::Defines list;
    for (const D3DXMACRO* define = defines; define && define->Name; ++define)
    {
        const std::string value = define->Definition ? define->Definition : "";
        list.emplace_back(define->Name, value);
        keyText += std::string(define->Name) + "=" + value + "\n";
    }
    return list;
}

// Gives the caller the messages, when it asked for them, and always returns E_FAIL, so a failing
// path can return this call directly.
HRESULT Fail(const std::string& messages, LPD3DXBUFFER* errors)
{
    if (errors)
        *errors = KavoD3D9::DataBuffer::FromText(messages.empty() ? "error: compilation failed" : messages);
    return E_FAIL;
}

// The translation of the source, from the cache when it was translated before.
HlslTranslator::Result Translate(const std::string& source, TranslatedShader::Stage stage, LPCSTR entryPoint,
                                 const D3DXMACRO* defines)
{
    std::string defineText;
    const HlslTranslator::Defines list = ReadDefines(defines, defineText);
    KavoD3D9::ShaderCache& cache = KavoD3D9::ShaderCache::Instance();
    // The key covers everything the translation depends on here: source, stage, entry point and
    // defines. An input left out would let one variant be served for another.
    const std::string key = KavoD3D9::ShaderCache::KeyOf(source, stage, entryPoint, defineText);
    HlslTranslator::Result result;
    if (std::optional<TranslatedShader> cached = cache.Find(key))
    {
        result.succeeded = true;
        result.shader = std::move(*cached);
        return result;
    }
    // An exception from the translator becomes an ordinary failed result, so it does not leave
    // D3DXCompileShader.
    try
    {
        result = HlslTranslator::Translate(source, stage, entryPoint, list);
    }
    catch (const std::exception& error)
    {
        result.succeeded = false;
        result.messages = std::string("error: ") + error.what();
    }
    // Counted for failed translations too, but not for cache hits, which returned above.
    cache.CountTranslation();
    // Only successes are stored; a failing source is translated again each time and so yields its
    // messages again.
    if (result.succeeded)
        cache.Store(key, result.shader);
    return result;
}

} // namespace

HRESULT D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, LPD3DXINCLUDE,
                          LPCSTR entryPoint, LPCSTR profile, DWORD, LPD3DXBUFFER* code, LPD3DXBUFFER* errors,
                          LPD3DXCONSTANTTABLE* table)
{
    // Outputs are cleared before the first check, so a failed call leaves no stale pointer in
    // them.
    if (code)
        *code = nullptr;
    if (errors)
        *errors = nullptr;
    if (table)
        *table = nullptr;
    if (!source || !entryPoint || !profile || !code)
        return D3DERR_INVALIDCALL;
    TranslatedShader::Stage stage = TranslatedShader::Stage::Vertex;
    if (!StageOfProfile(profile, stage))
        return Fail(std::string("error: profile ") + profile + " is not supported (vs_2_0 and ps_2_0 are)", errors);
    const HlslTranslator::Result result = Translate(std::string(source, sourceLength), stage, entryPoint, defines);
    if (!result.succeeded)
        return Fail(result.messages, errors);
    *code = new KavoD3D9::DataBuffer(KavoD3D9::ShaderCode::Encode(result.shader));
    // Messages that come with a successful translation are handed out too; a cache hit sets none.
    if (errors && !result.messages.empty())
        *errors = KavoD3D9::DataBuffer::FromText(result.messages);
    if (table)
        *table = new KavoD3D9::ConstantTable(result.shader.constants);
    return D3D_OK;
}
