#include "Korvel/rendering/DDSFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace Korvel
{
	namespace
	{
		constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
		{
			return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
				(static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
		}

		constexpr uint32_t HeaderSize = 124;
		constexpr uint32_t PixelFormatSize = 32;
		constexpr size_t LegacyDataOffset = 128;
		constexpr size_t DX10DataOffset = 148;

		constexpr uint32_t PixelFormatFourCC = 0x4;
		constexpr uint32_t PixelFormatRGB = 0x40;
		constexpr uint32_t PixelFormatLuminance = 0x20000;
		constexpr uint32_t PixelFormatAlpha = 0x2;
		constexpr uint32_t PixelFormatBumpDuDv = 0x80000;

		constexpr uint32_t HeaderFlagHeight = 0x2;
		constexpr uint32_t HeaderFlagVolume = 0x800000;
		constexpr uint32_t Caps2Cubemap = 0x200;
		constexpr uint32_t Caps2AllFaces = 0xFE00;
		constexpr uint32_t MiscTextureCube = 0x4;

		constexpr uint64_t Max32 = std::numeric_limits<uint32_t>::max();

		uint32_t ReadU32(const uint8_t* aData, size_t aOffset)
		{
			uint32_t value = 0;
			std::memcpy(&value, aData + aOffset, 4);
			return value;
		}

		bool IsBlockCompressed8(uint32_t aFormat) { return (aFormat >= 70 && aFormat <= 72) || (aFormat >= 79 && aFormat <= 81); }
		bool IsBlockCompressed16(uint32_t aFormat)
		{
			return (aFormat >= 73 && aFormat <= 78) || (aFormat >= 82 && aFormat <= 84) || (aFormat >= 94 && aFormat <= 99);
		}

		bool MasksAre(const DDSPixelFormat& aFormat, uint32_t aR, uint32_t aG, uint32_t aB, uint32_t aA)
		{
			return aFormat.myRBitMask == aR && aFormat.myGBitMask == aG && aFormat.myBBitMask == aB && aFormat.myABitMask == aA;
		}
	}

	uint32_t DXGIBitsPerPixel(uint32_t aFormat)
	{
		if (aFormat >= 1 && aFormat <= 4) return 128;
		if (aFormat >= 5 && aFormat <= 8) return 96;
		if (aFormat >= 9 && aFormat <= 22) return 64;
		if (aFormat >= 23 && aFormat <= 47) return 32;
		if (aFormat >= 48 && aFormat <= 59) return 16;
		if (aFormat >= 60 && aFormat <= 65) return 8;
		switch (aFormat)
		{
		case 66: return 1;
		case 67: case 68: case 69: return 32;
		case 70: case 71: case 72: return 4;
		case 73: case 74: case 75: case 76: case 77: case 78: return 8;
		case 79: case 80: case 81: return 4;
		case 82: case 83: case 84: return 8;
		case 85: case 86: return 16;
		case 87: case 88: case 89: case 90: case 91: case 92: case 93: return 32;
		case 94: case 95: case 96: case 97: case 98: case 99: return 8;
		case 100: case 101: return 32;
		case 102: return 64;
		case 103: return 12;
		case 104: case 105: return 24;
		case 106: return 12;
		case 107: return 32;
		case 108: case 109: return 64;
		case 110: return 12;
		case 111: case 112: case 113: return 8;
		case 114: case 115: return 16;
		default: return 0;
		}
	}

	DDSResult DDSSurfaceSize(uint32_t aWidth, uint32_t aHeight, uint32_t aFormat, uint64_t& outRowPitch, uint64_t& outRowCount,
		uint64_t& outByteSize)
	{
		const uint64_t width = aWidth;
		const uint64_t height = aHeight;
		uint64_t rowPitch = 0;
		uint64_t rowCount = 0;
		uint64_t byteSize = 0;
		if (IsBlockCompressed8(aFormat) || IsBlockCompressed16(aFormat))
		{
			const uint64_t blockBytes = IsBlockCompressed8(aFormat) ? 8 : 16;
			const uint64_t across = width > 0 ? std::max<uint64_t>(1, (width + 3) / 4) : 0;
			const uint64_t down = height > 0 ? std::max<uint64_t>(1, (height + 3) / 4) : 0;
			rowPitch = across * blockBytes;
			rowCount = down;
			byteSize = rowPitch * down;
		}
		else if (aFormat == 68 || aFormat == 69 || aFormat == 107 || aFormat == 108 || aFormat == 109)
		{
			const uint64_t pairBytes = (aFormat == 108 || aFormat == 109) ? 8 : 4;
			rowPitch = ((width + 1) / 2) * pairBytes;
			rowCount = height;
			byteSize = rowPitch * height;
		}
		else if (aFormat == 110)
		{
			rowPitch = ((width + 3) / 4) * 4;
			rowCount = height * 2;
			byteSize = rowPitch * rowCount;
		}
		else if (aFormat == 103 || aFormat == 104 || aFormat == 105 || aFormat == 106 || aFormat == 130)
		{
			if (aFormat != 130 && height % 2 != 0)
			{
				return DDSResult::InvalidData;
			}
			const uint64_t pairBytes = (aFormat == 104 || aFormat == 105) ? 4 : 2;
			rowPitch = ((width + 1) / 2) * pairBytes;
			rowCount = height + (height + 1) / 2;
			byteSize = rowPitch * height + (rowPitch * height) / 2;
		}
		else
		{
			const uint64_t bits = DXGIBitsPerPixel(aFormat);
			if (bits == 0)
			{
				return DDSResult::NotSupported;
			}
			rowPitch = (width * bits + 7) / 8;
			rowCount = height;
			byteSize = rowPitch * height;
		}
		if (rowPitch > Max32 || byteSize > Max32)
		{
			return DDSResult::Overflow;
		}
		outRowPitch = rowPitch;
		outRowCount = rowCount;
		outByteSize = byteSize;
		return DDSResult::Ok;
	}

	uint32_t DDSFormatFromPixelFormat(const DDSPixelFormat& aFormat)
	{
		const DDSPixelFormat& f = aFormat;
		if ((f.myFlags & PixelFormatRGB) != 0)
		{
			switch (f.myRGBBitCount)
			{
			case 32:
				if (MasksAre(f, 0xff, 0xff00, 0xff0000, 0xff000000)) return 28;
				if (MasksAre(f, 0xff0000, 0xff00, 0xff, 0xff000000)) return 87;
				if (MasksAre(f, 0xff0000, 0xff00, 0xff, 0)) return 88;
				if (MasksAre(f, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000)) return 24;
				if (MasksAre(f, 0xffff, 0xffff0000, 0, 0)) return 35;
				if (MasksAre(f, 0xffffffff, 0, 0, 0)) return 41;
				return 0;
			case 16:
				if (MasksAre(f, 0x7c00, 0x3e0, 0x1f, 0x8000)) return 86;
				if (MasksAre(f, 0xf800, 0x7e0, 0x1f, 0)) return 85;
				if (MasksAre(f, 0xf00, 0xf0, 0xf, 0xf000)) return 115;
				if (MasksAre(f, 0xff, 0, 0, 0xff00)) return 49;
				if (MasksAre(f, 0xffff, 0, 0, 0)) return 56;
				return 0;
			case 8:
				return MasksAre(f, 0xff, 0, 0, 0) ? 61 : 0;
			default:
				return 0;
			}
		}
		if ((f.myFlags & PixelFormatLuminance) != 0)
		{
			if (f.myRGBBitCount == 8)
			{
				if (MasksAre(f, 0xff, 0, 0, 0)) return 61;
				if (MasksAre(f, 0xff, 0, 0, 0xff00)) return 49;
			}
			if (f.myRGBBitCount == 16)
			{
				if (MasksAre(f, 0xffff, 0, 0, 0)) return 56;
				if (MasksAre(f, 0xff, 0, 0, 0xff00)) return 49;
			}
			return 0;
		}
		if ((f.myFlags & PixelFormatAlpha) != 0)
		{
			return f.myRGBBitCount == 8 ? 65 : 0;
		}
		if ((f.myFlags & PixelFormatBumpDuDv) != 0)
		{
			if (f.myRGBBitCount == 16 && MasksAre(f, 0xff, 0xff00, 0, 0)) return 51;
			if (f.myRGBBitCount == 32 && MasksAre(f, 0xff, 0xff00, 0xff0000, 0xff000000)) return 31;
			if (f.myRGBBitCount == 32 && MasksAre(f, 0xffff, 0xffff0000, 0, 0)) return 37;
			return 0;
		}
		if ((f.myFlags & PixelFormatFourCC) != 0)
		{
			switch (f.myFourCC)
			{
			case MakeFourCC('D', 'X', 'T', '1'): return 71;
			case MakeFourCC('D', 'X', 'T', '2'): case MakeFourCC('D', 'X', 'T', '3'): return 74;
			case MakeFourCC('D', 'X', 'T', '4'): case MakeFourCC('D', 'X', 'T', '5'): return 77;
			case MakeFourCC('A', 'T', 'I', '1'): case MakeFourCC('B', 'C', '4', 'U'): return 80;
			case MakeFourCC('B', 'C', '4', 'S'): return 81;
			case MakeFourCC('A', 'T', 'I', '2'): case MakeFourCC('B', 'C', '5', 'U'): return 83;
			case MakeFourCC('B', 'C', '5', 'S'): return 84;
			case MakeFourCC('R', 'G', 'B', 'G'): return 68;
			case MakeFourCC('G', 'R', 'G', 'B'): return 69;
			case MakeFourCC('Y', 'U', 'Y', '2'): return 107;
			case 36: return 11;
			case 110: return 13;
			case 111: return 54;
			case 112: return 34;
			case 113: return 10;
			case 114: return 41;
			case 115: return 16;
			case 116: return 2;
			default: return 0;
			}
		}
		return 0;
	}

	DDSResult ParseDDSTexture(const uint8_t* aData, size_t aSize, DDSTextureDesc& outDesc, uint32_t aMaxSize)
	{
		if (aData == nullptr || aSize < LegacyDataOffset || static_cast<uint64_t>(aSize) > Max32)
		{
			return DDSResult::InvalidData;
		}
		if (std::memcmp(aData, "DDS ", 4) != 0 || ReadU32(aData, 4) != HeaderSize || ReadU32(aData, 76) != PixelFormatSize)
		{
			return DDSResult::InvalidData;
		}
		const uint32_t headerFlags = ReadU32(aData, 8);
		DDSPixelFormat pixelFormat;
		pixelFormat.mySize = ReadU32(aData, 76);
		pixelFormat.myFlags = ReadU32(aData, 80);
		pixelFormat.myFourCC = ReadU32(aData, 84);
		pixelFormat.myRGBBitCount = ReadU32(aData, 88);
		pixelFormat.myRBitMask = ReadU32(aData, 92);
		pixelFormat.myGBitMask = ReadU32(aData, 96);
		pixelFormat.myBBitMask = ReadU32(aData, 100);
		pixelFormat.myABitMask = ReadU32(aData, 104);
		const uint32_t caps2 = ReadU32(aData, 112);

		const bool hasDX10 = (pixelFormat.myFlags & PixelFormatFourCC) != 0 && pixelFormat.myFourCC == MakeFourCC('D', 'X', '1', '0');
		if (hasDX10 && aSize < DX10DataOffset)
		{
			return DDSResult::InvalidData;
		}
		const size_t dataOffset = hasDX10 ? DX10DataOffset : LegacyDataOffset;

		uint64_t width = ReadU32(aData, 16);
		uint64_t height = ReadU32(aData, 12);
		uint64_t depth = ReadU32(aData, 24);
		uint64_t mipCount = ReadU32(aData, 28);
		if (mipCount == 0)
		{
			mipCount = 1;
		}
		// 64-bit so a huge array size times six cannot wrap past the limits.
		uint64_t arraySize = 1;
		uint32_t format = 0;
		bool isCube = false;
		DDSDimension dimension = DDSDimension::Texture2D;

		if (hasDX10)
		{
			format = ReadU32(aData, 128);
			const uint32_t resourceDimension = ReadU32(aData, 132);
			const uint32_t miscFlags = ReadU32(aData, 136);
			arraySize = ReadU32(aData, 140);
			if (arraySize == 0)
			{
				return DDSResult::InvalidData;
			}
			if ((format >= 111 && format <= 114) || DXGIBitsPerPixel(format) == 0)
			{
				return DDSResult::NotSupported;
			}
			if (format >= 103 && format <= 106 &&
				(resourceDimension != static_cast<uint32_t>(DDSDimension::Texture2D) || width % 2 != 0 || height % 2 != 0))
			{
				return DDSResult::NotSupported;
			}
			if (((format >= 107 && format <= 109) || format == 130) && width % 2 != 0)
			{
				return DDSResult::NotSupported;
			}
			if (format == 110 && width % 4 != 0)
			{
				return DDSResult::NotSupported;
			}
			switch (resourceDimension)
			{
			case static_cast<uint32_t>(DDSDimension::Texture1D):
				if ((headerFlags & HeaderFlagHeight) != 0 && height != 1)
				{
					return DDSResult::InvalidData;
				}
				height = 1;
				depth = 1;
				dimension = DDSDimension::Texture1D;
				break;
			case static_cast<uint32_t>(DDSDimension::Texture2D):
				if ((miscFlags & MiscTextureCube) != 0)
				{
					arraySize *= 6;
					isCube = true;
				}
				depth = 1;
				dimension = DDSDimension::Texture2D;
				break;
			case static_cast<uint32_t>(DDSDimension::Texture3D):
				if ((headerFlags & HeaderFlagVolume) == 0)
				{
					return DDSResult::InvalidData;
				}
				if (arraySize > 1)
				{
					return DDSResult::NotSupported;
				}
				dimension = DDSDimension::Texture3D;
				break;
			default:
				return DDSResult::NotSupported;
			}
		}
		else
		{
			format = DDSFormatFromPixelFormat(pixelFormat);
			if (format == 0)
			{
				return DDSResult::NotSupported;
			}
			if ((headerFlags & HeaderFlagVolume) != 0)
			{
				dimension = DDSDimension::Texture3D;
			}
			else
			{
				if ((caps2 & Caps2Cubemap) != 0)
				{
					if ((caps2 & Caps2AllFaces) != Caps2AllFaces)
					{
						return DDSResult::NotSupported;
					}
					arraySize = 6;
					isCube = true;
				}
				depth = 1;
				dimension = DDSDimension::Texture2D;
			}
		}

		if (mipCount > 15)
		{
			return DDSResult::NotSupported;
		}
		switch (dimension)
		{
		case DDSDimension::Texture1D:
			if (arraySize > 2048 || width > 16384)
			{
				return DDSResult::NotSupported;
			}
			break;
		case DDSDimension::Texture2D:
			if (arraySize > 2048 || width > 16384 || height > 16384)
			{
				return DDSResult::NotSupported;
			}
			break;
		case DDSDimension::Texture3D:
			if (arraySize > 1 || width > 2048 || height > 2048 || depth > 2048)
			{
				return DDSResult::NotSupported;
			}
			break;
		}

		DDSTextureDesc desc;
		desc.myDimension = dimension;
		desc.myFormat = format;
		desc.myArraySize = static_cast<uint32_t>(arraySize);
		desc.myIsCube = isCube;
		uint64_t offset = dataOffset;
		for (uint64_t slice = 0; slice < arraySize; ++slice)
		{
			uint64_t w = width;
			uint64_t h = height;
			uint64_t d = depth;
			uint32_t kept = 0;
			for (uint64_t mip = 0; mip < mipCount; ++mip)
			{
				uint64_t rowPitch = 0;
				uint64_t rowCount = 0;
				uint64_t surfaceSize = 0;
				const DDSResult sized = DDSSurfaceSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h), format, rowPitch, rowCount, surfaceSize);
				if (sized != DDSResult::Ok)
				{
					return sized;
				}
				const uint64_t bytes = surfaceSize * d; // both below 2^32
				if (offset > aSize || bytes > aSize - offset)
				{
					return DDSResult::EndOfFile;
				}
				const bool keep = mipCount <= 1 || aMaxSize == 0 || (w <= aMaxSize && h <= aMaxSize && d <= aMaxSize);
				if (keep)
				{
					if (slice == 0 && kept == 0)
					{
						desc.myWidth = static_cast<uint32_t>(w);
						desc.myHeight = static_cast<uint32_t>(h);
						desc.myDepth = static_cast<uint32_t>(d);
					}
					DDSSurface surface;
					surface.myOffset = static_cast<size_t>(offset);
					surface.myRowPitch = static_cast<uint32_t>(rowPitch);
					surface.mySlicePitch = static_cast<uint32_t>(surfaceSize);
					surface.myWidth = static_cast<uint32_t>(w);
					surface.myHeight = static_cast<uint32_t>(h);
					surface.myDepth = static_cast<uint32_t>(d);
					desc.mySurfaces.push_back(surface);
					++kept;
				}
				offset += bytes;
				w = w > 1 ? w / 2 : 1;
				h = h > 1 ? h / 2 : 1;
				d = d > 1 ? d / 2 : 1;
			}
			if (kept == 0)
			{
				return DDSResult::NotSupported; // no mip fits the size limit
			}
			desc.myMipCount = kept;
		}
		outDesc = std::move(desc);
		return DDSResult::Ok;
	}

	std::string DescribeDDSFault(DDSResult aResult, const uint8_t* aData, size_t aSize)
	{
		switch (aResult)
		{
		case DDSResult::Ok:
			return {};
		case DDSResult::InvalidData:
			if (aData == nullptr || aSize == 0)
			{
				return "the file is empty";
			}
			if (aSize < 4 || std::memcmp(aData, "DDS ", 4) != 0)
			{
				return "not a DDS file: it does not begin with \"DDS \"";
			}
			if (aSize < LegacyDataOffset)
			{
				return "truncated DDS header: " + std::to_string(aSize) + " bytes of " + std::to_string(LegacyDataOffset);
			}
			if ((ReadU32(aData, 80) & PixelFormatFourCC) != 0 && ReadU32(aData, 84) == MakeFourCC('D', 'X', '1', '0') && aSize < DX10DataOffset)
			{
				return "truncated DDS header: " + std::to_string(aSize) + " bytes of " + std::to_string(DX10DataOffset);
			}
			return "the DDS header is not valid";
		case DDSResult::NotSupported:
			return "the DDS file's format or layout is not supported";
		case DDSResult::EndOfFile:
			return "truncated DDS file: its pixel data ends before its last surface";
		case DDSResult::Overflow:
			return "a size in the DDS header does not fit 32 bits";
		}
		return "the DDS file is not valid";
	}
}
