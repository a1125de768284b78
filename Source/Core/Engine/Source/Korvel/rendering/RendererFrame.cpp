// Frame recording: the targets cleared and the frame-wide bindings made,
// then the passes in their fixed order: shadows, sky, G-buffer, deferred
// lights, emissive effects, forward geometry, particles, post-processing
// and the screen overlays.
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Light.h"
#include "Korvel/rendering/LightScreenBounds.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/RenderItem.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <iterator>

namespace Korvel
{
	namespace
	{
		// Most screen targets are written whole (by opaque full-screen passes)
		// before anything reads them, and the lighting passes read the G-buffer
		// only where this frame's geometry wrote it: clearing those would cost
		// a full-screen fill each for nothing. The lit scene is cleared by the
		// sky's step (the sky need not cover it), once: to the sky's colour
		// where a clear draws the sky.
		// The debug views read every G-buffer pixel and the occlusion copy.
		const char* const DebugClearedTargets[] = {"Debug_SSAOBuffer", "RenderPassDebug"};
	}

	bool Renderer::UpdateConstantBuffer(GraphicsCommandList& aList, uint8_t aKey, const void* aData, size_t aSize, uint32_t aRegister,
		uint32_t aStages)
	{
		const auto found = myConstantBuffers.find(aKey);
		if (found == myConstantBuffers.end() || !aList.UpdateBuffer(found->second, aData, aSize))
			return false;
		aList.BindConstantBuffer(found->second, aRegister, aStages);
		return true;
	}

	void Renderer::FullScreenDraw(GraphicsCommandList& aList) { aList.Draw(4, 0); }

	void Renderer::SetFixedPSO(FixedPipelineState aState, GraphicsCommandList& aList)
	{
		if (const PipelineState* state = GetPipelineState(aState))
			aList.SetPSO(*state);
	}

	void Renderer::BeginFrame(GraphicsCommandList& aList)
	{
		ApplyLevelSky();
		aList.ClearDepthStencil(myDepthBuffer);
		if (myDebugView != DebugView::None)
		{
			aList.ClearGBuffer(myGBuffer);
			for (const char* name : DebugClearedTargets)
				if (Texture* target = GetTarget(name))
					aList.ClearRenderTarget(*target);
		}
		aList.BindSamplers(mySamplers.data(), uint32_t(mySamplers.size()), 0, ShaderStageMask::Pixel);
		// Without an environment map the ambient light and the sky read black.
		aList.BindShaderResource(myEnvironmentTexture ? &myEnvironmentTexture->GetTexture() : nullptr, 98, ShaderStageMask::Pixel);
		aList.BindShaderResource(&myBrdfLookupTable, 99, ShaderStageMask::Pixel);
	}

	void Renderer::UpdateFrameBuffer(const Camera& aCamera, float aDeltaTime, float aTotalTime, GraphicsCommandList& aList)
	{
		if (!myBackBuffer.myTexture)
			BrokenPrecondition("the Frame Buffer is written without a back buffer");
		FrameBufferData frame;
		frame.myView = aCamera.GetTransform().GetFastInverse();
		frame.myProjection = aCamera.GetProjection();
		const CommonUtilities::Vector3<float> position = aCamera.GetPosition();
		frame.myCameraPosition[0] = position.x;
		frame.myCameraPosition[1] = position.y;
		frame.myCameraPosition[2] = position.z;
		frame.myTotalTime = aTotalTime;
		frame.myDeltaTime = aDeltaTime;
		const auto [clientWidth, clientHeight] = GetClientSize();
		frame.myClientSize[0] = clientWidth;
		frame.myClientSize[1] = clientHeight;
		const auto [width, height] = GetBackBufferSize();
		frame.myBackBufferSize[0] = int32_t(width);
		frame.myBackBufferSize[1] = int32_t(height);
		frame.myNearPlane = aCamera.GetNear();
		frame.myFarPlane = aCamera.GetFar();
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &frame, sizeof(frame), 0,
			ShaderStageMask::Vertex | ShaderStageMask::Geometry | ShaderStageMask::Pixel);
	}

	std::optional<std::array<float, 4>> Renderer::UniformSkyColour(const Camera& aCamera) const
	{
		if (!mySkyboxItem || !mySkyboxItem->myModel || !myEnvironmentTexture || !myEnvironmentTexture->GetTexture().myUniformTexel)
			return std::nullopt;
		const Model& model = *mySkyboxItem->myModel;
		AssetManager* assets = AssetManager::Get();
		if (assets == nullptr || model.GetMaterialCount() == 0 || !model.GetMeshAsset())
			return std::nullopt;
		const std::shared_ptr<MaterialAsset>& material = model.GetMaterials()[0];
		const Mesh& mesh = model.GetMeshAsset()->GetRenderMesh();
		if (!material || material != assets->GetDefaultSkyboxMaterial() || mesh.GetSubMeshes().size() != 1 || mesh.GetSubMeshes()[0].materialIndex > 0)
			return std::nullopt;
		const MaterialPSO& pso = material->GetMaterial().GetPSO();
		// By name: only the shader's code says it draws the environment's texel unchanged (an edited material file may name another).
		if (!pso.PixelShader || pso.PixelShader->GetName() != "Skybox_PS" || material->GetMaterial().GetPipelineState().myName.empty())
			return std::nullopt;
		// The sky box, unrotated and unscaled about the camera, must hold the
		// near plane's corners inside and reach no farther than the far plane.
		const CommonUtilities::Matrix4x4<float>& transform = mySkyboxItem->myTransform;
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 3; ++column)
				if (transform(row, column) != (row == column ? 1.0f : 0.0f))
					return std::nullopt;
		const Mesh::Box& box = mesh.GetBox();
		float inner = std::numeric_limits<float>::max();
		float outer = 0.0f;
		for (int axis = 0; axis < 3; ++axis)
		{
			inner = std::min({inner, -box[size_t(axis)], box[size_t(axis) + 3]});
			outer += std::max(box[size_t(axis)] * box[size_t(axis)], box[size_t(axis) + 3] * box[size_t(axis) + 3]);
		}
		const CommonUtilities::Matrix4x4<float>& projection = aCamera.GetProjection();
		if (projection(0, 0) <= 0.0f || projection(1, 1) <= 0.0f || projection(3, 3) != 0.0f)
			return std::nullopt;
		const float nearCorner = aCamera.GetNear() *
			std::sqrt(1.0f + 1.0f / (projection(0, 0) * projection(0, 0)) + 1.0f / (projection(1, 1) * projection(1, 1)));
		if (!(inner > nearCorner) || !(std::sqrt(outer) < aCamera.GetFar()))
			return std::nullopt;
		std::array<float, 4> colour = *myEnvironmentTexture->GetTexture().myUniformTexel;
		colour[3] = 1.0f;
		return colour;
	}

	void Renderer::RenderFrame(GraphicsCommandList& aList, const Camera& aCamera, RenderQueue& aQueue, float aTotalTime, float aDeltaTime)
	{
		FollowFixedShaderReloads();
		myLastFrameHadScene = true;
		// The scene's frame overwrites any kept overlay picture.
		myShownOverlayKept = false;
		myShownOverlayKey.Clear();
		myFrameTotalTime = aTotalTime;
		// 1. Game Buffer.
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Game), &myGameBufferData, sizeof(myGameBufferData), 9,
			ShaderStageMask::Vertex | ShaderStageMask::Pixel);

		// 2. Animated models by the domains of their materials.
		myDeferredAnimated.clear();
		myForwardAnimated.clear();
		SplitAnimatedModels(aQueue);

		// 3. Every instance transform of the frame in one buffer that only grows.
		const std::vector<CommonUtilities::Matrix4x4<float>>& transforms = aQueue.GetInstanceTransforms();
		const uint64_t instanceBytes = uint64_t(transforms.size()) * 64;
		if (!myGlobalInstanceBuffer.IsCreated() || myGlobalInstanceBuffer.mySize < instanceBytes)
			myGraphicsDevice->CreateDynamicVertexBuffer("GlobalInstanceBuffer", 64, uint32_t(transforms.size()), myGlobalInstanceBuffer);
		if (!transforms.empty())
			aList.UpdateBuffer(myGlobalInstanceBuffer, transforms.data(), size_t(instanceBytes));

		// 4. Animated models nearest first for the G-buffer, farthest first for the forward pass.
		SortAnimatedModels(aCamera.GetPosition());
		BoundDeferredAnimated();

		// 5. Lights, and the directional light whose cascades the shadows use.
		for (LightInstance* light : aQueue.GetLights())
		{
			// Cascades follow the camera of the first frame that draws the light.
			auto* directional = light->GetType() == LightType::Directional ? static_cast<DirectionalLightInstance*>(light) : nullptr;
			if (directional != nullptr && directional->myCascadesPending)
				directional->UpdateCascades(aCamera, DirectionalLightInstance::GetCascadeSplits(aCamera));
		}
		UpdateLightBuffer(aQueue.GetLights(), aList);
		DirectionalLightInstance* shadowLight = FindShadowDirectionalLight(aQueue.GetLights());

		// 6. Shadows.
		RenderShadows(aQueue, aCamera, shadowLight, aTotalTime, aList);

		// 7. Light volumes: an empty region.
		aList.BeginEvent("Render light volumes");
		aList.EndEvent();

		// 8. Frame Buffer.
		UpdateFrameBuffer(aCamera, aDeltaTime, aTotalTime, aList);

		// 9. Projection into texture space for the screen-space passes.
		// The ambient occlusion works in view space: its kernel goes up turned
		// by the camera's rotation, once a frame instead of at every sample.
		const CommonUtilities::Matrix4x4<float> toTexture = aCamera.GetProjection() * GetShadowTextureBias();
		std::memcpy(myPostProcessData.myProjection, &toTexture, sizeof(myPostProcessData.myProjection));
		PostProcessData uploaded = myPostProcessData;
		const CommonUtilities::Matrix4x4<float> view = aCamera.GetTransform().GetFastInverse();
		for (size_t i = 0; i < std::size(uploaded.myKernel); ++i)
			for (int c = 0; c < 3; ++c)
			{
				const float* k = myPostProcessData.myKernel[i];
				uploaded.myKernel[i][c] = k[0] * view(0, c) + k[1] * view(1, c) + k[2] * view(2, c);
			}
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::PostProcess), &uploaded, sizeof(uploaded), 6, ShaderStageMask::Pixel);

		// 10. Sky, first and without depth, so everything later covers it.
		{
			PassRegion region(aList, "Sky");
			Texture* hdr = GetTarget("HDRBuffer");
			aList.SetRenderTarget(hdr, nullptr);
			const bool skyDrawn = mySkyboxItem && mySkyboxItem->myModel;
			const std::optional<std::array<float, 4>> flatSky = skyDrawn ? UniformSkyColour(aCamera) : std::nullopt;
			if (hdr && !flatSky)
				aList.ClearRenderTarget(*hdr);
			if (skyDrawn)
			{
				const CommonUtilities::Vector3<float> position = aCamera.GetPosition();
				mySkyboxItem->myTransform(3, 0) = position.x;
				mySkyboxItem->myTransform(3, 1) = position.y;
				mySkyboxItem->myTransform(3, 2) = position.z;
				if (const std::optional<std::array<float, 4>>& colour = flatSky)
				{
					// A flat environment seen through the default sky material is
					// one colour at every pixel the sky covers, and it covers them
					// all: the same values by a clear.
					const std::array<float, 4> cleared{hdr->myClearColor[0], hdr->myClearColor[1], hdr->myClearColor[2], hdr->myClearColor[3]};
					std::copy(colour->begin(), colour->end(), hdr->myClearColor);
					aList.ClearRenderTarget(*hdr);
					std::copy(cleared.begin(), cleared.end(), hdr->myClearColor);
				}
				else
					DrawItem(*mySkyboxItem, MaterialDomain::Deferred, aList);
			}
		}

		// 11. G-buffer and ambient occlusion.
		RenderGBuffer(aQueue, myDeferredAnimated, aCamera, aList);

		// 12. Deferred lights (the shadows' debug view shows the lit scene).
		myEffectsDrawnWithLights = false;
		if (myDebugView == DebugView::None || myDebugView == DebugView::DirectionalLightShadows)
			RenderDeferredLights(aQueue, aCamera, aList, shadowLight);

		// 13. Emissive effects onto the lit scene.
		{
			PassRegion region(aList, "Effects");
			// Onto the lit scene, whatever the passes before left bound; only
			// where geometry is (against the scene's depth). The ambient and
			// directional pass may have added them already: one full-screen
			// pass less.
			Texture* hdr = GetTarget("HDRBuffer");
			// Without an emitter in view the emissive target holds zeros.
			if (!myEffectsDrawnWithLights && myFrameEmits)
			{
				aList.SetRenderTarget(hdr, &myDepthBuffer);
				aList.BindGBufferResources(myGBuffer, 0, ShaderStageMask::Pixel);
				DrawScenePass(FixedPipelineState::Effects, *hdr,
					ScreenBounds::Full(uint32_t(hdr->myViewport.width), uint32_t(hdr->myViewport.height)), aList);
			}
		}

		// 14. Forward geometry.
		RenderForward(aQueue, myForwardAnimated, aList);

		// 15. Particles.
		RenderParticles(aQueue, aList);

		// 16. Post-processing; a debug view ends the frame there.
		if (!RenderPostProcessing(aList))
			return;

		// 17. Sprites, texts and videos on top.
		RenderOverlays(aQueue, aCamera, aTotalTime, aDeltaTime, aList);
	}
}
