// Shadow passes, recorded before anything else is drawn: the depth of the
// deferred casters into the three cascades of the frame's shadow directional
// light, into one cube map per shadowed point light (all six faces in one
// pass through the shadow state's geometry shader) and one map per shadowed
// spot light. The casters keep their materials' vertex shaders; the shadow
// state's pixel shader (none: depth only) and rasterizer replace the rest.
#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Light.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/ShadowCascades.h"

#include <Korvel/animation/AnimationTypes.h>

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

	void Renderer::RenderShadowCascades(DirectionalLightInstance& aLight, const Camera& aCamera, FrameBufferData (&aOut)[3], float aTotalTime,
		GraphicsCommandList& aList)
	{
		// Slices, fit and lighting all follow this frame's camera.
		aLight.FitCascadesToCamera(aCamera);
		const CommonUtilities::Matrix4x4<float> view = aCamera.GetTransform().GetFastInverse();
		const CommonUtilities::Vector3<float> direction{aLight.myData.myDirection[0], aLight.myData.myDirection[1], aLight.myData.myDirection[2]};

		CascadeBufferData cascades;
		cascades.mySplits[0] = aLight.myCascadeSplits[0];
		cascades.mySplits[1] = aLight.myCascadeSplits[1];
		for (size_t i = 0; i < 3; ++i)
		{
			const CommonUtilities::Matrix4x4<float> inverse =
				CommonUtilities::Matrix4x4<float>::GetInverse(view * aLight.myCascadeProjections[i]);
			const Texture* map = aLight.myShadowMaps[i].get();
			const float width = map && map->myViewport.width > 0.0f ? map->myViewport.width : float(aLight.myShadowMapResolutions[i]);
			const CascadeLightMatrices fit = FitCascadeLightMatrices(inverse, direction, width);
			cascades.myShadowMatrices[i] = fit.myView * fit.myProjection * GetShadowTextureBias();
			aOut[i] = MakeShadowFrame(fit.myView, fit.myProjection, aCamera, aTotalTime);
		}
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Cascade), &cascades, sizeof(cascades), 5, ShaderStageMask::Pixel);
	}

	void Renderer::DrawShadowCasters(RenderQueue& aQueue, GraphicsCommandList& aList)
	{
		for (const auto& [mesh, runs] : aQueue.GetDeferredBatches())
			DrawInstanced(*mesh, runs, MaterialDomain::Deferred, aList);
		for (AnimatedRenderItem* item : myDeferredAnimated)
			DrawAnimatedItem(*item, MaterialDomain::Deferred, aList);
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
					RenderShadowCascades(*aShadowLight, aCamera, frames, aTotalTime, aList);
					for (uint32_t j = 0; j < 3; ++j)
					{
						const Texture* map = aShadowLight->myShadowMaps[j].get();
						if (map == nullptr || !map->myDepthStencilView)
							continue;
						PassRegion cascade(aList, CascadeRegions[j]);
						aList.ClearDepthStencil(*map);
						aList.SetRenderTarget(nullptr, map);
						UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &frames[j], sizeof(frames[j]), 0, FrameStages);
						DrawShadowCasters(aQueue, aList);
					}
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
					aList.ClearDepthStencil(*map);
					aList.SetRenderTarget(nullptr, map);
					UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &frame, sizeof(frame), 0, CubeFrameStages);
					DrawShadowCasters(aQueue, aList);
					break;
				}
				case LightType::Spot:
				{
					const Texture* map = static_cast<SpotLightInstance*>(light)->myShadowMap.get();
					if (map == nullptr || !map->myDepthStencilView)
						break;
					PassRegion spot(aList, "Spot light");
					aList.ClearDepthStencil(*map);
					aList.SetPSOOverrideFlags(FlatShadowFlags);
					aList.SetRenderTarget(nullptr, map);
					const FrameBufferData frame = MakeShadowFrame(light->myData.myView, light->myData.myProjection, aCamera, aTotalTime);
					UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Frame), &frame, sizeof(frame), 0, CubeFrameStages);
					DrawShadowCasters(aQueue, aList);
					break;
				}
				default:
					break;
				}
			}
		}
		aList.ClearPSOOverride();
	}
}
