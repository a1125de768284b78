/*
 * Answers queries on a loaded scene and runs passes over all of its meshes. Takes are matched by
 * name in file order, and node lookup walks the depth-first node list. The frame rate comes from
 * the time mode, and triangulation and layer dropping visit every stored mesh, including meshes no
 * node uses.
 */
#include <Platform/Fbx/Scene.h>

#include <cmath>

namespace Korvel::Fbx
{
	const TakeInfo* Scene::GetTakeInfo(std::string_view aName) const
	{
		for (const TakeInfo& take : myTakes)
			if (take.name == aName)
				return &take;
		return nullptr;
	}

	Node* Scene::FindNodeByName(std::string_view aName) const
	{
		for (Node* node : myWalk)
			if (node != myRoot && node->name == aName)
				return node;
		return nullptr;
	}

	double Scene::GetFrameRate() const
	{
		switch (mySettings.timeMode)
		{
		case 0: return 30.0; // the default mode
		case 1: return 120.0;
		case 2: return 100.0;
		case 3: return 60.0;
		case 4: return 50.0;
		case 5: return 48.0;
		case 6:
		case 7: return 30.0;
		case 8:
		case 9: return 29.97002997;
		case 10: return 25.0;
		case 11: return 24.0;
		case 12: return 1000.0;
		case 13: return 23.976;
		case 14:
		{
			const double rate = mySettings.customFrameRate;
			// Only mode 14 reads the custom rate; the default of -1, NaN, infinity or anything
			// above 1e6 gives 0.
			return std::isfinite(rate) && rate > 0.0 && rate <= 1e6 ? rate : 0.0;
		}
		case 15: return 96.0;
		case 16: return 72.0;
		case 17: return 59.94;
		case 18: return 119.88;
		default: return 0.0;
		}
	}

	bool Scene::Triangulate(bool aLegacy)
	{
		bool ok = true;
		// One budget for the file: a file of many meshes of costly polygons
		// must cost no more than one mesh may.
		for (const auto& mesh : myMeshStore)
			ok = mesh->Triangulate(aLegacy, myClipping) && ok;
		return ok;
	}

	void Scene::DropLayerElements()
	{
		for (const auto& mesh : myMeshStore)
		{
			for (auto* list : { &mesh->normals, &mesh->tangents, &mesh->binormals, &mesh->uvs, &mesh->colors })
				list->clear();
			mesh->materials.clear();
		}
	}
}
