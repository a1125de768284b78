#pragma once
// Engine-independent records that FBX imports hand to the asset classes.
#include <CommonUtilities/Matrix4x4.h>
#include <Korvel/assets/FbxVertexList.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	enum class FbxImportCode : uint8_t
	{
		Success = 0,
		SuccessWithNotes = 1,
		SdkError = 2,
		NotReady = 3,
		FileNotFound = 4,
		NoSkeleton = 5,
		NoAnimationStack = 6,
		NoMeshes = 7,
	};

	enum class FbxImportNote : uint8_t
	{
		TooManyInfluences = 0,
		NoInfluences = 1,
		MissingUVs = 2,
		TangentsFailed = 3,
		TriangulationFailed = 4,
		DuplicateBoneName = 5,
		// The file's ear-clipping budget ran out while triangulating: the
		// polygons still to split became fans, which may flip a concave one
		// or reach outside its outline.
		EarClippingBudgetSpent = 6,
	};

	// What a note kind means, for a diagnostic line.
	inline std::string DescribeFbxImportNote(uint8_t aNote)
	{
		switch (static_cast<FbxImportNote>(aNote))
		{
		case FbxImportNote::TooManyInfluences: return "vertices with more than four bone influences (the four largest kept)";
		case FbxImportNote::NoInfluences: return "vertices without bone influences";
		case FbxImportNote::MissingUVs: return "meshes without UVs (one set made)";
		case FbxImportNote::TangentsFailed: return "meshes whose tangents could not be made";
		case FbxImportNote::TriangulationFailed: return "triangulation failed (polygons kept whole)";
		case FbxImportNote::DuplicateBoneName: return "bones with the short name of an earlier bone";
		case FbxImportNote::EarClippingBudgetSpent: return "ear-clipping budget spent (the polygons left split as fans, concave ones possibly flipped)";
		}
		return "note " + std::to_string(aNote);
	}

	struct FbxImportResult
	{
		uint8_t code = 0;
		std::unordered_map<uint8_t, uint32_t> notes;
		// Why the reader failed, for the diagnostic line; empty otherwise.
		std::string error;

		void AddNote(FbxImportNote aNote) { ++notes[static_cast<uint8_t>(aNote)]; }
		uint32_t NoteCount(FbxImportNote aNote) const
		{
			const auto it = notes.find(static_cast<uint8_t>(aNote));
			return it == notes.end() ? 0 : it->second;
		}
		bool Succeeded() const { return code < 2; }
		// The notes in kind order, "what xcount" joined by "; ": empty
		// without notes.
		std::string DescribeNotes() const
		{
			std::vector<std::pair<uint8_t, uint32_t>> sorted(notes.begin(), notes.end());
			std::sort(sorted.begin(), sorted.end());
			std::string text;
			for (const auto& [note, count] : sorted)
				text += (text.empty() ? "" : "; ") + DescribeFbxImportNote(note) + " x" + std::to_string(count);
			return text;
		}
		// Why an import failed, for a one-line diagnostic.
		std::string Describe() const
		{
			if (!error.empty())
				return error;
			switch (static_cast<FbxImportCode>(code))
			{
			case FbxImportCode::NotReady: return "the FBX importer is not running";
			case FbxImportCode::FileNotFound: return "the file cannot be found";
			case FbxImportCode::NoSkeleton: return "it holds no skeleton";
			case FbxImportCode::NoAnimationStack: return "it holds no animation";
			case FbxImportCode::NoMeshes: return "it holds no meshes";
			default: return "the FBX file cannot be read";
			}
		}
	};

	struct FbxBone
	{
		CommonUtilities::Matrix4x4<float> offset;
		int32_t parent = -1;
		std::string nodeName;
		std::string name;
		std::vector<int32_t> children;
	};

	struct FbxEventNode
	{
		int32_t parent = -1;
		std::string nodeName;
		std::string name;
	};

	struct FbxSocket
	{
		// The socket node's bind transform relative to its bone (row vectors:
		// socket = matrix x bone); its global transform when it has no bone.
		CommonUtilities::Matrix4x4<float> matrix;
		int32_t parent = -1;
		std::string nodeName;
		std::string name;
	};

	struct FbxSkeleton
	{
		std::vector<FbxBone> bones;
		std::unordered_map<std::string, int32_t> boneIndices;
		std::unordered_map<std::string, FbxSocket> sockets;
	};

	struct FbxSubMesh
	{
		FbxVertexList vertices;
		std::vector<uint32_t> indices;
		int32_t materialIndex = 0;
		std::string name;
	};

	struct FbxMeshData
	{
		FbxSkeleton skeleton;
		std::vector<FbxSubMesh> subMeshes;
		bool hasLodGroups = false;
		std::array<float, 3> boundsMin{};
		std::array<float, 3> boundsMax{};
	};

	struct FbxNavmeshPart
	{
		// The corners' positions (x, y, z, w), welded: one per distinct
		// position the polygons use, in the order of first use. A navigation
		// mesh reads nothing else of a vertex.
		std::vector<std::array<float, 4>> vertices;
		std::vector<std::vector<uint32_t>> polygons;
		std::string name;
		// Polygons of fewer than three corners, which triangulation drops.
		size_t droppedPolygons = 0;
	};

	struct FbxNavmeshData
	{
		std::vector<FbxNavmeshPart> parts;
		std::string path;
	};

	using FbxTransformMap = std::unordered_map<std::string, CommonUtilities::Matrix4x4<float>>;

	struct FbxAnimationFrame
	{
		FbxTransformMap globalBoneTransforms;
		FbxTransformMap localBoneTransforms;
		std::unordered_map<std::string, bool> events;
		FbxTransformMap globalSocketTransforms;
		FbxTransformMap localSocketTransforms;
	};

	struct FbxAnimationData
	{
		std::vector<FbxAnimationFrame> frames;
		std::vector<std::string> eventNames;
		uint32_t frameCount = 0;
		double duration = 0.0;
		float frameRate = 0.0f;
		std::string takeName;
	};
}
