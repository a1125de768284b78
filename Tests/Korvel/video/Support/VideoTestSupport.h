#pragma once
// A hidden window with the renderer for the video tests (Mesa offscreen),
// the paths of the clips made at build time, and a texture refresh that
// records, executes and reads back one command list.
#include "Support/RendererStartup.h"

#include <Korvel/rendering/GraphicsCommandList.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/video/Video.h>

#include <Platform/Graphics/GLExecutor.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace VideoTest
{
	inline std::filesystem::path Clip(const char* aName) { return std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / aName; }

	// The gradient clip: texel (x, y) of frame n.
	constexpr int GradientWidth = 40;
	constexpr int GradientHeight = 30;
	constexpr int GradientFrames = 10;

	// Files written by a test into a folder of its own, removed afterwards.
	class TempFiles
	{
	public:
		TempFiles()
			: myFolder(std::filesystem::temp_directory_path() / ("korvel_video_" + std::to_string(::getpid())))
		{
			std::filesystem::create_directories(myFolder);
		}
		~TempFiles()
		{
			std::error_code ignored;
			std::filesystem::remove_all(myFolder, ignored);
		}
		TempFiles(const TempFiles&) = delete;
		TempFiles& operator=(const TempFiles&) = delete;

		std::filesystem::path Write(const std::string& aName, const std::vector<char>& aBytes)
		{
			const auto path = myFolder / aName;
			std::ofstream(path, std::ios::binary).write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
			return path;
		}

	private:
		std::filesystem::path myFolder;
	};

	inline std::vector<char> ReadBytes(const std::filesystem::path& aPath)
	{
		std::ifstream file(aPath, std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

	class RendererFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
			myWindow = SDL_CreateWindow("video test", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			KorvelTest::StartAssetManager();
			Korvel::Renderer::Create();
			ASSERT_TRUE(Korvel::Renderer::Get()->Init(myWindow)) << Gfx::LastError();
		}

		void TearDown() override
		{
			Korvel::Renderer::Destroy();
			KorvelTest::StopAssetManager();
			if (myWindow)
				SDL_DestroyWindow(myWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		// A recording command list.
		std::unique_ptr<Korvel::GraphicsCommandList> BeginList()
		{
			auto list = std::make_unique<Korvel::GraphicsCommandList>();
			EXPECT_TRUE(Korvel::Renderer::Get()->CreateCommandList("VideoTestList", *list));
			list->Begin();
			return list;
		}

		// Finishes and executes aList, then reads the video's texture back.
		std::vector<uint8_t> ExecuteAndRead(Korvel::GraphicsCommandList& aList, const Korvel::Video& aVideo)
		{
			EXPECT_TRUE(aList.Finish());
			Korvel::Renderer& renderer = *Korvel::Renderer::Get();
			renderer.ExecuteCommandList(aList);
			std::vector<uint8_t> bytes;
			if (aVideo.GetTexture())
			{
				Gfx::Context* context = renderer.GetGraphicsDevice().GetImmediateContext();
				EXPECT_TRUE(context->GetExecutor()->ReadTexture(*aVideo.GetTexture()->myTexture, 0, bytes));
			}
			renderer.Present();
			return bytes;
		}

		// One texture refresh in its own command list; the texture afterwards.
		std::vector<uint8_t> Refresh(Korvel::Video& aVideo)
		{
			auto list = BeginList();
			aVideo.UpdateTexture(*list);
			return ExecuteAndRead(*list, aVideo);
		}

		SDL_Window* myWindow = nullptr;
	};

	inline std::array<int, 4> Texel(const std::vector<uint8_t>& aBytes, int aTextureWidth, int aX, int aY)
	{
		const size_t at = (size_t(aY) * aTextureWidth + aX) * 4;
		if (at + 4 > aBytes.size())
			return {-1, -1, -1, -1};
		return {aBytes[at], aBytes[at + 1], aBytes[at + 2], aBytes[at + 3]};
	}

	// Whether the texture (64 wide) shows gradient frame aFrame in its
	// top-left 40x30 texels and zero around it; the first mismatch otherwise.
	inline ::testing::AssertionResult ShowsGradientFrame(const std::vector<uint8_t>& aBytes, int aFrame)
	{
		if (aBytes.size() != 64u * 32u * 4u)
			return ::testing::AssertionFailure() << "texture of " << aBytes.size() << " bytes";
		for (int y = 0; y < 32; ++y)
		{
			for (int x = 0; x < 64; ++x)
			{
				const bool inside = x < GradientWidth && y < GradientHeight;
				const std::array<int, 4> expected = inside ? std::array<int, 4>{20 * aFrame, 6 * x, 8 * y, 255} : std::array<int, 4>{0, 0, 0, 0};
				const std::array<int, 4> actual = Texel(aBytes, 64, x, y);
				if (actual != expected)
					return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") is " << actual[0] << "," << actual[1]
														 << "," << actual[2] << "," << actual[3] << " instead of frame " << aFrame;
			}
		}
		return ::testing::AssertionSuccess();
	}
}
