#include "MeshVertexShader.hlsli"

// Models drawn with the mesh input layout outside the material passes.
MeshPixelInput main(MeshVertexInput aInput)
{
	return TransformMeshVertex(aInput);
}
