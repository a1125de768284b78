#include "DdsFileBuilder.h"

#include <Korvel/rendering/DDSFormat.h>
#include <Korvel/rendering/UniformTexel.h>

#include <gtest/gtest.h>

#include <string>

using namespace Korvel;
using namespace DdsTest;

namespace
{
	// A 4x4 DX10 texture (a cube when aCube) with two mips, every texel of
	// every surface set to aTexel; aSpoil changes one byte of the given
	// slice's top level (or of its second mip when aSpoilMip).
	std::vector<uint8_t> MakeFilled(uint32_t aFormat, const std::vector<uint8_t>& aTexel, bool aCube, int aSpoilSlice, bool aSpoilMip,
		DDSTextureDesc& aDesc)
	{
		DdsHeader header;
		header.myDX10 = true;
		header.myDxgiFormat = aFormat;
		header.myMipCount = 2;
		header.myFlags |= 0x20000;
		if (aCube)
		{
			header.myMiscFlags = 0x4;
			header.myCaps2 = 0xfe00;
		}
		const size_t slices = aCube ? 6 : 1;
		const size_t texels = slices * (16 + 4);
		std::vector<uint8_t> bytes = MakeDds(header, texels * aTexel.size());
		for (size_t i = 0; i < texels; ++i)
			std::memcpy(bytes.data() + 148 + i * aTexel.size(), aTexel.data(), aTexel.size());
		EXPECT_EQ(ParseDDSTexture(bytes.data(), bytes.size(), aDesc), DDSResult::Ok);
		if (aSpoilSlice >= 0)
		{
			const DDSSurface& surface = aDesc.mySurfaces[size_t(aSpoilSlice) * aDesc.myMipCount + (aSpoilMip ? 1 : 0)];
			bytes[surface.myOffset + surface.myRowPitch * (surface.myHeight - 1)] ^= 1;
		}
		return bytes;
	}
}

// A texture is "uniform" only when the top level of every face holds one
// texel value; that value comes back as a sampler would return it. It is
// uniform at every level only when its lower levels hold that value too.
TEST(UniformTexel, FoundOnlyWhenEveryTopLevelTexelIsTheSame)
{
	const uint16_t halfOne = 0x3c00, halfQuarter = 0x3400, halfTwo = 0x4000;
	std::vector<uint8_t> halves(8);
	const uint16_t halfTexel[4] = {halfQuarter, halfOne, halfTwo, halfOne};
	std::memcpy(halves.data(), halfTexel, 8);
	struct Case
	{
		const char* what;
		uint32_t format;
		std::vector<uint8_t> texel;
		bool cube;
		int spoilSlice;
		bool spoilMip;
		bool found;
		std::array<float, 4> value;
		bool everyLevel;
	};
	const Case cases[] = {
		{"flat 8-bit cube", 28, {0x96, 0xa0, 0xaf, 0xff}, true, -1, false, true, {150 / 255.0f, 160 / 255.0f, 175 / 255.0f, 1.0f}, true},
		{"one texel off on the last face", 28, {0x96, 0xa0, 0xaf, 0xff}, true, 5, false, false, {}, false},
		{"only a lower mip differs", 28, {0x96, 0xa0, 0xaf, 0xff}, true, 2, true, true, {150 / 255.0f, 160 / 255.0f, 175 / 255.0f, 1.0f}, false},
		{"blue-first order", 87, {0x10, 0x20, 0x30, 0x40}, false, -1, false, true, {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x40 / 255.0f}, true},
		{"sRGB decoded, alpha not", 29, {0xff, 0x00, 0xbc, 0x80}, false, -1, false, true, {1.0f, 0.0f, 0.5028864f, 0x80 / 255.0f}, true},
		{"half floats", 10, halves, true, -1, false, true, {0.25f, 1.0f, 2.0f, 1.0f}, true},
		{"a format it does not read", 71, {0, 0, 0, 0, 0, 0, 0, 0}, false, -1, false, false, {}, false},
	};
	for (const Case& c : cases)
	{
		DDSTextureDesc desc;
		const std::vector<uint8_t> bytes = MakeFilled(c.format, c.texel, c.cube, c.spoilSlice, c.spoilMip, desc);
		const std::optional<std::array<float, 4>> found = FindUniformTexel(bytes.data(), bytes.size(), desc);
		ASSERT_EQ(found.has_value(), c.found) << c.what;
		EXPECT_EQ(IsUniformAtEveryLevel(bytes.data(), bytes.size(), desc), c.everyLevel) << c.what;
		if (found)
			for (size_t i = 0; i < 4; ++i)
				EXPECT_NEAR((*found)[i], c.value[i], 1e-6f) << c.what << ", channel " << i;
	}

	// Bytes cut short of what the layout says: nothing, and no read past them.
	DDSTextureDesc desc;
	const std::vector<uint8_t> bytes = MakeFilled(28, {1, 2, 3, 4}, true, -1, false, desc);
	EXPECT_FALSE(FindUniformTexel(bytes.data(), 148 + 16 * 4 * 3, desc).has_value());
	EXPECT_FALSE(IsUniformAtEveryLevel(bytes.data(), 148 + 16 * 4 * 3, desc));
}
