#pragma once
// Whole frames on Mesa offscreen at 320 x 180, shared by the frame tests:
// one window and renderer for every case, a scene built in the test (a
// floor, cubes, skinned models, lights), recorded, executed and read back.
// Pixels are probed with tolerances; the annotation log says which passes
// and pipeline states a frame recorded.
#include <Korvel/animation/AnimationTypes.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/GraphicsCommandList.h>
#include <Korvel/rendering/Light.h>
#include <Korvel/rendering/MeshVertex.h>
#include <Korvel/rendering/RenderItem.h>
#include <Korvel/rendering/RenderQueue.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace KorvelTest
{
	using namespace Korvel;
	using Vector3f = CommonUtilities::Vector3<float>;
	using Matrix = CommonUtilities::Matrix4x4<float>;

	constexpr int Width = 320;
	constexpr int Height = 180;

	struct Pixel
	{
		int r, g, b;
		int Sum() const { return r + g + b; }
	};

	// One quad per face: corners clockwise seen from outside (the engine's
	// front faces), normals and tangents along the face.
	void AddFace(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, const Vector3f& aCentre, const Vector3f& aNormal,
		const Vector3f& aU, const Vector3f& aV, float aHalf);
	// A cube of side 2 x aHalf about aCentre.
	void AddCube(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, const Vector3f& aCentre, float aHalf);

	// One sub-mesh of all the indices. aRadius: of the bounds about the
	// mesh's origin (wide enough for any test mesh unless given).
	std::shared_ptr<MeshAsset> MakeMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices,
		float aRadius = 1800.0f);
	// A cube of side 2 x aHalf about its origin, bounded by aRadius.
	std::shared_ptr<MeshAsset> MakeCubeAsset(const char* aName, float aHalf, float aRadius = 1800.0f);
	// With the bounds of its vertices, as a mesh file gives them.
	std::shared_ptr<MeshAsset> MakeBoundedMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices);
	// aVertices moved by bone 0 alone, bounded in the bind pose.
	std::shared_ptr<SkeletonMeshAsset> MakeSkinnedMeshAsset(const char* aName, std::vector<MeshVertex> aVertices, const std::vector<uint32_t>& aIndices);
	// A cube of side 100 about its origin, moved by bone 0 alone.
	std::shared_ptr<AnimatedModel> MakeSkinnedCube(const std::string& aName);

	// Asset files of a test, written into a folder of their own under the
	// temporary folder and registered by name; the folder goes with it.
	class AssetFolder
	{
	public:
		explicit AssetFolder(const std::string& aName);
		~AssetFolder();
		AssetFolder(const AssetFolder&) = delete;
		AssetFolder& operator=(const AssetFolder&) = delete;

		// Writes aFile (again, for a reload) and registers it.
		void Write(const std::string& aFile, const std::string& aText);

	private:
		std::filesystem::path myPath;
	};

	size_t DifferingBytes(const std::vector<uint8_t>& aLeft, const std::vector<uint8_t>& aRight);
	float HalfToFloat(uint16_t aHalf);

	// The outermost annotation regions of a log, in order.
	std::vector<std::string> TopRegions(const std::vector<std::string>& aLog);
	// Whether the region aRegion of a log (its first) holds an entry starting with aWhat.
	bool RegionHolds(const std::vector<std::string>& aLog, const std::string& aRegion, const char* aWhat);
	// The regions and pipeline states between "Forward" and "Post-processing".
	std::vector<std::string> ForwardAndParticleEntries(const std::vector<std::string>& aLog);

	class FrameTest : public ::testing::Test
	{
	protected:
		// One window and renderer serve every case: starting the renderer
		// compiles its shaders, which costs far more than a frame.
		static void SetUpTestSuite();
		static void TearDownTestSuite();
		// The camera above and in front of the origin, looking at it.
		void SetUp() override;
		void TearDown() override;

		// The renderer is shared by every case: each starts from the switches'
		// and Game Buffer's start values.
		static void ResetSwitches();
		// The lighting probes read the linear scene: no tone mapping or bloom.
		static void ShowLinearScene();

		// The floor (2000 across at y = 0) and a cube (side 100 unless given)
		// resting on it, with empty material slots: the default deferred material.
		void AddScene(float aCubeHalfSide = 50.0f, const char* aCubeName = "SM_Cube");
		void AddItem(const std::shared_ptr<MeshAsset>& aMesh, const Matrix& aTransform);

		LightInstance& AddDirectionalLight(const Vector3f& aDirection, float aIntensity);
		LightInstance& AddPointLight(const Vector3f& aPosition, float aRadius, float aIntensity);
		LightInstance& AddShadowedDirectionalLight(const Vector3f& aDirection, float aIntensity);
		// The same light with or without its cascades.
		LightInstance& AddDirectionalLight(const Vector3f& aDirection, float aIntensity, bool aShadows);
		// A point light placed by its actor's transform (its view is the
		// inverse), with a cube shadow map when aShadows.
		LightInstance& AddPlacedPointLight(const Vector3f& aPosition, float aRadius, float aIntensity, bool aShadows);
		// A spot light at aPosition shining straight down.
		LightInstance& AddDownwardSpotLight(const Vector3f& aPosition, float aRadius, float aIntensity, bool aShadows);

		// Records one frame of what was added, executes it and reads the back buffer.
		void DrawFrame(const std::function<void(RenderQueue&)>& aSubmit = {});
		// A frame without scene content, as the application records it for
		// splash, menus and loading screens: overlays only.
		void DrawOverlayFrame(const std::function<void(RenderQueue&)>& aSubmit, std::vector<std::string>* aLog = nullptr);

		Pixel At(int aX, int aY) const;
		// The pixel a world point lands on.
		Pixel AtWorld(const Vector3f& aPoint) const;
		// Pixels of normalised screen coordinates with the origin at the bottom left.
		Pixel AtScreen(float aX, float aY) const { return At(int(aX * Width), int((1.0f - aY) * Height)); }

		static inline SDL_Window* theWindow = nullptr;
		static inline bool theStarted = false;
		static inline std::string theError;
		GraphicsCommandList myList;
		Camera myCamera;
		RenderQueue myQueue;
		std::vector<std::unique_ptr<RenderItem>> myItems;
		std::vector<std::unique_ptr<LightInstance>> myLights;
		std::vector<uint8_t> myPixels;
		// The scene as the post-processing left it (four half floats a texel).
		std::vector<uint8_t> mySceneTexels;

	private:
		// Keeps aLight, white at aIntensity, set up.
		LightInstance& KeepLight(std::unique_ptr<LightInstance> aLight, float aIntensity);
	};

	// Frames whose lit scene the test sets, for the post-processing chain.
	class PostProcessTest : public FrameTest
	{
	protected:
		// Every case draws without the sky (a black background); the level's
		// sky is taken over by a first frame, so it is not put back meanwhile.
		void SetUp() override;
		void TearDown() override;

		// The last item's material: the default deferred one, tinted
		// (0.8, 0.2, 0.4) under its own name.
		std::shared_ptr<MaterialInstanceAsset> TintLastItem(const char* aName);
		// Draws a frame with nothing but aColor in the lit scene: no geometry,
		// "HDRBuffer" cleared to it (the lighting passes keep what no geometry
		// covers).
		void DrawSceneColor(const std::array<float, 3>& aColor);
		std::array<float, 3> SceneAt(int aX, int aY) const;
		std::array<float, 3> SceneAtWorld(const Vector3f& aPoint) const;

		static void SetTonemapMode(uint8_t aMode);
		static void SetBloom(bool aOn);
		static void SetFXAA(bool aOn);

		std::shared_ptr<Model> mySky;
	};
}
