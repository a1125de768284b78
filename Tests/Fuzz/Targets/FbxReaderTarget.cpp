// The FBX reader: binary and ASCII files into a scene, then what the
// importer does with every scene (unit and axis conversion, triangulation,
// UVs and tangents, transform evaluation).
#include "../FuzzTarget.h"

#include <Platform/Fbx/Scene.h>

#include <cstdio>
#include <cstdlib>

// Compressed arrays inflate up to 1032 times, and every element is held as
// 64 bits: a compressed bool array may legitimately take 8256 bytes in
// memory per byte of file.
KORVEL_FUZZ_TARGET(FbxReader, .bytesPerInputByte = 8300, .baseBytes = 4 << 20)
{
	using namespace Korvel;
	Fbx::LoadResult result = Fbx::LoadScene(std::string(aInput));
	if (!result.scene)
	{
		return;
	}
	Fbx::Scene& scene = *result.scene;
	scene.ConvertToCentimetres();
	if (!scene.Triangulate(true))
	{
		scene.Triangulate(false);
	}
	for (Fbx::Node* node : scene.GetNodes())
	{
		(void)node->EvaluateGlobalTransform(Fbx::theTicksPerSecond / 2);
		if (!node->mesh)
		{
			continue;
		}
		Fbx::Mesh& mesh = *node->mesh;
		if (mesh.uvs.empty())
		{
			mesh.InitTextureUV();
		}
		mesh.GenerateTangentsData(0, false);
		for (int32_t p = 0; p < mesh.PolygonCount(); ++p)
		{
			for (int32_t k = 0; k < mesh.PolygonSize(p); ++k)
			{
				const int32_t corner = mesh.PolygonVertex(p, k);
				if (corner < 0 || static_cast<size_t>(corner) >= mesh.controlPoints.size())
				{
					std::fprintf(stderr, "polygon %d names control point %d of %zu\n", p, corner, mesh.controlPoints.size());
					std::abort();
				}
				for (const auto* list : { &mesh.normals, &mesh.uvs, &mesh.colors, &mesh.tangents })
				{
					for (const Fbx::LayerElement& element : *list)
					{
						(void)element.DirectAt(mesh.ElementEntry(element, p, k));
					}
				}
			}
		}
	}
	scene.ConvertAxes(Fbx::AxisSystem::DirectX());
}
