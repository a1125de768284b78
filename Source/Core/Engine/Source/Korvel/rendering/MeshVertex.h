#pragma once
// The 104-byte vertex of meshes and text glyph quads, in the order of the
// mesh input layout's slot 0.
#include <cstdint>

namespace Korvel
{
	struct MeshVertex
	{
		float myPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
		float myColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		uint32_t myJointIds[4] = {0, 0, 0, 0};
		float mySkinWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		float myUV0[2] = {0.0f, 0.0f};
		float myUV1[2] = {0.0f, 0.0f};
		float myNormal[3] = {0.0f, 0.0f, 0.0f};
		float myTangent[3] = {0.0f, 0.0f, 0.0f};
	};
	static_assert(sizeof(MeshVertex) == 104);
}
