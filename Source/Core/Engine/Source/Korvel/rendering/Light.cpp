/*
 * Prepares lights for the GPU. Point and spot lights get a square perspective projection, a shadow
 * matrix from their view and, when they cast shadows, a shadow map. Directional lights get three
 * cascade maps on the layers of one array texture and one projection per camera depth slice. Maps
 * are made through the Renderer singleton. A failure prints a message, drops the maps and clears
 * the record's shadow flag, so the light still shines but casts no shadow. Setup reads the view,
 * radius and outer angle already in myData, so set them before calling it.
 */
#include "Korvel/rendering/Light.h"

#include "Korvel/rendering/Camera.h"
#include "Korvel/rendering/Renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
	namespace
	{
		// 90 degrees (t = 1), square, near 1, far = the light's radius.
		CommonUtilities::Matrix4x4<float> MakeLightProjection(float aTangent, float aRadius)
		{
			// A range at or below the near plane would divide by zero; such a light
			// gets the smallest usable depth range instead.
			const float far = std::max(aRadius, 2.0f);
			// Row-vector layout: clip z = z·depth − depth and w = z, so view depth 1 maps to 0 and
			// far maps to 1. Example: radius 10 gives depth 10/9, and z = 10 gives (100/9 −
			// 10/9)/10 = 1.
			const float depth = far / (far - 1.0f);
			return CommonUtilities::Matrix4x4<float>(
				1.0f / aTangent, 0.0f, 0.0f, 0.0f,
				0.0f, 1.0f / aTangent, 0.0f, 0.0f,
				0.0f, 0.0f, depth, 1.0f,
				0.0f, 0.0f, -depth, 0.0f);
		}

		// aTexture is always replaced, which releases any earlier map even on failure. A zero size
		// or a missing renderer counts as failure, and the pointer ends null.
		bool MakeShadowMap(const char* aName, uint32_t aSize, bool aCube, std::unique_ptr<Texture>& aTexture)
		{
			aTexture = std::make_unique<Texture>();
			Renderer* renderer = Renderer::Get();
			if (renderer == nullptr || aSize == 0 || !renderer->CreateShadowMap(aName, aSize, *aTexture, aCube))
			{
				fmt::print("Light: the {} shadow map of {} pixels could not be made; the light casts no shadow\n", aName, aSize);
				aTexture.reset();
				return false;
			}
			return true;
		}
	}

	const CommonUtilities::Matrix4x4<float>& GetShadowTextureBias()
	{
		// Maps x from [−1, 1] to [0, 1] and flips y, so NDC (−1, 1) lands on texel (0, 0) and (1,
		// −1) on (1, 1). Depth passes unchanged. The static matrix is built once.
		static const CommonUtilities::Matrix4x4<float> bias(
			0.5f, 0.0f, 0.0f, 0.0f,
			0.0f, -0.5f, 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f, 0.0f,
			0.5f, 0.5f, 0.0f, 1.0f);
		return bias;
	}

	uint32_t RoundUpToPowerOfTwo(uint32_t aValue)
	{
		if (aValue == 0)
			return 0;
		// Subtracting 1 first keeps exact powers unchanged. 37 → 36 = 100100b smears to 111111b =
		// 63, giving 64, while 64 → 63 → 64.
		uint32_t value = aValue - 1;
		value |= value >> 1;
		value |= value >> 2;
		value |= value >> 4;
		value |= value >> 8;
		value |= value >> 16;
		return value + 1;
	}

	void PointLightInstance::Setup()
	{
		myData.myCastsShadows = myCastsShadows ? 1 : 0;
		myData.myProjection = MakeLightProjection(1.0f, myData.myRadius);
		// With row vectors this applies the view first, then the projection, then the texture
		// bias.
		myData.myShadowMatrix = myData.myView * myData.myProjection * GetShadowTextureBias();
		// Zero marks the map as never drawn, so the next shadow pass draws it.
		myShadowSignature = 0;
		if (myCastsShadows && !MakeShadowMap("PointLight", myShadowMapResolution, true, myShadowMap))
			myData.myCastsShadows = 0;
		myEnabled = 1;
		myType = uint8_t(LightType::Point);
		myData.myType = int32_t(LightType::Point);
	}

	void SpotLightInstance::Setup()
	{
		myData.myCastsShadows = myCastsShadows ? 1 : 0;
		// The tangent of the outer angle is the half-width slope, so the view spans twice the
		// outer angle.
		myData.myProjection = MakeLightProjection(std::tan(myData.myOuterAngle), myData.myRadius);
		myData.myShadowMatrix = myData.myView * myData.myProjection * GetShadowTextureBias();
		myShadowSignature = 0;
		if (myCastsShadows && !MakeShadowMap("SpotLight", myShadowMapResolution, false, myShadowMap))
			myData.myCastsShadows = 0;
		myEnabled = 1;
		myType = uint8_t(LightType::Spot);
		myData.myType = int32_t(LightType::Spot);
	}

	// Empty Textures keep every map pointer non-null before the cascades are made.
	DirectionalLightInstance::DirectionalLightInstance()
	{
		myType = uint8_t(LightType::Directional);
		for (std::unique_ptr<Texture>& map : myShadowMaps)
			map = std::make_unique<Texture>();
		myShadowMapArray = std::make_unique<Texture>();
		myCascadeMinima = std::make_unique<Texture>();
	}

	void DirectionalLightInstance::Setup()
	{
		myData.myCastsShadows = myCastsShadows ? 1 : 0;
		myEnabled = 1;
		myType = uint8_t(LightType::Directional);
		myData.myType = int32_t(LightType::Directional);
	}

	std::array<float, 2> DirectionalLightInstance::GetCascadeSplits(const Camera& aCamera)
	{
		// The splits are fractions of the range, not offsets from near. Near 0.1 and far 1000 give
		// 69.993 and 149.985.
		const float range = aCamera.GetFar() - aCamera.GetNear();
		return {range * 0.07f, range * 0.15f};
	}

	void DirectionalLightInstance::UpdateCascades(const Camera& aCamera, const std::array<float, 2>& aSplits)
	{
		// Cleared before the early return, so a light without shadows also counts as updated.
		myCascadesPending = false;
		if (!myCastsShadows)
			return;
		// Fresh signatures, textures, minima bits and stale flags keep nothing drawn for the old
		// maps from being reused.
		myCascadeSignatures = {0, 0, 0};
		myShadowMapArray = std::make_unique<Texture>();
		myCascadeMinima = std::make_unique<Texture>();
		myMinimaValid = 0;
		myMinimaStale = {true, true, true};
		myCascades = PlaceCascades(myShadowMapResolutions);
		Texture layers[3];
		const uint32_t size = myCascades.mySize;
		// A zero resolution for any cascade makes the whole set unusable.
		const bool sized = *std::min_element(myShadowMapResolutions.begin(), myShadowMapResolutions.end()) > 0;
		Renderer* renderer = Renderer::Get();
		// The layer count must fit the three-entry layers array.
		if (renderer && sized && myCascades.myLayers <= 3 &&
			renderer->CreateShadowMapArray("DirectionalLight", size, myCascades.myLayers, *myShadowMapArray, layers))
		{
			for (size_t i = 0; i < 3; ++i)
			{
				// Cascades whose areas lie on the same layer share that layer's texture and depth
				// view.
				const Texture& layer = layers[myCascades.myAreas[i].myLayer];
				myShadowMaps[i] = std::make_unique<Texture>();
				myShadowMaps[i]->myTexture = layer.myTexture;
				myShadowMaps[i]->myDepthStencilView = layer.myDepthStencilView;
				myShadowMaps[i]->myViewport = layer.myViewport;
			}
			// Without its block minima the lighting filters every point.
			if (!renderer->CreateCascadeMinima(size, myCascades.myLayers, *myCascadeMinima))
				myCascadeMinima = std::make_unique<Texture>();
		}
		else
		{
			fmt::print("Light: the cascade maps of {} pixels could not be made; the light casts no shadow\n", size);
			// The failure path resets the maps to empty Textures, so the pointers stay non-null.
			myShadowMapArray = std::make_unique<Texture>();
			for (std::unique_ptr<Texture>& map : myShadowMaps)
				map = std::make_unique<Texture>();
			myData.myCastsShadows = 0;
		}
		// The slices are recomputed on both paths.
		SetCascadeSlices(aCamera, aSplits);
	}

	void DirectionalLightInstance::FitCascadesToCamera(const Camera& aCamera) { SetCascadeSlices(aCamera, GetCascadeSplits(aCamera)); }

	void DirectionalLightInstance::SetCascadeSlices(const Camera& aCamera, const std::array<float, 2>& aSplits)
	{
		myCascadeSplits = aSplits;
		// Cascade i spans planes i to i + 1. With the splits above the slices are 0.1–69.993,
		// 69.993–149.985 and 149.985–1000.
		const float planes[4] = {aCamera.GetNear(), aSplits[0], aSplits[1], aCamera.GetFar()};
		// The aspect ratio comes from the back buffer while a renderer exists, otherwise from the
		// camera's own size.
		const auto [width, height] = Renderer::Get() ? Renderer::Get()->GetBackBufferSize() : std::pair<uint32_t, uint32_t>{aCamera.GetWidth(), aCamera.GetHeight()};
		for (size_t i = 0; i < 3; ++i)
			myCascadeProjections[i] = MakePerspectiveProjection(aCamera.GetHorizontalFov(), planes[i], planes[i + 1], float(width), float(height));
	}
}
