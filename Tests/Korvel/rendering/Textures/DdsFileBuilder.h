/*
 * Builds DDS test files in memory: MakeDds copies a DdsHeader, writes its fields at fixed byte
 * offsets behind the "DDS " magic and appends patterned data bytes that callers may overwrite with
 * real blocks. Setting myDX10 forces the "DX10" code and adds the extension, moving the data start
 * from 128 to 148.
 */
#pragma once
// Builds DDS files in memory for the tests: a header, an optional DX10
// extension and a given amount of pixel data.
#include <cstdint>
#include <cstring>
#include <vector>

namespace DdsTest
{
	// Packs the characters least significant first, so aCode[0] lands in the low byte; the array
	// size of five takes a four-letter literal with its terminator.
	constexpr uint32_t FourCC(const char (&aCode)[5])
	{
		return static_cast<uint32_t>(static_cast<uint8_t>(aCode[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(aCode[1])) << 8) |
			(static_cast<uint32_t>(static_cast<uint8_t>(aCode[2])) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(aCode[3])) << 24);
	}

	struct DdsHeader
	{
		uint32_t myWidth = 4;
		uint32_t myHeight = 4;
		uint32_t myDepth = 0;
		uint32_t myMipCount = 1;
		uint32_t myFlags = 0x1007; // CAPS | HEIGHT | WIDTH | PIXELFORMAT
		uint32_t myCaps2 = 0;
		uint32_t myHeaderSize = 124;
		uint32_t myPixelFormatSize = 32;
		uint32_t myPixelFlags = 0x4; // FOURCC
		uint32_t myFourCC = FourCC("DXT1");
		uint32_t myBitCount = 0;
		uint32_t myMasks[4] = { 0, 0, 0, 0 };
		bool myDX10 = false;
		uint32_t myDxgiFormat = 0;
		uint32_t myResourceDimension = 3;
		uint32_t myMiscFlags = 0;
		uint32_t myArraySize = 1;
	};

	// Copies aValue in host byte order with no bounds check, so aOffset + 4 must not pass the
	// vector's size.
	inline void Put(std::vector<uint8_t>& aBytes, size_t aOffset, uint32_t aValue)
	{
		std::memcpy(aBytes.data() + aOffset, &aValue, 4);
	}

	inline std::vector<uint8_t> MakeDds(const DdsHeader& aHeader, size_t aDataBytes)
	{
		DdsHeader header = aHeader;
		if (header.myDX10)
		{
			header.myPixelFlags = 0x4;
			header.myFourCC = FourCC("DX10");
		}
		// Magic 4 plus the 124-byte header makes 128, the extension's 20 bytes 148; bytes start at
		// zero, so unwritten offsets such as 20 and 144 stay zero.
		std::vector<uint8_t> bytes((header.myDX10 ? 148 : 128) + aDataBytes, 0);
		std::memcpy(bytes.data(), "DDS ", 4);
		Put(bytes, 4, header.myHeaderSize);
		Put(bytes, 8, header.myFlags);
		Put(bytes, 12, header.myHeight);
		Put(bytes, 16, header.myWidth);
		Put(bytes, 24, header.myDepth);
		Put(bytes, 28, header.myMipCount);
		Put(bytes, 76, header.myPixelFormatSize);
		Put(bytes, 80, header.myPixelFlags);
		Put(bytes, 84, header.myFourCC);
		Put(bytes, 88, header.myBitCount);
		for (int i = 0; i < 4; ++i)
		{
			Put(bytes, 92 + 4 * i, header.myMasks[i]);
		}
		Put(bytes, 108, 0x1000);
		Put(bytes, 112, header.myCaps2);
		if (header.myDX10)
		{
			Put(bytes, 128, header.myDxgiFormat);
			Put(bytes, 132, header.myResourceDimension);
			Put(bytes, 136, header.myMiscFlags);
			Put(bytes, 140, header.myArraySize);
		}
		// Each data byte is its offset times 31 kept to eight bits: offset 128 gives 3968, which
		// wraps to 128, and 129 gives 159.
		for (size_t i = header.myDX10 ? 148 : 128; i < bytes.size(); ++i)
		{
			bytes[i] = static_cast<uint8_t>(i * 31);
		}
		return bytes;
	}
}
