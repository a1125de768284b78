/*
 * Wraps FFmpeg decoding of one video stream. Open picks the stream and opens its codec.
 * DecodePacket reads packets until the codec hands back a picture, which ReceivePicture keeps in
 * myPicture. CopyFrame converts that picture to RGBA and copies its rows into the caller's memory,
 * and Seek jumps and flushes. The first picture's size holds for the whole stream.
 */
#include "Korvel/video/VideoDecoder.h"

#include "Korvel/video/FrameRate.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <fstream>

namespace Korvel
{
	namespace
	{
		// A rate with a zero part reads as 0, which ChooseFrameTime rejects; 30000/1001 gives
		// about 29.97.
		double RateOf(AVRational aRate)
		{
			return (aRate.num == 0 || aRate.den == 0) ? 0.0 : static_cast<double>(aRate.num) / aRate.den;
		}
	}

	VideoDecoder::~VideoDecoder()
	{
		// FFmpeg's free calls accept null, so members left unset by a failed Open are released
		// here too.
		av_free(myRgba);
		av_frame_free(&myPicture);
		av_frame_free(&myScratch);
		av_packet_free(&myPacket);
		avcodec_free_context(&myCodec);
		avformat_close_input(&myFormat);
		sws_freeContext(myScaler);
	}

	int VideoDecoder::Open(const std::filesystem::path& aPath, bool aWithAudio)
	{
		(void)aWithAudio;
		// The file is checked on its own so that an unreadable file gets its own status, apart
		// from FFmpeg failures.
		if (!std::ifstream(aPath, std::ios::binary))
			return FileNotReadable;
		if (avformat_open_input(&myFormat, aPath.string().c_str(), nullptr, nullptr) < 0)
			return FFmpegFailure;
		if (avformat_find_stream_info(myFormat, nullptr) >= 0)
		{
			// The last video stream of the file is the one played.
			for (unsigned i = 0; i < myFormat->nb_streams; ++i)
			{
				if (myFormat->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
					myStreamIndex = static_cast<int>(i);
			}
		}
		if (myStreamIndex < 0)
			return FFmpegFailure;
		AVStream* stream = myFormat->streams[myStreamIndex];
		const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
		if (!decoder)
			return FFmpegFailure;
		myCodec = avcodec_alloc_context3(decoder);
		if (!myCodec || avcodec_parameters_to_context(myCodec, stream->codecpar) < 0)
			return FFmpegFailure;
		// The codec is told the stream's time base because packet timestamps are given in it.
		myCodec->pkt_timebase = stream->time_base;
		if (avcodec_open2(myCodec, decoder, nullptr) != 0)
			return FFmpegFailure;
		myPicture = av_frame_alloc();
		myScratch = av_frame_alloc();
		myPacket = av_packet_alloc();
		if (!myPicture || !myScratch || !myPacket)
			return FFmpegFailure;
		return Ready;
	}

	bool VideoDecoder::ReceivePicture()
	{
		// A failed receive empties the frame it is given, so the last picture
		// is kept apart until a new one arrives.
		if (!myCodec || avcodec_receive_frame(myCodec, myScratch) < 0)
			return false;
		// A picture with no size or data is dropped, and the previous one is kept.
		if (myScratch->width <= 0 || myScratch->height <= 0 || !myScratch->data[0])
		{
			av_frame_unref(myScratch);
			return false;
		}
		av_frame_unref(myPicture);
		av_frame_move_ref(myPicture, myScratch);
		myGotPicture = true;
		if (myWidth == 0)
		{
			myWidth = myPicture->width;
			myHeight = myPicture->height;
		}
		return true;
	}

	int VideoDecoder::DecodePacket()
	{
		// Returns 0 when a picture arrived, and a negative code at the end of the input or on
		// error. After MaxPacketsPerCall reads without a picture, it returns the last read's
		// result, which is not negative.
		if (!myFormat || !myCodec)
			return AVERROR(EINVAL);
		// One packet may hold several pictures; hand out those first.
		if (ReceivePicture())
			return 0;
		int result = AVERROR_EOF;
		for (int packets = 0; packets < MaxPacketsPerCall; ++packets)
		{
			// Once draining, nothing more is read until Seek clears the flag, but the
			// ReceivePicture call above still hands out one held-back picture per call.
			if (myDraining)
				return AVERROR_EOF;
			result = av_read_frame(myFormat, myPacket);
			if (result < 0)
			{
				// The end of the input: the decoder still holds back a few
				// pictures, which come out once it is told.
				myDraining = true;
				avcodec_send_packet(myCodec, nullptr);
				if (ReceivePicture())
					return 0;
				return result;
			}
			const bool isVideo = myPacket->stream_index == myStreamIndex;
			if (isVideo)
				avcodec_send_packet(myCodec, myPacket); // a damaged packet decodes to nothing
			av_packet_unref(myPacket);
			if (isVideo && ReceivePicture())
				return result;
		}
		return result;
	}

	bool VideoDecoder::ConvertPicture()
	{
		if (!myGotPicture || myWidth <= 0 || myHeight <= 0)
			return false;
		// A stream may change its picture size or format midway; the scaler
		// follows the picture and always writes the first picture's size.
		myScaler = sws_getCachedContext(myScaler, myPicture->width, myPicture->height,
			static_cast<AVPixelFormat>(myPicture->format), myWidth, myHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
			nullptr, nullptr);
		if (!myScaler)
			return false;
		// Rows are aligned to 64 bytes: a width of 1000 gives 4000 bytes, rounded up to 4032.
		const int stride = FFALIGN(myWidth * 4, 64);
		if (!myRgba)
		{
			myRgba = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(stride) * myHeight + 64));
			if (!myRgba)
				return false;
		}
		uint8_t* planes[4] = {myRgba, nullptr, nullptr, nullptr};
		int strides[4] = {stride, 0, 0, 0};
		return sws_scale(myScaler, myPicture->data, myPicture->linesize, 0, myPicture->height, planes, strides) > 0;
	}

	bool VideoDecoder::CopyFrame(uint8_t* aDestination, uint32_t aRowPitch, int aTextureWidth, int aTextureHeight)
	{
		if (!myGotPicture || !aDestination)
			return false;
		const size_t rowBytes = static_cast<size_t>(myWidth) * 4;
		// Pictures larger than the texture, or rows wider than its pitch, are refused before any
		// conversion.
		if (myWidth > aTextureWidth || myHeight > aTextureHeight || aRowPitch < rowBytes)
			return false;
		if (!ConvertPicture())
			return false;
		const size_t stride = static_cast<size_t>(FFALIGN(myWidth * 4, 64));
		for (int row = 0; row < myHeight; ++row)
			std::memcpy(aDestination + static_cast<size_t>(row) * aRowPitch, myRgba + row * stride, rowBytes);
		++myPicturesWritten;
		return true;
	}

	bool VideoDecoder::Seek(int64_t aTimestamp, int aFlags)
	{
		if (!myFormat || !myCodec || av_seek_frame(myFormat, myStreamIndex, aTimestamp, aFlags) < 0)
			return false;
		// Flushing drops the codec's held pictures, and clearing the flag lets reading resume.
		// myPicture keeps the last picture until a new one arrives.
		avcodec_flush_buffers(myCodec);
		myDraining = false;
		return true;
	}

	float VideoDecoder::GetFrameTime() const
	{
		if (!myFormat || myStreamIndex < 0)
			return ChooseFrameTime(0.0, 0.0, 0.0);
		const AVStream* stream = myFormat->streams[myStreamIndex];
		// The codec's time base is inverted to get a rate: 1/25 gives 25.
		const double codecRate = myCodec ? RateOf(AVRational{myCodec->time_base.den, myCodec->time_base.num}) : 0.0;
		return ChooseFrameTime(RateOf(stream->avg_frame_rate), RateOf(stream->r_frame_rate), codecRate);
	}
}
