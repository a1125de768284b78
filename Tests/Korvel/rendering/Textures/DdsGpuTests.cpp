// DDS files with BC1, BC3 and BC7 blocks, 2D and volumes, uploaded through the
// device and sampled by an HLSL vertex/pixel pair compiled at run time (Mesa
// offscreen).
#include "DdsFileBuilder.h"

#include "Platform/Graphics/Draw/GfxTestSupport.h"

#include <Korvel/rendering/DDSTexture.h>
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <squish.h>

#include <algorithm>
#include <cstdlib>

using namespace DdsTest;
using GfxTest::Pixel;

namespace
{
	// Writes bits least significant first, as BC7 blocks are laid out.
	class BitWriter
	{
	public:
		// Appends the low aBits bits of aValue, lowest first, bit n going to byte n / 8 at bit n %
		// 8; since the bytes start cleared only one bits are ORed in, and callers must keep the
		// total within the 128 bits of myBytes.
		void Put(uint32_t aValue, int aBits)
		{
			for (int i = 0; i < aBits; ++i, ++myBit)
			{
				// The i < 32 test keeps the shift below 32, which is undefined for uint32_t, so
				// Put(0, 63) writes zeros past the value's width.
				if (i < 32 && ((aValue >> i) & 1u))
				{
					myBytes[myBit / 8] |= static_cast<uint8_t>(1u << (myBit % 8));
				}
			}
		}
		uint8_t myBytes[16] = {};
		// Next bit to write; it carries across calls, so the order of Put calls is the block's bit
		// order.
		int myBit = 0;
	};

	// A BC7 mode 6 block of one colour (components even: 7-bit endpoints, p-bit 0).
	std::vector<uint8_t> SolidBc7(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t aA)
	{
		BitWriter bits;
		// Six zero bits then a one select mode 6, the mode being the position of the first one
		// bit.
		bits.Put(0, 6);
		bits.Put(1, 1); // mode 6
		// With the p-bit 0 below, an endpoint reads back as the component shifted down and up
		// again: 128 becomes 64 and returns as 128, while an odd value would lose its low bit.
		for (uint8_t component : { aR, aG, aB, aA })
		{
			bits.Put(component >> 1, 7);
			bits.Put(component >> 1, 7);
		}
		bits.Put(0, 2);  // p-bits
		// Mode 7 + endpoints 56 + p-bits 2 is 65 bits; sixteen 4-bit indices less the anchor's
		// dropped top bit add 63, filling the 128-bit block exactly.
		bits.Put(0, 63); // every index 0: endpoint 0
		return std::vector<uint8_t>(bits.myBytes, bits.myBytes + 16);
	}

	void Append(std::vector<uint8_t>& aBytes, const std::vector<uint8_t>& aMore) { aBytes.insert(aBytes.end(), aMore.begin(), aMore.end()); }

	// Two 16-bit endpoints, then 2-bit indices one byte per row: 0xFFAA5500 gives row 0 the byte
	// 0x00 (index 0), row 1 0x55 (index 1), row 2 0xAA and row 3 0xFF. Values go in host byte
	// order.
	std::vector<uint8_t> Bc1Block(uint16_t aColor0, uint16_t aColor1, uint32_t aIndices)
	{
		std::vector<uint8_t> block(8);
		std::memcpy(block.data(), &aColor0, 2);
		std::memcpy(block.data() + 2, &aColor1, 2);
		std::memcpy(block.data() + 4, &aIndices, 4);
		return block;
	}

	// Two endpoint alphas, then sixteen 3-bit indices from the low 48 bits of aIndices, texel i at
	// bit 3 * i.
	std::vector<uint8_t> Bc3AlphaBlock(uint8_t aAlpha0, uint8_t aAlpha1, uint64_t aIndices)
	{
		std::vector<uint8_t> block(8);
		block[0] = aAlpha0;
		block[1] = aAlpha1;
		for (int i = 0; i < 6; ++i)
		{
			block[2 + i] = static_cast<uint8_t>(aIndices >> (8 * i));
		}
		return block;
	}

	// An 8x4 file (two blocks side by side) around the given block bytes.
	std::vector<uint8_t> File(const DdsHeader& aHeader, const std::vector<uint8_t>& aBlocks)
	{
		// MakeDds sizes its data to exactly aBlocks.size(), so this copy replaces the whole
		// patterned tail; the texture's size comes from aHeader alone.
		std::vector<uint8_t> file = MakeDds(aHeader, aBlocks.size());
		std::memcpy(file.data() + file.size() - aBlocks.size(), aBlocks.data(), aBlocks.size());
		return file;
	}

	struct Expect
	{
		uint32_t myX;
		uint32_t myY;
		int myRgba[4];
	};

	class DdsGpuTest : public GfxTest::DeviceFixture
	{
	protected:
		// A failed compile is reported through EXPECT_TRUE, but a shader is still created from
		// whatever bytecode came back, so callers check the result for null.
		std::shared_ptr<Gfx::Shader> Compile(const char* aSource, const char* aProfile, Gfx::ShaderStage aStage)
		{
			const auto result = Platform::ShaderCompiler::Compile(aSource, "gpu.hlsl", nullptr, "main", aProfile,
				Platform::ShaderCompiler::CompileWarningsAreErrors);
			EXPECT_TRUE(result.mySucceeded) << result.myMessages;
			return myDevice->CreateShader(aStage, result.myBytecode.data(), result.myBytecode.size());
		}

		// Draws the texture 1:1 into an 8x4 target through HLSL shaders and
		// returns the target's pixels.
		std::vector<uint8_t> DrawTexture(const std::vector<uint8_t>& aFile)
		{
			std::shared_ptr<Gfx::Texture> texture;
			std::shared_ptr<Gfx::ShaderResourceView> view;
			EXPECT_TRUE(Korvel::ReadDDSTexture(*myDevice, aFile.data(), aFile.size(), texture, view)) << Gfx::LastError();
			if (!view)
			{
				return {};
			}
			// Vertex ids 0, 1 and 2 give uv (0,0), (2,0) and (0,2), placed at (-1,1), (3,1) and
			// (-1,-3): one triangle covering the whole viewport.
			auto vs = Compile(R"(
				float4 main(uint id : SV_VertexID) : SV_Position
				{
					float2 uv = float2((id << 1) & 2, id & 2);
					return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
				}
			)", "vs_5_0", Gfx::ShaderStage::Vertex);
			// Dividing by the target size puts each sample on a texel centre, e.g. pixel (0.5,
			// 0.5) samples uv (0.0625, 0.125), so point sampling reads texel (x, y) 1:1. Registers
			// t0, s2 and b1 must match the slots bound below.
			auto ps = Compile(R"(
				Texture2D Albedo : register(t0);
				SamplerState Point : register(s2);
				cbuffer Tint : register(b1) { float4 Scale; };
				float4 main(float4 position : SV_Position) : SV_Target
				{
					return Albedo.Sample(Point, position.xy / float2(8, 4)) * Scale;
				}
			)", "ps_5_0", Gfx::ShaderStage::Pixel);
			EXPECT_NE(vs, nullptr) << Gfx::LastError();
			EXPECT_NE(ps, nullptr) << Gfx::LastError();
			if (!vs || !ps)
			{
				return {};
			}
			Gfx::SamplerDesc pointDesc;
			pointDesc.filter = Gfx::Filter::MinMagMipPoint;
			auto point = myDevice->CreateSamplerState(pointDesc);
			// Scale is all ones, so the multiply leaves the sampled colour unchanged; 16 bytes
			// hold the one float4 of the Tint block.
			const float one[4] = { 1, 1, 1, 1 };
			Gfx::SubresourceData scaleData { one, 0, 0 };
			auto scale = myDevice->CreateBuffer({ 16, Gfx::Usage::Immutable, Gfx::BindConstantBuffer, 0 }, &scaleData);
			auto output = MakeTarget(8, 4, Gfx::Format::R8G8B8A8_Unorm);
			auto outputView = myDevice->CreateRenderTargetView(output, nullptr);

			Gfx::Context& context = myDevice->GetImmediateContext();
			context.SetPrimitiveTopology(Gfx::PrimitiveTopology::TriangleList);
			context.SetShader(Gfx::ShaderStage::Vertex, vs);
			context.SetShader(Gfx::ShaderStage::Pixel, ps);
			const Gfx::Viewport viewport { 0, 0, 8, 4, 0, 1 };
			context.SetViewports(1, &viewport);
			context.SetShaderResources(Gfx::ShaderStage::Pixel, 0, 1, &view);
			context.SetSamplers(Gfx::ShaderStage::Pixel, 2, 1, &point);
			context.SetConstantBuffers(Gfx::ShaderStage::Pixel, 1, 1, &scale);
			context.SetRenderTargets(1, &outputView, nullptr);
			context.Draw(3, 0);
			return Read(output);
		}

		// Compares only the listed pixels of an 8x4 RGBA8 readback, each component within
		// aTolerance.
		void Check(const std::vector<uint8_t>& aPixels, const std::vector<Expect>& aExpected, int aTolerance)
		{
			// 8 by 4 texels of 4 bytes make 128; an empty readback, as DrawTexture returns on
			// failure, stops here before any pixel is read.
			ASSERT_EQ(aPixels.size(), 8u * 4u * 4u);
			for (const Expect& e : aExpected)
			{
				const uint32_t value = Pixel(aPixels, 8, e.myX, e.myY);
				for (int c = 0; c < 4; ++c)
				{
					// Component c is byte c of the packed value, matching the R, G, B, A order of
					// myRgba.
					const int got = static_cast<int>((value >> (8 * c)) & 0xFF);
					EXPECT_LE(std::abs(got - e.myRgba[c]), aTolerance)
						<< "pixel " << e.myX << "," << e.myY << " component " << c << " is " << got << ", expected " << e.myRgba[c];
				}
			}
		}
	};
}

TEST_F(DdsGpuTest, Bc1TextureSamplesItsColours)
{
	// Left block: red and blue endpoints, one index per row (red, blue, the
	// two thirds between); right block: solid green.
	std::vector<uint8_t> blocks = Bc1Block(0xF800, 0x001F, 0xFFAA5500);
	Append(blocks, Bc1Block(0x07E0, 0x0000, 0));
	DdsHeader header;
	header.myWidth = 8;
	header.myHeight = 4;
	header.myFourCC = FourCC("DXT1");
	const auto pixels = DrawTexture(File(header, blocks));
	// Endpoint 0xF800 is above 0x001F as a 16-bit value, so the block uses four colours: index 2
	// is two thirds of the first plus one third of the second, 170 red and 85 blue at row 2, with
	// tolerance 2 for rounding.
	Check(pixels, { { 1, 0, { 255, 0, 0, 255 } }, { 2, 1, { 0, 0, 255, 255 } }, { 0, 2, { 170, 0, 85, 255 } }, { 3, 3, { 85, 0, 170, 255 } },
		{ 5, 0, { 0, 255, 0, 255 } }, { 7, 3, { 0, 255, 0, 255 } } }, 2);
}

TEST_F(DdsGpuTest, Bc3TextureSamplesItsColoursAndAlpha)
{
	// Left: white, alpha 255 except row 1 (index 1 = alpha1 = 0). Right:
	// red at alpha 128.
	const uint64_t row1ToAlpha1 = (1ull << 12) | (1ull << 15) | (1ull << 18) | (1ull << 21);
	// Each BC3 block is its alpha half followed by a BC1 colour half, the left block first.
	std::vector<uint8_t> blocks = Bc3AlphaBlock(255, 0, row1ToAlpha1);
	Append(blocks, Bc1Block(0xFFFF, 0x0000, 0));
	Append(blocks, Bc3AlphaBlock(128, 0, 0));
	Append(blocks, Bc1Block(0xF800, 0x0000, 0));
	DdsHeader header;
	header.myWidth = 8;
	header.myHeight = 4;
	header.myFourCC = FourCC("DXT5");
	const auto pixels = DrawTexture(File(header, blocks));
	Check(pixels, { { 0, 0, { 255, 255, 255, 255 } }, { 3, 1, { 255, 255, 255, 0 } }, { 2, 3, { 255, 255, 255, 255 } },
		{ 6, 2, { 255, 0, 0, 128 } } }, 1);
}

TEST_F(DdsGpuTest, Bc7TextureSamplesItsColours)
{
	std::vector<uint8_t> blocks = SolidBc7(254, 128, 0, 254);
	Append(blocks, SolidBc7(0, 0, 254, 254));
	DdsHeader header;
	header.myDX10 = true;
	header.myDxgiFormat = 98; // BC7_UNORM
	header.myWidth = 8;
	header.myHeight = 4;
	const auto pixels = DrawTexture(File(header, blocks));
	Check(pixels, { { 0, 0, { 254, 128, 0, 254 } }, { 3, 3, { 254, 128, 0, 254 } }, { 4, 0, { 0, 0, 254, 254 } }, { 7, 3, { 0, 0, 254, 254 } } }, 0);
}

TEST_F(DdsGpuTest, CubeAndArrayFilesGetTheirViews)
{
	// A legacy cube of six 4x4 DXT1 faces with two mips, and a DX10 array of
	// three RGBA slices: both create, with the layout's mip and slice counts.
	DdsHeader cube;
	cube.myCaps2 = 0x200 | 0xFE00;
	cube.myMipCount = 3;
	// Each face holds mips of 4x4, 2x2 and 1x1, each still one whole 8-byte block; six faces of
	// three mips give the 18 subresources checked below.
	const std::vector<uint8_t> cubeFile = MakeDds(cube, 6 * (8 + 8 + 8));
	std::shared_ptr<Gfx::Texture> texture;
	std::shared_ptr<Gfx::ShaderResourceView> view;
	Korvel::DDSTextureDesc desc;
	ASSERT_TRUE(Korvel::ReadDDSTexture(*myDevice, cubeFile.data(), cubeFile.size(), texture, view, &desc)) << Gfx::LastError();
	EXPECT_TRUE(desc.myIsCube);
	EXPECT_EQ(texture->GetSubresourceCount(), 18u);

	DdsHeader array;
	array.myDX10 = true;
	array.myDxgiFormat = 28;
	array.myArraySize = 3;
	// Three slices of 4x4 texels at four bytes each, 64 bytes a slice.
	const std::vector<uint8_t> arrayFile = MakeDds(array, 3 * 64);
	ASSERT_TRUE(Korvel::ReadDDSTexture(*myDevice, arrayFile.data(), arrayFile.size(), texture, view, &desc)) << Gfx::LastError();
	EXPECT_EQ(texture->GetSubresourceCount(), 3u);

	// A file the reader refuses creates nothing.
	std::vector<uint8_t> broken = arrayFile;
	broken.resize(arrayFile.size() - 1);
	// texture still holds the array texture, so clearing it first lets the null check show the
	// failed read left it empty.
	texture.reset();
	EXPECT_FALSE(Korvel::ReadDDSTexture(*myDevice, broken.data(), broken.size(), texture, view));
	EXPECT_EQ(texture, nullptr);
}

namespace
{
	// Draws slice aSlice of an 8x4xN volume 1:1 into an 8x4 target.
	std::vector<uint8_t> DrawVolumeSlice(Gfx::Device& aDevice, const std::shared_ptr<Gfx::ShaderResourceView>& aView, uint32_t aSlice, uint32_t aDepth);
}

// Block-compressed volumes (GL drivers may refuse BC1 to BC5 in 3D) load and
// sample as the blocks say: a libsquish-encoded gradient per slice against
// libsquish's own decode of it.
TEST_F(DdsGpuTest, Bc1AndBc3VolumesSampleTheirBlocks)
{
	struct Case
	{
		const char* myName;
		uint32_t myFourCC;
		int mySquishFlags;
	};
	const Case cases[] = { { "BC1", FourCC("DXT1"), squish::kDxt1 }, { "BC3", FourCC("DXT5"), squish::kDxt5 } };
	constexpr uint32_t width = 8, height = 4, depth = 3;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		std::vector<std::vector<uint8_t>> reference(depth);
		std::vector<uint8_t> blocks;
		for (uint32_t z = 0; z < depth; ++z)
		{
			std::vector<uint8_t> rgba(width * height * 4);
			for (uint32_t y = 0; y < height; ++y)
				for (uint32_t x = 0; x < width; ++x)
				{
					uint8_t* texel = &rgba[(y * width + x) * 4];
					texel[0] = static_cast<uint8_t>(x * 32);
					texel[1] = static_cast<uint8_t>(y * 64);
					texel[2] = static_cast<uint8_t>(z * 100);
					// Red reaches 224, green 192 and blue 200; alpha falls to 255 - 140 - 60 = 55
					// at x 7, z 2, so no byte wraps.
					texel[3] = static_cast<uint8_t>(255 - x * 20 - z * 30);
				}
			// Two blocks for 8x4 texels: 16 bytes for BC1, 32 for BC3.
			std::vector<uint8_t> slice(static_cast<size_t>(squish::GetStorageRequirements(width, height, c.mySquishFlags)));
			squish::CompressImage(rgba.data(), width, height, slice.data(), c.mySquishFlags);
			reference[z].resize(rgba.size());
			// The reference decodes the very blocks put in the file, so the comparison measures
			// only the device's decode, not compression loss.
			squish::DecompressImage(reference[z].data(), width, height, slice.data(), c.mySquishFlags);
			// Slices follow one another in z order, so slice z's blocks sit after those of slices
			// 0 to z - 1.
			Append(blocks, slice);
		}
		DdsHeader header;
		header.myWidth = width;
		header.myHeight = height;
		header.myDepth = depth;
		header.myFlags |= 0x800000; // volume
		header.myCaps2 = 0x200000;
		header.myFourCC = c.myFourCC;
		const std::vector<uint8_t> file = File(header, blocks);
		std::shared_ptr<Gfx::Texture> texture;
		std::shared_ptr<Gfx::ShaderResourceView> view;
		Korvel::DDSTextureDesc desc;
		ASSERT_TRUE(Korvel::ReadDDSTexture(*myDevice, file.data(), file.size(), texture, view, &desc)) << Gfx::LastError();
		EXPECT_EQ(desc.myDimension, Korvel::DDSDimension::Texture3D);
		for (uint32_t z = 0; z < depth; ++z)
		{
			SCOPED_TRACE(z);
			const std::vector<uint8_t> pixels = DrawVolumeSlice(*myDevice, view, z, depth);
			ASSERT_EQ(pixels.size(), reference[z].size());
			int worst = 0;
			for (size_t i = 0; i < pixels.size(); ++i)
				worst = std::max(worst, std::abs(int(pixels[i]) - int(reference[z][i])));
			EXPECT_LE(worst, 2) << "largest difference from the blocks' colours";
		}
	}
}

namespace
{
	std::vector<uint8_t> DrawVolumeSlice(Gfx::Device& aDevice, const std::shared_ptr<Gfx::ShaderResourceView>& aView, uint32_t aSlice, uint32_t aDepth)
	{
		auto compile = [&](const std::string& aSource, const char* aProfile, Gfx::ShaderStage aStage) {
			const auto result = Platform::ShaderCompiler::Compile(aSource, "volume.hlsl", nullptr, "main", aProfile, Platform::ShaderCompiler::CompileWarningsAreErrors);
			EXPECT_TRUE(result.mySucceeded) << result.myMessages;
			return aDevice.CreateShader(aStage, result.myBytecode.data(), result.myBytecode.size());
		};
		auto vs = compile(R"(
			float4 main(uint id : SV_VertexID) : SV_Position
			{
				float2 uv = float2((id << 1) & 2, id & 2);
				return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
			}
		)", "vs_5_0", Gfx::ShaderStage::Vertex);
		// Registers t0, s0 and b0 must match the slots bound below.
		auto ps = compile(R"(
			Texture3D Volume : register(t0);
			SamplerState Point : register(s0);
			cbuffer Slice : register(b0) { float W; };
			float4 main(float4 position : SV_Position) : SV_Target
			{
				return Volume.Sample(Point, float3(position.xy / float2(8, 4), W));
			}
		)", "ps_5_0", Gfx::ShaderStage::Pixel);
		if (!vs || !ps)
			return {};
		Gfx::SamplerDesc pointDesc;
		pointDesc.filter = Gfx::Filter::MinMagMipPoint;
		auto point = aDevice.CreateSamplerState(pointDesc);
		// The slice's centre in 0..1: slice 1 of 3 gives 1.5 / 3 = 0.5, so point sampling picks
		// that slice alone.
		const float w[4] = { (aSlice + 0.5f) / aDepth, 0, 0, 0 };
		Gfx::SubresourceData sliceData { w, 0, 0 };
		auto slice = aDevice.CreateBuffer({ 16, Gfx::Usage::Immutable, Gfx::BindConstantBuffer, 0 }, &sliceData);
		Gfx::TextureDesc targetDesc;
		targetDesc.width = 8;
		targetDesc.height = 4;
		targetDesc.format = Gfx::Format::R8G8B8A8_Unorm;
		targetDesc.bindFlags = Gfx::BindRenderTarget;
		auto output = aDevice.CreateTexture(targetDesc, nullptr);
		auto outputView = aDevice.CreateRenderTargetView(output, nullptr);
		Gfx::Context& context = aDevice.GetImmediateContext();
		context.SetPrimitiveTopology(Gfx::PrimitiveTopology::TriangleList);
		context.SetShader(Gfx::ShaderStage::Vertex, vs);
		context.SetShader(Gfx::ShaderStage::Pixel, ps);
		const Gfx::Viewport viewport { 0, 0, 8, 4, 0, 1 };
		context.SetViewports(1, &viewport);
		context.SetShaderResources(Gfx::ShaderStage::Pixel, 0, 1, &aView);
		context.SetSamplers(Gfx::ShaderStage::Pixel, 0, 1, &point);
		context.SetConstantBuffers(Gfx::ShaderStage::Pixel, 0, 1, &slice);
		context.SetRenderTargets(1, &outputView, nullptr);
		context.Draw(3, 0);
		std::vector<uint8_t> bytes;
		// Reads subresource 0; the bytes are compared one by one with the reference, so they must
		// come back as R, G, B, A per texel, row by row.
		EXPECT_TRUE(context.GetExecutor()->ReadTexture(*output, 0, bytes));
		return bytes;
	}
}
