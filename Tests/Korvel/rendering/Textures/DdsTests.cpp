/*
 * Tests the DDS helpers in a fixed order of concerns: mapping legacy pixel formats to DXGI
 * numbers, bits per pixel and surface sizes, header checks that must fail with a specific
 * DDSResult, where each mip and array slice sits in the file, and refusal of truncated or inflated
 * files. Files come from MakeDds, which turns a DdsHeader plus a payload length into bytes.
 * ParseDDSTexture turns those bytes into a DDSTextureDesc whose mySurfaces hold per-surface
 * offsets, pitches and sizes. Most tests are case tables run with EXPECT, so one failing row still
 * lets the other rows report.
 */
#include "DdsFileBuilder.h"

#include <Korvel/rendering/DDSFormat.h>

#include <gtest/gtest.h>

using namespace Korvel;
using namespace DdsTest;

// Each row gives a pixel-format description and the number DDSFormatFromPixelFormat must return,
// where 0 means refused. The first two rows differ only in which of red and blue sits in the low
// byte, and they expect different results, so channel order is read from the masks.
TEST(DDSFormat, LegacyPixelFormatsMapToDxgi)
{
	// Flag values written into myFlags, one per row; the last row has no flag at all and must give
	// 0 even with full RGBA masks.
	constexpr uint32_t RGB = 0x40;
	constexpr uint32_t RGBA = 0x41;
	constexpr uint32_t Luminance = 0x20000;
	constexpr uint32_t Alpha = 0x2;
	constexpr uint32_t Bump = 0x80000;
	constexpr uint32_t Four = 0x4;
	// One row: flags, bit count, masks in R, G, B, A order, FourCC and expected result.
	struct Case
	{
		uint32_t myFlags;
		uint32_t myBits;
		uint32_t myMasks[4];
		uint32_t myFourCC;
		uint32_t myExpected;
	};
	// With the extra 0x1 flag and an alpha mask of 0xff00, both 8- and 16-bit luminance expect 49,
	// the same result as the 16-bit RGBA row with masks 0xff and 0xff00. Plain numeric FourCC
	// values such as 36 are mapped as well as four-character codes.
	const Case cases[] = {
		{ RGBA, 32, { 0xff, 0xff00, 0xff0000, 0xff000000 }, 0, 28 },
		{ RGBA, 32, { 0xff0000, 0xff00, 0xff, 0xff000000 }, 0, 87 },
		{ RGB, 32, { 0xff0000, 0xff00, 0xff, 0 }, 0, 88 },
		{ RGBA, 32, { 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000 }, 0, 24 },
		{ RGB, 32, { 0xffff, 0xffff0000, 0, 0 }, 0, 35 },
		{ RGB, 32, { 0xffffffff, 0, 0, 0 }, 0, 41 },
		{ RGBA, 16, { 0x7c00, 0x3e0, 0x1f, 0x8000 }, 0, 86 },
		{ RGB, 16, { 0xf800, 0x7e0, 0x1f, 0 }, 0, 85 },
		{ RGBA, 16, { 0xf00, 0xf0, 0xf, 0xf000 }, 0, 115 },
		{ RGBA, 16, { 0xff, 0, 0, 0xff00 }, 0, 49 },
		{ RGB, 16, { 0xffff, 0, 0, 0 }, 0, 56 },
		{ RGB, 8, { 0xff, 0, 0, 0 }, 0, 61 },
		{ RGB, 24, { 0xff0000, 0xff00, 0xff, 0 }, 0, 0 }, // no 24-bit format
		{ RGB, 32, { 0xff, 0xff00, 0xff0000, 0 }, 0, 0 },  // R8G8B8X8 is not listed
		{ Luminance, 8, { 0xff, 0, 0, 0 }, 0, 61 },
		{ Luminance | 0x1, 8, { 0xff, 0, 0, 0xff00 }, 0, 49 },
		{ Luminance, 16, { 0xffff, 0, 0, 0 }, 0, 56 },
		{ Luminance | 0x1, 16, { 0xff, 0, 0, 0xff00 }, 0, 49 },
		{ Alpha, 8, { 0, 0, 0, 0xff }, 0, 65 },
		{ Alpha, 16, { 0, 0, 0, 0xffff }, 0, 0 },
		{ Bump, 16, { 0xff, 0xff00, 0, 0 }, 0, 51 },
		{ Bump, 32, { 0xff, 0xff00, 0xff0000, 0xff000000 }, 0, 31 },
		{ Bump, 32, { 0xffff, 0xffff0000, 0, 0 }, 0, 37 },
		{ Four, 0, {}, FourCC("DXT1"), 71 },
		{ Four, 0, {}, FourCC("DXT2"), 74 },
		{ Four, 0, {}, FourCC("DXT3"), 74 },
		{ Four, 0, {}, FourCC("DXT4"), 77 },
		{ Four, 0, {}, FourCC("DXT5"), 77 },
		{ Four, 0, {}, FourCC("ATI1"), 80 },
		{ Four, 0, {}, FourCC("BC4U"), 80 },
		{ Four, 0, {}, FourCC("BC4S"), 81 },
		{ Four, 0, {}, FourCC("ATI2"), 83 },
		{ Four, 0, {}, FourCC("BC5U"), 83 },
		{ Four, 0, {}, FourCC("BC5S"), 84 },
		{ Four, 0, {}, FourCC("RGBG"), 68 },
		{ Four, 0, {}, FourCC("GRGB"), 69 },
		{ Four, 0, {}, FourCC("YUY2"), 107 },
		{ Four, 0, {}, 36, 11 },
		{ Four, 0, {}, 110, 13 },
		{ Four, 0, {}, 111, 54 },
		{ Four, 0, {}, 112, 34 },
		{ Four, 0, {}, 113, 10 },
		{ Four, 0, {}, 114, 41 },
		{ Four, 0, {}, 115, 16 },
		{ Four, 0, {}, 116, 2 },
		{ Four, 0, {}, FourCC("BC7U"), 0 },
		{ 0, 32, { 0xff, 0xff00, 0xff0000, 0xff000000 }, 0, 0 }, // no flag at all
	};
	for (const Case& c : cases)
	{
		DDSPixelFormat format;
		// Every row uses the same structure size, so only the fields under test differ between
		// rows.
		format.mySize = 32;
		format.myFlags = c.myFlags;
		format.myFourCC = c.myFourCC;
		format.myRGBBitCount = c.myBits;
		format.myRBitMask = c.myMasks[0];
		format.myGBitMask = c.myMasks[1];
		format.myBBitMask = c.myMasks[2];
		format.myABitMask = c.myMasks[3];
		// The streamed flags, bits and FourCC identify the failing row, because the loop continues
		// past failures.
		EXPECT_EQ(DDSFormatFromPixelFormat(format), c.myExpected) << "flags " << c.myFlags << " bits " << c.myBits << " fourcc " << c.myFourCC;
	}
}

// Unknown or unsized formats (0, 116, 130, 1000) report 0 bits. The second table checks
// DDSSurfaceSize for block, packed, planar and overflowing inputs.
TEST(DDSFormat, BitsPerPixelAndSurfaceSizes)
{
	const std::pair<uint32_t, uint32_t> bits[] = { { 0, 0 }, { 2, 128 }, { 6, 96 }, { 10, 64 }, { 28, 32 }, { 49, 16 }, { 61, 8 },
		{ 66, 1 }, { 71, 4 }, { 77, 8 }, { 80, 4 }, { 83, 8 }, { 87, 32 }, { 95, 8 }, { 98, 8 }, { 103, 12 }, { 104, 24 },
		{ 106, 12 }, { 107, 32 }, { 108, 64 }, { 110, 12 }, { 114, 16 }, { 115, 16 }, { 116, 0 }, { 130, 0 }, { 1000, 0 } };
	for (const auto& [format, expected] : bits)
	{
		EXPECT_EQ(DXGIBitsPerPixel(format), expected) << format;
	}

	// Row pitch, row count and byte size are compared only when the expected result is Ok.
	struct Case
	{
		uint32_t myFormat;
		uint32_t myWidth;
		uint32_t myHeight;
		DDSResult myResult;
		uint64_t myRowPitch;
		uint64_t myRows;
		uint64_t myBytes;
	};
	// Worked examples: BC1 at 256x256 is 64 blocks across at 8 bytes, giving a 512-byte pitch, 64
	// block rows and 32768 bytes. BC7 at 5x3 rounds up to 2 blocks across and 1 row, giving 32
	// bytes. Zero width still reports one row of zero bytes. NV12 at 4x4 has 4 luma rows plus 2
	// half-height rows. The first overflow row is 16384 squared at 16 bytes per pixel.
	const Case cases[] = {
		{ 71, 256, 256, DDSResult::Ok, 512, 64, 32768 },  // BC1: 8 bytes a block
		{ 77, 256, 256, DDSResult::Ok, 1024, 64, 65536 }, // BC3: 16 bytes a block
		{ 98, 5, 3, DDSResult::Ok, 32, 1, 32 },           // BC7, partial blocks round up
		{ 80, 1, 1, DDSResult::Ok, 8, 1, 8 },             // BC4, a block at least
		{ 71, 0, 4, DDSResult::Ok, 0, 1, 0 },
		{ 28, 3, 2, DDSResult::Ok, 12, 2, 24 },
		{ 66, 10, 1, DDSResult::Ok, 2, 1, 2 },             // 1 bit per pixel rounds up to bytes
		{ 107, 3, 2, DDSResult::Ok, 8, 2, 16 },            // YUY2: 4 bytes a pixel pair
		{ 108, 3, 2, DDSResult::Ok, 16, 2, 32 },           // Y210: 8 bytes a pair
		{ 110, 5, 2, DDSResult::Ok, 8, 4, 32 },            // NV11: width to 4, two row sets
		{ 103, 4, 4, DDSResult::Ok, 4, 6, 24 },            // NV12: luma plus half
		{ 104, 4, 4, DDSResult::Ok, 8, 6, 48 },            // P010
		{ 103, 4, 3, DDSResult::InvalidData, 0, 0, 0 },    // planar needs an even height
		{ 130, 4, 3, DDSResult::Ok, 4, 5, 18 },
		{ 0, 4, 4, DDSResult::NotSupported, 0, 0, 0 },
		{ 2, 16384, 16384, DDSResult::Overflow, 0, 0, 0 },  // 4 GiB
		{ 2, 0xFFFFFFFF, 1, DDSResult::Overflow, 0, 0, 0 }, // row above 32 bits
	};
	// Adds the format and size to every failure reported in this iteration.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "format " << c.myFormat << " " << c.myWidth << "x" << c.myHeight);
		// The outputs are zeroed before each call.
		uint64_t row = 0;
		uint64_t rows = 0;
		uint64_t size = 0;
		EXPECT_EQ(DDSSurfaceSize(c.myWidth, c.myHeight, c.myFormat, row, rows, size), c.myResult);
		if (c.myResult == DDSResult::Ok)
		{
			EXPECT_EQ(row, c.myRowPitch);
			EXPECT_EQ(rows, c.myRows);
			EXPECT_EQ(size, c.myBytes);
		}
	}
}

// The expected results separate malformed data (InvalidData), well-formed but refused data
// (NotSupported) and pixel data shorter than the header implies (EndOfFile).
TEST(DDSFormat, HeadersAreCheckedAndRefusedForTheirReason)
{
	// A default header parses as DXT1 needing 8 bytes of data; the "one byte short" row passes 7
	// and expects EndOfFile.
	auto legacy = [](auto aEdit, size_t aData = 8) {
		DdsHeader header;
		aEdit(header);
		return MakeDds(header, aData);
	};
	// Starts from a valid DX10 4x4 texture of format 28, which is 32 bits per pixel in the bits
	// table, so 4 x 4 x 4 = 64 bytes by default.
	auto dx10 = [](auto aEdit, size_t aData = 64) {
		DdsHeader header;
		header.myDX10 = true;
		header.myDxgiFormat = 28;
		header.myWidth = 4;
		header.myHeight = 4;
		aEdit(header);
		return MakeDds(header, aData);
	};
	auto none = [](DdsHeader&) {};
	struct Case
	{
		const char* myName;
		std::vector<uint8_t> myFile;
		DDSResult myExpected;
	};
	// The cube-array row multiplies 0x2AAAAAAB by six faces, giving 0x100000002. Kept in 32 bits
	// that product wraps to 2, so the parser must refuse it rather than accept a tiny array.
	std::vector<Case> cases = {
		{ "valid DXT1", legacy(none), DDSResult::Ok },
		{ "valid DX10 RGBA", dx10(none), DDSResult::Ok },
		{ "header size 125", legacy([](DdsHeader& h) { h.myHeaderSize = 125; }), DDSResult::InvalidData },
		{ "pixel format size 31", legacy([](DdsHeader& h) { h.myPixelFormatSize = 31; }), DDSResult::InvalidData },
		{ "24-bit RGB", legacy([](DdsHeader& h) { h.myPixelFlags = 0x40; h.myBitCount = 24; h.myMasks[0] = 0xff0000; h.myMasks[1] = 0xff00; h.myMasks[2] = 0xff; }, 48), DDSResult::NotSupported },
		{ "legacy cube, five faces", legacy([](DdsHeader& h) { h.myCaps2 = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000; }, 48), DDSResult::NotSupported },
		{ "16 mips", legacy([](DdsHeader& h) { h.myMipCount = 16; }, 200), DDSResult::NotSupported },
		{ "2D wider than 16384", legacy([](DdsHeader& h) { h.myWidth = 16388; h.myHeight = 4; }), DDSResult::NotSupported },
		{ "legacy volume 4096x4096x4", legacy([](DdsHeader& h) { h.myFlags |= 0x800000; h.myWidth = 4096; h.myHeight = 4096; h.myDepth = 4; }), DDSResult::NotSupported },
		{ "DX10 array size 0", dx10([](DdsHeader& h) { h.myArraySize = 0; }), DDSResult::InvalidData },
		{ "DX10 array 2049", dx10([](DdsHeader& h) { h.myArraySize = 2049; }), DDSResult::NotSupported },
		{ "DX10 cube array wrapping 32 bits", dx10([](DdsHeader& h) { h.myMiscFlags = 0x4; h.myArraySize = 0x2AAAAAAB; }), DDSResult::NotSupported },
		{ "DX10 format 0", dx10([](DdsHeader& h) { h.myDxgiFormat = 0; }), DDSResult::NotSupported },
		{ "DX10 palette format 113", dx10([](DdsHeader& h) { h.myDxgiFormat = 113; }), DDSResult::NotSupported },
		{ "DX10 format above 115", dx10([](DdsHeader& h) { h.myDxgiFormat = 130; }), DDSResult::NotSupported },
		{ "NV12 odd width", dx10([](DdsHeader& h) { h.myDxgiFormat = 103; h.myWidth = 3; }), DDSResult::NotSupported },
		{ "NV12 as 1D", dx10([](DdsHeader& h) { h.myDxgiFormat = 103; h.myResourceDimension = 2; h.myHeight = 1; }), DDSResult::NotSupported },
		{ "YUY2 odd width", dx10([](DdsHeader& h) { h.myDxgiFormat = 107; h.myWidth = 5; }), DDSResult::NotSupported },
		{ "NV11 width not a multiple of 4", dx10([](DdsHeader& h) { h.myDxgiFormat = 110; h.myWidth = 6; }), DDSResult::NotSupported },
		{ "1D with height 2", dx10([](DdsHeader& h) { h.myResourceDimension = 2; h.myHeight = 2; }), DDSResult::InvalidData },
		{ "1D wider than 16384", dx10([](DdsHeader& h) { h.myResourceDimension = 2; h.myFlags &= ~0x2u; h.myWidth = 16385; }), DDSResult::NotSupported },
		{ "3D without the volume flag", dx10([](DdsHeader& h) { h.myResourceDimension = 4; h.myDepth = 2; }), DDSResult::InvalidData },
		{ "3D array of two", dx10([](DdsHeader& h) { h.myResourceDimension = 4; h.myFlags |= 0x800000; h.myDepth = 1; h.myArraySize = 2; }), DDSResult::NotSupported },
		{ "3D 4096x4096x4", dx10([](DdsHeader& h) { h.myResourceDimension = 4; h.myFlags |= 0x800000; h.myWidth = 4096; h.myHeight = 4096; h.myDepth = 4; }), DDSResult::NotSupported },
		{ "unknown dimension", dx10([](DdsHeader& h) { h.myResourceDimension = 5; }), DDSResult::NotSupported },
		{ "DX10 with no pixel data", dx10(none, 0), DDSResult::EndOfFile },
		{ "pixel data one byte short", legacy(none, 7), DDSResult::EndOfFile },
	};
	// Changing the fourth byte breaks the "DDS " magic.
	std::vector<uint8_t> badMagic = legacy(none);
	badMagic[3] = 'X';
	cases.push_back({ "magic not \"DDS \"", badMagic, DDSResult::InvalidData });
	std::vector<uint8_t> shortFile = legacy(none);
	// One byte short of the 128 bytes at which legacy pixel data starts.
	shortFile.resize(127);
	cases.push_back({ "127 bytes", shortFile, DDSResult::InvalidData });
	std::vector<uint8_t> shortDX10 = dx10(none, 0);
	// Below the 148 bytes at which DX10 pixel data starts, so the header itself is incomplete.
	shortDX10.resize(140);
	cases.push_back({ "DX10 file of 140 bytes", shortDX10, DDSResult::InvalidData });

	for (const Case& c : cases)
	{
		// A fresh desc for each case, so no row depends on what an earlier parse left behind.
		DDSTextureDesc desc;
		EXPECT_EQ(ParseDDSTexture(c.myFile.data(), c.myFile.size(), desc), c.myExpected) << c.myName;
	}
}

// Each block builds a file whose payload is exactly the sum of its surfaces, then checks surface
// offsets and pitches in file order.
TEST(DDSFormat, LaysOutMipsAndArraySlices)
{
	{
		SCOPED_TRACE("DXT5 256x256 with 9 mips");
		DdsHeader header;
		header.myFourCC = FourCC("DXT5");
		header.myWidth = 256;
		header.myHeight = 256;
		header.myMipCount = 9;
		// Each mip needs ceil(size / 4) blocks each way at 16 bytes; the max keeps at least one
		// block for 2x2 and 1x1. The loop stops when 1 / 2 becomes 0. For example, 256 gives 64 x
		// 64 x 16 = 65536.
		size_t total = 0;
		for (uint32_t size = 256; size >= 1; size /= 2)
		{
			total += std::max(1u, (size + 3) / 4) * std::max(1u, (size + 3) / 4) * 16;
		}
		const std::vector<uint8_t> file = MakeDds(header, total);
		DDSTextureDesc desc;
		ASSERT_EQ(ParseDDSTexture(file.data(), file.size(), desc), DDSResult::Ok);
		EXPECT_EQ(desc.myFormat, 77u);
		EXPECT_EQ(desc.myMipCount, 9u);
		ASSERT_EQ(desc.mySurfaces.size(), 9u);
		EXPECT_EQ(desc.mySurfaces[0].myRowPitch, 1024u);
		EXPECT_EQ(desc.mySurfaces[0].mySlicePitch, 1024u * 64u);
		// Legacy pixel data starts right after the magic and the header, at byte 128.
		EXPECT_EQ(desc.mySurfaces[0].myOffset, 128u);
		EXPECT_EQ(desc.mySurfaces[1].myOffset, 128u + 65536u);
		EXPECT_EQ(desc.mySurfaces[8].myWidth, 1u);
		EXPECT_EQ(desc.mySurfaces[8].mySlicePitch, 16u);
		EXPECT_EQ(desc.mySurfaces[8].myOffset + 16u, file.size());
	}
	{
		SCOPED_TRACE("legacy cube with all six faces, 2 mips");
		DdsHeader header;
		// In the default DXT1 format, an 8x8 face is 2 x 2 blocks of 8 bytes (32) and its 4x4 mip
		// is one block (8). So surface 1, the first mip of face 0, is at 128 + 32, and surface 2,
		// face 1, is at 128 + 40.
		header.myCaps2 = 0x200 | 0xFE00;
		header.myWidth = 8;
		header.myHeight = 8;
		header.myMipCount = 2;
		const std::vector<uint8_t> file = MakeDds(header, 6 * (32 + 8));
		DDSTextureDesc desc;
		ASSERT_EQ(ParseDDSTexture(file.data(), file.size(), desc), DDSResult::Ok);
		EXPECT_TRUE(desc.myIsCube);
		EXPECT_EQ(desc.myArraySize, 6u);
		ASSERT_EQ(desc.mySurfaces.size(), 12u);
		// Face by face, each with its mips.
		EXPECT_EQ(desc.mySurfaces[1].myOffset, 128u + 32u);
		EXPECT_EQ(desc.mySurfaces[2].myOffset, 128u + 40u);
		EXPECT_EQ(desc.mySurfaces[2].myWidth, 8u);
	}
	{
		SCOPED_TRACE("DX10 volume 4x4x4, 3 mips");
		DdsHeader header;
		header.myDX10 = true;
		header.myDxgiFormat = 28;
		header.myResourceDimension = 4;
		header.myFlags |= 0x800000;
		header.myDepth = 4;
		header.myMipCount = 3;
		// Levels of 4x4x4, 2x2x2 and 1x1x1 texels at 4 bytes each give 256, 32 and 4 bytes. DX10
		// data starts at 148.
		const std::vector<uint8_t> file = MakeDds(header, 4 * 4 * 4 * 4 + 2 * 2 * 2 * 4 + 4);
		DDSTextureDesc desc;
		ASSERT_EQ(ParseDDSTexture(file.data(), file.size(), desc), DDSResult::Ok);
		EXPECT_EQ(desc.myDimension, DDSDimension::Texture3D);
		ASSERT_EQ(desc.mySurfaces.size(), 3u);
		// The slice pitch covers one 4x4 depth slice, not the whole volume.
		EXPECT_EQ(desc.mySurfaces[0].mySlicePitch, 64u);
		EXPECT_EQ(desc.mySurfaces[1].myOffset, 148u + 256u);
		EXPECT_EQ(desc.mySurfaces[1].myDepth, 2u);
		EXPECT_EQ(desc.mySurfaces[2].myOffset, 148u + 256u + 32u);
	}
	{
		SCOPED_TRACE("mips above the size limit are skipped but consume their bytes");
		DdsHeader header;
		header.myDX10 = true;
		header.myDxgiFormat = 28;
		header.myWidth = 8;
		header.myHeight = 8;
		header.myMipCount = 4;
		header.myArraySize = 2;
		// Each array slice holds 8x8, 4x4, 2x2 and 1x1 levels, (64 + 16 + 4 + 1) texels at 4
		// bytes.
		const size_t slice = (64 + 16 + 4 + 1) * 4;
		const std::vector<uint8_t> file = MakeDds(header, 2 * slice);
		DDSTextureDesc desc;
		// With the limit of 2, the 8x8 and 4x4 levels are dropped, leaving 2 mips in each of 2
		// slices. The kept surfaces still sit after the skipped bytes, (64 + 16) x 4 into each
		// slice.
		ASSERT_EQ(ParseDDSTexture(file.data(), file.size(), desc, 2), DDSResult::Ok);
		EXPECT_EQ(desc.myWidth, 2u);
		EXPECT_EQ(desc.myMipCount, 2u);
		ASSERT_EQ(desc.mySurfaces.size(), 4u);
		EXPECT_EQ(desc.mySurfaces[0].myOffset, 148u + (64 + 16) * 4);
		EXPECT_EQ(desc.mySurfaces[2].myOffset, 148u + slice + (64 + 16) * 4);
		EXPECT_EQ(desc.mySurfaces[3].myWidth, 1u);
	}
}

TEST(DDSFormat, TruncatedOrLyingFilesFailCleanly)
{
	DdsHeader header;
	header.myFourCC = FourCC("DXT5");
	header.myWidth = 16;
	header.myHeight = 16;
	header.myMipCount = 5;
	// At 16x16 in DXT5, the levels take 256, 64, 16, 16 and 16 bytes; blocks never shrink below
	// one.
	const std::vector<uint8_t> file = MakeDds(header, 256 + 64 + 16 + 16 + 16);
	DDSTextureDesc desc;
	ASSERT_EQ(ParseDDSTexture(file.data(), file.size(), desc), DDSResult::Ok);
	// Every proper prefix of the valid file, including an empty one, must fail to parse.
	for (size_t size = 0; size < file.size(); ++size)
	{
		const std::vector<uint8_t> truncated(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
		EXPECT_NE(ParseDDSTexture(truncated.data(), truncated.size(), desc), DDSResult::Ok) << size;
	}
	// A header that claims far more than the file holds, field by field.
	const std::pair<size_t, uint32_t> lies[] = { { 12, 0xFFFFFFFF }, { 16, 0xFFFFFFFF }, { 16, 16384 }, { 28, 15 } };
	for (const auto& [offset, value] : lies)
	{
		std::vector<uint8_t> lying = file;
		Put(lying, offset, value);
		EXPECT_NE(ParseDDSTexture(lying.data(), lying.size(), desc), DDSResult::Ok) << offset;
	}
	// Null data with a nonzero size must return InvalidData rather than be read.
	EXPECT_EQ(ParseDDSTexture(nullptr, 4096, desc), DDSResult::InvalidData);
}
