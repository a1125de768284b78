#pragma once
// One open video file: demuxing, decoding one picture at a time and
// converting it to RGBA. Owned by a Video; main thread only.
#include <cstdint>
#include <filesystem>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Korvel
{
	class VideoDecoder
	{
	public:
		enum OpenStatus : int
		{
			Ready = 0,
			FFmpegFailure = 1,
			FileNotReadable = 2,
		};

		VideoDecoder() = default;
		~VideoDecoder();
		VideoDecoder(const VideoDecoder&) = delete;
		VideoDecoder& operator=(const VideoDecoder&) = delete;

		// Opens the file and its video stream's decoder. Audio is never
		// decoded: nothing would play it, so aWithAudio only asks for it.
		int Open(const std::filesystem::path& aPath, bool aWithAudio);

		// Reads until one picture is decoded: 0 or more when one was, negative
		// at the end of the file (after the decoder's held-back pictures) or
		// on a read error. At most MaxPacketsPerCall packets are read.
		int DecodePacket();

		// The last decoded picture as RGBA into the top-left corner of
		// aDestination, aRowPitch bytes apart per row; false (nothing written)
		// when the last decode produced no picture or the picture does not fit.
		bool CopyFrame(uint8_t* aDestination, uint32_t aRowPitch, int aTextureWidth, int aTextureHeight);

		// Seeks the video stream to aTimestamp (stream time base) and drops
		// what the decoder still holds; the last picture stays for CopyFrame.
		bool Seek(int64_t aTimestamp, int aFlags);

		// The frame time chosen from the stream's rates (see ChooseFrameTime).
		float GetFrameTime() const;

		// Size of the last decoded picture (the first decoded picture fixes
		// the RGBA output size; later pictures are scaled to it).
		int GetWidth() const { return myWidth; }
		int GetHeight() const { return myHeight; }
		bool HasPicture() const { return myGotPicture; }
		int GetPicturesWritten() const { return myPicturesWritten; }

		static constexpr int MaxPacketsPerCall = 10000;

	private:
		bool ReceivePicture();
		bool ConvertPicture();

		AVFormatContext* myFormat = nullptr;
		AVCodecContext* myCodec = nullptr;
		int myStreamIndex = -1;
		AVFrame* myPicture = nullptr;
		AVFrame* myScratch = nullptr;
		AVPacket* myPacket = nullptr;
		SwsContext* myScaler = nullptr;
		uint8_t* myRgba = nullptr;
		int myWidth = 0;
		int myHeight = 0;
		bool myGotPicture = false;
		bool myDraining = false;
		int myPicturesWritten = 0;
	};
}
