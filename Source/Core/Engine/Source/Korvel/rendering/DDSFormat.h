#pragma once
// Reading DDS files into a description of their sub-resources: pure CPU, no
// device. The texture code uploads what ParseDDSTexture lays out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvel
{
	enum class DDSResult : uint8_t
	{
		Ok = 0,
		InvalidData,  // the header contradicts itself
		NotSupported, // a valid file this reader or the device does not take
		EndOfFile,    // the pixel data ends before a surface does
		Overflow,     // a size does not fit 32 bits
	};

	enum class DDSDimension : uint8_t
	{
		Texture1D = 2,
		Texture2D = 3,
		Texture3D = 4,
	};

	// The DDS_PIXELFORMAT fields that choose a format.
	struct DDSPixelFormat
	{
		uint32_t mySize = 0;
		uint32_t myFlags = 0;
		uint32_t myFourCC = 0;
		uint32_t myRGBBitCount = 0;
		uint32_t myRBitMask = 0;
		uint32_t myGBitMask = 0;
		uint32_t myBBitMask = 0;
		uint32_t myABitMask = 0;
	};

	struct DDSSurface
	{
		size_t myOffset = 0;     // from the start of the file's bytes
		uint32_t myRowPitch = 0;
		uint32_t mySlicePitch = 0; // one depth slice
		uint32_t myWidth = 0;
		uint32_t myHeight = 0;
		uint32_t myDepth = 0;
	};

	struct DDSTextureDesc
	{
		DDSDimension myDimension = DDSDimension::Texture2D;
		uint32_t myFormat = 0; // DXGI_FORMAT value
		uint32_t myWidth = 0;  // of mip 0 as kept (see ParseDDSTexture's size limit)
		uint32_t myHeight = 0;
		uint32_t myDepth = 0;
		uint32_t myMipCount = 0;   // kept mips
		uint32_t myArraySize = 0;  // six per cube
		bool myIsCube = false;
		// Array slice by slice, each mip by mip: index = slice * myMipCount + mip.
		std::vector<DDSSurface> mySurfaces;
	};

	// Bits per pixel of a DXGI format (1..115); 0 for 0 and anything above 115.
	uint32_t DXGIBitsPerPixel(uint32_t aFormat);

	// Row pitch, row count and byte size of one surface of a format.
	DDSResult DDSSurfaceSize(uint32_t aWidth, uint32_t aHeight, uint32_t aFormat, uint64_t& outRowPitch, uint64_t& outRowCount,
		uint64_t& outByteSize);

	// The DXGI format of a file without the DX10 header; 0 when none matches.
	uint32_t DDSFormatFromPixelFormat(const DDSPixelFormat& aPixelFormat);

	// Checks the header and lays out the sub-resources. With aMaxSize above 0
	// only the mips whose width, height and depth all fit it are kept, the
	// first kept one becoming mip 0 (the retry after a device refusal).
	DDSResult ParseDDSTexture(const uint8_t* aData, size_t aSize, DDSTextureDesc& outDesc, uint32_t aMaxSize = 0);

	// Why ParseDDSTexture refused a file, in the words of a one-line
	// diagnostic ("truncated DDS header: 13 bytes of 128").
	std::string DescribeDDSFault(DDSResult aResult, const uint8_t* aData, size_t aSize);
}
