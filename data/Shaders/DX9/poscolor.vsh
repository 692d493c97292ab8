// Position and colour: the position goes through view_proj, the colour passes on.
// view_proj: the row-vector view-projection matrix, one row per register c0..c3.
row_major float4x4 view_proj : register(c0);

struct VS_INPUT
{
    float2 position : POSITION0;
    float4 color : COLOR0;
};

struct VS_OUTPUT
{
    float4 position : POSITION0;
    float4 color : COLOR0;
};

VS_OUTPUT main(VS_INPUT input)
{
    VS_OUTPUT output;
    output.position = mul(float4(input.position, 0.0, 1.0), view_proj);
    output.color = input.color;
    return output;
}
