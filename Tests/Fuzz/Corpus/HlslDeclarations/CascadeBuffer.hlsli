#ifndef CASCADE_BUFFER_HLSLI
#define CASCADE_BUFFER_HLSLI
// "Cascade Buffer", 208 bytes at b5: shadow matrices of the three cascades
// and the two split distances.
cbuffer CascadeBuffer : register(b5)
{
	row_major float4x4 CB_ShadowMatrices[3];
	float CB_Split0;
	float CB_Split1;
	float CB_Pad0;
	float CB_Pad1;
};
#endif
