#pragma once
// Light instances: the 256-byte GPU record the light passes copy verbatim
// into the Light Buffer, the light's kind and enabled flag, its shadow
// settings and its shadow maps.
#include "Korvel/rendering/ShadowCascades.h"
#include "Korvel/rendering/Texture.h"

#include <CommonUtilities/Matrix4x4.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel
{
	class Camera;

	enum class LightType : uint8_t
	{
		None = 0,
		Directional = 1,
		Point = 2,
		Spot = 4,
	};

	struct LightData
	{
		float myColor[3] = {0.0f, 0.0f, 0.0f};
		float myIntensity = 0.0f;
		float myPosition[3] = {0.0f, 0.0f, 0.0f};
		int32_t myType = 0;
		float myDirection[3] = {0.0f, 0.0f, 0.0f};
		float myInnerAngle = 0.0f; // radians
		float myOuterAngle = 0.0f; // radians
		float myRadius = 0.0f;     // attenuation radius
		int32_t myCastsShadows = 0;
		int32_t myReserved = 0;
		CommonUtilities::Matrix4x4<float> myProjection;
		CommonUtilities::Matrix4x4<float> myView;
		CommonUtilities::Matrix4x4<float> myShadowMatrix;
	};
	static_assert(sizeof(LightData) == 256);

	// Clip space to shadow-map coordinates.
	const CommonUtilities::Matrix4x4<float>& GetShadowTextureBias();

	class LightInstance
	{
	public:
		virtual ~LightInstance() = default;

		LightType GetType() const { return static_cast<LightType>(myType); }
		bool IsEnabled() const { return myEnabled != 0; }

		uint8_t myEnabled = 0;
		uint8_t myType = 0;
		LightData myData;
	};

	class PointLightInstance : public LightInstance
	{
	public:
		PointLightInstance() { myType = uint8_t(LightType::Point); }
		// Projection (90 degrees, near 1, far = the radius), shadow matrix and,
		// when it casts shadows, a new shadow cube map; then enabled.
		void Setup();

		uint32_t myShadowMapResolution = 256;
		bool myCastsShadows = false;
		std::unique_ptr<Texture> myShadowMap;
		// What the map was last drawn from (0: nothing yet); see ShadowSignature.h.
		uint64_t myShadowSignature = 0;
	};

	class SpotLightInstance : public LightInstance
	{
	public:
		SpotLightInstance() { myType = uint8_t(LightType::Spot); }
		// As the point light with twice the outer angle as field of view and a
		// flat shadow map.
		void Setup();

		uint32_t myShadowMapResolution = 256;
		bool myCastsShadows = false;
		std::unique_ptr<Texture> myShadowMap;
		// What the map was last drawn from (0: nothing yet); see ShadowSignature.h.
		uint64_t myShadowSignature = 0;
	};

	class DirectionalLightInstance : public LightInstance
	{
	public:
		DirectionalLightInstance();
		// Copies the shadow flag into the record and enables the light.
		void Setup();
		// Splits at 7 % and 15 % of the camera's depth range.
		static std::array<float, 2> GetCascadeSplits(const Camera& aCamera);
		// When the light casts shadows: stores the splits, makes the three
		// cascade maps (squares in one array texture) and the projections of the
		// camera's three depth slices. Maps that cannot be made leave the
		// light without shadows.
		void UpdateCascades(const Camera& aCamera, const std::array<float, 2>& aSplits);
		// The splits and slice projections of aCamera, keeping the maps: the
		// shadow pass refits them to the camera of the frame it records, so
		// the slices, the cascade fit and the lighting use one camera.
		void FitCascadesToCamera(const Camera& aCamera);

		std::array<uint32_t, 3> myShadowMapResolutions = {2048, 1024, 512};
		bool myCastsShadows = true;
		// Cascade i is drawn through myShadowMaps[i] (a target of its layer)
		// into its square myCascades.myAreas[i] of myShadowMapArray, which
		// the lighting passes sample.
		std::array<std::unique_ptr<Texture>, 3> myShadowMaps;
		std::unique_ptr<Texture> myShadowMapArray;
		// The nearest depth of each 8 x 8 block of the array's texels (the
		// layers' block grids stacked from the top); bit k of myMinimaValid
		// says cascade k's blocks are current. Stale minima (not drawable
		// before) and a cascade drawn whole make the grid anew: cleared to the
		// farthest depth, read from the maps under the casters' footprints.
		std::unique_ptr<Texture> myCascadeMinima;
		uint32_t myMinimaValid = 0;
		std::array<bool, 3> myMinimaStale = {true, true, true};
		// The Cascade Buffer as this frame uploaded it.
		CascadeBufferData myCascadeBuffer;
		CascadeLayout myCascades;
		std::array<float, 2> myCascadeSplits = {0.0f, 0.0f};
		std::array<CommonUtilities::Matrix4x4<float>, 3> myCascadeProjections;
		// What each cascade map was last drawn from (0: nothing yet).
		std::array<uint64_t, 3> myCascadeSignatures = {0, 0, 0};
		// What each kept cascade holds: drawn through these matrices within
		// these texels, the casters' footprints sorted by key. While the
		// three stay, a change of some casters redraws only the texels they
		// covered and cover.
		struct CascadeContents
		{
			CommonUtilities::Matrix4x4<float> myView, myProjection;
			CascadeTexels myReach;
			std::vector<CascadeFootprint> myFootprints;
		};
		std::array<CascadeContents, 3> myCascadeContents;
		// Set when the light starts: the cascades follow the first frame's
		// camera, on the thread that records frames.
		bool myCascadesPending = false;

	private:
		void SetCascadeSlices(const Camera& aCamera, const std::array<float, 2>& aSplits);
	};

	// The next power of two at or above aValue on 32 bits; 0 stays 0 and
	// values above 2^31 give 0.
	uint32_t RoundUpToPowerOfTwo(uint32_t aValue);
}
