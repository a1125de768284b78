// The level kit's static meshes as the engine imports them: the material
// slots and collision parts the catalogue promises, boxes that fit exactly,
// walkable tops at height 0, and slopes on the right side of the player's
// limits.
#include "GameAssetSupport.h"

#include <Korvel/assets/CollisionFitting.h>
#include <Korvel/assets/MeshAsset.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

using namespace GameAssetTest;

namespace
{
	using LevelKitAssets = RepositoryAssets;

	// rfind starting at position 0 can only match at the start, so "SM_Crate" gives 0 and true,
	// while "XSM_" gives npos.
	bool StartsWith(const std::string& aText, const char* aPrefix) { return aText.rfind(aPrefix, 0) == 0; }

	// The axis-aligned box around a sub-mesh's points.
	std::pair<Vector3, Vector3> Extent(const Korvel::Mesh& aMesh, const Korvel::SubMesh& aSubMesh)
	{
		// The ±1e9 sentinels are replaced by the first vertex; a sub-mesh with no vertices returns
		// them unchanged, with low above high.
		Vector3 low{ 1e9f, 1e9f, 1e9f }, high{ -1e9f, -1e9f, -1e9f };
		for (uint32_t v = 0; v < aSubMesh.vertexCount; ++v)
		{
			// A sub-mesh's vertices are read as a contiguous run starting at vertexOffset.
			const Vector3 p = Position(aMesh.GetVertices()[aSubMesh.vertexOffset + v]);
			low = { std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z) };
			high = { std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z) };
		}
		return { low, high };
	}

	// The sub-mesh drawn with the catalogue's material of that name.
	const Korvel::SubMesh* WithMaterial(const Korvel::MeshAsset& aAsset, const Korvel::JsonValue& aEntry, const char* aMaterial)
	{
		// Position i in the catalogue's Materials list is taken as materialIndex i; the first
		// matching sub-mesh is returned, and nullptr when the name is absent or no sub-mesh uses
		// that slot.
		const auto& materials = aEntry["Materials"];
		for (rapidjson::SizeType i = 0; i < materials.Size(); ++i)
			if (std::string(materials[i].GetString()) == aMaterial)
				for (const Korvel::SubMesh& s : aAsset.GetRenderMesh().GetSubMeshes())
					if (s.materialIndex == static_cast<int32_t>(i))
						return &s;
		return nullptr;
	}
}

TEST_F(LevelKitAssets, EveryPieceHasItsSlotsCollidersAndBounds)
{
	size_t pieces = 0;
	for (const auto& piece : Catalogue().GetRoot().GetObject())
	{
		const std::string name = piece.name.GetString();
		// Characters are skipped; only static level pieces are counted and checked.
		if (!StartsWith(name, "SM_"))
			continue;
		++pieces;
		SCOPED_TRACE(name);
		const auto asset = Manager().GetAsset<Korvel::MeshAsset>(name);
		ASSERT_TRUE(asset);
		const Korvel::Mesh& render = asset->GetRenderMesh();
		const Korvel::Mesh& collision = asset->GetCollisionMesh();
		// One slot per material of the catalogue, numbered from 0.
		std::set<int32_t> slots;
		for (const Korvel::SubMesh& s : render.GetSubMeshes())
		{
			slots.insert(s.materialIndex);
			// Every slot's triangles must wind consistently with their normals.
			EXPECT_EQ(CountInsideOutTriangles(render, s), 0u) << "slot " << s.materialIndex;
		}
		const rapidjson::SizeType materials = piece.value["Materials"].Size();
		// A set of distinct slots whose count equals the material count and whose largest value is
		// count minus 1 covers exactly 0 to n-1 if none is negative; three materials must give {0,
		// 1, 2}.
		ASSERT_EQ(slots.size(), materials);
		EXPECT_EQ(*slots.rbegin(), static_cast<int32_t>(materials) - 1);
		for (const Korvel::MeshVertex& v : render.GetVertices())
		{
			// A colour of (1, 1, 1, 1) sums to 4; any other sum fails.
			EXPECT_EQ(v.color.x + v.color.y + v.color.z + v.color.w, 4.0f) << "white vertex colours for forward materials";
			EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
		}
		// The collision parts, by the importer's naming rules.
		const auto& colliders = piece.value["Collision"];
		// Collision sub-meshes are paired with the catalogue's Collision names by index, so their
		// order must match.
		ASSERT_EQ(collision.GetSubMeshes().size(), colliders.Size());
		for (rapidjson::SizeType i = 0; i < colliders.Size(); ++i)
		{
			const std::string part = colliders[i].GetString();
			const Korvel::SubMesh& s = collision.GetSubMeshes()[i];
			// A part named with the UBX_ prefix must import as a box; every other name must import
			// as a convex part.
			EXPECT_EQ(s.kind, StartsWith(part, "UBX_") ? Korvel::SubMeshKind::Box : Korvel::SubMeshKind::Convex) << part;
		}
		const Vector3 low = ReadVector(piece.value["Bounds"]["Min"]), high = ReadVector(piece.value["Bounds"]["Max"]);
		const Korvel::Mesh::Box& box = render.GetBox();
		// The importer's box also holds the origin.
		EXPECT_NEAR(box[0], std::min(low.x, 0.0f), 0.05f);
		EXPECT_NEAR(box[1], std::min(low.y, 0.0f), 0.05f);
		EXPECT_NEAR(box[4], std::max(high.y, 0.0f), 0.05f);
		EXPECT_NEAR(box[5], std::max(high.z, 0.0f), 0.05f);
	}
	EXPECT_GE(pieces, 20u);
}

TEST_F(LevelKitAssets, BoxCollidersFitTheirPartsExactly)
{
	for (const char* name : { "SM_Floor_400", "SM_Wall_400", "SM_Platform_200", "SM_SpringPad", "SM_Barrier", "SM_ExitPortal", "SM_Crate", "SM_Spikes" })
	{
		SCOPED_TRACE(name);
		const auto asset = Manager().GetAsset<Korvel::MeshAsset>(name);
		ASSERT_TRUE(asset);
		const Korvel::Mesh& collision = asset->GetCollisionMesh();
		for (size_t i = 0; i < collision.GetSubMeshes().size(); ++i)
		{
			const auto [low, high] = Extent(collision, collision.GetSubMeshes()[i]);
			// The fitted frame's translation must be the part's centre and its axis lengths its
			// half extents.
			const Matrix frame = Korvel::FitBoxToSubMesh(collision, i);
			const Vector3 centre = frame.GetTranslation();
			EXPECT_NEAR(centre.x, (low.x + high.x) / 2, 0.01f);
			EXPECT_NEAR(centre.y, (low.y + high.y) / 2, 0.01f);
			EXPECT_NEAR(centre.z, (low.z + high.z) / 2, 0.01f);
			// Half extents along the three axes, in whatever order the fit chose.
			std::vector<float> fitted = { frame.GetRight().Length(), frame.GetUp().Length(), frame.GetForward().Length() };
			std::vector<float> expected = { (high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2 };
			// Sorting both lists compares the sizes regardless of axis order: a 2 by 0.2 by 4 part
			// expects {0.1, 1, 2}.
			std::sort(fitted.begin(), fitted.end());
			std::sort(expected.begin(), expected.end());
			for (int a = 0; a < 3; ++a)
				EXPECT_NEAR(fitted[a], expected[a], 0.01f);
		}
	}
}

TEST_F(LevelKitAssets, WalkableTopsLieAtHeightZeroAndSlopesSuitThePlayer)
{
	struct Case { const char* name; const char* top; };
	for (const Case& c : { Case{ "SM_Floor_400", "M_StoneFloor" }, Case{ "SM_Floor_200", "M_StoneFloor" }, Case{ "SM_Ground_400", "M_Grass" },
		Case{ "SM_Platform_200", "M_Wood" }, Case{ "SM_Platform_400", "M_Wood" }, Case{ "SM_MovingPlatform", "M_Wood" } })
	{
		SCOPED_TRACE(c.name);
		const auto asset = Manager().GetAsset<Korvel::MeshAsset>(c.name);
		ASSERT_TRUE(asset);
		// Index 4 is the box's top, so nothing on the piece may rise above the walkable surface.
		EXPECT_NEAR(asset->GetRenderMesh().GetBox()[4], 0.0f, 0.01f);
		const Korvel::SubMesh* top = WithMaterial(*asset, Catalogue().GetRoot()[c.name], c.top);
		ASSERT_NE(top, nullptr);
		for (uint32_t v = 0; v < top->vertexCount; ++v)
		{
			const Korvel::MeshVertex& vertex = asset->GetRenderMesh().GetVertices()[top->vertexOffset + v];
			// Every vertex of the top material's sub-mesh must face straight up and lie at height
			// 0.
			EXPECT_NEAR(vertex.normal.y, 1.0f, 1e-4f);
			EXPECT_NEAR(vertex.position.y, 0.0f, 1e-3f);
		}
	}
	// The player walks up slopes of up to 45 degrees and slides down those
	// steeper than 50.
	struct Slope { const char* name; float lowest; float highest; };
	// A normal's y is the cosine of its slope angle: cos 45° ≈ 0.7071 and 0.642789 ≈ cos 50°, so
	// the ramp must be gentler than 45° and the steep ramp steeper than 50°, yet not vertical (y
	// above 0.01).
	for (const Slope& s : { Slope{ "SM_Ramp_400", std::cos(0.7853982f), 1.0f }, Slope{ "SM_Ramp_Steep_200", 0.01f, 0.642789f } })
	{
		SCOPED_TRACE(s.name);
		const auto asset = Manager().GetAsset<Korvel::MeshAsset>(s.name);
		ASSERT_TRUE(asset);
		const Korvel::SubMesh* slope = WithMaterial(*asset, Catalogue().GetRoot()[s.name], "M_StoneFloor");
		ASSERT_NE(slope, nullptr);
		// Only the first vertex is checked, which stands for the whole slope only if it is one
		// plane.
		const Korvel::MeshVertex& vertex = asset->GetRenderMesh().GetVertices()[slope->vertexOffset];
		EXPECT_GT(vertex.normal.y, s.lowest);
		EXPECT_LT(vertex.normal.y, s.highest);
		EXPECT_LT(vertex.normal.z, 0.0f) << "rising toward +Z, the slope faces -Z";
	}
}

TEST(GameAssetFolder, StaysUnderFiftyMegabytes)
{
	uintmax_t bytes = 0;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(theRepository / "Assets"))
		if (entry.is_regular_file())
			bytes += entry.file_size();
	// The limit is 50 × 1024 × 1024 = 52,428,800 bytes, summed over regular files only.
	EXPECT_LT(bytes, 50u * 1024u * 1024u);
}
