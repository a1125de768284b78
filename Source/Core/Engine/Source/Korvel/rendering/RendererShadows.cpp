// Shadow passes, recorded before anything else is drawn: the depth of the
// deferred casters into the three cascades of the frame's shadow directional
// light (the layers of one array), into one cube map per shadowed point
// light (all six faces in one pass through the shadow state's geometry
// shader) and one map per shadowed spot light. The casters keep their materials' vertex shaders; the shadow
// state's pixel shader (none: depth only) and rasterizer replace the rest.
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Light.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/ShadowCascades.h"
#include "Korvel/rendering/ShadowCasters.h"
#include "Korvel/rendering/Model.h"
#include "Korvel/rendering/RenderQueue.h"

#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/Mesh.h>

#include <algorithm>

namespace Korvel
{
	namespace
	{
		constexpr uint32_t FlatShadowFlags = PSOOverrideFlags::PixelShader | PSOOverrideFlags::RasterizerState;
		constexpr uint32_t CubeShadowFlags = FlatShadowFlags | PSOOverrideFlags::GeometryShader;

		const char* const CascadeRegions[3] = {"Cascade 0", "Cascade 1", "Cascade 2"};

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

	Renderer::ShadowCasters Renderer::CollectShadowCasters(RenderQueue& aQueue, const ShadowCasterVolume& aVolume, const FrameBufferData& aFrame,
		const CommonUtilities::Matrix4x4<float>* aCascade, uint32_t aCascadeSize)
	{
		// The casters inside the volume, each instance run split where an
		// instance lies outside; everything they are drawn from goes into the
		// signature in drawing order.
		ShadowSignature signature;
		signature.Add(aFrame.myView);
		signature.Add(aFrame.myProjection);
		signature.Add(aFrame.myShadowLightSlot);
		// A material or shader loaded again in place changes what a caster
		// draws behind the same pointers.
		const uint64_t reloads = AssetManager::Get()->GetRegistry().GetReloadCount();
		signature.Add(reloads);
		const std::vector<CommonUtilities::Matrix4x4<float>>& transforms = aQueue.GetInstanceTransforms();
		std::vector<std::pair<Mesh*, InstanceRunLists>> batches;
		std::vector<CascadeFootprint> footprints;
		// A caster without bounds may cover any texel.
		auto place = [&](const ShadowSignature& aKey, bool aBounded, const CommonUtilities::Vector3<float>& aCentre, float aRadius) {
			if (aCascade == nullptr)
				return;
			const CascadeTexels texels = aBounded ? PlaceSphereInCascade(*aCascade, aCascadeSize, aCentre, aRadius)
												  : CascadeTexels{0, 0, int32_t(aCascadeSize), int32_t(aCascadeSize)};
			footprints.push_back({aKey.Get(), texels});
		};
		for (const auto& [mesh, runLists] : aQueue.GetDeferredBatches())
		{
			const Mesh::Sphere& bounds = mesh->GetSphere();
			// A mesh without bounds is never left out.
			const bool bounded = bounds[3] > 0.0f;
			InstanceRunLists kept(runLists.size());
			bool any = false;
			for (size_t j = 0; j < runLists.size(); ++j)
				for (const InstanceRun& run : runLists[j])
				{
					InstanceRun part{run.myMaterial, 0, 0};
					const uint32_t end = std::min<uint32_t>(run.myFirstInstance + run.myInstanceCount, uint32_t(transforms.size()));
					for (uint32_t i = run.myFirstInstance; i < end; ++i)
					{
						CommonUtilities::Vector3<float> centre;
						const float radius = bounded ? PlaceBoundingSphere(bounds, transforms[i], centre) : 0.0f;
						if (!bounded || aVolume.Touches(centre, radius))
						{
							if (part.myInstanceCount == 0)
								part.myFirstInstance = i;
							++part.myInstanceCount;
							signature.Add(transforms[i]);
							if (aCascade != nullptr)
							{
								ShadowSignature key;
								key.Add(reloads);
								key.Add(mesh);
								key.Add(mesh->GetRevision());
								key.Add(j);
								key.Add(run.myMaterial);
								key.Add(transforms[i]);
								place(key, bounded, centre, radius);
							}
							continue;
						}
						if (part.myInstanceCount > 0)
							kept[j].push_back(part);
						part.myInstanceCount = 0;
					}
					if (part.myInstanceCount > 0)
						kept[j].push_back(part);
					for (const InstanceRun& piece : kept[j])
					{
						signature.Add(j);
						signature.Add(piece.myMaterial);
						signature.Add(piece.myInstanceCount);
					}
					any |= !kept[j].empty();
				}
			if (!any)
				continue;
			signature.Add(mesh);
			signature.Add(mesh->GetRevision());
			batches.emplace_back(mesh, std::move(kept));
		}
		std::vector<AnimatedRenderItem*> animated;
		for (size_t k = 0; k < myDeferredAnimated.size(); ++k)
		{
			AnimatedRenderItem* item = myDeferredAnimated[k];
			if (!item->model || !item->model->GetMeshAsset())
				continue;
			const Mesh& mesh = item->model->GetMesh();
			// Where its bones put it: they may carry it far from its item.
			const BoundingSphere posed = k < myDeferredAnimatedBounds.size() ? myDeferredAnimatedBounds[k] : BoundingSphere{};
			if (posed.myBounded && !aVolume.Touches(posed.myCentre, posed.myRadius))
				continue;
			signature.Add(item);
			signature.Add(item->model.get());
			signature.Add(mesh.GetRevision());
			signature.Add(item->world);
			signature.Add(item->bones);
			animated.push_back(item);
			if (aCascade != nullptr)
			{
				ShadowSignature key;
				key.Add(reloads);
				key.Add(item);
				key.Add(item->model.get());
				key.Add(mesh.GetRevision());
				key.Add(item->world);
				key.Add(item->bones);
				place(key, posed.myBounded, posed.myCentre, posed.myRadius);
			}
		}
		std::sort(footprints.begin(), footprints.end(),
			[](const CascadeFootprint& aLeft, const CascadeFootprint& aRight) { return aLeft.myKey < aRight.myKey; });

		return {signature.Get(), std::move(batches), std::move(animated), std::move(footprints)};
	}

	void Renderer::DrawShadowCasters(const ShadowCasters& aCasters, const FrameBufferData& aFrame, uint32_t aFrameStages, GraphicsCommandList& aList)
	{
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &aFrame, sizeof(aFrame), 0, aFrameStages);
		for (const auto& [mesh, runs] : aCasters.myBatches)
			DrawInstanced(*mesh, runs, MaterialDomain::Deferred, aList);
		for (AnimatedRenderItem* item : aCasters.myAnimated)
			DrawAnimatedItem(*item, MaterialDomain::Deferred, aList);
	}

	void Renderer::DrawShadowMap(RenderQueue& aQueue, const ShadowCasterVolume& aVolume, const Texture& aMap, const FrameBufferData& aFrame,
		uint32_t aFrameStages, uint64_t& aSignature, GraphicsCommandList& aList)
	{
		const ShadowCasters casters = CollectShadowCasters(aQueue, aVolume, aFrame);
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
		ShadowCasters casters[3];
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
			casters[j] = CollectShadowCasters(aQueue,
				ShadowCasterVolume::FromViewProjection(NarrowToTexels(viewProjections[j], size, aReach[j])), aFrames[j], &viewProjections[j],
				size);
			ShadowSignature signature;
			signature.Add(casters[j].mySignature);
			signature.Add(aReach[j]);
			casters[j].mySignature = signature.Get();
			redraw[j] = casters[j].mySignature != aLight.myCascadeSignatures[j];
			if (!redraw[j])
				continue;
			const DirectionalLightInstance::CascadeContents& kept = aLight.myCascadeContents[j];
			const bool samePlace = aLight.myCascadeSignatures[j] != 0 && kept.myReach == aReach[j] && kept.myView == aFrames[j].myView &&
				kept.myProjection == aFrames[j].myProjection;
			whole[j] = !samePlace;
			if (samePlace)
				changed[j] = ChangedTexels(kept.myFootprints, casters[j].myFootprints).Intersection(aReach[j]);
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
			DirectionalLightInstance::CascadeContents& kept = aLight.myCascadeContents[j];
			kept.myView = aFrames[j].myView;
			kept.myProjection = aFrames[j].myProjection;
			kept.myReach = aReach[j];
			kept.myFootprints = std::move(casters[j].myFootprints);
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
			const ShadowCasterVolume over = ShadowCasterVolume::FromViewProjection(NarrowToTexels(viewProjections[j], place.mySize, texels));
			DrawShadowCasters(CollectShadowCasters(aQueue, over, aFrames[j]), aFrames[j], FrameStages, aList);
		}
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
		constexpr uint32_t FrameStages = ShaderStageMask::Vertex | ShaderStageMask::Pixel;
		constexpr uint32_t CubeFrameStages = FrameStages | ShaderStageMask::Geometry;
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
				{
					const Texture* map = static_cast<PointLightInstance*>(light)->myShadowMap.get();
					if (map == nullptr || !map->myDepthStencilView)
						break;
					PassRegion cube(aList, "Point light");
					aList.SetPSOOverrideFlags(CubeShadowFlags);
					FrameBufferData frame = MakeShadowFrame(light->myData.myView, light->myData.myProjection, aCamera, aTotalTime);
					frame.myShadowLightSlot = int32_t(k);
					// The cube's far plane is the light's range.
					const CommonUtilities::Vector3<float> position{light->myData.myPosition[0], light->myData.myPosition[1], light->myData.myPosition[2]};
					DrawShadowMap(aQueue, ShadowCasterVolume::FromSphere(position, light->myData.myRadius), *map, frame, CubeFrameStages,
						static_cast<PointLightInstance*>(light)->myShadowSignature, aList);
					break;
				}
				case LightType::Spot:
				{
					const Texture* map = static_cast<SpotLightInstance*>(light)->myShadowMap.get();
					if (map == nullptr || !map->myDepthStencilView)
						break;
					PassRegion spot(aList, "Spot light");
					aList.SetPSOOverrideFlags(FlatShadowFlags);
					const FrameBufferData frame = MakeShadowFrame(light->myData.myView, light->myData.myProjection, aCamera, aTotalTime);
					DrawShadowMap(aQueue, ShadowCasterVolume::FromViewProjection(frame.myView * frame.myProjection), *map, frame, CubeFrameStages,
						static_cast<SpotLightInstance*>(light)->myShadowSignature, aList);
					break;
				}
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
