#pragma once
// Plays a video file into a GPU texture: the splash screen, the loading
// screen and cutscenes. The layer that plays it feeds the playback clock
// with the frame time; while the frame is recorded on the main thread the
// renderer asks it to turn the clock into decoded pictures, which are
// written into a dynamic RGBA texture through that frame's command list.
//
// Each written picture travels inside the command list that wrote it, so a
// frame still waiting on the render thread draws the picture it recorded,
// whatever later frames write.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace Korvel
{
	class GraphicsCommandList;
	class Texture;
	class VideoDecoder;

	class Video
	{
	public:
		enum State : int32_t
		{
			Ready = 0,
			Playing = 1,
			Ended = 2,
		};

		Video();
		~Video();
		Video(const Video&) = delete;
		Video& operator=(const Video&) = delete;

		// Opens the file, decodes its first picture (which is not shown) and
		// makes the texture. False without a rendering device, when this
		// player already holds a video, or when the file cannot be opened or
		// decoded (a line on stdout names the file and the reason).
		bool Load(const std::filesystem::path& aPath, bool aWithAudio);

		// Play from the beginning: the next texture refresh rewinds first.
		void Start();
		void Play();
		// Ended, not playing, the stream sought back to its start.
		void Stop();
		// Advances the playback clock while playing and loaded.
		void Update(float aDeltaTime);
		// Turns whole frame times of the clock into decoded pictures, each
		// written into the texture through aList (which must be recording).
		void UpdateTexture(GraphicsCommandList& aList);

		// The texture record the renderer draws (null before a load).
		const Texture* GetTexture() const { return myTextureRecord.get(); }
		int32_t GetState() const { return myState; }
		bool IsPlaying() const { return myPlaying; }
		bool IsLoaded() const { return myDecoder != nullptr && myTextureRecord != nullptr; }
		bool GetLoop() const { return myLoop; }
		void SetLoop(bool aLoop) { myLoop = aLoop; }
		bool IsRewindPending() const { return myRewindPending; }
		float GetClock() const { return myClock; }
		int32_t GetWidth() const { return myWidth; }
		int32_t GetHeight() const { return myHeight; }
		int32_t GetTextureWidth() const { return myTextureWidth; }
		int32_t GetTextureHeight() const { return myTextureHeight; }
		// How long one frame lasts (0 before a load).
		float GetFrameTime() const;
		// Pictures written into the texture so far.
		int GetPicturesWritten() const;

		// 2 raised to the ceiling of log2(aSide): the smallest power of two
		// not below aSide (1 for sides below 2).
		static int32_t TextureSide(int32_t aSide);

	private:
		bool WritePicture(GraphicsCommandList& aList);

		// First: the renderer reads the texture record through the player.
		std::unique_ptr<Texture> myTextureRecord;
		std::unique_ptr<VideoDecoder> myDecoder;
		int32_t myWidth = 0;
		int32_t myHeight = 0;
		int32_t myTextureWidth = 0;
		int32_t myTextureHeight = 0;
		float myClock = 0.0f;
		int32_t myState = Ready;
		bool myPlaying = false;
		bool myLoop = false;
		bool myRewindPending = false;
	};
}
