/*
 * Writes a small DX9 vertex and pixel program to the test's shader files, loads them as one shader
 * and checks how named parameters reach the programs. SetParameters decides which names exist,
 * FindParameter turns a name into an index, and values are set by index. Drawn pixels then show
 * whether a value really reached the pixel program.
 */
#include "RenderDeviceFixture.h"

#include "Kavo/render/ShaderDX9.h"
#include "Kavo/render/ShaderParameterDX9.h"

namespace KavoTest
{
namespace
{

// small_matrix is used but multiplied by zero, so it leaves the colour alone while the program
// still refers to it. A constant that nothing refers to may be dropped by the HLSL compiler.
const char* const VertexProgram = R"(
row_major float4x4 view_proj : register(c0);
float3x3 small_matrix : register(c4);
struct VS_OUTPUT { float4 position : POSITION0; float4 color : COLOR0; };
VS_OUTPUT main(float2 position : POSITION0, float4 color : COLOR0)
{
    VS_OUTPUT output;
    output.position = mul(float4(position, 0.0, 1.0), view_proj);
    output.color = color + float4(mul(float3(1, 1, 1), small_matrix), 0) * 0.0;
    return output;
}
)";

// The tint replaces red and green of the vertex colour.
const char* const PixelProgram = R"(
float2 tint : register(c0);
float4 main(float4 color : COLOR0) : COLOR0 { return float4(tint.x, tint.y, color.b, 1.0); }
)";

class ShaderParameterTest : public RenderDeviceFixture
{
protected:
    // Both files must exist before LoadShader, which is given only the shared base name "tinted".
    void SetUp() override
    {
        RenderDeviceFixture::SetUp();
        extraShaders.WriteFile("Shaders/DX9/tinted.vsh", VertexProgram);
        extraShaders.WriteFile("Shaders/DX9/tinted.psh", PixelProgram);
        CreateReadyDevice();
        shader.reset(device->LoadShader("tinted", Kavo::ShaderKind::PosColor));
        ASSERT_NE(shader, nullptr);
    }

    // The shader came from the device, so it is released before the base fixture tears down. Left
    // to the destructor, it would outlive TearDown.
    void TearDown() override
    {
        shader.reset();
        RenderDeviceFixture::TearDown();
    }

    // Pass only names from the latest SetParameters call: for others FindParameter gives -1, which
    // is no index. The cast has no run-time check and relies on the shader being a DX9 one.
    const Kavo::ShaderParameterDX9& Parameter(const char* name)
    {
        return static_cast<const Kavo::ShaderParameterDX9&>(shader->GetParameter(shader->FindParameter(name)));
    }

    std::unique_ptr<Kavo::Shader> shader;
};

TEST_F(ShaderParameterTest, ParametersAreFoundInTheProgramsThatDeclareThem)
{
    // A listed name counts even when neither program declares it, so "unknown" makes four.
    shader->SetParameters({"view_proj", "tint", "small_matrix", "unknown"});
    ASSERT_EQ(shader->GetParameterCount(), 4u);
    const Kavo::ShaderParameterDX9& viewProj = Parameter("view_proj");
    EXPECT_TRUE(viewProj.inVertexProgram);
    EXPECT_FALSE(viewProj.inPixelProgram);
    EXPECT_EQ(viewProj.vertexRegister, 0u);
    EXPECT_EQ(viewProj.vertexRegisterCount, 4u);
    EXPECT_TRUE(Parameter("tint").inPixelProgram);
    EXPECT_FALSE(Parameter("tint").inVertexProgram);
    EXPECT_LT(Parameter("small_matrix").vertexRegisterCount, 4u);
    EXPECT_FALSE(Parameter("unknown").inVertexProgram || Parameter("unknown").inPixelProgram);
    EXPECT_EQ(shader->FindParameter("nothing"), -1);

    // A second call replaces the list instead of adding to it.
    shader->SetParameters({"tint"});
    EXPECT_EQ(shader->GetParameterCount(), 1u);
    EXPECT_EQ(shader->FindParameter("view_proj"), -1);
}

TEST_F(ShaderParameterTest, ValueSetBeforeBindingIsUploadedWhenTheShaderIsBound)
{
    shader->SetParameters({"view_proj", "tint"});
    shader->SetVector2(shader->FindParameter("tint"), 1.0f, 0.5f);
    const float ignored[16] = {};
    shader->SetMatrix("not declared", ignored); // changes nothing
    BeginFrame();
    device->SetUserShader(shader.get());
    // The quad is pure blue and the tint supplies red and green: (1.0, 0.5) gives FF80FF here, and
    // (0.0, 1.0) gives 00FFFF for the second quad.
    DrawQuad(0, 0, 8, 8, 0xFF0000FF);
    EXPECT_EQ(device->GetCurrentShader(), static_cast<void*>(shader.get()));
    shader->SetVector2(shader->FindParameter("tint"), 0.0f, 1.0f); // bound: uploaded at once
    DrawQuad(8, 0, 16, 8, 0xFF0000FF);
    EndFrame();
    const Pixels pixels = ReadBackBuffer();
    EXPECT_TRUE(RgbNear(pixels.Rgb(4, 4), 0xFF80FF));
    EXPECT_TRUE(RgbNear(pixels.Rgb(12, 4), 0x00FFFF));
}

// SetUp has already loaded the same files with PosColor, so the kind is the only difference.
TEST_F(ShaderParameterTest, UnknownKindDoesNotCompile)
{
    EXPECT_EQ(device->LoadShader("tinted", Kavo::ShaderKind::None), nullptr);
}

} // namespace
} // namespace KavoTest
