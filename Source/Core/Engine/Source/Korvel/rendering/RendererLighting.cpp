// Deferred geometry and lighting: the G-buffer with the ambient occlusion
// chain, the Light Buffer, and the ambient pass followed by the lights in
// batches of eight, one full-screen pass per light kind in a batch. The
// passes are tested against the scene's depth and cut to where their lights
// reach (see the scene passes of the pipeline-state table).
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Light.h"
#include "Korvel/rendering/LightScreenBounds.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/ShadowCasters.h"

#include <Korvel/assets/TextureAsset.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace Korvel
{
	namespace
	{
		// The G-buffer slot of the sampled normal map.
		constexpr uint32_t NormalMapTarget = 2;
		// The slot of the emissive colour.
		constexpr uint32_t EffectsTarget = 4;

		// Empty slots: 64 zero bytes and three identity matrices.
		std::array<LightData, Renderer::MaxLights> MakeEmptyLightBlock()
		{
			std::array<LightData, Renderer::MaxLights> block{};
			return block;
		}
	}

	void Renderer::UpdateLightBuffer(const std::vector<LightInstance*>& aLights, GraphicsCommandList& aList)
	{
		static const std::array<LightData, MaxLights> empty = MakeEmptyLightBlock();
		static_assert(sizeof(empty) == 15360);
		std::array<LightData, MaxLights> block = empty;
		const size_t count = std::min<size_t>(aLights.size(), MaxLights);
		// Said once for each new count, not every frame.
		if (aLights.size() > MaxLights && aLights.size() != myReportedLightCount)
			fmt::print("Renderer: {} lights queued; only the first {} light the frame\n", aLights.size(), MaxLights);
		myReportedLightCount = aLights.size() > MaxLights ? aLights.size() : 0;
		// Only the frame's shadow directional light casts; the records of other
		// shadowed directional lights say they do not, so no lighting pass
		// samples cascades that were not drawn for them.
		const DirectionalLightInstance* shadowLight = FindShadowDirectionalLight(aLights);
		for (size_t i = 0; i < count; ++i)
		{
			block[i] = aLights[i]->myData;
			if (aLights[i]->GetType() == LightType::Directional && aLights[i] != shadowLight)
				block[i].myCastsShadows = 0;
		}
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Light), block.data(), sizeof(block), 4, ShaderStageMask::Pixel);
	}

	void Renderer::UploadLightBatch(uint32_t aFirst, uint32_t aEnd, GraphicsCommandList& aList)
	{
		if (aFirst > aEnd || aEnd - aFirst > LightBatchSize)
			BrokenPrecondition(fmt::format("a light batch from {} to {} is not a batch of at most eight lights", aFirst, aEnd));
		int32_t slots[LightBatchSize] = {};
		for (uint32_t i = aFirst; i < aEnd; ++i)
			slots[i - aFirst] = int32_t(i);
		UploadLightList(slots, aEnd - aFirst, aList);
	}

	bool Renderer::IsEnvironmentFlat() const
	{
		return myEnvironmentTexture && myEnvironmentTexture->GetTexture().myUniformAtEveryLevel;
	}

	void Renderer::UploadLightList(const int32_t* aSlots, uint32_t aCount, GraphicsCommandList& aList, uint32_t aPointCount)
	{
		if (aCount + aPointCount > LightBatchSize)
			BrokenPrecondition(fmt::format("a light list of {} lights is not a batch of at most eight lights", aCount + aPointCount));
		LightBatchData batch;
		if (aCount + aPointCount != 0)
			std::copy(aSlots, aSlots + aCount + aPointCount, batch.mySlots);
		batch.myCount = int32_t(aCount);
		batch.myPointCount = int32_t(aPointCount);
		batch.myFlatEnvironment = IsEnvironmentFlat() ? 1 : 0;
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::LightBatchIndex), &batch, sizeof(batch), 11, ShaderStageMask::Pixel);
	}

	void Renderer::RenderGBuffer(RenderQueue& aQueue, const std::vector<AnimatedRenderItem*>& aAnimated, const Camera& aCamera, GraphicsCommandList& aList)
	{
		{
			PassRegion region(aList, "G-buffer");
			// The normal map's own target is read by its debug view alone:
			// other frames leave it unbound, one target fewer for every pixel.
			// So is the emissive target in a frame where nothing in view can
			// emit: it is kept at zeros instead (cleared once when a frame
			// that wrote it is followed by one that does not), and the
			// emissive pass is left out.
			myFrameEmits = DeferredDrawsMayEmit(aQueue, aAnimated, aCamera);
			uint32_t targets = myDebugView == DebugView::NormalTangent ? ~0u : ~(1u << NormalMapTarget);
			if (!myFrameEmits)
			{
				// Zeros are what the default shader would have written.
				if (!myEffectsTargetZero)
					aList.ClearGBuffer(myGBuffer, 1u << EffectsTarget);
				targets &= ~(1u << EffectsTarget);
			}
			myEffectsTargetZero = !myFrameEmits;
			aList.SetGBufferTargets(&myGBuffer, &myDepthBuffer, targets);
			// Only what reaches into the camera's view (picked as a shadow
			// map picks its casters): the rasteriser would shade every vertex
			// of the rest to clip it away.
			const ShadowCasters visible = CollectShadowCasters(aQueue,
				ShadowCasterVolume::FromViewProjection(aCamera.GetTransform().GetFastInverse() * aCamera.GetProjection()), FrameBufferData{});
			for (const auto& [mesh, runs] : visible.myBatches)
				DrawInstanced(*mesh, runs, MaterialDomain::Deferred, aList);
			for (AnimatedRenderItem* item : visible.myAnimated)
				DrawAnimatedItem(*item, MaterialDomain::Deferred, aList);
			// Named for frame captures and tests, as an empty region.
			if (!myFrameEmits)
				PassRegion note(aList, "Emissive target left out");
			aList.SetRenderTarget(nullptr, nullptr);
			aList.CopyTexture(myDepthBuffer, myDeferredDepth);
			aList.BindShaderResource(&myDeferredDepth, 20, ShaderStageMask::Pixel);
			aList.BindGBufferResources(myGBuffer, 0, ShaderStageMask::Pixel);
		}
		Texture* occlusion = GetTarget("SSAOBuffer");
		if (!mySSAO)
		{
			// The lighting reads no occlusion: the target's clear value, one.
			aList.ClearRenderTarget(*occlusion);
			return;
		}

		// In one channel, all at quarter size: the occlusion into
		// "SSAOKernelBuffer", blurred along x into "SSAOBlurBuffer" and along y
		// into "SSAOBuffer", where the lighting reads it through the bilinear
		// sampler a copy up to full size would have used. The blurs span as
		// many screen pixels as at half size; the blurred occlusion is smooth,
		// so blurring along y at half size first changed the lit picture by
		// less than one hundredth of a step. Every pass writes each of its
		// pixels (the blend state of the opaque copy), so no target is cleared
		// first.
		PassRegion region(aList, "SSAO");
		Texture* scratch = GetTarget("SSAOBlurBuffer");
		const PipelineState* opaque = GetPipelineState(FixedPipelineState::Resample);
		auto fullScreen = [&](Texture* aTarget, FixedPipelineState aState, const Texture* aSource) {
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			aList.SetRenderTarget(aTarget, nullptr);
			if (aSource)
				aList.BindShaderResource(aSource, 0, ShaderStageMask::Pixel);
			if (opaque)
				aList.SetPSOOverride(*opaque, PSOOverrideFlags::BlendState);
			SetFixedPSO(aState, aList);
			FullScreenDraw(aList);
			aList.ClearPSOOverride();
		};
		aList.BindShaderResource(myBlueNoise ? &myBlueNoise->GetTexture() : nullptr, 7, ShaderStageMask::Pixel);
		Texture* kernel = GetTarget("SSAOKernelBuffer");
		fullScreen(kernel, FixedPipelineState::SSAO, nullptr);
		// The unblurred copy only the "SSAO" debug view shows: a full-screen
		// pass left out of every other frame.
		if (myDebugView == DebugView::SSAO)
			fullScreen(GetTarget("Debug_SSAOBuffer"), FixedPipelineState::Resample, kernel);
		fullScreen(scratch, FixedPipelineState::SSAOBlurHorizontal, kernel);
		fullScreen(occlusion, FixedPipelineState::SSAOBlurVertical, scratch);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
	}

	void Renderer::DrawScenePass(FixedPipelineState aState, const Texture& aTarget, const ScreenBounds& aBounds, GraphicsCommandList& aList)
	{
		SetFixedPSO(aState, aList);
		if (aBounds.IsEmpty())
			return;
		aList.SetPassBounds(aTarget, {aBounds.left, aBounds.top, aBounds.right, aBounds.bottom}, aBounds.maxDepth);
		FullScreenDraw(aList);
	}

	void Renderer::RenderDeferredLights(RenderQueue& aQueue, const Camera& aCamera, GraphicsCommandList& aList,
		const DirectionalLightInstance* aShadowLight)
	{
		PassRegion region(aList, "Deferred lights");
		Texture* hdr = GetTarget("HDRBuffer");
		// The scene's depth, read only: the passes test against it.
		aList.SetRenderTarget(hdr, &myDepthBuffer);
		aList.BindGBufferResources(myGBuffer, 0, ShaderStageMask::Pixel);
		aList.BindShaderResource(GetTarget("SSAOBuffer"), 7, ShaderStageMask::Pixel);
		const ScreenView view{aCamera.GetTransform().GetFastInverse(), aCamera.GetProjection(), aCamera.GetNear(),
			uint32_t(hdr->myViewport.width), uint32_t(hdr->myViewport.height)};
		const ScreenBounds full = ScreenBounds::Full(view.width, view.height);

		const std::vector<LightInstance*>& lights = aQueue.GetLights();
		const uint32_t count = uint32_t(std::min<size_t>(lights.size(), MaxLights));
		// With directional lights in the first batch, the ambient pass is drawn
		// by their pass, which then reads the G-buffer once for both.
		bool ambientWithDirectional = false;
		for (uint32_t i = 0; i < std::min(LightBatchSize, count); ++i)
			ambientWithDirectional |= lights[i]->GetType() == LightType::Directional;
		// The ambient light reads from the list's buffer whether the
		// environment is flat: it is written before any pass of the frame.
		UploadLightList(nullptr, 0, aList);
		if (ambientWithDirectional)
			SetFixedPSO(FixedPipelineState::DeferredAmbientLight, aList);
		else
			DrawScenePass(FixedPipelineState::DeferredAmbientLight, *hdr, full, aList);

		for (uint32_t first = 0; first < count; first += LightBatchSize)
		{
			const uint32_t batchCount = std::min(LightBatchSize, count - first);
			// Each kind's pass gets the batch's lights of its kind alone, in
			// batch order, and a point or spot light's shadow map at its place
			// among them.
			int32_t slots[3][LightBatchSize] = {};  // directional, point, spot
			uint32_t counts[3] = {};
			bool casters[3] = {};   // kinds with a light that casts: their pass looks shadows up
			const Texture* maps[3][LightBatchSize] = {};
			ScreenBounds reach[3];  // where each kind's lights reach on screen
			ScreenBounds lightReach[3][LightBatchSize];  // where each point or spot light reaches
			for (uint32_t k = 0; k < batchCount; ++k)
			{
				LightInstance* light = lights[first + k];
				const bool casts = light->myData.myCastsShadows != 0;
				size_t kind = 0;
				switch (light->GetType())
				{
				case LightType::Directional: kind = 0; break;
				case LightType::Point: kind = 1; break;
				case LightType::Spot: kind = 2; break;
				default: continue;
				}
				const uint32_t place = counts[kind]++;
				slots[kind][place] = int32_t(first + k);
				if (kind == 0)
				{
					reach[0] = full;
					// The cascades belong to the frame's shadow light alone.
					casters[0] |= casts && light == aShadowLight;
					continue;
				}
				// A spot light's cone lies within the sphere of its range.
				const float* position = light->myData.myPosition;
				lightReach[kind][place] = GetSphereScreenBounds({position[0], position[1], position[2]}, light->myData.myRadius, view);
				reach[kind].Unite(lightReach[kind][place]);
				casters[kind] |= casts;
				if (casts && kind == 1)
					maps[1][place] = static_cast<const PointLightInstance*>(light)->myShadowMap.get();
				if (casts && kind == 2)
					maps[2][place] = static_cast<const SpotLightInstance*>(light)->myShadowMap.get();
			}
			if (casters[0])
			{
				aList.BindShaderResource(aShadowLight->myShadowMapArray.get(), 116, ShaderStageMask::Pixel);
				aList.BindShaderResource(aShadowLight->myCascadeMinima.get(), 117, ShaderStageMask::Pixel);
			}
			// The first batch's point lights go into the merged first pass
			// when none of them casts: listed after the directional lights.
			// Under a flat environment map its form with one fixed lookup.
			const bool flat = IsEnvironmentFlat();
			auto mergedState = [&](bool aPoints) {
				const size_t form = (aPoints ? AmbientDirectionalForm::WithPointLights : 0) | (casters[0] ? 0 : AmbientDirectionalForm::WithoutCascades);
				const PipelineState* flatState = flat ? myAmbientDirectionalStates[form | AmbientDirectionalForm::FlatEnvironment].get() : nullptr;
				return flatState ? flatState : myAmbientDirectionalStates[form].get();
			};
			const PipelineState* mergedWithPoints = first == 0 && counts[0] != 0 && counts[1] != 0 && !casters[1] ? mergedState(true) : nullptr;
			// A kind with no caster in the batch is lit by its pass without
			// shadow lookups: the same light, without a lookup at every pixel.
			auto lightPass = [&](FixedPipelineState aState, size_t aKind) {
				if (aKind == 0 && mergedWithPoints)
				{
					int32_t list[LightBatchSize] = {};
					std::copy(slots[0], slots[0] + counts[0], list);
					std::copy(slots[1], slots[1] + counts[1], list + counts[0]);
					UploadLightList(list, counts[0], aList, counts[1]);
				}
				else if (aKind == 0)
					UploadLightList(slots[0], counts[0], aList);
				const PipelineState* merged = aKind == 0 && first == 0
					? (mergedWithPoints ? mergedWithPoints : mergedState(false)) : nullptr;
				// Without its shaders the ambient pass is drawn on its own.
				if (aKind == 0 && first == 0 && !merged)
					DrawScenePass(FixedPipelineState::DeferredAmbientLight, *hdr, full, aList);
				if (merged)
				{
					aList.SetPSOOverride(*merged, PSOOverrideFlags::PixelShader | PSOOverrideFlags::BlendState);
					// The merged pass also adds the emissive effects.
					myEffectsDrawnWithLights = true;
				}
				else if (!casters[aKind] && myUnshadowedLightStates[aKind])
					aList.SetPSOOverride(*myUnshadowedLightStates[aKind], PSOOverrideFlags::PixelShader);
				if (aKind == 0)
				{
					DrawScenePass(aState, *hdr, reach[0], aList);
					aList.ClearPSOOverride();
					return;
				}
				// Lights whose rectangles do not overlap are drawn apart, each
				// group of overlapping ones cut to its own rectangle and depth:
				// a pixel outside a group's rectangle gets exactly nothing from
				// its lights, so it gets the same sum, with fewer pixels and
				// fewer lights to go through. A light off the screen is left out.
				SetFixedPSO(aState, aList);
				for (const LightGroup& group : GroupOverlappingLights(lightReach[aKind], counts[aKind]))
				{
					int32_t groupSlots[LightBatchSize] = {};
					const Texture* groupMaps[LightBatchSize] = {};
					uint32_t groupCount = 0;
					for (uint32_t place = 0; place < counts[aKind]; ++place)
						if (group.members & (1u << place))
						{
							groupMaps[groupCount] = maps[aKind][place];
							groupSlots[groupCount++] = slots[aKind][place];
						}
					UploadLightList(groupSlots, groupCount, aList);
					if (casters[aKind])
						aList.BindShaderResources(groupMaps, LightBatchSize, aKind == 1 ? 108 : 100, ShaderStageMask::Pixel);
					const ScreenBounds& bounds = group.bounds;
					aList.SetPassBounds(*hdr, {bounds.left, bounds.top, bounds.right, bounds.bottom}, bounds.maxDepth);
					FullScreenDraw(aList);
				}
				aList.ClearPSOOverride();
			};
			if (counts[0] != 0)
				lightPass(FixedPipelineState::DeferredDirectionalLight, 0);
			if (counts[1] != 0 && !mergedWithPoints)
				lightPass(FixedPipelineState::DeferredPointLight, 1);
			if (counts[2] != 0)
				lightPass(FixedPipelineState::DeferredSpotLight, 2);
		}
	}
}
