// Screen overlays, drawn straight into the output target over the finished
// scene: UI sprites in z order, then texts, then playing videos.
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Font.h"
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/Sprite.h"
#include "Korvel/rendering/TextMesh.h"

#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/video/Video.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		// The sprite input layout's one record per sprite.
		struct SpriteVertex
		{
			float myPosition[2];
			uint32_t myZOrder;
			float mySize[2];
			float myRotation;
			float myPivot[2];
			float myTextureRect[4];
		};
		static_assert(sizeof(SpriteVertex) == 48);

		SpriteVertex MakeSpriteVertex(const Sprite& aSprite)
		{
			return {{aSprite.myPosition.x, aSprite.myPosition.y}, aSprite.myZOrder, {aSprite.mySize.x, aSprite.mySize.y}, aSprite.myRotation,
				{aSprite.myPivot.x, aSprite.myPivot.y},
				{aSprite.myTextureRect[0], aSprite.myTextureRect[1], aSprite.myTextureRect[2], aSprite.myTextureRect[3]}};
		}
	}

	CommonUtilities::Matrix4x4<float> Renderer::GetScreenProjection() const
	{
		if (!myBackBuffer.myTexture)
			BrokenPrecondition("the screen projection is asked for without a back buffer");
		const auto [width, height] = GetBackBufferSize();
		return CommonUtilities::Matrix4x4<float>(
			2.0f / float(width), 0.0f, 0.0f, 0.0f,
			0.0f, -2.0f / float(height), 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f, 0.0f,
			-1.0f, 1.0f, 0.0f, 1.0f);
	}

	void Renderer::DrawSprite(Sprite& aSprite, GraphicsCommandList& aList)
	{
		if (!aSprite.myMaterial || !UploadSprite(aSprite))
			return;
		const Material& material = aSprite.myMaterial->GetMaterial();
		// A sprite whose material has no pipeline (its load said why) is not drawn.
		if (material.GetPipelineState().myName.empty())
			return;
		const SpriteVertex vertex = MakeSpriteVertex(aSprite);
		if (!aList.UpdateBuffer(aSprite.myInstanceBuffer, &vertex, sizeof(vertex)))
			return;
		aList.SetVertexBuffers(&aSprite.myInstanceBuffer, nullptr);
		BindMaterial(material, aList);
		aList.Draw(1, 0);
	}

	void Renderer::DrawText(TextMesh& aText, GraphicsCommandList& aList)
	{
		const Material* material = aText.GetMaterial() ? aText.GetMaterial().get() : myFontMaterial.get();
		if (material == nullptr || material->GetPipelineState().myName.empty() || !UploadText(aText) || aText.GetFont() == nullptr)
			return;
		ObjectBufferData object;
		const auto [width, height] = GetBackBufferSize();
		object.myWorld = aText.GetOutputTransform(float(width), float(height)) * GetScreenProjection();
		object.myNormalMatrix = CommonUtilities::Matrix4x4<float>::Transpose(object.myWorld.GetFastInverse());
		WriteObjectBuffer(object, ShaderStageMask::Vertex | ShaderStageMask::Pixel, aList);
		FollowShaderReloads(*material);
		aList.SetPSO(material->GetPipelineState());
		if (material->HasParameters() && material->GetMaterialBufferRegister() >= 0)
			UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Material), material->GetBlock().data(), Material::BlockSize,
				uint32_t(material->GetMaterialBufferRegister()), ShaderStageMask::Vertex | ShaderStageMask::Pixel);
		aList.BindShaderResource(&aText.GetFont()->myAtlas, 0, ShaderStageMask::Pixel);
		aList.SetVertexBuffers(&aText.GetVertexBuffer(), nullptr);
		aList.SetIndexBuffer(aText.GetIndexBuffer());
		aList.DrawIndexed(uint32_t(aText.GetIndices().size()), 0);
	}

	void Renderer::RenderOverlayFrame(GraphicsCommandList& aList, const Camera& aCamera, RenderQueue& aQueue, float aTotalTime,
		float aDeltaTime)
	{
		FollowFixedShaderReloads();
		// Playing videos take their due pictures first: a new one is a change.
		for (Video* video : aQueue.GetVideos())
			if (video != nullptr && video->GetState() == Video::Playing && video->GetTexture() != nullptr)
				video->UpdateTexture(aList);
		// Nothing the picture is made from has changed since the last frame
		// drew it: the back buffer is presented as it is.
		if (myShownOverlayKept && !myLastFrameHadScene && MakeOverlayFrameKey(aQueue, aCamera, myNextOverlayKey)
			&& myNextOverlayKey == myShownOverlayKey)
			return;

		// A playing video covers the whole output with its opaque picture:
		// nothing below it needs clearing.
		if (!HasCoveringVideo(aQueue))
			aList.ClearRenderTarget(myBackBuffer);
		// The next scene frame blends its bloom with the last one's: not with
		// a scene shown before these overlay frames.
		if (myLastFrameHadScene)
			if (Texture* bloom = GetTarget("LastFrameBloomBuffer"))
				aList.ClearRenderTarget(*bloom);
		myLastFrameHadScene = false;
		aList.BindSamplers(mySamplers.data(), uint32_t(mySamplers.size()), 0, ShaderStageMask::Pixel);
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Game), &myGameBufferData, sizeof(myGameBufferData), 9,
			ShaderStageMask::Vertex | ShaderStageMask::Pixel);
		// Sprites place themselves by the back buffer size the Frame Buffer holds.
		UpdateFrameBuffer(aCamera, aDeltaTime, aTotalTime, aList);
		aList.SetRenderTarget(&myBackBuffer, nullptr);
		RenderOverlays(aQueue, aCamera, aTotalTime, aDeltaTime, aList);
		// Keyed as drawn: texts rebuilt and sprite buffers made by this draw
		// are what the next frame finds.
		myShownOverlayKept = MakeOverlayFrameKey(aQueue, aCamera, myShownOverlayKey);
	}

	bool Renderer::HasCoveringVideo(const RenderQueue& aQueue)
	{
		if (GetPipelineState(FixedPipelineState::Video) == nullptr)
			return false;
		// The same test the video loop below draws by.
		for (const Video* video : aQueue.GetVideos())
			if (video != nullptr && video->GetState() == Video::Playing && video->GetTexture() != nullptr)
				return true;
		return false;
	}

	void Renderer::SortSprites(RenderQueue& aQueue)
	{
		std::vector<Sprite*>& sprites = aQueue.GetSprites();
		std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite* aA, const Sprite* aB) { return aA->myZOrder > aB->myZOrder; });
	}

	void Renderer::RenderOverlays(RenderQueue& aQueue, const Camera& aCamera, float aTotalTime, float aDeltaTime, GraphicsCommandList& aList)
	{
		aList.BeginEvent("Overlays");
		SortSprites(aQueue);
		// Sprites and texts under a playing video's opaque full-screen
		// picture would not show.
		const bool covered = HasCoveringVideo(aQueue);
		if (!covered)
			for (Sprite* sprite : aQueue.GetSprites())
				DrawSprite(*sprite, aList);

		// Texts place themselves in pixels through their own transform,
		// scaled from the layout they were made for.
		FrameBufferData frame;
		frame.myView = aCamera.GetTransform().GetFastInverse();
		frame.myProjection = aCamera.GetProjection();
		const CommonUtilities::Vector3<float> position = aCamera.GetPosition();
		frame.myCameraPosition[0] = position.x;
		frame.myCameraPosition[1] = position.y;
		frame.myCameraPosition[2] = position.z;
		frame.myTotalTime = aTotalTime;
		frame.myDeltaTime = aDeltaTime;
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &frame, sizeof(frame), 0,
			ShaderStageMask::Vertex | ShaderStageMask::Pixel);
		if (!covered)
			for (TextMesh* text : aQueue.GetTexts())
				DrawText(*text, aList);

		for (Video* video : aQueue.GetVideos())
		{
			if (video == nullptr || video->GetState() != Video::Playing || video->GetTexture() == nullptr)
				continue;
			aList.SetRenderTarget(&myBackBuffer, nullptr);
			SetFixedPSO(FixedPipelineState::Video, aList);
			video->UpdateTexture(aList);
			// The picture fills the top-left part of its power-of-two texture;
			// the shader reads how much of it from the Object Buffer.
			ObjectBufferData object;
			if (video->GetTextureWidth() > 0 && video->GetTextureHeight() > 0)
			{
				object.myWorld(0, 0) = float(video->GetWidth()) / float(video->GetTextureWidth());
				object.myWorld(1, 1) = float(video->GetHeight()) / float(video->GetTextureHeight());
			}
			WriteObjectBuffer(object, ShaderStageMask::Pixel, aList);
			aList.BindShaderResource(video->GetTexture(), 0, ShaderStageMask::Pixel);
			FullScreenDraw(aList);
		}
		aList.EndEvent();
	}
}
