// Position, colour and two texture coordinates (for the paletted textures of the pixel program).
// view_proj: the row-vector view-projection matrix, one row per register c0..c3.
row_major float4x4 view_proj : register(c0);

struct VS_INPUT
{
    float2 position : POSITION0;
    float4 color : COLOR0;
    float2 tex1 : TEXCOORD0;
    float2 tex2 : TEXCOORD1;
};

struct VS_OUTPUT
{
    float4 position : POSITION0;
    float4 color : COLOR0;
    float2 tex1 : TEXCOORD0;
    float2 tex2 : TEXCOORD1;
};

VS_OUTPUT main(VS_INPUT input)
{
    VS_OUTPUT output;
    output.position = mul(float4(input.position, 0.0, 1.0), view_proj);
    output.color = input.color;
    output.tex1 = input.tex1;
    output.tex2 = input.tex2;
    return output;
}
