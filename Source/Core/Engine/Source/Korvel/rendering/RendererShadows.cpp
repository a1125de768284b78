// Shadow passes, recorded before anything else is drawn: the depth of the
// deferred casters into the three cascades of the frame's shadow directional
// light (the layers of one array), into one cube map per shadowed point
// light (all six faces in one pass through the shadow state's geometry
// shader) and one map per shadowed spot light. The casters keep their
// materials' vertex shaders; the shadow state's pixel shader (none: depth
// only) and rasterizer replace the rest.
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Light.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/ShadowCascades.h"
#include "Korvel/rendering/CullingVolume.h"
#include "Korvel/rendering/ShadowSignature.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/RenderQueue.h"

#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/Mesh.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		constexpr uint32_t FlatShadowFlags = PSOOverrideFlags::PixelShader | PSOOverrideFlags::RasterizerState;
		constexpr uint32_t CubeShadowFlags = FlatShadowFlags | PSOOverrideFlags::GeometryShader;

		const char* const CascadeRegions[3] = {"Cascade 0", "Cascade 1", "Cascade 2"};

		// A point or spot light's map and what it was last drawn from.
		struct LightMap
		{
			const Texture* myMap;
			uint64_t* mySignature;
		};
		LightMap LightMapOf(LightInstance& aLight)
		{
			if (aLight.GetType() == LightType::Point)
			{
				auto& point = static_cast<PointLightInstance&>(aLight);
				return {point.myShadowMap.get(), &point.myShadowSignature};
			}
			auto& spot = static_cast<SpotLightInstance&>(aLight);
			return {spot.myShadowMap.get(), &spot.myShadowSignature};
		}

		FrameBufferData MakeShadowFrame(const CommonUtilities::Matrix4x4<float>& aView, const CommonUtilities::Matrix4x4<float>& aProjection,
			const Camera& aCamera, float aTotalTime)
		{
			FrameBufferData frame{};
			frame.myView = aView;
			frame.myProjection = aProjection;
			const CommonUtilities::Vector3<float> position = aCamera.GetPosition();
			frame.myCameraPosition[0] = position.x;
			frame.myCameraPosition[1] = position.y;
			frame.myCameraPosition[2] = position.z;
			frame.myTotalTime = aTotalTime;
			return frame;
		}
	}

	DirectionalLightInstance* Renderer::FindShadowDirectionalLight(const std::vector<LightInstance*>& aLights)
	{
		// Lights past the Light Buffer's slots take no part in lighting, so
		// none of them may cast the cascades the lighting pass samples.
		const size_t count = std::min<size_t>(aLights.size(), MaxLights);
		for (size_t i = 0; i < count; ++i)
			if (aLights[i]->GetType() == LightType::Directional && aLights[i]->myData.myCastsShadows != 0)
				return static_cast<DirectionalLightInstance*>(aLights[i]);
		return nullptr;
	}

	void Renderer::RenderShadowCascades(DirectionalLightInstance& aLight, const Camera& aCamera, FrameBufferData (&aOut)[3],
		CascadeTexels (&aReach)[3], float aTotalTime, GraphicsCommandList& aList)
	{
		// Slices, fit and lighting all follow this frame's camera.
		aLight.FitCascadesToCamera(aCamera);
		const CommonUtilities::Matrix4x4<float> view = aCamera.GetTransform().GetFastInverse();
		const CommonUtilities::Vector3<float> direction{aLight.myData.myDirection[0], aLight.myData.myDirection[1], aLight.myData.myDirection[2]};

		CascadeBufferData cascades;
		cascades.myMinimaValid = float(aLight.myMinimaValid);
		cascades.mySplits[0] = aLight.myCascadeSplits[0];
		cascades.mySplits[1] = aLight.myCascadeSplits[1];
		for (size_t i = 0; i < 3; ++i)
		{
			const CommonUtilities::Matrix4x4<float> inverse =
				CommonUtilities::Matrix4x4<float>::GetInverse(view * aLight.myCascadeProjections[i]);
			const CascadeArea& area = aLight.myCascades.myAreas[i];
			const float width = float(area.mySize > 0 ? area.mySize : aLight.myShadowMapResolutions[i]);
			const CascadeLightMatrices fit = FitCascadeLightMatrices(inverse, direction, width);
			cascades.myShadowMatrices[i] = fit.myView * fit.myProjection * GetShadowTextureBias();
			cascades.myMaps[i][0] = width;
			cascades.myMaps[i][1] = float(area.myLayer);
			cascades.myMaps[i][2] = float(area.myLeft);
			cascades.myMaps[i][3] = float(area.myTop);
			aOut[i] = MakeShadowFrame(fit.myView, fit.myProjection, aCamera, aTotalTime);
			// The lighting reads the cascade for the points the camera sees in
			// the slice: through the camera's own projection (its depth range
			// cut to the slice), whose shape may differ from the back
			// buffer's that the fit follows.
			const CommonUtilities::Matrix4x4<float> lightViewProjection = fit.myView * fit.myProjection;
			const float planes[4] = {aCamera.GetNear(), aLight.myCascadeSplits[0], aLight.myCascadeSplits[1], aCamera.GetFar()};
			CommonUtilities::Matrix4x4<float> slice = aCamera.GetProjection();
			const float depth = planes[i + 1] / (planes[i + 1] - planes[i]);
			slice(2, 2) = depth;
			slice(3, 2) = -planes[i] * depth;
			const CommonUtilities::Matrix4x4<float> seen = CommonUtilities::Matrix4x4<float>::GetInverse(view * slice);
			const uint32_t size = uint32_t(width);
			aReach[i] = ReachOfSlice(inverse, lightViewProjection, size).Union(ReachOfSlice(seen, lightViewProjection, size));
		}
		aLight.myCascadeBuffer = cascades;
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Cascade), &cascades, sizeof(cascades), 5, ShaderStageMask::Pixel);
	}

	void Renderer::DrawShadowCasters(const DeferredInVolume& aCasters, const FrameBufferData& aFrame, uint32_t aFrameStages, GraphicsCommandList& aList)
	{
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &aFrame, sizeof(aFrame), 0, aFrameStages);
		for (const auto& [mesh, runs] : aCasters.myBatches)
			DrawInstanced(*mesh, runs, MaterialDomain::Deferred, aList);
		for (AnimatedRenderItem* item : aCasters.myAnimated)
			DrawAnimatedItem(*item, MaterialDomain::Deferred, aList);
	}

	void Renderer::DrawShadowMap(RenderQueue& aQueue, const CullingVolume& aVolume, const Texture& aMap, const FrameBufferData& aFrame,
		uint32_t aFrameStages, uint64_t& aSignature, GraphicsCommandList& aList)
	{
		const DeferredInVolume casters = CollectDeferredInVolume(aQueue, aVolume, &aFrame);
		// Nothing moved since the map was drawn: it still holds these casters.
		if (casters.mySignature == aSignature)
			return;
		aSignature = casters.mySignature;
		aList.ClearDepthStencil(aMap);
		aList.SetRenderTarget(nullptr, &aMap);
		aList.SetScissor({0, 0, int32_t(aMap.myViewport.width), int32_t(aMap.myViewport.height)});
		DrawShadowCasters(casters, aFrame, aFrameStages, aList);
	}

	void Renderer::RenderCascadeMaps(RenderQueue& aQueue, DirectionalLightInstance& aLight, const FrameBufferData (&aFrames)[3],
		const CascadeTexels (&aReach)[3], Gfx::Rect (&aDrawn)[3], bool (&aWhole)[3], GraphicsCommandList& aList)
	{
		constexpr uint32_t FrameStages = ShaderStageMask::Vertex | ShaderStageMask::Pixel;
		// Only the texels the lighting reads are cleared and drawn (by
		// scissor): clearing the two layers whole cost more than drawing the
		// casters. A cascade is drawn again only when its casters changed.
		// While its matrices and texels stay, only the texels where the
		// changed casters were and are get cleared and drawn again, with
		// every caster over them: the nearest depth of each texel is that of
		// a whole redraw.
		const CascadeLayout& layout = aLight.myCascades;
		DeferredInVolume casters[3];
		CommonUtilities::Matrix4x4<float> viewProjections[3];
		bool redraw[3] = {}, whole[3] = {};
		CascadeTexels changed[3];
		for (uint32_t j = 0; j < 3; ++j)
		{
			const Texture* map = aLight.myShadowMaps[j].get();
			if (map == nullptr || !map->myDepthStencilView)
				continue;
			const uint32_t size = layout.myAreas[j].mySize;
			viewProjections[j] = aFrames[j].myView * aFrames[j].myProjection;
			casters[j] = CollectDeferredInVolume(aQueue,
				CullingVolume::FromViewProjection(NarrowToTexels(viewProjections[j], size, aReach[j])), &aFrames[j], &viewProjections[j],
				size);
			ShadowSignature signature;
			signature.Add(casters[j].mySignature);
			signature.Add(aReach[j]);
			casters[j].mySignature = signature.Get();
			redraw[j] = casters[j].mySignature != aLight.myCascadeSignatures[j];
			if (!redraw[j])
				continue;
			const DirectionalLightInstance::CascadeContents& held = aLight.myCascadeContents[j];
			const bool samePlace = aLight.myCascadeSignatures[j] != 0 && held.myReach == aReach[j] && held.myView == aFrames[j].myView &&
				held.myProjection == aFrames[j].myProjection;
			whole[j] = !samePlace;
			if (samePlace)
				changed[j] = ChangedTexels(held.myFootprints, casters[j].myFootprints).Intersection(aReach[j]);
		}
		for (uint32_t j = 0; j < 3; ++j)
		{
			const Texture* map = aLight.myShadowMaps[j].get();
			if (map == nullptr || !map->myDepthStencilView)
				continue;
			PassRegion cascade(aList, CascadeRegions[j]);
			if (!redraw[j])
				continue;
			aLight.myCascadeSignatures[j] = casters[j].mySignature;
			DirectionalLightInstance::CascadeContents& held = aLight.myCascadeContents[j];
			held.myView = aFrames[j].myView;
			held.myProjection = aFrames[j].myProjection;
			held.myReach = aReach[j];
			held.myFootprints = std::move(casters[j].myFootprints);
			const CascadeTexels texels = whole[j] ? aReach[j] : changed[j];
			if (texels.IsEmpty())
				continue;
			const CascadeArea& place = layout.myAreas[j];
			const int32_t left = int32_t(place.myLeft), top = int32_t(place.myTop);
			const Gfx::Rect area{left, top, left + int32_t(place.mySize), top + int32_t(place.mySize)};
			const Gfx::Rect scissor{left + texels.myLeft, top + texels.myTop, left + texels.myRight, top + texels.myBottom};
			aDrawn[j] = scissor;
			aWhole[j] = whole[j];
			aList.ClearDepthStencil(*map, scissor);
			aList.SetDepthTargetArea(*map, area);
			aList.SetScissor(scissor);
			if (whole[j])
			{
				DrawShadowCasters(casters[j], aFrames[j], FrameStages, aList);
				continue;
			}
			PassRegion part(aList, "Changed casters");
			const CullingVolume over = CullingVolume::FromViewProjection(NarrowToTexels(viewProjections[j], place.mySize, texels));
			DrawShadowCasters(CollectDeferredInVolume(aQueue, over), aFrames[j], FrameStages, aList);
		}
	}

	void Renderer::RenderLightShadowMap(RenderQueue& aQueue, LightInstance& aLight, uint32_t aBatchPlace, const Camera& aCamera, float aTotalTime,
		GraphicsCommandList& aList)
	{
		const bool point = aLight.GetType() == LightType::Point;
		const LightMap own = LightMapOf(aLight);
		if (own.myMap == nullptr || !own.myMap->myDepthStencilView)
			return;
		PassRegion region(aList, point ? "Point light" : "Spot light");
		aList.SetPSOOverrideFlags(point ? CubeShadowFlags : FlatShadowFlags);
		FrameBufferData frame = MakeShadowFrame(aLight.myData.myView, aLight.myData.myProjection, aCamera, aTotalTime);
		// The cube's far plane is the light's range.
		const CommonUtilities::Vector3<float> position{aLight.myData.myPosition[0], aLight.myData.myPosition[1], aLight.myData.myPosition[2]};
		const CullingVolume volume = point ? CullingVolume::FromSphere(position, aLight.myData.myRadius)
										   : CullingVolume::FromViewProjection(frame.myView * frame.myProjection);
		if (point)
			frame.myShadowLightSlot = int32_t(aBatchPlace);
		constexpr uint32_t FrameStages = ShaderStageMask::Vertex | ShaderStageMask::Geometry | ShaderStageMask::Pixel;
		DrawShadowMap(aQueue, volume, *own.myMap, frame, FrameStages, *own.mySignature, aList);
	}

	void Renderer::RenderShadows(RenderQueue& aQueue, const Camera& aCamera, DirectionalLightInstance* aShadowLight, float aTotalTime,
		GraphicsCommandList& aList)
	{
		PassRegion region(aList, "Shadows");
		const PipelineState* shadow = GetPipelineState(FixedPipelineState::Shadow);
		if (shadow == nullptr)
			return;
		aList.SetPSOOverride(*shadow, FlatShadowFlags);

		const std::vector<LightInstance*>& lights = aQueue.GetLights();
		const uint32_t count = uint32_t(std::min<size_t>(lights.size(), MaxLights));
		// What the cascades got drawn over, for their block minima.
		Gfx::Rect cascadeDrawn[3] = {};
		bool cascadeWhole[3] = {};
		bool cascadesRecorded = false;
		for (uint32_t first = 0; first < count; first += LightBatchSize)
		{
			const uint32_t batchCount = std::min(LightBatchSize, count - first);
			UploadLightBatch(first, first + batchCount, aList);
			for (uint32_t k = 0; k < batchCount; ++k)
			{
				LightInstance* light = lights[first + k];
				if (light->myData.myCastsShadows == 0)
					continue;
				switch (light->GetType())
				{
				case LightType::Directional:
				{
					// Only the frame's shadow light casts: a second shadowed
					// directional light would redraw the same cascades.
					if (light != aShadowLight)
						break;
					aList.SetPSOOverrideFlags(FlatShadowFlags);
					FrameBufferData frames[3];
					CascadeTexels reach[3];
					RenderShadowCascades(*aShadowLight, aCamera, frames, reach, aTotalTime, aList);
					RenderCascadeMaps(aQueue, *aShadowLight, frames, reach, cascadeDrawn, cascadeWhole, aList);
					cascadesRecorded = true;
					break;
				}
				case LightType::Point:
				case LightType::Spot:
					RenderLightShadowMap(aQueue, *light, k, aCamera, aTotalTime, aList);
					break;
				default:
					break;
				}
			}
		}
		aList.ClearPSOOverride();
		if (cascadesRecorded)
			UpdateCascadeMinima(*aShadowLight, cascadeDrawn, cascadeWhole, aList);
	}
}
