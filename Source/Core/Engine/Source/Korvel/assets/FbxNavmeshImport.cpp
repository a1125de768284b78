// Navigation-mesh polygons: every mesh node's corners, welded by position.
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/FbxWelding.h>

#include <Platform/Fbx/Scene.h>


namespace Korvel
{
	namespace FbxImportSteps
	{
		bool Open(const std::filesystem::path& aPath, FbxImportResult& aResult, std::unique_ptr<Fbx::Scene>& aScene, std::string& aError);
		void Finish(const std::filesystem::path& aPath, FbxImportResult& aResult, const std::string& aError);
		std::unique_lock<std::mutex> Lock();
	}

	namespace
	{
		constexpr uint32_t theUnwelded = UINT32_MAX;

		size_t CountShortPolygons(const Fbx::Mesh& aMesh)
		{
			size_t count = 0;
			for (int32_t p = 0; p < aMesh.PolygonCount(); ++p)
				count += aMesh.PolygonSize(p) < 3 ? 1 : 0;
			return count;
		}
	}

	FbxImportResult FbxLoader::ImportNavmesh(const std::filesystem::path& aPath, FbxNavmeshData& aOutData, bool aTriangulate)
	{
		auto lock = FbxImportSteps::Lock();
		FbxImportResult result;
		std::unique_ptr<Fbx::Scene> scene;
		std::string error;
		if (!FbxImportSteps::Open(aPath, result, scene, error))
			return result;
		if (scene)
		{
			std::vector<const Fbx::Node*> meshNodes;
			for (const Fbx::Node* node : scene->GetNodes())
				if (node->type == Fbx::AttributeType::Mesh)
					meshNodes.push_back(node);
			std::vector<size_t> dropped;
			for (const Fbx::Node* node : meshNodes)
				dropped.push_back(CountShortPolygons(*node->mesh));
			// Only corner positions are read. Dropping the layer elements first
			// lets every polygon be split: triangulation refuses a mesh with an
			// element mapped by edge, which has no value for the new diagonals.
			scene->DropLayerElements();
			if (aTriangulate && !scene->Triangulate(true) && !scene->Triangulate(false))
				result.AddNote(FbxImportNote::TriangulationFailed);
			if (scene->PolygonsFannedPastBudget() > 0)
				result.AddNote(FbxImportNote::EarClippingBudgetSpent);
			scene->ConvertAxes(Fbx::AxisSystem::DirectX());
			for (size_t n = 0; n < meshNodes.size(); ++n)
			{
				const Fbx::Node* node = meshNodes[n];
				const Fbx::Mesh& mesh = *node->mesh;
				FbxNavmeshPart part;
				part.name = node->name;
				part.droppedPolygons = dropped[n] - CountShortPolygons(mesh);
				// Welded per control point at its first use: the positions and
				// the weld's table grow with the mesh's points, not with its
				// corners (a polygon may name three points a million times).
				part.vertices.reserve(mesh.controlPoints.size());
				std::vector<uint32_t> pointVertex(mesh.controlPoints.size(), theUnwelded);
				FbxWeldMap weldMap(mesh.controlPoints.size());
				part.polygons.reserve(static_cast<size_t>(mesh.PolygonCount()));
				for (int32_t p = 0; p < mesh.PolygonCount(); ++p)
				{
					std::vector<uint32_t>& polygon = part.polygons.emplace_back();
					polygon.reserve(static_cast<size_t>(mesh.PolygonSize(p)));
					for (int32_t k = 0; k < mesh.PolygonSize(p); ++k)
					{
						const auto point = static_cast<size_t>(mesh.PolygonVertex(p, k));
						uint32_t& vertex = pointVertex[point];
						if (vertex == theUnwelded)
						{
							const Fbx::Vec4& at = mesh.controlPoints[point];
							const std::array<float, 4> position{ static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z), static_cast<float>(at.w) };
							bool added = false;
							vertex = weldMap.FindOrAdd(part.vertices, position, HashFbxPosition(position), static_cast<uint32_t>(part.vertices.size()), added);
							if (added)
								part.vertices.push_back(position);
						}
						polygon.push_back(vertex);
					}
				}
				if (!part.vertices.empty())
					aOutData.parts.push_back(std::move(part));
			}
			aOutData.path = aPath.string();
		}
		FbxImportSteps::Finish(aPath, result, error);
		return result;
	}
}
