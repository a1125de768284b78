// A lit, shadowed level view compared with a stored picture of it: the
// renderer's speed work must leave the picture as it is. A stone floor,
// wooden crates (one of them skinned, its item out of view and its bone
// bringing it in) and a glowing crystal under a shadowed sun, a shadowed and a
// plain point light and a spot light, the sky above the horizon; default
// switches (tone mapping, bloom, FXAA, ambient occlusion). The meshes carry
// their own bounds, so what is left out of the view and the shadow maps is
// decided as in a level. The mean absolute difference of the 8-bit output
// may be at most 1 per channel, and only a few pixels may differ by more
// than a few levels: a lost shadow or crate changes few pixels by much.
//
// To make the reference again (only for a deliberate change of the picture):
//   KORVEL_WRITE_REFERENCE_IMAGES=1 ./RendererTests --gtest_filter='FrameTest.LitLevelViewMatchesTheReference'
// which writes Tests/Korvel/rendering/Renderer/Reference/LitLevelView.ppm
// (binary PPM, 320 x 180 RGB). A failing run writes the picture it drew to
// LitLevelView.actual.ppm in the working folder.
#include "FrameTestFixture.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/rendering/Renderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace KorvelTest;

namespace
{
	const std::filesystem::path ReferenceImageFolder = std::filesystem::path(KORVEL_SOURCE_DIR) / "Tests/Korvel/rendering/Renderer/Reference";

	// RGB of RGBA rows as a binary PPM, through a temporary beside the file.
	bool WritePpm(const std::filesystem::path& aPath, const std::vector<uint8_t>& aRgba, int aWidth, int aHeight)
	{
		const std::filesystem::path temporary = aPath.string() + ".tmp";
		{
			std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
			file << "P6\n" << aWidth << " " << aHeight << "\n255\n";
			for (size_t i = 0; i < size_t(aWidth) * size_t(aHeight); ++i)
				file.write(reinterpret_cast<const char*>(&aRgba.at(i * 4)), 3);
			if (!file.good())
				return false;
		}
		std::error_code error;
		std::filesystem::rename(temporary, aPath, error);
		return !error;
	}

	// The RGB bytes of a binary PPM of aWidth x aHeight; empty when the file is not one.
	std::vector<uint8_t> ReadPpm(const std::filesystem::path& aPath, int aWidth, int aHeight)
	{
		std::ifstream file(aPath, std::ios::binary);
		std::string magic;
		int width = 0, height = 0, maximum = 0;
		file >> magic >> width >> height >> maximum;
		file.get();
		if (!file || magic != "P6" || width != aWidth || height != aHeight || maximum != 255)
			return {};
		std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
		file.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
		return file.gcount() == std::streamsize(rgb.size()) ? rgb : std::vector<uint8_t>{};
	}
}

TEST_F(FrameTest, LitLevelViewMatchesTheReference)
{
	AssetManager& assets = *AssetManager::Get();
	const std::shared_ptr<MaterialAsset> stone = assets.GetAsset<MaterialAsset>("M_StoneFloor");
	const std::shared_ptr<MaterialAsset> wood = assets.GetAsset<MaterialAsset>("M_Wood");
	const std::shared_ptr<MaterialAsset> crystal = assets.GetAsset<MaterialAsset>("M_Crystal");
	ASSERT_TRUE(stone && wood && crystal);

	// A floor 2000 across and crates standing on it (a cube of side 100 with
	// its foot at the origin, scaled).
	std::vector<MeshVertex> vertices;
	std::vector<uint32_t> indices;
	AddFace(vertices, indices, {0, -1000, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1000.0f);
	AddItem(MakeBoundedMeshAsset("SM_LevelFloor", vertices, indices), Matrix());
	myItems.back()->myModel->SetMaterial(0, stone);
	vertices.clear();
	indices.clear();
	AddCube(vertices, indices, {0, 50, 0}, 50.0f);
	const std::shared_ptr<MeshAsset> crate = MakeBoundedMeshAsset("SM_LevelCrate", vertices, indices);
	struct Box
	{
		Vector3f position, scale;
		const std::shared_ptr<MaterialAsset>& material;
	};
	const Box boxes[] = {
		{{-300, 0, 100}, {1, 1, 1}, wood},
		{{-180, 0, 180}, {0.7f, 1.6f, 0.7f}, wood},
		{{200, 0, 0}, {1.4f, 0.8f, 1.4f}, wood},
		{{60, 0, 420}, {1, 2.2f, 1}, wood},
		{{-40, 0, -150}, {0.4f, 0.4f, 0.4f}, crystal},
	};
	for (const Box& box : boxes)
	{
		const Matrix place(box.scale.x, 0, 0, 0, 0, box.scale.y, 0, 0, 0, 0, box.scale.z, 0, box.position.x, box.position.y, box.position.z, 1);
		AddItem(crate, place);
		myItems.back()->myModel->SetMaterial(0, box.material);
	}
	// A skinned crate placed by its bone at (330, 0, -260), its item out of
	// view behind the camera.
	AnimatedRenderItem skinned;
	skinned.model = std::make_shared<AnimatedModel>();
	skinned.model->Init("LevelSkinnedCrate", MakeSkinnedMeshAsset("SK_LevelCrate", vertices, indices));
	skinned.model->SetMaterial(0, wood);
	skinned.world = Matrix::CreateTranslation({-2000, 0, -6000});
	skinned.bones[0] = Matrix(0.8f, 0, 0, 0, 0, 1.3f, 0, 0, 0, 0, 0.8f, 0, 330 + 2000, 0, -260 + 6000, 1);
	// A low, strong sun: long shadows reaching towards the camera.
	AddShadowedDirectionalLight({0.5f, -0.5f, -0.7f}, 2.0f);
	AddPlacedPointLight({-150.0f, 120.0f, 0.0f}, 600.0f, 60000.0f, true);
	AddPointLight({-350.0f, 60.0f, -300.0f}, 450.0f, 50000.0f);
	AddDownwardSpotLight({150.0f, 300.0f, -300.0f}, 600.0f, 150000.0f, false);

	// A camera low over the floor's near edge: the sky fills the upper part.
	const Vector3f position{0.0f, 300.0f, -750.0f};
	const Vector3f forward = (Vector3f{0.0f, 40.0f, 200.0f} - position).GetNormalized();
	const Vector3f right{1.0f, 0.0f, 0.0f};
	const Vector3f up = forward.Cross(right);
	myCamera.SetTransform(Matrix(right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, position.x, position.y,
		position.z, 1));

	// Bloom mixes in the last frame's: the second of two equal frames depends
	// on nothing drawn before.
	const auto submit = [&](RenderQueue& aQueue) { aQueue.SubmitAnimatedModel(&skinned); };
	DrawFrame(submit);
	DrawFrame(submit);
	ASSERT_EQ(myPixels.size(), size_t(Width) * Height * 4);

	const std::filesystem::path reference = ReferenceImageFolder / "LitLevelView.ppm";
	if (const char* write = std::getenv("KORVEL_WRITE_REFERENCE_IMAGES"); write != nullptr && std::string(write) == "1")
	{
		std::filesystem::create_directories(ReferenceImageFolder);
		ASSERT_TRUE(WritePpm(reference, myPixels, Width, Height)) << "cannot write " << reference;
		GTEST_SKIP() << "wrote " << reference;
	}
	const std::vector<uint8_t> expected = ReadPpm(reference, Width, Height);
	ASSERT_FALSE(expected.empty()) << reference << " is missing or not a " << Width << " x " << Height << " binary PPM";

	// A pixel "differs" when a channel is off by more than FewLevels.
	constexpr int FewLevels = 8;
	constexpr size_t MostDiffering = Width * Height / 500;
	double sum[3] = {};
	int largest = 0;
	size_t differing = 0;
	for (size_t i = 0; i < size_t(Width) * Height; ++i)
	{
		int pixelLargest = 0;
		for (size_t c = 0; c < 3; ++c)
		{
			const int difference = std::abs(int(myPixels[i * 4 + c]) - int(expected[i * 3 + c]));
			sum[c] += difference;
			pixelLargest = std::max(pixelLargest, difference);
		}
		largest = std::max(largest, pixelLargest);
		differing += pixelLargest > FewLevels;
	}
	bool same = differing <= MostDiffering;
	EXPECT_LE(differing, MostDiffering) << "pixels off by more than " << FewLevels << " levels (largest difference " << largest << ")";
	for (size_t c = 0; c < 3; ++c)
	{
		const double mean = sum[c] / double(Width * Height);
		EXPECT_LE(mean, 1.0) << "channel " << c << ": mean absolute difference " << mean << " (largest of any channel " << largest << ")";
		same = same && mean <= 1.0;
	}
	if (!same)
		WritePpm("LitLevelView.actual.ppm", myPixels, Width, Height);
}
