// Whether an overlay frame would draw the very picture the back buffer
// already holds. Splash, menus and loading screens mostly stand still, and
// on a CPU rasteriser redrawing a full screen of blended sprites costs more
// than the whole rest of such a frame.
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Font.h"
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/Sprite.h"
#include "Korvel/rendering/TextMesh.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/video/Video.h>

#include <array>
#include <string_view>

namespace Korvel
{
	namespace
	{
		// Overlay shaders known to read nothing that moves on its own (the
		// Frame Buffer's times): a picture drawn with any other shader is
		// never kept.
		// By name: reflection lists a buffer's members, not which are read (Sprite_GS reads the Frame Buffer's size, not its times).
		bool ReadsNoTime(const std::shared_ptr<ShaderAsset>& aShader)
		{
			static constexpr std::array<std::string_view, 5> timeless = {"Sprite_VS", "Sprite_GS", "Sprite_PS", "FontMaterial_VS",
				"FontMaterial_PS"};
			if (!aShader)
				return true;
			for (std::string_view name : timeless)
				if (aShader->GetName() == name)
					return true;
			return false;
		}

		// The pipeline, parameter block and textures a draw with this material binds.
		bool AddMaterial(const Material& aMaterial, OverlayFrameKey& aKey)
		{
			const MaterialPSO& pso = aMaterial.GetPSO();
			if (!ReadsNoTime(pso.VertexShader) || !ReadsNoTime(pso.PixelShader) || !ReadsNoTime(pso.GeometryShader))
				return false;
			// Its draw builds the pipeline again (once no level load holds it back).
			if (!aMaterial.GetPipelineState().myName.empty() && aMaterial.IsBehindItsShaders())
				return false;
			aKey.Hold(pso.VertexShader);
			aKey.Hold(pso.PixelShader);
			aKey.Hold(pso.GeometryShader);
			const PipelineState& state = aMaterial.GetPipelineState();
			aKey.Add(state.myName.size());
			aKey.AddBytes(state.myName.data(), state.myName.size());
			aKey.Hold(state.myVertexShader);
			aKey.Hold(state.myPixelShader);
			aKey.Hold(state.myGeometryShader);
			aKey.Hold(state.myInputLayout);
			aKey.Hold(state.myRasterizerState);
			aKey.Hold(state.myBlendState);
			aKey.Hold(state.myDepthStencilState);
			aKey.Add(state.myStencilReference);
			aKey.Add(state.myTopology);
			aKey.Add(aMaterial.HasParameters());
			aKey.Add(aMaterial.GetMaterialBufferRegister());
			aKey.Add(aMaterial.GetBlock());
			for (const std::shared_ptr<TextureAsset>& texture : aMaterial.GetTextures())
			{
				aKey.Hold(texture);
				if (texture)
					aKey.Hold(texture->GetTexture().myTexture);
			}
			return true;
		}
	}

	bool Renderer::MakeOverlayFrameKey(RenderQueue& aQueue, const Camera& aCamera, OverlayFrameKey& aKey)
	{
		aKey.Clear();
		// A playing video's texture changes only when a new picture is
		// written into it (the overlay frame writes them before the key).
		for (const Video* video : aQueue.GetVideos())
		{
			aKey.Add(video);
			if (video == nullptr)
				continue;
			aKey.Add(video->GetState());
			aKey.Add(video->GetTexture());
			aKey.Add(video->GetPicturesWritten());
			aKey.Add(video->IsRewindPending());
		}
		aKey.Add(AssetManager::Get()->GetRegistry().GetReloadCount());
		const auto [width, height] = GetBackBufferSize();
		aKey.Add(width);
		aKey.Add(height);
		aKey.Hold(myBackBuffer.myTexture);
		aKey.Add(myGameBufferData);
		aKey.Add(aCamera.GetTransform());
		aKey.Add(aCamera.GetProjection());

		// In drawing order: the order the overlays sort them into.
		SortSprites(aQueue);
		aKey.Add(aQueue.GetSprites().size());
		for (const Sprite* sprite : aQueue.GetSprites())
		{
			aKey.Hold(sprite->myMaterial);
			if (!sprite->myMaterial)
				continue;
			aKey.Add(sprite->myPosition);
			aKey.Add(sprite->myZOrder);
			aKey.Add(sprite->mySize);
			aKey.Add(sprite->myRotation);
			aKey.Add(sprite->myPivot);
			aKey.Add(sprite->myTextureRect);
			aKey.Add(sprite->myInstanceBuffer.IsCreated());
			if (!AddMaterial(sprite->myMaterial->GetMaterial(), aKey))
				return false;
		}

		aKey.Add(aQueue.GetTexts().size());
		for (const TextMesh* text : aQueue.GetTexts())
		{
			// A text rebuilds its glyphs when it is next drawn.
			if (text == nullptr || text->IsDirty())
				return false;
			aKey.Add(text);
			const Material* material = text->GetMaterial() ? text->GetMaterial().get() : myFontMaterial.get();
			aKey.Add(material);
			if (material != nullptr && !AddMaterial(*material, aKey))
				return false;
			aKey.Add(text->GetFont());
			if (text->GetFont() != nullptr)
				aKey.Hold(text->GetFont()->myAtlas.myTexture);
			aKey.Add(text->GetOutputTransform(float(width), float(height)));
			aKey.Add(text->GetVertices().size());
			aKey.AddBytes(text->GetVertices().data(), text->GetVertices().size() * sizeof(text->GetVertices()[0]));
			aKey.AddBytes(text->GetIndices().data(), text->GetIndices().size() * sizeof(uint32_t));
		}
		return true;
	}
}
