/*
 * Turns FBX files into engine mesh data through the platform's Fbx scene reader, and supplies the
 * opening and closing steps that the animation import shares. One global mutex guards the loader's
 * existence flag and the ear-clipping budget, and it is held through a whole import. Imports fail
 * with NotReady until Get is called, and again after Shutdown. Each import runs Open, which
 * checks, reads and loads the file and applies the budget, then does its own scene work, then ends
 * with Finish, which sets the result code and reports reader errors. ImportMesh prepares UVs,
 * tangents and axes, collects the skeleton and sockets, and extracts sub-meshes. Meshes under LOD
 * groups only widen the bounds.
 */
#include <Korvel/assets/FbxLoader.h>

#include <Korvel/assets/LoadFault.h>

#include <unordered_map>

#include <Platform/Fbx/Scene.h>

#include <fmt/format.h>

#include <algorithm>

#include <fstream>

namespace Korvel
{
	namespace
	{
		// Guards the loader's existence and lets one import work at a time,
		// from opening its file to dropping its scene.
		std::mutex theLoaderMutex;
		bool theLoaderExists = false;
		// Copied into each scene when it is opened, so a change only affects later imports.
		uint64_t theFileClippingBudget = Fbx::theEarClippingBudget;

		struct OpenedFile
		{
			std::unique_ptr<Fbx::Scene> scene; // empty when the import failed
			std::string error;
		};

		bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOut)
		{
			// Opening at the end (ate) makes tellg return the file's size.
			std::ifstream file(aPath, std::ios::binary | std::ios::ate);
			if (!file)
				return false;
			const std::streamoff size = file.tellg();
			if (size < 0)
				return false;
			aOut.resize(static_cast<size_t>(size));
			file.seekg(0);
			// An empty file counts as read; LooksLikeFbx then refuses it as "not an FBX file".
			return static_cast<bool>(file.read(aOut.data(), size)) || size == 0;
		}

		bool LooksLikeFbx(std::string_view aBytes)
		{
			if (Fbx::IsBinaryFbx(aBytes))
				return true;
			// A text FBX is recognised by this marker within its first 4096 bytes.
			return aBytes.substr(0, 4096).find("FBXHeaderExtension") != std::string_view::npos;
		}

		// The opening steps shared by every import. False when the import
		// stops here with aResult.code set; true when the common end applies
		// (aFile.scene is empty when the file failed to import).
		bool Open(const std::filesystem::path& aPath, FbxImportResult& aResult, OpenedFile& aFile)
		{
			// Clears the result, so a reused result carries no earlier notes or error.
			aResult = {};
			if (!theLoaderExists)
			{
				aResult.code = static_cast<uint8_t>(FbxImportCode::NotReady);
				return false;
			}
			std::error_code ec;
			// The error_code form does not throw; a failed query is treated as a missing file.
			if (!std::filesystem::exists(aPath, ec))
			{
				aResult.code = static_cast<uint8_t>(FbxImportCode::FileNotFound);
				return false;
			}
			std::string bytes;
			if (!ReadWholeFile(aPath, bytes) || !LooksLikeFbx(bytes))
			{
				aResult.code = static_cast<uint8_t>(FbxImportCode::SdkError);
				aResult.error = "not an FBX file";
				ReportLoadFault(aResult.error, fmt::format("FBX import of \"{}\" failed: {}", aPath.string(), aResult.error));
				return false;
			}
			Fbx::LoadResult loaded = Fbx::LoadScene(std::move(bytes));
			// The reader may return no scene and an error together; Open still returns true, so
			// the caller's Finish reports that error.
			if (loaded.scene)
				loaded.scene->SetEarClippingBudget(theFileClippingBudget);
			aFile.scene = std::move(loaded.scene);
			aFile.error = std::move(loaded.error);
			return true;
		}

		// The common end: 1 with notes, else 0; 2 when the reader reported an error.
		void Finish(const std::filesystem::path& aPath, FbxImportResult& aResult, const std::string& aError)
		{
			// Example: notes {MissingUVs: 2} with no error give SuccessWithNotes; any error gives
			// SdkError, and the notes are kept.
			aResult.code = static_cast<uint8_t>(aResult.notes.empty() ? FbxImportCode::Success : FbxImportCode::SuccessWithNotes);
			if (!aError.empty())
			{
				aResult.code = static_cast<uint8_t>(FbxImportCode::SdkError);
				aResult.error = aError;
				ReportLoadFault(aError, fmt::format("FBX import of \"{}\" failed: {}", aPath.string(), aError));
			}
		}

		std::vector<const Fbx::Node*> CollectMeshNodes(const Fbx::Scene& aScene)
		{
			std::vector<const Fbx::Node*> nodes;
			for (const Fbx::Node* node : aScene.GetNodes())
				if (node->type == Fbx::AttributeType::Mesh)
					nodes.push_back(node);
			return nodes;
		}

		// A LOD group's subtree is not entered, so a group nested inside another group is not
		// collected on its own. Children are pushed in reverse so they come off the stack in their
		// stored order.
		void CollectLodGroups(const Fbx::Node* aNode, std::vector<const Fbx::Node*>& aOut)
		{
			// Iterative pre-order walk that does not descend below a LOD group.
			std::vector<const Fbx::Node*> stack{ aNode };
			while (!stack.empty())
			{
				const Fbx::Node* node = stack.back();
				stack.pop_back();
				if (node->type == Fbx::AttributeType::LodGroup)
				{
					aOut.push_back(node);
					continue;
				}
				for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
					stack.push_back(*it);
			}
		}

		// Starts from the children, so aNode itself is never included; nested LOD groups are gone
		// through like any other node.
		void CollectDescendantMeshes(const Fbx::Node* aNode, std::vector<const Fbx::Node*>& aOut)
		{
			std::vector<const Fbx::Node*> stack(aNode->children.rbegin(), aNode->children.rend());
			while (!stack.empty())
			{
				const Fbx::Node* node = stack.back();
				stack.pop_back();
				if (node->type == Fbx::AttributeType::Mesh)
					aOut.push_back(node);
				for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
					stack.push_back(*it);
			}
		}

		// Only widens the box. ImportMesh starts it at the origin, so the box always contains (0,
		// 0, 0): vertices with x from 2 to 5 still give boundsMin x 0.
		void GrowBounds(FbxMeshData& aData, const std::vector<FbxSubMesh>& aSubMeshes)
		{
			for (const FbxSubMesh& subMesh : aSubMeshes)
				for (size_t v = 0; v < subMesh.vertices.size(); ++v)
				{
					const std::array<float, 3> position = subMesh.vertices.PositionAt(v);
					for (int i = 0; i < 3; ++i)
					{
						aData.boundsMin[i] = std::min(aData.boundsMin[i], position[i]);
						aData.boundsMax[i] = std::max(aData.boundsMax[i], position[i]);
					}
				}
		}
	}

	namespace FbxImportSteps
	{
		// Lets the animation import hold the same mutex that ImportMesh takes directly.
		std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(theLoaderMutex); }

		bool Open(const std::filesystem::path& aPath, FbxImportResult& aResult, std::unique_ptr<Fbx::Scene>& aScene, std::string& aError)
		{
			OpenedFile file;
			if (!Korvel::Open(aPath, aResult, file))
				return false;
			aScene = std::move(file.scene);
			aError = std::move(file.error);
			return true;
		}

		void Finish(const std::filesystem::path& aPath, FbxImportResult& aResult, const std::string& aError)
		{
			Korvel::Finish(aPath, aResult, aError);
		}
	}

	std::string ShortNodeName(const std::string& aName)
	{
		const size_t colon = aName.rfind(':');
		// "Rig:Spine" gives "Spine", "A:B:C" gives "C", and a name without a colon is returned
		// unchanged.
		return colon == std::string::npos ? aName : aName.substr(colon + 1);
	}

	CommonUtilities::Matrix4x4<float> ToEngineMatrix(const Fbx::Matrix& aMatrix)
	{
		CommonUtilities::Matrix4x4<float> out;
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				out(r, c) = static_cast<float>(aMatrix.m[r][c]);
		return out;
	}

	void FbxLoader::Get()
	{
		std::lock_guard lock(theLoaderMutex);
		theLoaderExists = true;
	}

	void FbxLoader::Shutdown()
	{
		std::lock_guard lock(theLoaderMutex);
		theLoaderExists = false;
	}

	bool FbxLoader::Exists()
	{
		std::lock_guard lock(theLoaderMutex);
		return theLoaderExists;
	}

	void FbxLoader::SetEarClippingBudget(uint64_t aCornerTests)
	{
		// Under the lock, because Open reads the budget while an import holds the same mutex.
		std::lock_guard lock(theLoaderMutex);
		theFileClippingBudget = aCornerTests;
	}

	uint64_t FbxLoader::EarClippingBudget()
	{
		std::lock_guard lock(theLoaderMutex);
		return theFileClippingBudget;
	}

	bool CollectSkeletonNodes(const Fbx::Node* aNode, FbxImportResult& aResult, FbxSkeleton& aSkeleton, std::vector<FbxEventNode>& aEvents, std::vector<FbxSocket>& aSockets, int32_t aParent)
	{
		// Depth-first pre-order with an explicit stack; each entry carries the
		// bone index its node passes to its children and that bone's node.
		struct Entry
		{
			const Fbx::Node* node;
			int32_t parent;
			const Fbx::Node* parentNode;
		};
		// aParent lets the caller attach the nodes under an existing bone; -1 means no bone above.
		std::vector<Entry> stack{ { aNode, aParent, nullptr } };
		auto endsWith = [](const std::string& s, std::string_view suffix) { return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0; };
		while (!stack.empty())
		{
			const auto [node, parent, parentNode] = stack.back();
			stack.pop_back();
			// Null nodes pass on their parent's bone unchanged, so events and sockets attach to
			// the nearest Skeleton ancestor.
			int32_t passOn = parent;
			const Fbx::Node* passOnNode = parentNode;
			if (node->type == Fbx::AttributeType::Null)
			{
				// The suffixes are tested on the full node name, and event suffixes are tested
				// before socket ones; an event keeps only its short name.
				if (endsWith(node->name, "_evt") || endsWith(node->name, "_event"))
					aEvents.push_back({ parent, node->name, ShortNodeName(node->name) });
				else if (endsWith(node->name, "_skt") || endsWith(node->name, "_socket"))
				{
					// Exporters place sockets away from their bone: keep the
					// socket's bind transform relative to the bone (its global
					// one when no bone lies above it).
					Fbx::Matrix relative = node->EvaluateGlobalTransform(0);
					// Evaluated at time 0, so under row vectors relative x bone reproduces the
					// socket's global transform.
					if (parentNode != nullptr)
						relative = relative * parentNode->EvaluateGlobalTransform(0).Inverse();
					// A socket's name is its full node name.
					aSockets.push_back({ ToEngineMatrix(relative), parent, node->name, node->name });
				}
			}
			else if (node->type == Fbx::AttributeType::Skeleton)
			{
				FbxBone bone;
				bone.parent = parent;
				bone.nodeName = node->name;
				bone.name = ShortNodeName(node->name);
				const int32_t index = static_cast<int32_t>(aSkeleton.bones.size());
				if (aSkeleton.boneIndices.count(bone.name))
					aResult.AddNote(FbxImportNote::DuplicateBoneName);
				// emplace keeps the index of the first bone with this short name, while the later
				// bone is still appended to bones.
				aSkeleton.boneIndices.emplace(bone.name, index);
				aSkeleton.bones.push_back(std::move(bone));
				// Pre-order means a parent is always appended before its children, so parent is
				// always a valid index below index.
				if (parent >= 0)
					aSkeleton.bones[static_cast<size_t>(parent)].children.push_back(index);
				passOn = index;
				passOnNode = node;
			}
			for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
				stack.push_back({ *it, passOn, passOnNode });
		}
		// True when aSkeleton holds any bone, including bones it already held.
		return !aSkeleton.bones.empty();
	}

	FbxImportResult FbxLoader::ImportMesh(const std::filesystem::path& aPath, FbxMeshData& aOutData, bool aForceTangents, bool aWeld)
	{
		std::lock_guard lock(theLoaderMutex);
		FbxImportResult result;
		OpenedFile file;
		if (!Open(aPath, result, file))
			return result;
		// Starts as the reader's error; extraction failures below replace it and stop the
		// extraction.
		std::string error = file.error;
		if (Fbx::Scene* scene = file.scene.get())
		{
			// Units, triangulation, UVs and tangents are all done before the axis conversion at
			// the end of this block.
			scene->ConvertToCentimetres();
			// When the first call fails, it is retried once with false.
			if (!scene->Triangulate(true))
				scene->Triangulate(false);
			if (scene->PolygonsFannedPastBudget() > 0)
				result.AddNote(FbxImportNote::EarClippingBudgetSpent);
			std::vector<const Fbx::Node*> meshNodes = CollectMeshNodes(*scene);
			std::vector<const Fbx::Node*> lodGroups;
			CollectLodGroups(scene->GetRootNode(), lodGroups);
			for (const Fbx::Node* node : meshNodes)
			{
				Fbx::Mesh& mesh = *node->mesh;
				if (mesh.uvs.empty())
				{
					result.AddNote(FbxImportNote::MissingUVs);
					mesh.InitTextureUV();
				}
				// Tangents are made when either stored set is missing, or when aForceTangents is
				// set.
				if (mesh.binormals.empty() || mesh.tangents.empty() || aForceTangents)
					if (!mesh.GenerateTangentsData(0, false))
						result.AddNote(FbxImportNote::TangentsFailed);
			}
			scene->ConvertAxes(Fbx::AxisSystem::DirectX());

			std::vector<FbxEventNode> events;
			std::vector<FbxSocket> sockets;
			if (CollectSkeletonNodes(scene->GetRootNode(), result, aOutData.skeleton, events, sockets, -1))
				for (FbxSocket& socket : sockets)
					aOutData.skeleton.sockets.emplace(socket.nodeName, socket);

			aOutData.boundsMin = { 0, 0, 0 };
			aOutData.boundsMax = { 0, 0, 0 };
			// Each mesh node is read once: a mesh no other node instances may
			// give up its arrays as soon as its vertices are made.
			std::unordered_map<const Fbx::Mesh*, int> meshUsers;
			for (const Fbx::Node* node : scene->GetNodes())
				if (node->mesh)
					++meshUsers[node->mesh];
			// A mesh shared by several nodes gets null, so its arrays stay whole for the other
			// nodes.
			auto spent = [&](const Fbx::Node* aNode) { return aNode->mesh && meshUsers[aNode->mesh] == 1 ? aNode->mesh : nullptr; };
			for (const Fbx::Node* group : lodGroups)
			{
				// Set for every group, even one with no meshes below it.
				aOutData.hasLodGroups = true;
				for (const Fbx::Node* child : group->children)
				{
					std::vector<const Fbx::Node*> below;
					CollectDescendantMeshes(child, below);
					for (const Fbx::Node* node : below)
					{
						// Removed from meshNodes so the main loop does not extract the same mesh
						// again; this still happens after an error.
						const auto it = std::find_if(meshNodes.begin(), meshNodes.end(), [&](const Fbx::Node* n) { return n->id == node->id; });
						if (it != meshNodes.end())
							meshNodes.erase(it);
						std::vector<FbxSubMesh> lodMeshes;
						if (error.empty() && !ExtractSubMeshes(*scene, *node, aOutData.skeleton, result, lodMeshes, aWeld, spent(node)))
							error = result.error;
						// LOD meshes only widen the bounds; lodMeshes is dropped and never added
						// to aOutData.subMeshes.
						GrowBounds(aOutData, lodMeshes);
					}
				}
			}
			for (const Fbx::Node* node : meshNodes)
			{
				if (!error.empty())
					break;
				std::vector<FbxSubMesh> subMeshes;
				if (!ExtractSubMeshes(*scene, *node, aOutData.skeleton, result, subMeshes, aWeld, spent(node)))
				{
					error = result.error;
					break;
				}
				GrowBounds(aOutData, subMeshes);
				for (FbxSubMesh& s : subMeshes)
					aOutData.subMeshes.push_back(std::move(s));
			}
		}
		Finish(aPath, result, error);
		// A file that failed to read keeps its reader's code.
		if (result.Succeeded() && aOutData.subMeshes.empty() && !aOutData.hasLodGroups)
			result.code = static_cast<uint8_t>(FbxImportCode::NoMeshes);
		return result;
	}
}
