// Lazy geometry uploads: meshes, models, texts and sprites get their GPU
// buffers from the first draw that needs them.
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/Sprite.h"
#include "Korvel/rendering/TextMesh.h"

#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/MeshAsset.h>

#include <fmt/format.h>

namespace Korvel
{
	namespace
	{
		// Each buffer is created only if it does not exist yet, the vertex buffer first. If the
		// vertex buffer cannot be created, the function returns false before it tries the index
		// buffer. A mesh whose two buffers already exist returns true without a device call. The
		// buffer names are aName with "_VX" or "_IX" appended.
		bool UploadGeometry(GraphicsDevice& aDevice, Mesh& aMesh, std::string_view aName)
		{
			if (!aMesh.GetVertexBuffer().IsCreated()
				&& !aDevice.CreateVertexBuffer(fmt::format("{}_VX", aName), aMesh.GetVertices(), aMesh.GetVertexBuffer()))
				return false;
			if (aMesh.GetIndexBuffer().IsCreated())
				return true;
			return aDevice.CreateIndexBuffer(fmt::format("{}_IX", aName), aMesh.GetIndices(), aMesh.GetIndexBuffer());
		}
	}

	bool Renderer::UploadMesh(Mesh& aMesh) { return UploadGeometry(*myGraphicsDevice, aMesh, aMesh.GetName()); }

	bool Renderer::UploadModel(Model& aModel)
	{
		// A model with no mesh asset has nothing to upload and reports failure. Otherwise its
		// render mesh is uploaded under the model's name, not the mesh's.
		if (!aModel.GetMeshAsset())
			return false;
		return UploadGeometry(*myGraphicsDevice, aModel.GetMeshAsset()->GetRenderMesh(), aModel.GetName());
	}

	bool Renderer::UploadText(TextMesh& aText)
	{
		// A clean text keeps the buffers it already has, so repeated draws cost nothing until the
		// text changes.
		if (!aText.IsDirty())
			return true;
		aText.BuildGlyphQuads();
		// Both buffers are rebuilt from the fresh glyph quads on every change. If either creation
		// fails, the dirty flag stays set, so the next draw tries again.
		if (!myGraphicsDevice->CreateVertexBuffer(fmt::format("{}_VX", aText.GetName()), aText.GetVertices(), aText.GetVertexBuffer())
			|| !myGraphicsDevice->CreateIndexBuffer(fmt::format("{}_IX", aText.GetName()), aText.GetIndices(), aText.GetIndexBuffer()))
			return false;
		aText.ClearDirty();
		return true;
	}

	bool Renderer::UploadSprite(Sprite& aSprite)
	{
		// The sprite's instance buffer is created once and reused by every later draw.
		if (aSprite.myInstanceBuffer.IsCreated())
			return true;
		const std::string_view material = aSprite.myMaterial ? aSprite.myMaterial->GetName() : std::string_view();
		return myGraphicsDevice->CreateDynamicVertexBuffer(fmt::format("{}_Sprite_VX", material), 48, 1, aSprite.myInstanceBuffer);
	}
}
