/*
 * Decodes a whole audio file with FFmpeg into one SoundData of interleaved float stereo at
 * Mixer::SampleRate. Decoder::Open opens the container, picks the best audio stream, opens its
 * codec and sets up a resampler to packed float at the mixer rate, in mono for a mono source and
 * stereo otherwise. DecodeAll then feeds the stream's packets to the codec and sends each decoded
 * frame through Convert. It flushes codec and resampler and finally widens mono data to stereo.
 * The deleters let each unique_ptr free its FFmpeg object on any early return.
 */
#include <Platform/Audio/SoundDecoder.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace FMOD
{
    namespace
    {
        struct FormatCloser
        {
            void operator()(AVFormatContext* aContext) const { avformat_close_input(&aContext); }
        };
        struct CodecFreer
        {
            void operator()(AVCodecContext* aContext) const { avcodec_free_context(&aContext); }
        };
        struct ResamplerFreer
        {
            void operator()(SwrContext* aContext) const { swr_free(&aContext); }
        };
        struct FrameFreer
        {
            void operator()(AVFrame* aFrame) const { av_frame_free(&aFrame); }
        };
        struct PacketFreer
        {
            void operator()(AVPacket* aPacket) const { av_packet_free(&aPacket); }
        };

        class Decoder
        {
        public:
            bool Open(const std::string& aPath)
            {
                AVFormatContext* format = nullptr;
                // format goes to myFormat only after a successful open. From then on every early
                // return leaves closing it to the unique_ptr.
                if (avformat_open_input(&format, aPath.c_str(), nullptr, nullptr) < 0)
                {
                    return false;
                }
                myFormat.reset(format);
                if (avformat_find_stream_info(format, nullptr) < 0)
                {
                    return false;
                }
                const AVCodec* codec = nullptr;
                // Gives the stream index or a negative error, and sets codec to a decoder for that
                // stream; both are required.
                myStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
                if (myStream < 0 || !codec)
                {
                    return false;
                }
                myCodec.reset(avcodec_alloc_context3(codec));
                if (!myCodec || avcodec_parameters_to_context(myCodec.get(), format->streams[myStream]->codecpar) < 0)
                {
                    return false;
                }
                // The decoder trims a stream's leading padding (Vorbis, AAC)
                // by timestamps in this base; without it each file printed a
                // warning on its first packet.
                myCodec->pkt_timebase = format->streams[myStream]->time_base;
                if (avcodec_open2(myCodec.get(), codec, nullptr) < 0)
                {
                    return false;
                }
                // A source with an unspecified channel order gets the default layout for its
                // channel count, so the resampler has a layout to map from.
                if (myCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                {
                    av_channel_layout_default(&myCodec->ch_layout, myCodec->ch_layout.nb_channels);
                }
                // A mono source is resampled as it is and then copied to both
                // sides, keeping its level on each (a rematrix would lower it).
                myMono = myCodec->ch_layout.nb_channels == 1;
                AVChannelLayout target = AV_CHANNEL_LAYOUT_STEREO;
                if (myMono)
                {
                    target = AV_CHANNEL_LAYOUT_MONO;
                }
                SwrContext* resampler = nullptr;
                // Output is packed float at Mixer::SampleRate. Input layout, format and rate come
                // from the opened codec, so any source rate is converted.
                if (swr_alloc_set_opts2(&resampler, &target, AV_SAMPLE_FMT_FLT, Mixer::SampleRate,
                                        &myCodec->ch_layout, myCodec->sample_fmt, myCodec->sample_rate, 0,
                                        nullptr) < 0)
                {
                    return false;
                }
                // Owned before swr_init runs, so a failed init still frees the context.
                myResampler.reset(resampler);
                return swr_init(resampler) >= 0;
            }

            bool DecodeAll(SoundData& aOut)
            {
                std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
                std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
                if (!packet || !frame)
                {
                    return false;
                }
                while (av_read_frame(myFormat.get(), packet.get()) >= 0)
                {
                    const bool ours = packet->stream_index == myStream;
                    // Packets of other streams are dropped unsent. Each packet is unreferenced
                    // right after sending, so the one AVPacket is reused for the next read.
                    const int sent = ours ? avcodec_send_packet(myCodec.get(), packet.get()) : 0;
                    av_packet_unref(packet.get());
                    if (sent < 0 && sent != AVERROR(EAGAIN))
                    {
                        return false;
                    }
                    if (ours && !Drain(frame.get(), aOut))
                    {
                        return false;
                    }
                }
                // A null packet puts the codec into draining mode, so the next Drain collects its
                // last frames and ends at AVERROR_EOF.
                avcodec_send_packet(myCodec.get(), nullptr);
                if (!Drain(frame.get(), aOut))
                {
                    return false;
                }
                // The resampler keeps samples back for filtering, and a null input pushes those
                // out.
                if (!Convert(nullptr, 0, aOut))
                {
                    return false;
                }
                if (myMono)
                {
                    const std::size_t frames = aOut.mySamples.size();
                    aOut.mySamples.resize(frames * 2);
                    // Widened in place from the last frame down. Sample i moves to 2i and 2i+1,
                    // never below i, so no unread sample is overwritten. Example: [a, b, c]
                    // becomes [a, a, b, b, c, c], with c written first.
                    for (std::size_t i = frames; i-- > 0;)
                    {
                        aOut.mySamples[2 * i] = aOut.mySamples[2 * i + 1] = aOut.mySamples[i];
                    }
                }
                return true;
            }

        private:
            // Pulls frames until the codec needs more input (EAGAIN) or is fully drained (EOF),
            // converting each one.
            bool Drain(AVFrame* aFrame, SoundData& aOut)
            {
                for (;;)
                {
                    const int received = avcodec_receive_frame(myCodec.get(), aFrame);
                    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                    {
                        return true;
                    }
                    if (received < 0)
                    {
                        return false;
                    }
                    const bool converted =
                        Convert(const_cast<const uint8_t**>(aFrame->extended_data), aFrame->nb_samples, aOut);
                    // The frame is unreferenced before the result is checked, so it is clean for
                    // the next receive either way.
                    av_frame_unref(aFrame);
                    if (!converted)
                    {
                        return false;
                    }
                }
            }

            // Appends converted samples (one channel for a mono source, else
            // two). A null input flushes what the resampler still holds.
            bool Convert(const uint8_t** aInput, int aSampleCount, SoundData& aOut)
            {
                for (;;)
                {
                    // An upper bound for this input plus what the resampler still buffers. The
                    // vector grows by that much and then shrinks to what swr_convert actually
                    // made.
                    const int room = swr_get_out_samples(myResampler.get(), aSampleCount);
                    if (room < 0)
                    {
                        return false;
                    }
                    if (room == 0)
                    {
                        return true;
                    }
                    const std::size_t channels = myMono ? 1 : 2;
                    const std::size_t start = aOut.mySamples.size();
                    aOut.mySamples.resize(start + static_cast<std::size_t>(room) * channels);
                    // Packed float output has a single plane, so one pointer to the new end of the
                    // vector is enough.
                    uint8_t* out = reinterpret_cast<uint8_t*>(aOut.mySamples.data() + start);
                    const int made = swr_convert(myResampler.get(), &out, room, aInput, aSampleCount);
                    if (made < 0)
                    {
                        aOut.mySamples.resize(start);
                        return false;
                    }
                    aOut.mySamples.resize(start + static_cast<std::size_t>(made) * channels);
                    // Real input needs one pass. A flush repeats with no input until a pass yields
                    // nothing.
                    if (aInput || made == 0)
                    {
                        return true;
                    }
                    aSampleCount = 0;
                }
            }

            std::unique_ptr<AVFormatContext, FormatCloser> myFormat;
            std::unique_ptr<AVCodecContext, CodecFreer> myCodec;
            std::unique_ptr<SwrContext, ResamplerFreer> myResampler;
            int myStream = -1;
            bool myMono = false;
        };
    }

    std::shared_ptr<const SoundData> DecodeSoundFile(const std::string& aPath)
    {
        Decoder decoder;
        auto data = std::make_shared<SoundData>();
        // An empty result is also refused, so a caller never gets a sound with zero frames.
        if (!decoder.Open(aPath) || !decoder.DecodeAll(*data) || data->mySamples.empty())
        {
            return nullptr;
        }
        return data;
    }
}
