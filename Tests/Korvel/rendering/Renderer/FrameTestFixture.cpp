/*
 * Test scaffolding for whole-frame renderer tests: it builds cube and floor meshes, skinned meshes
 * and lights, draws one frame and reads back the pixels. The suite-wide renderer is started once.
 * Each test then places a camera, fills myItems and myLights, and calls DrawFrame, which submits
 * them in order, records, executes and copies the back buffer and HDR buffer. AtWorld and At turn
 * world points into probed pixels. The annotation-log helpers find named regions and the pipeline
 * states set inside them. PostProcessTest adds reading of HDR texels and render switches on top of
 * the same frame path.
 */
#include "FrameTestFixture.h"

#include "../Support/RendererStartup.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/Renderer.h>

#include <Platform/Graphics/GLExecutor.h>

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>

#include <unistd.h>

namespace KorvelTest
{
	namespace
	{
		// Per face of a cube: its normal, then U and V with U x V = -normal, so
		// that the corners run clockwise seen from outside.
		constexpr std::array<std::array<float, 9>, 6> CubeFaces = {{
			{1, 0, 0, 0, 0, 1, 0, 1, 0},
			{-1, 0, 0, 0, 1, 0, 0, 0, 1},
			{0, 1, 0, 1, 0, 0, 0, 0, 1},
			{0, -1, 0, 0, 0, 1, 1, 0, 0},
			{0, 0, 1, 0, 1, 0, 1, 0, 0},
			{0, 0, -1, 1, 0, 0, 0, 1, 0},
		}};

		// One sub-mesh of all the indices, with the given bounds.
		template <class Asset>
		std::shared_ptr<Asset> MakeAsset(const char* aName, std::vector<MeshVertex> aVertices, std::vector<uint32_t> aIndices, const Mesh::Box& aBox,
			const Mesh::Sphere& aSphere)
		{
			// Every index goes into one sub-mesh, so the whole mesh draws with the model's first
			// material.
			auto asset = std::make_shared<Asset>();
			asset->SetName(aName);
			SubMesh subMesh;
			subMesh.vertexCount = uint32_t(aVertices.size());
			subMesh.indexCount = uint32_t(aIndices.size());
			asset->GetRenderMesh().SetData({subMesh}, std::move(aVertices), std::move(aIndices), aBox, aSphere);
			return asset;
		}

		// A mesh's own bounds: the box of its vertices, and the sphere about the
		// box's centre through the farthest of them.
		std::pair<Mesh::Box, Mesh::Sphere> BoundsOf(const std::vector<MeshVertex>& aVertices)
		{
			// Starts inverted so the first vertex sets both ends. With no vertices the box stays
			// inverted, and the centre computes to 0 with radius 0.
			Mesh::Box box{FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
			for (const MeshVertex& vertex : aVertices)
			{
				const float position[3] = {vertex.position.x, vertex.position.y, vertex.position.z};
				for (size_t i = 0; i < 3; ++i)
				{
					box[i] = std::min(box[i], position[i]);
					box[i + 3] = std::max(box[i + 3], position[i]);
				}
			}
			// The sphere is centred on the box, not on the vertex average, so its radius is the
			// distance to the farthest vertex from that centre.
			const Vector3f centre{(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
			float radius = 0.0f;
			for (const MeshVertex& vertex : aVertices)
				radius = std::max(radius, (Vector3f{vertex.position.x, vertex.position.y, vertex.position.z} - centre).Length());
			return {box, {centre.x, centre.y, centre.z, radius}};
		}

		// Where a light stands and how far it reaches.
		void PlaceLight(LightData& aData, const Vector3f& aPosition, float aRadius)
		{
			aData.myPosition[0] = aPosition.x;
			aData.myPosition[1] = aPosition.y;
			aData.myPosition[2] = aPosition.z;
			aData.myRadius = aRadius;
		}
	}

	void AddFace(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, const Vector3f& aCentre, const Vector3f& aNormal,
		const Vector3f& aU, const Vector3f& aV, float aHalf)
	{
		// Indices continue from the vertices already present, so many faces can share one vertex
		// and index list.
		const uint32_t first = uint32_t(aVertices.size());
		const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
		for (const auto& corner : corners)
		{
			MeshVertex vertex{};
			// Each corner lies aHalf out along the normal from aCentre and aHalf along U and V.
			// For the floor in AddScene, centre (0, -1000, 0), normal +y and half 1000 give the
			// plane y = 0 spanning x and z from -1000 to 1000.
			const Vector3f position = aCentre + (aNormal + aU * corner[0] + aV * corner[1]) * aHalf;
			vertex.position = {position.x, position.y, position.z, 1.0f};
			vertex.color = {1.0f, 1.0f, 1.0f, 1.0f};
			vertex.normal = aNormal;
			vertex.tangent = aU;
			vertex.uv0 = {(corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f};
			aVertices.push_back(vertex);
		}
		// Two triangles per quad, corners 0-1-2 and 0-2-3, with the winding given by the face
		// table's U and V.
		aIndices.insert(aIndices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
	}

	void AddCube(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, const Vector3f& aCentre, float aHalf)
	{
		for (const auto& face : CubeFaces)
			AddFace(aVertices, aIndices, aCentre, {face[0], face[1], face[2]}, {face[3], face[4], face[5]}, {face[6], face[7], face[8]}, aHalf);
	}

	std::shared_ptr<MeshAsset> MakeMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices,
		float aRadius)
	{
		// The bounds are not taken from the vertices. They are a box about the origin of half side
		// aRadius, capped at 1000, and a sphere of radius aRadius, so culling uses these numbers
		// whatever the mesh's real extent.
		const float half = std::min(aRadius, 1000.0f);
		return MakeAsset<MeshAsset>(aName, aVertices, aIndices, {-half, -half, -half, half, half, half}, {0, 0, 0, aRadius});
	}

	std::shared_ptr<MeshAsset> MakeCubeAsset(const char* aName, float aHalf, float aRadius)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		AddCube(vertices, indices, {0, 0, 0}, aHalf);
		return MakeMeshAsset(aName, vertices, indices, aRadius);
	}

	std::shared_ptr<MeshAsset> MakeBoundedMeshAsset(const char* aName, const std::vector<MeshVertex>& aVertices, const std::vector<uint32_t>& aIndices)
	{
		// Unlike MakeMeshAsset, the bounds come from the vertices themselves.
		const auto [box, sphere] = BoundsOf(aVertices);
		return MakeAsset<MeshAsset>(aName, aVertices, aIndices, box, sphere);
	}

	std::shared_ptr<SkeletonMeshAsset> MakeSkinnedMeshAsset(const char* aName, std::vector<MeshVertex> aVertices, const std::vector<uint32_t>& aIndices)
	{
		for (MeshVertex& vertex : aVertices)
		{
			// Every vertex follows joint 0 with full weight, so the first bone matrix moves the
			// whole mesh rigidly. The bounds below are taken from the unposed vertices.
			vertex.jointIds = {0, 0, 0, 0};
			vertex.skinWeights = {1.0f, 0.0f, 0.0f, 0.0f};
		}
		const auto [box, sphere] = BoundsOf(aVertices);
		return MakeAsset<SkeletonMeshAsset>(aName, std::move(aVertices), aIndices, box, sphere);
	}

	std::shared_ptr<AnimatedModel> MakeSkinnedCube(const std::string& aName)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		AddCube(vertices, indices, {0, 0, 0}, 50.0f);
		auto model = std::make_shared<AnimatedModel>();
		model->Init(aName, MakeSkinnedMeshAsset(("SK_" + aName).c_str(), std::move(vertices), indices));
		return model;
	}

	AssetFolder::AssetFolder(const std::string& aName)
		: myPath(std::filesystem::temp_directory_path() / (aName + "-" + std::to_string(::getpid())))
	{
		std::filesystem::create_directories(myPath);
	}

	AssetFolder::~AssetFolder()
	{
		std::error_code error;
		// The error_code overload keeps a failed removal from throwing out of the destructor.
		std::filesystem::remove_all(myPath, error);
	}

	void AssetFolder::Write(const std::string& aFile, const std::string& aText)
	{
		// The temporary stream is closed at the end of this statement, so the text is on disk
		// before the registry is told of the file.
		std::ofstream(myPath / aFile) << aText;
		AssetManager::Get()->GetRegistry().RegisterFile(myPath / aFile);
	}

	size_t DifferingBytes(const std::vector<uint8_t>& aLeft, const std::vector<uint8_t>& aRight)
	{
		// Each byte by which one vector is longer counts as differing. Sizes 10 and 8 with equal
		// common bytes give 2.
		size_t differing = aLeft.size() > aRight.size() ? aLeft.size() - aRight.size() : aRight.size() - aLeft.size();
		for (size_t i = 0; i < std::min(aLeft.size(), aRight.size()); ++i)
			differing += aLeft[i] != aRight[i];
		return differing;
	}

	float HalfToFloat(uint16_t aHalf)
	{
		// Reads an IEEE half: 5 exponent bits with bias 15 and 10 mantissa bits. 0x3C00 has
		// exponent 15 and mantissa 0, giving ldexp(1024, 15 - 25) = 1.0.
		const int exponent = (aHalf >> 10) & 0x1f;
		const int mantissa = aHalf & 0x3ff;
		const float sign = (aHalf & 0x8000) ? -1.0f : 1.0f;
		if (exponent == 0)
			return sign * std::ldexp(float(mantissa), -24);
		if (exponent == 31)
			return sign * INFINITY;
		return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
	}

	// The log holds region names, "end" for each closed region, and "Set PSO: " entries. Only
	// regions opened at depth 0 are returned, in order, with nested ones skipped.
	std::vector<std::string> TopRegions(const std::vector<std::string>& aLog)
	{
		std::vector<std::string> regions;
		int depth = 0;
		for (const std::string& entry : aLog)
		{
			if (entry == "end")
				--depth;
			else if (entry.rfind("Set PSO: ", 0) != 0 && depth++ == 0)
				regions.push_back(entry);
		}
		return regions;
	}

	bool RegionHolds(const std::vector<std::string>& aLog, const std::string& aRegion, const char* aWhat)
	{
		int depth = 0;
		// The search starts at the first entry named aRegion and ends with that region's own
		// "end". If the region is missing, the loop never runs and the result is false.
		for (auto entry = std::find(aLog.begin(), aLog.end(), aRegion); entry != aLog.end(); ++entry)
		{
			// The region's own entry raised depth to 1, so depth falls back to 0 only at its
			// matching "end".
			if (*entry == "end" && --depth == 0)
				break;
			if (*entry != "end" && entry->rfind("Set PSO: ", 0) != 0)
				++depth;
			// The region's own name is tested too, so a prefix of aRegion matches at once.
			if (entry->rfind(aWhat, 0) == 0)
				return true;
		}
		return false;
	}

	std::vector<std::string> ForwardAndParticleEntries(const std::vector<std::string>& aLog)
	{
		// Returns the entries from "Forward" up to but not including "Post-processing". It is
		// empty without "Forward", and it runs to the log's end without "Post-processing".
		const auto from = std::find(aLog.begin(), aLog.end(), "Forward");
		const auto to = std::find(from, aLog.end(), "Post-processing");
		return {from, to};
	}

	void FrameTest::SetUpTestSuite()
	{
		// A failure here leaves theWindow null or theStarted false. SetUp then fails each test
		// with the SDL or graphics error instead of drawing.
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
			return;
		theWindow = SDL_CreateWindow("frame test", 0, 0, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		if (theWindow == nullptr)
			return;
		// The asset manager is started before the renderer is created and stopped after it is
		// destroyed.
		StartAssetManager();
		Renderer::Create();
		theStarted = Renderer::Get()->Init(theWindow);
		if (!theStarted)
			theError = Gfx::LastError();
	}

	void FrameTest::TearDownTestSuite()
	{
		Renderer::Destroy();
		StopAssetManager();
		if (theWindow)
			SDL_DestroyWindow(theWindow);
		theWindow = nullptr;
		theStarted = false;
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	void FrameTest::SetUp()
	{
		ASSERT_NE(theWindow, nullptr) << SDL_GetError();
		ASSERT_TRUE(theStarted) << theError;
		// A command list is needed per test. If it cannot be created, the test stops here.
		ASSERT_TRUE(Renderer::Get()->CreateCommandList("CommandList_0", myList));

		// Every test starts at (0, 400, -500) looking at the origin. Forward is (0, -0.625,
		// 0.781), and up = forward x right = (0, 0.781, 0.625).
		myCamera = Camera(90.0f, 1.0f, 10000.0f, Width, Height);
		const Vector3f position{0.0f, 400.0f, -500.0f};
		const Vector3f forward = (Vector3f{0.0f, 0.0f, 0.0f} - position).GetNormalized();
		const Vector3f right{1.0f, 0.0f, 0.0f};
		const Vector3f up = forward.Cross(right);
		// Rows are right, up, forward and position, so points map as row vectors, v * M, matching
		// AtWorld and the tests' view-direction reads.
		myCamera.SetTransform(
			Matrix(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, position.x, position.y, position.z, 1));
	}

	void FrameTest::TearDown()
	{
		// The renderer outlives each test, so switches a test changed are put back before the next
		// one.
		ResetSwitches();
		myItems.clear();
		myLights.clear();
		if (Renderer::Get() != nullptr && theStarted)
			myList.Begin();
	}

	void FrameTest::ResetSwitches()
	{
		Renderer* renderer = Renderer::Get();
		if (renderer == nullptr)
			return;
		// Cycling forward eventually returns the tonemapper and debug view to mode 0.
		while (renderer->GetTonemapMode() != 0)
			renderer->CycleTonemapper(true);
		while (renderer->GetDebugView() != 0)
			renderer->CycleDebugView(true);
		if (!renderer->IsBloomEnabled())
			renderer->ToggleBloom();
		if (!renderer->IsFXAAEnabled())
			renderer->ToggleFXAA();
		if (!renderer->IsSSAOEnabled())
			renderer->ToggleSSAO();
		renderer->SetDamageTime(0.0f);
		renderer->SetFadeValue(1.0f);
		renderer->SetAlertState(0.0f);
		renderer->SetInteractionTime(0.0f);
	}

	void FrameTest::ShowLinearScene()
	{
		Renderer* renderer = Renderer::Get();
		// Cycles backward to mode 3 and turns bloom off, so a probe's pixel is not lifted by light
		// bloom spreads from elsewhere.
		while (renderer->GetTonemapMode() != 3)
			renderer->CycleTonemapper(false);
		if (renderer->IsBloomEnabled())
			renderer->ToggleBloom();
	}

	void FrameTest::AddScene(float aCubeHalfSide, const char* aCubeName)
	{
		std::vector<MeshVertex> vertices;
		std::vector<uint32_t> indices;
		// Item 0 is the floor and item 1 the cube. Tests rely on this through myItems[1] and
		// myItems.back().
		AddFace(vertices, indices, {0, -1000, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1000.0f);
		AddItem(MakeMeshAsset("SM_Floor", vertices, indices), Matrix());
		// Raised by its half side, the cube's bottom rests on the floor at y = 0.
		AddItem(MakeCubeAsset(aCubeName, aCubeHalfSide), Matrix::CreateTranslation({0, aCubeHalfSide, 0}));
	}

	void FrameTest::AddItem(const std::shared_ptr<MeshAsset>& aMesh, const Matrix& aTransform)
	{
		// Each item gets its own Model, so setting a material on one item does not touch others
		// built from the same mesh.
		auto model = std::make_shared<Model>();
		model->Init(aMesh->GetName(), aMesh);
		auto item = std::make_unique<RenderItem>();
		item->myModel = model;
		item->myTransform = aTransform;
		myItems.push_back(std::move(item));
	}

	LightInstance& FrameTest::KeepLight(std::unique_ptr<LightInstance> aLight, float aIntensity)
	{
		aLight->myData.myColor[0] = aLight->myData.myColor[1] = aLight->myData.myColor[2] = 1.0f;
		aLight->myData.myIntensity = aIntensity;
		myLights.push_back(std::move(aLight));
		// The returned reference stays valid as myLights grows, because each light lives in its
		// own heap allocation.
		return *myLights.back();
	}

	LightInstance& FrameTest::AddDirectionalLight(const Vector3f& aDirection, float aIntensity)
	{
		auto light = std::make_unique<DirectionalLightInstance>();
		light->myCastsShadows = false;
		// The direction is normalized. (0.5, -1, 0) becomes (0.447, -0.894, 0).
		const Vector3f direction = aDirection.GetNormalized();
		light->myData.myDirection[0] = direction.x;
		light->myData.myDirection[1] = direction.y;
		light->myData.myDirection[2] = direction.z;
		LightInstance& kept = KeepLight(std::move(light), aIntensity);
		// Setup runs after colour and intensity are set by KeepLight.
		static_cast<DirectionalLightInstance&>(kept).Setup();
		return kept;
	}

	LightInstance& FrameTest::AddPointLight(const Vector3f& aPosition, float aRadius, float aIntensity)
	{
		auto light = std::make_unique<PointLightInstance>();
		PlaceLight(light->myData, aPosition, aRadius);
		LightInstance& kept = KeepLight(std::move(light), aIntensity);
		static_cast<PointLightInstance&>(kept).Setup();
		return kept;
	}

	LightInstance& FrameTest::AddShadowedDirectionalLight(const Vector3f& aDirection, float aIntensity)
	{
		// The light is built unshadowed, then switched to shadows and set up again. Its cascades
		// are marked pending.
		auto& light = static_cast<DirectionalLightInstance&>(AddDirectionalLight(aDirection, aIntensity));
		light.myCastsShadows = true;
		light.Setup();
		light.myCascadesPending = true;
		return light;
	}

	LightInstance& FrameTest::AddDirectionalLight(const Vector3f& aDirection, float aIntensity, bool aShadows)
	{
		return aShadows ? AddShadowedDirectionalLight(aDirection, aIntensity) : AddDirectionalLight(aDirection, aIntensity);
	}

	LightInstance& FrameTest::AddPlacedPointLight(const Vector3f& aPosition, float aRadius, float aIntensity, bool aShadows)
	{
		auto light = std::make_unique<PointLightInstance>();
		PlaceLight(light->myData, aPosition, aRadius);
		// The view is the inverse of the translation to the light's position, with no rotation.
		light->myData.myView = Matrix::CreateTranslation(aPosition).GetFastInverse();
		light->myCastsShadows = aShadows;
		// A small map keeps the test frames cheap. The spot light below uses 512.
		light->myShadowMapResolution = 256;
		LightInstance& kept = KeepLight(std::move(light), aIntensity);
		static_cast<PointLightInstance&>(kept).Setup();
		return kept;
	}

	LightInstance& FrameTest::AddDownwardSpotLight(const Vector3f& aPosition, float aRadius, float aIntensity, bool aShadows)
	{
		auto light = std::make_unique<SpotLightInstance>();
		// The rows make the light's z axis point down -y and its y axis along +z, matching the
		// direction of -1 in y set below.
		const Matrix world(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, aPosition.x, aPosition.y, aPosition.z, 1);
		PlaceLight(light->myData, aPosition, aRadius);
		light->myData.myDirection[1] = -1.0f;
		light->myData.myView = world.GetFastInverse();
		// Degrees to radians: 60 degrees is about 1.047 and 70 degrees about 1.222.
		light->myData.myInnerAngle = 60.0f * 3.1415927f / 180.0f;
		light->myData.myOuterAngle = 70.0f * 3.1415927f / 180.0f;
		light->myCastsShadows = aShadows;
		light->myShadowMapResolution = 512;
		LightInstance& kept = KeepLight(std::move(light), aIntensity);
		static_cast<SpotLightInstance&>(kept).Setup();
		return kept;
	}

	void FrameTest::DrawFrame(const std::function<void(RenderQueue&)>& aSubmit)
	{
		// Items go in first, in myItems order, then lights in myLights order, then whatever
		// aSubmit adds, such as animated models.
		myQueue.Clear();
		for (const std::unique_ptr<RenderItem>& item : myItems)
			myQueue.SubmitModel(item.get());
		for (const std::unique_ptr<LightInstance>& light : myLights)
			myQueue.SubmitLight(light.get());
		if (aSubmit)
			aSubmit(myQueue);
		myQueue.Prepare(myCamera.GetPosition());
		Renderer& renderer = *Renderer::Get();
		myList.Begin();
		renderer.BeginFrame(myList);
		renderer.RenderFrame(myList, myCamera, myQueue, 1.0f, 0.016f);
		// A failed finish or readback ends the frame before Present and fails the test.
		ASSERT_TRUE(myList.Finish());
		renderer.ExecuteCommandList(myList);
		ASSERT_TRUE(renderer.GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
			*renderer.GetTarget("BackBuffer")->myTexture, 0, myPixels));
		ASSERT_TRUE(renderer.GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
			*renderer.GetTarget("HDRBuffer")->myTexture, 0, mySceneTexels));
		renderer.Present();
	}

	void FrameTest::DrawOverlayFrame(const std::function<void(RenderQueue&)>& aSubmit, std::vector<std::string>* aLog)
	{
		myQueue.Clear();
		aSubmit(myQueue);
		myQueue.Prepare(myCamera.GetPosition());
		// An overlay frame must carry no scene content. Only what aSubmit adds is drawn, and the
		// log covers only the render call.
		ASSERT_FALSE(myQueue.HasSceneContent());
		Renderer& renderer = *Renderer::Get();
		myList.Begin();
		myList.SetAnnotationLog(aLog);
		renderer.RenderOverlayFrame(myList, myCamera, myQueue, 1.0f, 0.016f);
		myList.SetAnnotationLog(nullptr);
		ASSERT_TRUE(myList.Finish());
		renderer.ExecuteCommandList(myList);
		ASSERT_TRUE(renderer.GetDevice()->GetImmediateContext().GetExecutor()->ReadTexture(
			*renderer.GetTarget("BackBuffer")->myTexture, 0, myPixels));
		renderer.Present();
	}

	Pixel FrameTest::At(int aX, int aY) const
	{
		// Four bytes per pixel, row by row. Only the first three channels are returned.
		const size_t at = (size_t(aY) * Width + size_t(aX)) * 4;
		return {myPixels[at], myPixels[at + 1], myPixels[at + 2]};
	}

	Pixel FrameTest::AtWorld(const Vector3f& aPoint) const
	{
		const CommonUtilities::Vector4<float> clip =
			CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * myCamera.GetTransform().GetFastInverse() * myCamera.GetProjection();
		const int x = int((clip.x / clip.w + 1.0f) * 0.5f * Width);
		// Screen y grows downward, so clip y is flipped. NDC (0, 0) lands on pixel (Width / 2,
		// Height / 2).
		const int y = int((1.0f - clip.y / clip.w) * 0.5f * Height);
		EXPECT_TRUE(x >= 0 && x < Width && y >= 0 && y < Height) << "(" << aPoint.x << ", " << aPoint.y << ", " << aPoint.z << ") is off screen";
		// An off-screen point fails the test but still returns the nearest edge pixel.
		return At(std::clamp(x, 0, Width - 1), std::clamp(y, 0, Height - 1));
	}

	void PostProcessTest::SetUp()
	{
		FrameTest::SetUp();
		DrawFrame();
		// After one frame the skybox model is taken out, so post-processing tests see only their
		// own scene. TearDown puts it back.
		mySky = std::move(Renderer::Get()->GetSkyboxItem()->myModel);
	}

	void PostProcessTest::TearDown()
	{
		if (Renderer::Get() != nullptr)
			Renderer::Get()->GetSkyboxItem()->myModel = std::move(mySky);
		FrameTest::TearDown();
	}

	std::shared_ptr<MaterialInstanceAsset> PostProcessTest::TintLastItem(const char* aName)
	{
		std::shared_ptr<MaterialAsset> deferred = AssetManager::Get()->GetAsset<MaterialAsset>("M_Deferred_Default");
		if (!deferred || myItems.empty())
			return nullptr;
		auto probe = std::make_shared<MaterialInstanceAsset>();
		probe->SetParent(aName, deferred);
		// Returns nullptr when the default deferred material is missing, there is no item, or the
		// tint cannot be set. Otherwise the tinted instance goes on the last item's first
		// sub-mesh.
		if (!probe->GetMaterial().SetParameter("AlbedoTint", CommonUtilities::Vector4<float>(0.8f, 0.2f, 0.4f, 1.0f)))
			return nullptr;
		myItems.back()->myModel->SetMaterial(0, probe);
		return probe;
	}

	void PostProcessTest::DrawSceneColor(const std::array<float, 3>& aColor)
	{
		Texture& hdr = *Renderer::Get()->GetTarget("HDRBuffer");
		const std::array<float, 4> clear = {hdr.myClearColor[0], hdr.myClearColor[1], hdr.myClearColor[2], hdr.myClearColor[3]};
		// The HDR clear colour is swapped only for this frame, so every texel nothing covers holds
		// aColor. It is then restored.
		std::copy(aColor.begin(), aColor.end(), hdr.myClearColor);
		DrawFrame();
		std::copy(clear.begin(), clear.end(), hdr.myClearColor);
	}

	std::array<float, 3> PostProcessTest::SceneAt(int aX, int aY) const
	{
		// Eight bytes per texel: four little-endian 16-bit half channels, of which the first three
		// are decoded.
		const size_t at = (size_t(aY) * Width + size_t(aX)) * 8;
		std::array<float, 3> texel{};
		for (int c = 0; c < 3; ++c)
			texel[c] = HalfToFloat(uint16_t(mySceneTexels[at + 2 * c] | (mySceneTexels[at + 2 * c + 1] << 8)));
		return texel;
	}

	std::array<float, 3> PostProcessTest::SceneAtWorld(const Vector3f& aPoint) const
	{
		const CommonUtilities::Vector4<float> clip =
			CommonUtilities::Vector4<float>(aPoint.x, aPoint.y, aPoint.z, 1.0f) * myCamera.GetTransform().GetFastInverse() * myCamera.GetProjection();
		// Unlike AtWorld, an off-screen point is clamped silently.
		const int x = std::clamp(int((clip.x / clip.w + 1.0f) * 0.5f * Width), 0, Width - 1);
		const int y = std::clamp(int((1.0f - clip.y / clip.w) * 0.5f * Height), 0, Height - 1);
		return SceneAt(x, y);
	}

	void PostProcessTest::SetTonemapMode(uint8_t aMode)
	{
		while (Renderer::Get()->GetTonemapMode() != aMode)
			Renderer::Get()->CycleTonemapper(true);
	}

	void PostProcessTest::SetBloom(bool aOn)
	{
		if (Renderer::Get()->IsBloomEnabled() != aOn)
			Renderer::Get()->ToggleBloom();
	}

	void PostProcessTest::SetFXAA(bool aOn)
	{
		if (Renderer::Get()->IsFXAAEnabled() != aOn)
			Renderer::Get()->ToggleFXAA();
	}
}
