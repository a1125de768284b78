#pragma once
// The mesh records shared by mesh assets and the renderer: sub-mesh ranges
// and the mesh holding them over the engine's vertex (MeshVertex.h).
#include <Korvel/rendering/Buffer.h>
#include <Korvel/rendering/MeshVertex.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel
{
	// Chosen by the first four characters of the FBX mesh node's name.
	enum class SubMeshKind : uint8_t { Render = 0, Box = 1, Capsule = 2, Sphere = 3, Convex = 4 };

	inline constexpr uint8_t SubMeshKindBit(SubMeshKind aKind) { return static_cast<uint8_t>(1u << static_cast<uint8_t>(aKind)); }
	inline constexpr uint8_t theRenderKindMask = 1;
	inline constexpr uint8_t theCollisionKindMask = 30;

	SubMeshKind SubMeshKindFromNodeName(std::string_view aName);

	struct SubMesh
	{
		SubMeshKind kind = SubMeshKind::Render;
		uint32_t vertexOffset = 0;
		uint32_t indexOffset = 0;
		uint32_t vertexCount = 0;
		uint32_t indexCount = 0;
		int32_t materialIndex = 0;
	};

	// The mesh's arrays, bounds and name, and the vertex and index buffers
	// the renderer makes from the arrays on the first draw that needs them.
	class Mesh
	{
	public:
		// Minimum x, y, z, then maximum x, y, z.
		using Box = std::array<float, 6>;
		// Centre x, y, z and radius.
		using Sphere = std::array<float, 4>;

		void SetData(std::vector<SubMesh>&& aSubMeshes, std::vector<MeshVertex>&& aVertices, std::vector<uint32_t>&& aIndices, const Box& aBox, const Sphere& aSphere)
		{
			mySubMeshes = std::move(aSubMeshes);
			myVertices = std::move(aVertices);
			myIndices = std::move(aIndices);
			myBox = aBox;
			mySphere = aSphere;
			myRevision = NextRevision();
			// New geometry: the next draw uploads it again.
			myVertexBuffer = Buffer{};
			myIndexBuffer = Buffer{};
		}

		const std::vector<SubMesh>& GetSubMeshes() const { return mySubMeshes; }
		const std::vector<MeshVertex>& GetVertices() const { return myVertices; }
		const std::vector<uint32_t>& GetIndices() const { return myIndices; }
		// A number no other SetData gave, so that what was drawn from the
		// arrays (a kept shadow map) can tell they changed.
		uint64_t GetRevision() const { return myRevision; }
		const Box& GetBox() const { return myBox; }
		const Sphere& GetSphere() const { return mySphere; }
		const std::string& GetName() const { return myName; }
		// Writes only a different name, so naming a mesh again with the name it
		// has never touches what a frame being recorded reads.
		void SetName(std::string_view aName)
		{
			if (myName != aName)
				myName = aName;
		}

		Buffer& GetVertexBuffer() { return myVertexBuffer; }
		Buffer& GetIndexBuffer() { return myIndexBuffer; }
		const Buffer& GetVertexBuffer() const { return myVertexBuffer; }
		const Buffer& GetIndexBuffer() const { return myIndexBuffer; }

	private:
		static uint64_t NextRevision()
		{
			static std::atomic<uint64_t> next{0};
			return ++next;
		}

		uint64_t myRevision = 0;
		Box myBox{};
		Sphere mySphere{};
		std::vector<SubMesh> mySubMeshes;
		std::vector<MeshVertex> myVertices;
		std::vector<uint32_t> myIndices;
		std::string myName;
		Buffer myVertexBuffer;
		Buffer myIndexBuffer;
	};
}
