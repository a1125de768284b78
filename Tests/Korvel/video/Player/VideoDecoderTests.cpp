// The decoder on the clips made at build time: picture counts including the
// pictures a decoder holds back, RGBA conversion, row pitch and seeking.
#include "Support/VideoTestSupport.h"

#include <Korvel/video/VideoDecoder.h>

#include <cstring>

using Korvel::VideoDecoder;
using namespace VideoTest;

namespace
{
	// Counts decode calls that return zero or more. The first negative return marks the end, and
	// the cap of 1000 stops a decoder that never ends.
	int CountPictures(VideoDecoder& aDecoder)
	{
		int pictures = 0;
		while (aDecoder.DecodePacket() >= 0 && pictures < 1000)
			++pictures;
		return pictures;
	}

	// The red channel of texel (0, 0) of the decoder's picture.
	int GradientFrameOf(VideoDecoder& aDecoder)
	{
		// The 64 by 32 RGBA buffer matches the gradient clip's power-of-two texture.
		std::vector<uint8_t> texels(64 * 32 * 4);
		// A failed copy returns -1, a value no frame index can have.
		if (!aDecoder.CopyFrame(texels.data(), 64 * 4, 64, 32))
			return -1;
		// The red channel is 20 times the frame index, so division recovers it: for example, 180 /
		// 20 gives frame 9.
		return texels[0] / 20;
	}
}

TEST(VideoDecoder, EveryPictureOfTheFileComesOutOnceInOrder)
{
	struct Case
	{
		const char* clip;
		int pictures;
		float frameTime;
		int width, height;
	};
	const Case cases[] = {
		{"Gradient.mov", GradientFrames, 0.1f, GradientWidth, GradientHeight},
		{"TestSource.mp4", 50, 0.04f, 64, 48}, // B-frames: the last pictures come out at the end
		{"FastStart.mp4", 50, 0.04f, 64, 48},
	};
	for (const Case& c : cases)
	{
		VideoDecoder decoder;
		ASSERT_EQ(decoder.Open(Clip(c.clip), false), VideoDecoder::Ready) << c.clip;
		// A frame time of 0.1 s is 10 pictures a second, and 0.04 s is 25.
		EXPECT_FLOAT_EQ(decoder.GetFrameTime(), c.frameTime) << c.clip;
		EXPECT_EQ(CountPictures(decoder), c.pictures) << c.clip;
		EXPECT_EQ(decoder.GetWidth(), c.width);
		EXPECT_EQ(decoder.GetHeight(), c.height);
		// Once decoding has returned negative, further calls stay negative, and the last picture
		// is still available to copy.
		EXPECT_LT(decoder.DecodePacket(), 0) << "the end stays the end";
		EXPECT_TRUE(decoder.HasPicture()) << "the last picture stays";
	}

	VideoDecoder gradient;
	ASSERT_EQ(gradient.Open(Clip("Gradient.mov"), false), VideoDecoder::Ready);
	// Each successful decode yields the next frame, from 0 to 9, with none skipped or repeated.
	for (int frame = 0; frame < GradientFrames; ++frame)
	{
		ASSERT_GE(gradient.DecodePacket(), 0);
		EXPECT_EQ(GradientFrameOf(gradient), frame);
	}
}

TEST(VideoDecoder, SeekingBackRestartsFromTheFirstPictureAfterTheEnd)
{
	VideoDecoder decoder;
	ASSERT_EQ(decoder.Open(Clip("Gradient.mov"), false), VideoDecoder::Ready);
	// After the last picture, the held picture is frame 9.
	EXPECT_EQ(CountPictures(decoder), GradientFrames);
	EXPECT_EQ(GradientFrameOf(decoder), 9);
	ASSERT_TRUE(decoder.Seek(0, 1));
	EXPECT_EQ(GradientFrameOf(decoder), 9) << "the picture decoded last survives the seek";
	ASSERT_GE(decoder.DecodePacket(), 0);
	EXPECT_EQ(GradientFrameOf(decoder), 0);
	// One fewer than the clip holds, because frame 0 was already decoded above.
	EXPECT_EQ(CountPictures(decoder), GradientFrames - 1);

	VideoDecoder h264;
	ASSERT_EQ(h264.Open(Clip("TestSource.mp4"), false), VideoDecoder::Ready);
	// Twenty decodes into the clip, the decoder may be holding pictures back. After the seek,
	// exactly 50 come out, so none of those held pictures are delivered.
	for (int i = 0; i < 20; ++i)
		ASSERT_GE(h264.DecodePacket(), 0);
	ASSERT_TRUE(h264.Seek(0, 1));
	EXPECT_EQ(CountPictures(h264), 50) << "nothing held from before the seek comes out";
}

TEST(VideoDecoder, RowsFollowTheDestinationPitch)
{
	VideoDecoder decoder;
	ASSERT_EQ(decoder.Open(Clip("Gradient.mov"), false), VideoDecoder::Ready);
	std::vector<uint8_t> empty(64 * 32 * 4, 0xAB);
	// Nothing has been decoded yet, so there is no picture to copy.
	EXPECT_FALSE(decoder.CopyFrame(empty.data(), 64 * 4, 64, 32)) << "nothing decoded yet";
	ASSERT_GE(decoder.DecodePacket(), 0);
	// The second decode gives frame 1, whose red channel is 20.
	ASSERT_GE(decoder.DecodePacket(), 0); // frame 1

	// A pitch wider than the texture's rows (drivers pad rows).
	constexpr uint32_t pitch = 300;
	std::vector<uint8_t> texels(pitch * 32, 0xAB);
	ASSERT_TRUE(decoder.CopyFrame(texels.data(), pitch, 64, 32));
	for (int y = 0; y < 32; ++y)
	{
		for (uint32_t byte = 0; byte < pitch; ++byte)
		{
			const uint8_t value = texels[y * pitch + byte];
			// Each texel is four bytes. With 40 picture texels per row, bytes 0 to 159 are
			// picture, and bytes 160 to 299 are padding that must keep 0xAB.
			const int x = int(byte / 4);
			if (y < GradientHeight && x < GradientWidth)
			{
				// For frame 1 the texel is red 20, green 6x and blue 8y with full alpha. For
				// example, texel (10, 2) is {20, 60, 16, 255}.
				const int expected[4] = {20, 6 * x, 8 * y, 255};
				ASSERT_EQ(value, expected[byte % 4]) << "x " << x << " y " << y;
			}
			else
				ASSERT_EQ(value, 0xAB) << "byte " << byte << " of row " << y << " is not the picture's";
		}
	}
	// Only the one successful copy counts as a written picture.
	EXPECT_EQ(decoder.GetPicturesWritten(), 1);

	// Destinations the picture does not fit are left alone.
	std::vector<uint8_t> small(64 * 32 * 4, 0xAB);
	// A pitch of 100 bytes is below the 160 bytes of one 40-texel row.
	EXPECT_FALSE(decoder.CopyFrame(small.data(), 100, 64, 32)) << "pitch below a picture row";
	// The width of 32 is below the picture's 40, and in the next case the height of 16 is below
	// its 30. All three copies fail before any byte is written.
	EXPECT_FALSE(decoder.CopyFrame(small.data(), 64 * 4, 32, 32)) << "texture narrower than the picture";
	EXPECT_FALSE(decoder.CopyFrame(small.data(), 64 * 4, 64, 16)) << "texture lower than the picture";
	EXPECT_EQ(small, std::vector<uint8_t>(64 * 32 * 4, 0xAB));
	EXPECT_EQ(decoder.GetPicturesWritten(), 1);
}

TEST(VideoDecoder, UnreadableAndBrokenFilesAreRefused)
{
	struct Case
	{
		const char* name;
		std::vector<char> bytes;
		int status;
	};
	TempFiles files;
	// Only the first half of a valid clip is kept, which the decoder must refuse.
	std::vector<char> halfIndexAtEnd = ReadBytes(Clip("TestSource.mp4"));
	halfIndexAtEnd.resize(halfIndexAtEnd.size() / 2);
	const Case cases[] = {
		{"Empty.mp4", {}, VideoDecoder::FFmpegFailure},
		{"Text.mp4", std::vector<char>(4000, 'x'), VideoDecoder::FFmpegFailure},
		{"NoIndex.mp4", halfIndexAtEnd, VideoDecoder::FFmpegFailure},
	};
	for (const Case& c : cases)
	{
		VideoDecoder decoder;
		// Each broken file opens with an FFmpeg failure. Decoding and copying then both fail on
		// the refused decoder.
		EXPECT_EQ(decoder.Open(files.Write(c.name, c.bytes), false), c.status) << c.name;
		EXPECT_LT(decoder.DecodePacket(), 0) << c.name;
		std::vector<uint8_t> texels(64 * 4 * 32);
		EXPECT_FALSE(decoder.CopyFrame(texels.data(), 64 * 4, 64, 32));
	}
	VideoDecoder missing;
	// A path that does not exist gives a separate status from a file that exists but is unusable.
	EXPECT_EQ(missing.Open(std::filesystem::path(KORVEL_VIDEO_CLIP_DIR) / "Missing.mp4", false), VideoDecoder::FileNotReadable);
	EXPECT_LT(missing.DecodePacket(), 0);
	EXPECT_FALSE(missing.Seek(0, 1));
	// A decoder that never opened reports the default frame time of 1/30 s.
	EXPECT_FLOAT_EQ(missing.GetFrameTime(), 1.0f / 30.0f);
}
