#pragma once
// The FBX importer: the only code that reads FBX scenes. One loader per
// process; imports from any thread are serialised by it.
#include <Korvel/assets/FbxImportTypes.h>

#include <filesystem>
#include <mutex>

namespace Korvel::Fbx
{
	class Scene;
	struct Node;
	struct Mesh;
	struct AxisSystem;
	struct Matrix;
}

namespace Korvel
{
	class FbxLoader
	{
	public:
		// Creates the loader unless it exists.
		static void Get();
		static void Shutdown();
		static bool Exists();

		static FbxImportResult ImportMesh(const std::filesystem::path& aPath, FbxMeshData& aOutData, bool aForceTangents, bool aWeld);
		static FbxImportResult ImportAnimation(const std::filesystem::path& aPath, FbxAnimationData& aOutData);
		static FbxImportResult ImportNavmesh(const std::filesystem::path& aPath, FbxNavmeshData& aOutData, bool aTriangulate);

		// Ear-clipping corner tests the file of each later import may spend
		// (Fbx::theEarClippingBudget unless set); set lower, polygons become
		// fans sooner and the import notes it.
		static void SetEarClippingBudget(uint64_t aCornerTests);
		static uint64_t EarClippingBudget();

		// Limits on what one take may bake: frames, and frames times sampled nodes.
		static constexpr int64_t theMaxFrames = 1'000'000;
		static constexpr int64_t theMaxSamples = 5'000'000;
	};

	// The node walk: bones, events and sockets below aNode. True when the
	// skeleton holds at least one bone afterwards.
	bool CollectSkeletonNodes(const Fbx::Node* aNode, FbxImportResult& aResult, FbxSkeleton& aSkeleton, std::vector<FbxEventNode>& aEvents, std::vector<FbxSocket>& aSockets, int32_t aParent);

	// Reads one triangulated mesh node into one sub-mesh per material slot.
	// Returns false with aResult.error set when a layer element cannot be read.
	// aSpent: the node's mesh when nothing reads it afterwards; its arrays are
	// then released once its vertices are assembled, before they are welded.
	bool ExtractSubMeshes(const Fbx::Scene& aScene, const Fbx::Node& aNode, FbxSkeleton& aSkeleton, FbxImportResult& aResult, std::vector<FbxSubMesh>& aOut, bool aWeld, Fbx::Mesh* aSpent = nullptr);

	uint64_t HashFbxVertex(const FbxVertex& aVertex);

	// The name after the last ':' (namespaces dropped).
	std::string ShortNodeName(const std::string& aName);
	CommonUtilities::Matrix4x4<float> ToEngineMatrix(const Fbx::Matrix& aMatrix);
}
