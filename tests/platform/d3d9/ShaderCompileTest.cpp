/*
 * Compiles shader source through D3DXCompileShader and checks the code, messages and constant
 * table that come back. Compiled performs one compile and owns its results; tests look up
 * registers by name through Describe and print Messages when a compile fails unexpectedly. The
 * sources are the framework's own shader files, a small shader with fixed registers and a list of
 * bad inputs. The last test passes compiled code on to a device, to see that vertex and pixel
 * shader objects refuse each other's code.
 */
#include "DeviceFixture.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace KavoD3D9Test
{
namespace
{

// One compile and its results. The destructor releases the raw pointers, so an instance must not
// be copied: both copies would release the same objects.
struct Compiled
{
    HRESULT result = E_FAIL;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;

    Compiled(const std::string& source, const char* profile)
    {
        // Data and size go in separately, so zero bytes inside the source reach the compiler and
        // do not cut it short.
        result = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, "main", profile,
                                   0, &code, &errors, &table);
    }
    ~Compiled()
    {
        // A pointer stays null when the compile did not produce that result, as code and table do
        // after a failure.
        for (IUnknown* object : {static_cast<IUnknown*>(code), static_cast<IUnknown*>(errors),
                                 static_cast<IUnknown*>(table)})
            if (object)
                object->Release();
    }
    std::string Messages() const
    {
        return errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    }
    // Empty when the table does not have the constant.
    std::optional<D3DXCONSTANT_DESC> Describe(const char* name) const
    {
        D3DXHANDLE handle = table ? table->GetConstantByName(nullptr, name) : nullptr;
        D3DXCONSTANT_DESC desc{};
        // Goes in as the room available, one description, and comes out as the number filled in.
        UINT count = 1;
        if (!handle || table->GetConstantDesc(handle, &desc, &count) != D3D_OK)
            return std::nullopt;
        return desc;
    }
};

std::string BuiltIn(const std::string& file)
{
    // Reads the shader from the framework's data folder, so a change to the file there is tested
    // without keeping a copy here.
    return ReadFile(std::string(KAVO_FRAMEWORK_DATA) + "/Shaders/DX9/" + file);
}

TEST(ShaderCompileTest, BuiltInShadersCompileWithViewProjInVertexRegistersZeroToThree)
{
    // The sampler registers that each pixel shader should use, in ascending order. They may have
    // gaps: poscolortexpal takes 0 and 2 and leaves 1 free.
    const struct
    {
        const char* name;
        std::vector<UINT> samplers;
    } shaders[] = {{"poscolor", {}},          {"poscolortex", {0}},         {"poscolortex2", {0, 1}},
                   {"poscolortexpal", {0, 2}}, {"poscolortex2pal", {0, 1, 2, 3}}, {"poscolortex_grayscale", {0}}};
    for (const auto& shader : shaders)
    {
        SCOPED_TRACE(shader.name);
        const Compiled vertex(BuiltIn(std::string(shader.name) + ".vsh"), "vs_2_0");
        const Compiled pixel(BuiltIn(std::string(shader.name) + ".psh"), "ps_2_0");
        ASSERT_EQ(vertex.result, D3D_OK) << vertex.Messages();
        ASSERT_EQ(pixel.result, D3D_OK) << pixel.Messages();
        const std::optional<D3DXCONSTANT_DESC> viewProj = vertex.Describe("view_proj");
        ASSERT_TRUE(viewProj);
        // A 4x4 matrix fills four float4 registers, here c0 to c3. Code that sets the matrix by
        // register number depends on this place.
        EXPECT_EQ(viewProj->RegisterSet, D3DXRS_FLOAT4);
        EXPECT_EQ(viewProj->RegisterIndex, 0u);
        EXPECT_EQ(viewProj->RegisterCount, 4u);
        EXPECT_EQ(pixel.table->GetConstantByName(nullptr, "view_proj"), nullptr);
        std::vector<UINT> samplers;
        // Asks for each name in turn; a shader without that sampler gives no description, and the
        // name is passed over.
        for (const char* name : {"texture0", "texture1", "indices0", "indices1", "palette0", "palette1"})
        {
            const std::optional<D3DXCONSTANT_DESC> sampler = pixel.Describe(name);
            if (sampler)
            {
                EXPECT_EQ(sampler->RegisterSet, D3DXRS_SAMPLER);
                samplers.push_back(sampler->RegisterIndex);
            }
        }
        // The names above need not be in register order. Sorting compares the set of registers,
        // whichever name holds which.
        std::sort(samplers.begin(), samplers.end());
        EXPECT_EQ(samplers, shader.samplers);
    }
}

TEST(ShaderCompileTest, ConstantTableGivesRegistersFromDeclarations)
{
    // main uses all three constants, because a compiler may leave an unused one out of the table.
    const std::string source = "float4x4 full : register(c0);\n"
                               "float3x3 small : register(c4);\n"
                               "float2 offset : register(c8);\n"
                               "float4 main(float2 p : POSITION0) : POSITION0\n"
                               "{ return mul(full, float4(mul(small, float3(p, 1)).xy + offset, 0, 1)); }\n";
    const Compiled vertex(source, "vs_2_0");
    ASSERT_EQ(vertex.result, D3D_OK) << vertex.Messages();
    // A float3x3 takes three registers, c4 to c6, and a float2 still takes a whole one, so offset
    // counts 1 at c8.
    const struct
    {
        const char* name;
        UINT index;
        UINT count;
    } cases[] = {{"full", 0, 4}, {"small", 4, 3}, {"offset", 8, 1}};
    for (const auto& c : cases)
    {
        const std::optional<D3DXCONSTANT_DESC> desc = vertex.Describe(c.name);
        ASSERT_TRUE(desc) << c.name;
        EXPECT_EQ(desc->RegisterIndex, c.index) << c.name;
        EXPECT_EQ(desc->RegisterCount, c.count) << c.name;
    }
    EXPECT_EQ(vertex.table->GetConstantByName(nullptr, "missing"), nullptr);
}

TEST(ShaderCompileTest, BadSourcesFailWithMessagesInsteadOfCrashing)
{
    // The row with zeros gives its length explicitly, as the leading zero byte would otherwise
    // make the string empty. The last row uses a source that compiles as ps_2_0, so the profile
    // alone is to blame for its failure.
    const struct
    {
        const char* what;
        std::string source;
        const char* profile;
    } cases[] = {
        {"empty", "", "ps_2_0"},
        {"syntax error", "float4 main( : COLOR0 {{{", "ps_2_0"},
        {"undefined name", "float4 main() : COLOR0 { return undefined; }", "ps_2_0"},
        {"no entry point", "float4 other() : COLOR0 { return 1; }", "ps_2_0"},
        {"unsupported vertex input", "float4 main(float3 n : NORMAL) : POSITION { return float4(n, 1); }", "vs_2_0"},
        {"absurd output index", "float4 main() : COLOR99999999999999999999 { return 1; }", "ps_2_0"},
        {"bytes with zeros", std::string("\0\x01\xff{float4", 9), "ps_2_0"},
        {"unsupported profile", BuiltIn("poscolor.psh"), "ps_3_0"},
    };
    for (const auto& c : cases)
    {
        const Compiled compiled(c.source, c.profile);
        // A failure has to leave code and table null and still say something, so that callers can
        // report it.
        EXPECT_TRUE(FAILED(compiled.result)) << c.what;
        EXPECT_EQ(compiled.code, nullptr) << c.what;
        EXPECT_EQ(compiled.table, nullptr) << c.what;
        EXPECT_FALSE(compiled.Messages().empty()) << c.what;
    }
    ID3DXBuffer* code = nullptr;
    // A null source counts as a wrong call, with its own result code, and not as a source that
    // fails to compile.
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "main", "ps_2_0", 0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
}

using ShaderObjectTest = DeviceFixture;

TEST_F(ShaderObjectTest, ShaderObjectsTakeOnlyCodeOfTheirOwnStage)
{
    const Compiled vertex(BuiltIn("poscolor.vsh"), "vs_2_0");
    const Compiled pixel(BuiltIn("poscolor.psh"), "ps_2_0");
    ASSERT_TRUE(vertex.code && pixel.code);
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    // The create calls take a pointer without a length or a stage, so the device has to recognise
    // foreign code from its contents.
    EXPECT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(pixel.code->GetBufferPointer()), &vertexShader),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(vertex.code->GetBufferPointer()), &pixelShader),
              D3DERR_INVALIDCALL);
    const DWORD junk[4] = {0xFFFE0200, 3, 0, 0};
    EXPECT_EQ(device->CreateVertexShader(junk, &vertexShader), D3DERR_INVALIDCALL);
    // The refused calls must leave the output pointers null, or the caller would take them for
    // objects to release.
    EXPECT_EQ(vertexShader, nullptr);
    EXPECT_EQ(pixelShader, nullptr);
}

} // namespace
} // namespace KavoD3D9Test
