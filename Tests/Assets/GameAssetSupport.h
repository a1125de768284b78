#pragma once
// The repository's asset folder behind the asset manager, the model tools'
// catalogue, and checks shared by the character and level-kit tests.
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/Mesh.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace GameAssetTest
{
	using Matrix = CommonUtilities::Matrix4x4<float>;
	using Vector3 = CommonUtilities::Vector3<float>;

	inline const std::filesystem::path theRepository = KORVEL_SOURCE_DIR;

	// What the model tools record of each model (Tools/Models/Catalogue.json).
	inline const Korvel::JsonDocument& Catalogue()
	{
		static const Korvel::JsonDocument document = [] {
			Korvel::JsonDocument d;
			EXPECT_TRUE(d.LoadFromFile((theRepository / "Tools/Models/Catalogue.json").string()));
			return d;
		}();
		return document;
	}

	inline Vector3 ReadVector(const Korvel::JsonValue& aArray)
	{
		return { aArray[0].GetFloat(), aArray[1].GetFloat(), aArray[2].GetFloat() };
	}

	// The asset manager over the repository's Assets/, shared by a suite.
	class RepositoryAssets : public testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			Korvel::SetActorRegistry(&Registry());
			Korvel::SetAssetRoot((theRepository / "Assets").string());
			Korvel::AssetManager::Get()->Init();
		}

		static void TearDownTestSuite()
		{
			Korvel::AssetManager::Destroy();
			Korvel::SetAssetRoot("");
			Korvel::SetActorRegistry(nullptr);
		}

		static Korvel::ActorRegistry& Registry()
		{
			static Korvel::ActorRegistry registry;
			return registry;
		}

		static Korvel::AssetManager& Manager() { return *Korvel::AssetManager::Get(); }
	};

	inline Vector3 Position(const Korvel::MeshVertex& aVertex)
	{
		return { aVertex.position.x, aVertex.position.y, aVertex.position.z };
	}

	// Triangles of a sub-mesh whose winding disagrees with their vertex
	// normals: the engine draws clockwise triangles (seen from the front) as
	// front faces, which in its left-handed axes makes cross(b - a, c - a)
	// point out of the surface. Triangles without area are not counted.
	inline size_t CountInsideOutTriangles(const Korvel::Mesh& aMesh, const Korvel::SubMesh& aSubMesh)
	{
		size_t wrong = 0;
		const auto& vertices = aMesh.GetVertices();
		const auto& indices = aMesh.GetIndices();
		for (uint32_t i = 0; i + 2 < aSubMesh.indexCount; i += 3)
		{
			const Korvel::MeshVertex& a = vertices[indices[aSubMesh.indexOffset + i]];
			const Korvel::MeshVertex& b = vertices[indices[aSubMesh.indexOffset + i + 1]];
			const Korvel::MeshVertex& c = vertices[indices[aSubMesh.indexOffset + i + 2]];
			const Vector3 face = (Position(b) - Position(a)).Cross(Position(c) - Position(a));
			if (face.LengthSqr() < 1e-6f)
				continue;
			const Vector3 normal = Vector3{ a.normal.x + b.normal.x + c.normal.x, a.normal.y + b.normal.y + c.normal.y, a.normal.z + b.normal.z + c.normal.z };
			if (face.Dot(normal) <= 0.0f)
				++wrong;
		}
		return wrong;
	}
}
