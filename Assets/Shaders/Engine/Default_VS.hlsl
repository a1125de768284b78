#include "MeshVertexShader.hlsli"

// The default materials' vertex shader.
MeshPixelInput main(MeshVertexInput aInput)
{
	return TransformMeshVertex(aInput);
}
