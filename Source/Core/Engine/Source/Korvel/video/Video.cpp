/*
 * Plays video into a texture. Load opens a decoder, reads one picture and makes a dynamic texture
 * with power-of-two sides. Start, Play and Stop set the shared flags, and Update advances the
 * clock. UpdateTexture, given a recording command list, performs any pending rewind, decodes one
 * picture per whole frame time and maps the texture to write the newest picture.
 */
#include "Korvel/video/Video.h"

#include "Korvel/rendering/GraphicsCommandList.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/Texture.h"
#include "Korvel/video/VideoDecoder.h"

#include <fmt/format.h>

#include <cstring>

namespace Korvel
{
	namespace
	{
		// FFmpeg's seek flags.
		constexpr int SeekBackward = 1;
		constexpr int SeekAny = 4;
		// Larger pictures would not fit a texture.
		constexpr int32_t MaxPictureSide = 16384;
	}

	Video::Video() = default;
	Video::~Video() = default;

	// Doubles from 1 until the side is reached: 1920 and 1080 both give 2048, and 16384 stays
	// 16384. The 1 << 30 stop keeps the shift within int32_t.
	int32_t Video::TextureSide(int32_t aSide)
	{
		int32_t side = 1;
		while (side < aSide && side < (1 << 30))
			side <<= 1;
		return side;
	}

	bool Video::Load(const std::filesystem::path& aPath, bool aWithAudio)
	{
		Renderer* renderer = Renderer::Get();
		Gfx::Device* device = renderer ? renderer->GetDevice() : nullptr;
		if (!device)
		{
			fmt::print("Video: '{}' cannot be loaded before the renderer has a device\n", aPath.string());
			return false;
		}
		// A second Load on a player already holding a video fails without touching it.
		if (myDecoder)
			return false;

		auto decoder = std::make_unique<VideoDecoder>();
		const int status = decoder->Open(aPath, aWithAudio);
		if (status == VideoDecoder::FileNotReadable)
		{
			fmt::print("Video: the file '{}' cannot be read\n", aPath.string());
			return false;
		}
		if (status != VideoDecoder::Ready)
		{
			fmt::print("Video: '{}' has no video stream that can be decoded\n", aPath.string());
			return false;
		}
		// The decoder learns the picture size from its first picture, so the size checks below
		// need this decode.
		if (decoder->DecodePacket() < 0 || !decoder->HasPicture())
		{
			fmt::print("Video: '{}' holds no picture that decodes\n", aPath.string());
			return false;
		}
		const int32_t width = decoder->GetWidth();
		const int32_t height = decoder->GetHeight();
		if (width > MaxPictureSide || height > MaxPictureSide)
		{
			fmt::print("Video: '{}' has pictures of {}x{}, larger than a texture can hold\n", aPath.string(), width, height);
			return false;
		}
		const int32_t textureWidth = TextureSide(width);
		const int32_t textureHeight = TextureSide(height);

		if (!myTextureRecord)
		{
			Gfx::TextureDesc desc;
			desc.width = static_cast<uint32_t>(textureWidth);
			desc.height = static_cast<uint32_t>(textureHeight);
			desc.mipLevels = 1;
			desc.arraySize = 1;
			desc.format = Gfx::Format::R8G8B8A8_Unorm_Srgb;
			desc.sampleCount = 1;
			// The texture is dynamic with CPU write access so that WritePicture can map it with
			// write-discard on every refresh.
			desc.usage = Gfx::Usage::Dynamic;
			desc.bindFlags = Gfx::BindShaderResource;
			desc.cpuAccessFlags = Gfx::CpuAccessWrite;
			auto texture = device->CreateTexture(desc, nullptr);
			if (!texture)
			{
				fmt::print("Video: no texture of {}x{} for '{}': {}\n", textureWidth, textureHeight, aPath.string(), Gfx::LastError());
				return false;
			}
			auto view = device->CreateShaderResourceView(texture, nullptr);
			if (!view)
			{
				fmt::print("Video: no shader view for '{}': {}\n", aPath.string(), Gfx::LastError());
				return false;
			}
			const std::string stem = aPath.stem().string();
			texture->SetDebugName(fmt::format("T_Video_{}", stem));
			view->SetDebugName(fmt::format("T_Video_{}_SRV", stem));
			auto record = std::make_unique<Texture>();
			record->myTexture = std::move(texture);
			record->myShaderResourceView = std::move(view);
			// The viewport spans the whole power-of-two texture, not only the picture written into
			// its first rows.
			record->myViewport = Gfx::Viewport{0.0f, 0.0f, float(textureWidth), float(textureHeight), 0.0f, 1.0f};
			myTextureRecord = std::move(record);
		}

		// Members change only here, after every step has succeeded, so a failed Load leaves the
		// player as it was and the local decoder is freed on return.
		myDecoder = std::move(decoder);
		myWidth = width;
		myHeight = height;
		myTextureWidth = textureWidth;
		myTextureHeight = textureHeight;
		myState = Ready;
		myPlaying = false;
		myClock = 0.0f;
		return true;
	}

	void Video::Start()
	{
		myPlaying = true;
		// The state stays Ready, not Playing; only Play sets Playing, and Play does not rewind.
		myRewindPending = true;
		myState = Ready;
	}

	void Video::Play()
	{
		myPlaying = true;
		myState = Playing;
	}

	void Video::Stop()
	{
		myState = Ended;
		myPlaying = false;
		if (myDecoder)
			myDecoder->Seek(0, SeekAny);
	}

	void Video::Update(float aDeltaTime)
	{
		if (myPlaying && myDecoder)
			myClock += aDeltaTime;
	}

	float Video::GetFrameTime() const { return myDecoder ? myDecoder->GetFrameTime() : 0.0f; }

	int Video::GetPicturesWritten() const { return myDecoder ? myDecoder->GetPicturesWritten() : 0; }

	bool Video::WritePicture(GraphicsCommandList& aList)
	{
		const std::shared_ptr<Gfx::Context>& context = aList.GetContext();
		if (!context || !myTextureRecord || !myTextureRecord->myTexture)
			return false;
		const std::shared_ptr<Gfx::Resource> texture = myTextureRecord->myTexture;
		Gfx::MappedSubresource mapped;
		if (!context->Map(texture, 0, Gfx::MapType::WriteDiscard, mapped) || !mapped.data)
			return false;
		uint8_t* texels = static_cast<uint8_t*>(mapped.data);
		const size_t pitch = mapped.rowPitch;
		// When the copy fails, the whole texture is cleared instead and the map still counts as a
		// success. False comes only from a missing context or texture, or a failed map.
		if (myDecoder->CopyFrame(texels, mapped.rowPitch, myTextureWidth, myTextureHeight))
		{
			// A discarded texture holds nothing defined: the texels around the
			// picture are cleared so that nothing stale is uploaded or sampled.
			const size_t pictureBytes = size_t(myWidth) * 4;
			// For a picture 1000 wide, each row holds 4000 picture bytes; with a 4096-byte pitch,
			// 96 bytes are cleared per row, then all rows below the picture.
			if (pitch > pictureBytes)
			{
				for (int32_t row = 0; row < myHeight; ++row)
					std::memset(texels + row * pitch + pictureBytes, 0, pitch - pictureBytes);
			}
			std::memset(texels + size_t(myHeight) * pitch, 0, size_t(myTextureHeight - myHeight) * pitch);
		}
		else
			std::memset(texels, 0, size_t(myTextureHeight) * pitch);
		context->Unmap(texture, 0);
		return true;
	}

	void Video::UpdateTexture(GraphicsCommandList& aList)
	{
		if (!myDecoder)
			return;
		if (myRewindPending)
		{
			// Back to the start; the picture shown last is shown once more
			// until decoding catches up.
			if (myDecoder->GetPicturesWritten() > 0)
			{
				myDecoder->Seek(0, SeekBackward);
				WritePicture(aList);
			}
			myRewindPending = false;
		}

		const float frameTime = myDecoder->GetFrameTime();
		// Example: with a frame time of 1/30 s and a clock of 0.07 s, the loop makes two passes,
		// leaves about 0.0033 s in the clock and writes one picture.
		if (myClock < frameTime)
			return;
		// Every whole frame time in the clock is decoded; only the newest
		// picture is written, since nothing is drawn between them.
		do
		{
			// Without a complete texture record no packet is decoded, but the clock is still
			// drained.
			if (myTextureRecord && myTextureRecord->myTexture && myTextureRecord->myShaderResourceView)
			{
				if (myDecoder->DecodePacket() < 0)
				{
					// Without looping, myPlaying stays true, so later refreshes keep meeting the
					// end of the stream and rewrite the last picture. With looping, the rewind
					// waits for the next UpdateTexture.
					myState = Ended;
					if (myLoop)
					{
						myPlaying = true;
						myRewindPending = true;
						myState = Ready;
					}
				}
			}
			myClock -= frameTime;
		} while (myClock >= frameTime);
		WritePicture(aList);
	}
}
