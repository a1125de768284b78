#ifndef LIGHT_BATCH_INDEX_BUFFER_HLSLI
#define LIGHT_BATCH_INDEX_BUFFER_HLSLI
// "Light Batch Index Buffer", 48 bytes at b11: eight light slots packed as
// two int4 (an int array would take a register per element), then the count,
// whether the environment map is one colour at every level and face, and
// how many point lights follow the counted ones in the list (the first
// lighting pass can add them, see AmbientDirectionalPass.hlsli).
cbuffer LightBatchIndexBuffer : register(b11)
{
	int4 LBI_Slots[2];
	int LBI_Count;
	int LBI_FlatEnvironment;
	int LBI_PointCount;
	int LBI_Pad2;
};

int LBI_Slot(int aIndex) { return LBI_Slots[aIndex / 4][aIndex % 4]; }
#endif
