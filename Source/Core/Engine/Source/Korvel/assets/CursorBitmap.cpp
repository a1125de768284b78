/*
 * Checks a BMP's headers by hand before SDL reads it, so the picture's size and pixel bytes are
 * known to fit a cursor before SDL allocates anything. LoadCursorBitmap runs CheckCursorBitmap
 * first and only then gives the bytes to SDL through a read-only memory stream. Every refusal,
 * whether from the check or from SDL, leaves its text in aReason for the caller's diagnostic.
 */
#include <Korvel/assets/CursorBitmap.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace Korvel
{
	namespace
	{
		// Little-endian, as BMP stores its fields: the bytes 0x34 0x12 read as 0x1234. The caller
		// must make sure aAt + 1 is inside aBytes.
		uint32_t Read16(std::string_view aBytes, size_t aAt)
		{
			return static_cast<uint8_t>(aBytes[aAt]) | static_cast<uint32_t>(static_cast<uint8_t>(aBytes[aAt + 1])) << 8;
		}

		uint32_t Read32(std::string_view aBytes, size_t aAt)
		{
			// The high half is shifted inside uint32_t, because Read16 returns that type.
			return Read16(aBytes, aAt) | Read16(aBytes, aAt + 2) << 16;
		}

		constexpr size_t theFileHeaderSize = 14;
		constexpr uint32_t theRle8 = 1;
		constexpr uint32_t theRle4 = 2;
	}

	bool CheckCursorBitmap(std::string_view aBytes, std::string& aReason)
	{
		// Eighteen bytes cover the 14-byte file header plus the 4-byte size field of the info
		// header that follows it.
		if (aBytes.size() < theFileHeaderSize + 4 || aBytes.substr(0, 2) != "BM")
		{
			aReason = "not a BMP file";
			return false;
		}
		// Byte 10 of the file header holds the offset of the pixel data from the start of the
		// file.
		const uint32_t pixelOffset = Read32(aBytes, 10);
		const uint32_t infoSize = Read32(aBytes, theFileHeaderSize);
		int64_t width = 0;
		int64_t height = 0;
		uint32_t bitCount = 0;
		uint32_t compression = 0;
		// The size check comes with the header kind, so every field read below lies inside aBytes.
		if (infoSize == 12 && aBytes.size() >= theFileHeaderSize + 12)
		{
			// The old core header: unsigned 16-bit sides.
			width = Read16(aBytes, theFileHeaderSize + 4);
			height = Read16(aBytes, theFileHeaderSize + 6);
			bitCount = Read16(aBytes, theFileHeaderSize + 10);
		}
		else if (infoSize >= 40 && aBytes.size() >= theFileHeaderSize + 40)
		{
			// Signed 32-bit sides; a negative height stores rows top down.
			width = static_cast<int32_t>(Read32(aBytes, theFileHeaderSize + 4));
			height = static_cast<int32_t>(Read32(aBytes, theFileHeaderSize + 8));
			bitCount = Read16(aBytes, theFileHeaderSize + 14);
			compression = Read32(aBytes, theFileHeaderSize + 16);
		}
		else
		{
			aReason = "unknown or truncated BMP header";
			return false;
		}
		// height is held as int64_t, so negating the smallest int32_t value cannot overflow.
		if (height < 0)
		{
			height = -height;
		}
		if (width < 1 || height < 1 || width > theMaxCursorSize || height > theMaxCursorSize)
		{
			aReason = "a cursor of " + std::to_string(width) + " x " + std::to_string(height) + " pixels (each side must be 1 to " +
					  std::to_string(theMaxCursorSize) + ")";
			return false;
		}
		if (bitCount == 0 || bitCount > 32)
		{
			aReason = std::to_string(bitCount) + " bits per pixel";
			return false;
		}

		// The pixels start at the offset the file header gives, or right
		// after the headers when it gives none.
		const uint64_t start = pixelOffset != 0 ? pixelOffset : theFileHeaderSize + uint64_t(infoSize);
		// An offset at or past the end of the file leaves 0 bytes, so any picture is then refused
		// below.
		const uint64_t available = start < aBytes.size() ? aBytes.size() - start : 0;
		uint64_t needed = 0;
		if (compression == theRle8 || compression == theRle4)
		{
			// A two-byte run paints at most 255 pixels.
			needed = (uint64_t(width) * uint64_t(height) + 127) / 128;
		}
		else
		{
			// Every row padded to four bytes, the last one too (SDL reads its padding).
			const uint64_t rowBits = uint64_t(width) * bitCount;
			// Example: a 3-pixel row at 24 bits is 72 bits, which rounds up to 3 words, or 12
			// bytes; at 32 rows that is 384 bytes. A 32-wide 1-bit row rounds up to 4 bytes.
			needed = (rowBits + 31) / 32 * 4 * uint64_t(height);
		}
		if (available < needed)
		{
			aReason = "pixel data of " + std::to_string(available) + " bytes for a " + std::to_string(width) + " x " +
					  std::to_string(height) + " picture that needs " + std::to_string(needed);
			return false;
		}
		return true;
	}

	SDL_Surface* LoadCursorBitmap(std::string_view aBytes, std::string& aReason)
	{
		if (!CheckCursorBitmap(aBytes, aReason))
		{
			return nullptr;
		}
		SDL_RWops* stream = SDL_RWFromConstMem(aBytes.data(), static_cast<int>(aBytes.size()));
		// Passing 1 makes SDL close the stream itself, whether or not the load succeeds.
		SDL_Surface* surface = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
		if (!surface)
		{
			// The text of SDL's last error, which the failed load set.
			aReason = SDL_GetError();
		}
		return surface;
	}
}
