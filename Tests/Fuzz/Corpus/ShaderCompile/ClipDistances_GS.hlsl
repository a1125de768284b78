struct Ids { uint id : TEXCOORD1; };
struct GSIn { float4 Position : SV_Position; float2 Clip : SV_ClipDistance0; float Cull : SV_CullDistance0; Ids ids; };
struct GSOut { float4 Position : SV_Position; float Clip : SV_ClipDistance0; Ids ids; uint Face : SV_RenderTargetArrayIndex; };
[maxvertexcount(3)]
void main(triangle GSIn input[3], inout TriangleStream<GSOut> stream)
{
	for (uint v = 0; v < 3; ++v)
	{
		GSOut output;
		output.Position = input[v].Position;
		output.Clip = input[v].Clip.y - input[v].Cull;
		output.ids = input[v].ids;
		output.Face = v;
		stream.Append(output);
	}
}
