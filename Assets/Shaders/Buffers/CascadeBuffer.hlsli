#ifndef CASCADE_BUFFER_HLSLI
#define CASCADE_BUFFER_HLSLI
// "Cascade Buffer", 256 bytes at b5: shadow matrices of the three cascades,
// the two split distances, which cascades' block minima are current (bit k
// for cascade k, as a float) and each cascade's map (x: side in texels, y:
// its layer, zw: left and top texel of its square in the layer).
cbuffer CascadeBuffer : register(b5)
{
	row_major float4x4 CB_ShadowMatrices[3];
	float CB_Split0;
	float CB_Split1;
	float CB_MinimaValid;
	float CB_Pad1;
	float4 CB_CascadeMaps[3];
};
#endif
