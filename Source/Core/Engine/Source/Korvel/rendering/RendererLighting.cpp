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
#include "Korvel/rendering/CullingVolume.h"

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
			const DeferredInVolume visible = CollectDeferredInVolume(aQueue,
				CullingVolume::FromViewProjection(aCamera.GetTransform().GetFastInverse() * aCamera.GetProjection()));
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

	namespace
	{
		// The lighting passes of a batch, in the order they are drawn (and
		// of their forms without shadow lookups).
		enum LightPass : size_t
		{
			DirectionalPass,
			PointPass,
			SpotPass,
			LightPassCount,
		};

		// Where the lighting passes look shadows up.
		constexpr uint32_t SpotShadowMapsRegister = 100;
		constexpr uint32_t PointShadowMapsRegister = 108;
		constexpr uint32_t CascadeMapsRegister = 116;
		constexpr uint32_t CascadeMinimaRegister = 117;
	}

	// A batch's lights sorted by the pass that lights them. Each pass gets
	// its lights alone, in batch order, and a point or spot light's shadow
	// map at its place among them.
	struct Renderer::LightBatch
	{
		struct PassLights
		{
			int32_t slots[LightBatchSize] = {};
			const Texture* maps[LightBatchSize] = {};
			// Where each light reaches on screen, and all of them.
			ScreenBounds lightReach[LightBatchSize];
			ScreenBounds reach;
			uint32_t count = 0;
			// One of them casts: the pass looks shadows up.
			bool casts = false;
		};
		// The batch's first Light Buffer slot.
		uint32_t first = 0;
		PassLights passes[LightPassCount];
	};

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
			DrawScenePass(FixedPipelineState::DeferredAmbientLight, *hdr, ScreenBounds::Full(view.width, view.height), aList);

		for (uint32_t first = 0; first < count; first += LightBatchSize)
		{
			const LightBatch batch = SortLightBatch(lights, first, std::min(LightBatchSize, count - first), aShadowLight, view);
			const LightBatch::PassLights& directional = batch.passes[DirectionalPass];
			const LightBatch::PassLights& points = batch.passes[PointPass];
			if (directional.casts)
			{
				aList.BindShaderResource(aShadowLight->myShadowMapArray.get(), CascadeMapsRegister, ShaderStageMask::Pixel);
				aList.BindShaderResource(aShadowLight->myCascadeMinima.get(), CascadeMinimaRegister, ShaderStageMask::Pixel);
			}
			// The first batch's point lights go into the merged first pass
			// when none of them casts (without its shaders, into their own).
			const PipelineState* mergedWithPoints = first == 0 && directional.count != 0 && points.count != 0 && !points.casts
				? MergedFirstPassState(true, directional.casts) : nullptr;
			if (directional.count != 0)
				DrawDirectionalPass(batch, mergedWithPoints, *hdr, aList);
			if (points.count != 0 && !mergedWithPoints)
				DrawLocalLightPass(FixedPipelineState::DeferredPointLight, batch, PointPass, *hdr, aList);
			if (batch.passes[SpotPass].count != 0)
				DrawLocalLightPass(FixedPipelineState::DeferredSpotLight, batch, SpotPass, *hdr, aList);
		}
	}

	Renderer::LightBatch Renderer::SortLightBatch(const std::vector<LightInstance*>& aLights, uint32_t aFirst, uint32_t aCount,
		const DirectionalLightInstance* aShadowLight, const ScreenView& aView)
	{
		LightBatch batch;
		batch.first = aFirst;
		for (uint32_t k = 0; k < aCount; ++k)
		{
			LightInstance* light = aLights[aFirst + k];
			const bool casts = light->myData.myCastsShadows != 0;
			size_t pass = DirectionalPass;
			switch (light->GetType())
			{
			case LightType::Directional: pass = DirectionalPass; break;
			case LightType::Point: pass = PointPass; break;
			case LightType::Spot: pass = SpotPass; break;
			default: continue;
			}
			LightBatch::PassLights& lights = batch.passes[pass];
			const uint32_t place = lights.count++;
			lights.slots[place] = int32_t(aFirst + k);
			if (pass == DirectionalPass)
			{
				lights.reach = ScreenBounds::Full(aView.width, aView.height);
				// The cascades belong to the frame's shadow light alone.
				lights.casts |= casts && light == aShadowLight;
				continue;
			}
			// A spot light's cone lies within the sphere of its range.
			const float* position = light->myData.myPosition;
			lights.lightReach[place] = GetSphereScreenBounds({position[0], position[1], position[2]}, light->myData.myRadius, aView);
			lights.reach.Unite(lights.lightReach[place]);
			lights.casts |= casts;
			if (casts && pass == PointPass)
				lights.maps[place] = static_cast<const PointLightInstance*>(light)->myShadowMap.get();
			if (casts && pass == SpotPass)
				lights.maps[place] = static_cast<const SpotLightInstance*>(light)->myShadowMap.get();
		}
		return batch;
	}

	const PipelineState* Renderer::MergedFirstPassState(bool aWithPoints, bool aWithCascades) const
	{
		const size_t form = (aWithPoints ? AmbientDirectionalForm::WithPointLights : 0) | (aWithCascades ? 0 : AmbientDirectionalForm::WithoutCascades);
		// Under a flat environment map, its form with one fixed lookup.
		if (IsEnvironmentFlat())
			if (const PipelineState* flat = myAmbientDirectionalStates[form | AmbientDirectionalForm::FlatEnvironment].get())
				return flat;
		return myAmbientDirectionalStates[form].get();
	}

	void Renderer::DrawDirectionalPass(const LightBatch& aBatch, const PipelineState* aMergedWithPoints, const Texture& aTarget,
		GraphicsCommandList& aList)
	{
		const LightBatch::PassLights& directional = aBatch.passes[DirectionalPass];
		if (aMergedWithPoints)
		{
			// The point lights listed after the directional ones.
			const LightBatch::PassLights& points = aBatch.passes[PointPass];
			int32_t slots[LightBatchSize] = {};
			std::copy(directional.slots, directional.slots + directional.count, slots);
			std::copy(points.slots, points.slots + points.count, slots + directional.count);
			UploadLightList(slots, directional.count, aList, points.count);
		}
		else
			UploadLightList(directional.slots, directional.count, aList);
		// The first batch's pass draws the ambient light too, and adds the
		// emissive effects; without its shaders the ambient pass is drawn
		// on its own first.
		const PipelineState* merged = aBatch.first != 0 ? nullptr
			: aMergedWithPoints ? aMergedWithPoints : MergedFirstPassState(false, directional.casts);
		if (aBatch.first == 0 && !merged)
			DrawScenePass(FixedPipelineState::DeferredAmbientLight, aTarget,
				ScreenBounds::Full(uint32_t(aTarget.myViewport.width), uint32_t(aTarget.myViewport.height)), aList);
		if (merged)
		{
			aList.SetPSOOverride(*merged, PSOOverrideFlags::PixelShader | PSOOverrideFlags::BlendState);
			myEffectsDrawnWithLights = true;
		}
		else if (!directional.casts && myUnshadowedLightStates[DirectionalPass])
			aList.SetPSOOverride(*myUnshadowedLightStates[DirectionalPass], PSOOverrideFlags::PixelShader);
		DrawScenePass(FixedPipelineState::DeferredDirectionalLight, aTarget, directional.reach, aList);
		aList.ClearPSOOverride();
	}

	void Renderer::DrawLocalLightPass(FixedPipelineState aState, const LightBatch& aBatch, size_t aPass, const Texture& aTarget,
		GraphicsCommandList& aList)
	{
		const LightBatch::PassLights& lights = aBatch.passes[aPass];
		// Without a caster among them the lights are lit without shadow
		// lookups: the same light, without a lookup at every pixel.
		if (!lights.casts && myUnshadowedLightStates[aPass])
			aList.SetPSOOverride(*myUnshadowedLightStates[aPass], PSOOverrideFlags::PixelShader);
		SetFixedPSO(aState, aList);
		// Lights whose rectangles do not overlap are drawn apart, each group
		// of overlapping ones cut to its own rectangle and depth: a pixel
		// outside a group's rectangle gets exactly nothing from its lights,
		// so it gets the same sum, with fewer pixels and fewer lights to go
		// through. A light off the screen is left out.
		for (const LightGroup& group : GroupOverlappingLights(lights.lightReach, lights.count))
		{
			int32_t slots[LightBatchSize] = {};
			const Texture* maps[LightBatchSize] = {};
			uint32_t count = 0;
			for (uint32_t place = 0; place < lights.count; ++place)
				if (group.members & (1u << place))
				{
					maps[count] = lights.maps[place];
					slots[count++] = lights.slots[place];
				}
			UploadLightList(slots, count, aList);
			if (lights.casts)
				aList.BindShaderResources(maps, LightBatchSize, aPass == PointPass ? PointShadowMapsRegister : SpotShadowMapsRegister,
					ShaderStageMask::Pixel);
			const ScreenBounds& bounds = group.bounds;
			aList.SetPassBounds(aTarget, {bounds.left, bounds.top, bounds.right, bounds.bottom}, bounds.maxDepth);
			FullScreenDraw(aList);
		}
		aList.ClearPSOOverride();
	}
}
