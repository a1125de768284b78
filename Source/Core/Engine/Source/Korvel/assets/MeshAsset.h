#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/assets/FbxImportTypes.h>
#include <Korvel/assets/Mesh.h>

namespace Korvel
{
	// A static model ("SM_" names): the drawn sub-meshes and the collision
	// sub-meshes of one FBX file, each set as one mesh.
	class MeshAsset : public Asset
	{
	public:
		bool Load(const std::filesystem::path& aPath) override;

		// Fills aMesh from the sub-meshes whose kind bit is in aMask; a mask
		// that selects nothing leaves the mesh as it was.
		void BuildMesh(const FbxMeshData& aData, Mesh& aMesh, uint8_t aMask) const;
		void SetMeshName(std::string_view aName) { myRenderMesh.SetName(aName); }

		const Mesh& GetRenderMesh() const { return myRenderMesh; }
		// The render mesh with its GPU buffers, which draws create.
		Mesh& GetRenderMesh() { return myRenderMesh; }
		const Mesh& GetCollisionMesh() const { return myCollisionMesh; }

	protected:
		bool LoadMeshes(const std::filesystem::path& aPath, std::string_view aPrefix, FbxMeshData& aData);

		Mesh myRenderMesh;
		Mesh myCollisionMesh;
	};
}
