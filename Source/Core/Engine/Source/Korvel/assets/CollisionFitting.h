#pragma once
// Primitive shapes fitted to the vertices of one collision sub-mesh, in the
// mesh's local space.
#include <Korvel/assets/Mesh.h>

#include <CommonUtilities/Matrix4x4.h>

namespace Korvel
{
	struct FittedSphere
	{
		CommonUtilities::Vector3<float> centre;
		float radius = 0.0f;
	};

	// Rows 0-2: the box's half-axis vectors; row 3: its centre.
	CommonUtilities::Matrix4x4<float> FitBoxToSubMesh(const Mesh& aMesh, size_t aSubMesh);
	// Row 0: radius vector; row 1: half-axis to the farthest vertex; row 2:
	// row 0 crossed with the unit long axis; row 3: the centre.
	CommonUtilities::Matrix4x4<float> FitCapsuleToSubMesh(const Mesh& aMesh, size_t aSubMesh);
	FittedSphere FitSphereToSubMesh(const Mesh& aMesh, size_t aSubMesh);
}
