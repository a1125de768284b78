#include "Common.hlsli"

#include "ObjectBuffer.hlsli"
#include "MeshInput.hlsli"

// The object id of each pixel, for picking.
uint main(MeshPixelInput aInput) : SV_Target
{
	return asuint(OB_ObjectId());
}
