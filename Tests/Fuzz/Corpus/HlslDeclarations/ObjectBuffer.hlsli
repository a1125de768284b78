#ifndef OBJECT_BUFFER_HLSLI
#define OBJECT_BUFFER_HLSLI
// "Object Buffer", 176 bytes at b1. The integer fields share registers with
// the bounds, so they are declared as floats and read with asint.
cbuffer ObjectBuffer : register(b1)
{
	row_major float4x4 OB_World;
	row_major float4x4 OB_NormalMatrix;
	float4 OB_SkinnedAndBoundsMin; // x: skinned flag (int), yzw: bounds minimum
	float4 OB_BoundsMaxAndObjectId; // xyz: bounds maximum, w: object id (int)
	float4 OB_MaterialIndexAndPad;  // x: sub-mesh material index (int)
};

bool OB_IsSkinned() { return asint(OB_SkinnedAndBoundsMin.x) != 0; }
int OB_ObjectId() { return asint(OB_BoundsMaxAndObjectId.w); }
int OB_MaterialIndex() { return asint(OB_MaterialIndexAndPad.x); }
#endif
