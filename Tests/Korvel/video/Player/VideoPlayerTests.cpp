// The video player on Mesa offscreen: loading, the playback clock, the end
// of a video with and without looping, rewinding, broken files, and the
// pictures that recorded frames carry to the GPU.
#include "Support/VideoTestSupport.h"

#include <Korvel/rendering/Texture.h>

using Korvel::Video;
using namespace VideoTest;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace
{
	// Runs Video on the offscreen renderer. StartGradient and Advance follow the call order a
	// layer uses.
	class VideoPlayer : public RendererFixture
	{
	protected:
		// Loads the gradient clip and starts it as a video layer would.
		void StartGradient(Video& aVideo, bool aLoop)
		{
			// ASSERT stops the test here, since this helper returns void.
			ASSERT_TRUE(aVideo.Load(Clip("Gradient.mov"), false));
			aVideo.SetLoop(aLoop);
			aVideo.Start();
			aVideo.Play();
		}

		// One frame of a layer: the clock advances, the texture refreshes.
		std::vector<uint8_t> Advance(Video& aVideo, float aSeconds)
		{
			// The clock advances first, then the texture is refreshed and read back.
			aVideo.Update(aSeconds);
			return Refresh(aVideo);
		}
	};
}

// No renderer exists in this test. Load must refuse with a message, and Update must then leave the
// clock at zero.
TEST(VideoPlayerWithoutRenderer, LoadIsRefusedWithALine)
{
	ASSERT_EQ(Korvel::Renderer::Get(), nullptr);
	Video video;
	CaptureStdout();
	EXPECT_FALSE(video.Load(Clip("Gradient.mov"), false));
	EXPECT_NE(GetCapturedStdout().find("before the renderer has a device"), std::string::npos);
	EXPECT_FALSE(video.IsLoaded());
	video.Start();
	video.Update(1.0f);
	EXPECT_EQ(video.GetClock(), 0.0f) << "no clock without a decoder";
}

TEST_F(VideoPlayer, LoadMakesADynamicPowerOfTwoTextureOnce)
{
	struct Case
	{
		const char* clip;
		int width, height, textureWidth, textureHeight;
		float frameTime;
	};
	// Texture sides round up to powers of two: 40x30 becomes 64x32, and 64x48 becomes 64x64.
	const Case cases[] = {
		{"Gradient.mov", 40, 30, 64, 32, 0.1f},
		{"TestSource.mp4", 64, 48, 64, 64, 0.04f},
	};
	for (const Case& c : cases)
	{
		Video video;
		ASSERT_TRUE(video.Load(Clip(c.clip), false)) << c.clip;
		EXPECT_EQ(video.GetWidth(), c.width);
		EXPECT_EQ(video.GetHeight(), c.height);
		EXPECT_EQ(video.GetTextureWidth(), c.textureWidth);
		EXPECT_EQ(video.GetTextureHeight(), c.textureHeight);
		EXPECT_FLOAT_EQ(video.GetFrameTime(), c.frameTime);
		EXPECT_EQ(video.GetState(), Video::Ready);
		EXPECT_FALSE(video.IsPlaying());
		EXPECT_EQ(video.GetClock(), 0.0f);
		EXPECT_EQ(video.GetPicturesWritten(), 0) << "the picture decoded at load is not shown";

		const Korvel::Texture* texture = video.GetTexture();
		ASSERT_NE(texture, nullptr);
		ASSERT_NE(texture->myShaderResourceView, nullptr);
		const Gfx::TextureDesc& desc = texture->myTexture->GetDesc();
		EXPECT_EQ(desc.width, uint32_t(c.textureWidth));
		EXPECT_EQ(desc.height, uint32_t(c.textureHeight));
		EXPECT_EQ(desc.format, Gfx::Format::R8G8B8A8_Unorm_Srgb);
		EXPECT_EQ(desc.usage, Gfx::Usage::Dynamic);
		EXPECT_EQ(desc.mipLevels, 1u);
		EXPECT_EQ(texture->myViewport.width, float(c.textureWidth));
		EXPECT_EQ(texture->myViewport.height, float(c.textureHeight));
		EXPECT_EQ(texture->myViewport.maxDepth, 1.0f);

		// A second load (a hot reload) changes nothing.
		EXPECT_FALSE(video.Load(Clip("FastStart.mp4"), false));
		EXPECT_EQ(video.GetTexture(), texture);
		EXPECT_EQ(video.GetWidth(), c.width);
	}
}

TEST_F(VideoPlayer, ClockTurnsIntoWholeFramesAndTheNewestPictureIsUploaded)
{
	Video video;
	StartGradient(video, false);
	// The first refresh after the start has nothing to rewind and no frame time.
	EXPECT_TRUE(video.IsRewindPending());
	Refresh(video);
	EXPECT_FALSE(video.IsRewindPending());
	EXPECT_EQ(video.GetPicturesWritten(), 0);

	// Half of the 0.1 s frame time does not reach a picture, so the clock keeps 0.05 s.
	Advance(video, 0.05f);
	EXPECT_EQ(video.GetPicturesWritten(), 0) << "half a frame time decodes nothing";
	EXPECT_FLOAT_EQ(video.GetClock(), 0.05f);

	// The first picture shown is the file's second: the first was decoded at load.
	EXPECT_TRUE(ShowsGradientFrame(Advance(video, 0.06f), 1));
	// 0.05 + 0.06 = 0.11 s. One frame time is used up, leaving 0.01 s.
	EXPECT_NEAR(video.GetClock(), 0.01f, 1e-5f);

	// Three frame times at once: frames 2 and 3 are skipped over, 4 is shown.
	EXPECT_TRUE(ShowsGradientFrame(Advance(video, 0.3f), 4));
	EXPECT_NEAR(video.GetClock(), 0.01f, 1e-5f);
	EXPECT_EQ(video.GetState(), Video::Playing);

	// Stopped: the clock stands still.
	video.Stop();
	EXPECT_EQ(video.GetState(), Video::Ended);
	EXPECT_FALSE(video.IsPlaying());
	video.Update(1.0f);
	EXPECT_NEAR(video.GetClock(), 0.01f, 1e-5f);
}

TEST_F(VideoPlayer, NonLoopingVideoEndsOnItsLastPictureAndRestartsFromTheStart)
{
	Video video;
	StartGradient(video, false);
	// Each 0.1 s advance shows the next picture, from 1 to 9.
	for (int frame = 1; frame < GradientFrames; ++frame)
	{
		ASSERT_TRUE(ShowsGradientFrame(Advance(video, 0.1f), frame));
		ASSERT_EQ(video.GetState(), Video::Playing);
	}
	// The advance after picture 9 finds the end and keeps picture 9 on the texture.
	EXPECT_TRUE(ShowsGradientFrame(Advance(video, 0.1f), 9)) << "the end keeps the last picture";
	EXPECT_EQ(video.GetState(), Video::Ended);
	EXPECT_FALSE(video.IsRewindPending());

	// A layer stops an ended video every frame; a start rewinds it.
	video.Stop();
	video.Stop();
	video.Start();
	video.Play();
	EXPECT_TRUE(ShowsGradientFrame(Refresh(video), 9)) << "the rewind shows the last picture once more";
	EXPECT_FALSE(video.IsRewindPending());
	// After the rewind, frames start again at 0.
	EXPECT_TRUE(ShowsGradientFrame(Advance(video, 0.1f), 0));
	EXPECT_TRUE(ShowsGradientFrame(Advance(video, 0.1f), 1));
}

TEST_F(VideoPlayer, LoopingVideoGoesBackToReadyAndResumesFromTheFirstPicture)
{
	Video video;
	StartGradient(video, true);
	for (int frame = 1; frame < GradientFrames; ++frame)
		ASSERT_TRUE(ShowsGradientFrame(Advance(video, 0.1f), frame));
	// At the end a looping video goes back to Ready, still playing and with a rewind pending,
	// rather than ending.
	Advance(video, 0.1f);
	EXPECT_EQ(video.GetState(), Video::Ready);
	EXPECT_TRUE(video.IsPlaying());
	EXPECT_TRUE(video.IsRewindPending());

	video.Play();
	// As after a manual restart, the rewind refresh shows picture 9 once more, and the second
	// round then begins at 0.
	EXPECT_TRUE(ShowsGradientFrame(Refresh(video), 9));
	for (int frame = 0; frame < GradientFrames; ++frame)
		ASSERT_TRUE(ShowsGradientFrame(Advance(video, 0.1f), frame)) << "second round";
	Advance(video, 0.1f);
	EXPECT_EQ(video.GetState(), Video::Ready) << "and it loops again";
}

TEST_F(VideoPlayer, FramesInFlightDrawThePicturesTheyRecorded)
{
	Video video;
	StartGradient(video, false);
	Refresh(video);
	// Three frames recorded before the render thread executes any of them.
	std::vector<std::unique_ptr<Korvel::GraphicsCommandList>> lists;
	// Three updates are recorded in three lists before any list runs.
	for (int i = 0; i < 3; ++i)
	{
		video.Update(0.1f);
		lists.push_back(BeginList());
		video.UpdateTexture(*lists.back());
	}
	// Executing the lists in order shows pictures 1, 2 and 3. Each list draws the picture current
	// when it was recorded, not the newest one.
	for (int i = 0; i < 3; ++i)
		EXPECT_TRUE(ShowsGradientFrame(ExecuteAndRead(*lists[i], video), i + 1)) << "frame in flight " << i;
}

TEST_F(VideoPlayer, MissingAndBrokenFilesGiveALineAndNoVideo)
{
	TempFiles files;
	std::vector<char> noIndex = ReadBytes(Clip("TestSource.mp4"));
	noIndex.resize(noIndex.size() / 2);
	// The missing file is reported as "cannot be read". The empty, text-filled and half files are
	// reported as having "no video stream".
	const std::pair<std::filesystem::path, const char*> cases[] = {
		{std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / "Missing.mp4", "cannot be read"},
		{files.Write("Empty.mp4", {}), "no video stream"},
		{files.Write("Text.mov", std::vector<char>(5000, 'x')), "no video stream"},
		{files.Write("NoIndex.mp4", noIndex), "no video stream"},
	};
	for (const auto& [path, reason] : cases)
	{
		Video video;
		CaptureStdout();
		EXPECT_FALSE(video.Load(path, false));
		const std::string output = GetCapturedStdout();
		// The message names the file and the reason.
		EXPECT_NE(output.find(path.filename().string()), std::string::npos) << output;
		EXPECT_NE(output.find(reason), std::string::npos) << output;
		EXPECT_FALSE(video.IsLoaded());
		EXPECT_EQ(video.GetTexture(), nullptr);
		// Every call on a video that failed to load leaves it without a texture, and Stop still
		// sets Ended.
		video.Start();
		video.Play();
		video.Update(0.2f);
		Refresh(video);
		video.Stop();
		EXPECT_EQ(video.GetState(), Video::Ended);
	}
}

TEST_F(VideoPlayer, TruncatedVideoPlaysWhatItHoldsAndEnds)
{
	TempFiles files;
	std::vector<char> bytes = ReadBytes(Clip("FastStart.mp4"));
	// Keeping two thirds of the clip leaves a playable start. Playback must end between 6 and 49
	// advances of 0.04 s, and the cap of 100 stops a video that never ends.
	bytes.resize(bytes.size() * 2 / 3);
	Video video;
	ASSERT_TRUE(video.Load(files.Write("Truncated.mp4", bytes), false));
	video.Start();
	video.Play();
	int frames = 0;
	while (video.GetState() != Video::Ended && frames < 100)
	{
		Advance(video, 0.04f);
		++frames;
	}
	EXPECT_EQ(video.GetState(), Video::Ended);
	EXPECT_GT(frames, 5);
	EXPECT_LT(frames, 50);
}
