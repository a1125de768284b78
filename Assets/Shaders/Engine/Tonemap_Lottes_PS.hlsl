#include "FullScreen.hlsli"
#include "ToneMapInput.hlsli"

// Lottes' curve (GDC 2016): x^a / (x^(a d) b + c) with contrast a, shoulder
// d, and b, c chosen so that mid grey 0.18 maps to 0.267 and the white point
// 8 to 1. The back buffer is not sRGB, so the result is gamma-encoded here.
float4 main(FullScreenPixel aInput) : SV_Target
{
	const float a = 1.6f;
	const float d = 0.977f;
	const float hdrMax = 8.0f;
	const float midIn = 0.18f;
	const float midOut = 0.267f;
	const float denominator = (pow(hdrMax, a * d) - pow(midIn, a * d)) * midOut;
	const float b = (-pow(midIn, a) + pow(hdrMax, a) * midOut) / denominator;
	const float c = (pow(hdrMax, a * d) * pow(midIn, a) - pow(hdrMax, a) * pow(midIn, a * d) * midOut) / denominator;

	// Worked in logarithms, where the powers are products: four logarithms
	// and exponentials a channel in place of six. Clamping the logarithm at
	// 0 clamps the curve at 1; black stays black (log2 0 = -infinity).
	const float3 color = max(SceneColor(aInput.Position, aInput.UV), 0.0f);
	const float3 logColor = log2(color);
	const float3 logMapped = min(logColor * a - log2(exp2(logColor * (a * d)) * b + c), 0.0f);
	return float4(exp2(logMapped * (1.0f / 2.2f)), 1.0f);
}
