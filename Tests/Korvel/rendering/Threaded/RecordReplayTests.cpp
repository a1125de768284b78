// Frames recorded on one thread and executed on the render thread, with a
// loader thread creating and dropping GPU resources meanwhile, as the
// application, level loader and file watcher do.
#include "../Support/RendererStartup.h"

#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <queue>
#include <thread>

using namespace Korvel;

namespace
{
	// Hands recorded lists from the recording thread to the render thread.
	class Handoff
	{
	public:
		void Push(int aFrame)
		{
			std::lock_guard lock(myMutex);
			myFrames.push(aFrame);
			myReady.notify_one();
		}

		int Pop()
		{
			std::unique_lock lock(myMutex);
			myReady.wait(lock, [this] { return !myFrames.empty(); });
			const int frame = myFrames.front();
			myFrames.pop();
			return frame;
		}

	private:
		std::mutex myMutex;
		std::condition_variable myReady;
		std::queue<int> myFrames;
	};
}

TEST(RecordReplay, FramesRecordedOnOneThreadExecuteOnAnother)
{
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	SDL_Window* window = SDL_CreateWindow("threads", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	ASSERT_NE(window, nullptr) << SDL_GetError();
	KorvelTest::StartAssetManager();
	Renderer::Create();
	Renderer& renderer = *Renderer::Get();
	ASSERT_TRUE(renderer.Init(window));
	GraphicsDevice& device = renderer.GetGraphicsDevice();

	constexpr int FrameCount = 6;
	GraphicsCommandList lists[3];
	for (int i = 0; i < 3; ++i)
		ASSERT_TRUE(renderer.CreateCommandList("CommandList_" + std::to_string(i), lists[i]));

	Handoff recorded, freed;
	for (int i = 0; i < 3; ++i)
		freed.Push(i);
	std::atomic<bool> stopLoader{false};
	std::vector<uint32_t> seen(FrameCount, 0);

	// A loader thread keeps making and dropping textures and buffers.
	std::thread loader([&] {
		const float clear[4] = {0, 0, 0, 0};
		int made = 0;
		while (!stopLoader.load())
		{
			Texture texture;
			EXPECT_TRUE(device.CreateTexture("Loaded", 16, 16, uint32_t(Gfx::Format::R8G8B8A8_Unorm),
				TextureFlags::ShaderResource, texture, clear));
			Buffer buffer;
			EXPECT_TRUE(device.CreateDynamicVertexBuffer("Loaded", 64, 10, buffer));
			++made;
		}
		EXPECT_GT(made, 0);
	});

	std::thread render([&] {
		for (int i = 0; i < FrameCount; ++i)
		{
			const int frame = recorded.Pop();
			GraphicsCommandList& list = lists[frame % 3];
			renderer.ExecuteCommandList(list);
			// Read the frame's target back through a staging copy.
			Texture* target = renderer.GetTarget("FullScreenBuffer");
			Texture staging;
			const float clear[4] = {0, 0, 0, 0};
			ASSERT_TRUE(device.CreateTexture("Readback", target->myViewport.width, target->myViewport.height,
				uint32_t(Gfx::Format::R16G16B16A16_Float), TextureFlags::Staging, staging, clear));
			Gfx::Context& immediate = *device.GetImmediateContext();
			immediate.CopyResource(staging.myTexture, target->myTexture);
			Gfx::MappedSubresource mapped;
			ASSERT_TRUE(immediate.Map(staging.myTexture, 0, Gfx::MapType::Read, mapped));
			uint16_t half[4];
			std::memcpy(half, mapped.data, sizeof(half));
			immediate.Unmap(staging.myTexture, 0);
			seen[size_t(i)] = half[0];
			renderer.Present();
			freed.Push(frame % 3);
		}
	});

	// The recording thread: this one.
	for (int frame = 0; frame < FrameCount; ++frame)
	{
		const int slot = freed.Pop();
		GraphicsCommandList& list = lists[slot];
		list.Begin();
		Texture* target = renderer.GetTarget("FullScreenBuffer");
		// Each frame clears to its own colour: frame / 8 in red.
		target->myClearColor[0] = float(frame + 1) / 8.0f;
		list.ClearRenderTarget(*target);
		list.SetRenderTarget(target, nullptr);
		ASSERT_TRUE(list.Finish());
		recorded.Push(frame);
	}
	render.join();
	stopLoader.store(true);
	loader.join();

	// Half floats of n/8 for n = 1..6.
	const uint16_t expected[FrameCount] = {0x3000, 0x3400, 0x3600, 0x3800, 0x3900, 0x3A00};
	for (int i = 0; i < FrameCount; ++i)
		EXPECT_EQ(seen[size_t(i)], expected[i]) << "frame " << i;

	for (GraphicsCommandList& list : lists)
		list.Begin();
	Renderer::Destroy();
	KorvelTest::StopAssetManager();
	SDL_DestroyWindow(window);
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
