// CPU-side checks of the graphics layer, no GPU needed: descriptions that
// must be refused, view ranges, input layouts against shader inputs, and
// shader bytecode that is not a compiler blob, and format names.
#include <Platform/Graphics/Compiler/ShaderBytecode.h>
#include <Platform/Graphics/Format.h>
#include <Platform/Graphics/Validation.h>

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <utility>

using namespace Gfx;

namespace
{
	struct BufferCase
	{
		const char* name;
		BufferDesc desc;
		bool hasData;
		bool valid;
	};

	TEST(BufferValidation, RefusesWhatD3DRefuses)
	{
		const BufferCase cases[] = {
			{"dynamic vertex", {64, Usage::Dynamic, BindVertexBuffer, CpuAccessWrite}, false, true},
			{"immutable index", {12, Usage::Immutable, BindIndexBuffer, 0}, true, true},
			{"constant 65536", {65536, Usage::Dynamic, BindConstantBuffer, CpuAccessWrite}, false, true},
			{"zero bytes", {0, Usage::Dynamic, BindVertexBuffer, CpuAccessWrite}, false, false},
			{"constant 65552", {65552, Usage::Dynamic, BindConstantBuffer, CpuAccessWrite}, false, false},
			{"constant not a multiple of 16", {100, Usage::Dynamic, BindConstantBuffer, CpuAccessWrite}, false, false},
			{"constant with vertex binding", {64, Usage::Dynamic, BindConstantBuffer | BindVertexBuffer, CpuAccessWrite}, false, false},
			{"immutable without data", {16, Usage::Immutable, BindVertexBuffer, 0}, false, false},
			{"dynamic without write access", {16, Usage::Dynamic, BindVertexBuffer, 0}, false, false},
			{"staging with binding", {16, Usage::Staging, BindVertexBuffer, CpuAccessRead}, false, false},
			{"default with CPU access", {16, Usage::Default, BindVertexBuffer, CpuAccessWrite}, false, false},
		};
		for (const BufferCase& c : cases)
		{
			std::string why;
			EXPECT_EQ(ValidateBufferDesc(c.desc, c.hasData, why), c.valid) << c.name << ": " << why;
		}
	}

	TextureDesc Texture2D(uint32_t aWidth, uint32_t aHeight, Format aFormat, uint32_t aBind)
	{
		TextureDesc desc;
		desc.width = aWidth;
		desc.height = aHeight;
		desc.format = aFormat;
		desc.bindFlags = aBind;
		return desc;
	}

	TEST(TextureValidation, SizesFormatsAndBindings)
	{
		struct Case
		{
			const char* name;
			TextureDesc desc;
			bool valid;
		};
		TextureDesc cube = Texture2D(64, 64, Format::R24G8_Typeless, BindDepthStencil | BindShaderResource);
		cube.arraySize = 6;
		cube.cube = true;
		TextureDesc fiveFaces = cube;
		fiveFaces.arraySize = 5;
		TextureDesc volume = Texture2D(4096, 4096, Format::R8G8B8A8_Unorm, BindShaderResource);
		volume.dimension = TextureDimension::Texture3D;
		volume.depth = 4;
		TextureDesc tooManyMips = Texture2D(8, 8, Format::R8G8B8A8_Unorm, BindShaderResource);
		tooManyMips.mipLevels = 5;
		const Case cases[] = {
			{"colour target", Texture2D(800, 600, Format::R16G16B16A16_Float, BindRenderTarget | BindShaderResource), true},
			{"typeless depth", Texture2D(800, 600, Format::R32_Typeless, BindDepthStencil | BindShaderResource), true},
			{"cube shadow map", cube, true},
			{"BC7 sampled", Texture2D(64, 64, Format::BC7_Unorm, BindShaderResource), true},
			{"zero width", Texture2D(0, 600, Format::R8G8B8A8_Unorm, BindShaderResource), false},
			{"beyond 16384", Texture2D(16385, 4, Format::R8G8B8A8_Unorm, BindShaderResource), false},
			{"3D beyond 2048", volume, false},
			{"cube with five faces", fiveFaces, false},
			{"mips beyond the chain", tooManyMips, false},
			{"depth binding on colour", Texture2D(8, 8, Format::R8G8B8A8_Unorm, BindDepthStencil), false},
			{"render target on BC1", Texture2D(8, 8, Format::BC1_Unorm, BindRenderTarget), false},
			{"render target on depth", Texture2D(8, 8, Format::D32_Float, BindRenderTarget), false},
		};
		for (const Case& c : cases)
		{
			TextureDesc desc = c.desc;
			std::string why;
			EXPECT_EQ(ValidateTextureDesc(desc, false, why), c.valid) << c.name << ": " << why;
		}
	}

	TEST(TextureValidation, FormatsWithoutGLFormIsRefusedWithALine)
	{
		TextureDesc desc = Texture2D(8, 8, Format::YUY2, BindShaderResource);
		std::string why;
		testing::internal::CaptureStdout();
		EXPECT_FALSE(ValidateTextureDesc(desc, false, why));
		const std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_NE(printed.find("107"), std::string::npos) << printed;
		EXPECT_NE(printed.find("not supported"), std::string::npos) << printed;
	}

	// Lines about a texture name its format: each format has its own name,
	// spelt as the tools that write texture files spell it.
	TEST(FormatNames, EachFormatHasItsOwnName)
	{
		const std::pair<Format, std::string_view> cases[] = {
			{Format::Unknown, "UNKNOWN"},
			{Format::R8G8B8A8_Unorm_Srgb, "R8G8B8A8_UNORM_SRGB"},
			{Format::BC1_Unorm, "BC1_UNORM"},
			{Format::BC3_Unorm_Srgb, "BC3_UNORM_SRGB"},
			{Format::BC4_Snorm, "BC4_SNORM"},
			{Format::BC5_Typeless, "BC5_TYPELESS"},
			{Format::BC6H_UF16, "BC6H_UF16"},
			{Format::BC7_Unorm, "BC7_UNORM"},
			{Format::D24_Unorm_S8_Uint, "D24_UNORM_S8_UINT"},
			{Format::Opaque420, "420_OPAQUE"},
			{Format::V408, "V408"},
			{Format(120), "UNLISTED"},
		};
		for (const auto& [format, name] : cases)
			EXPECT_EQ(std::string_view(FormatName(format)), name) << uint32_t(format);
		std::set<std::string_view> names;
		size_t listed = 0;
		for (uint32_t value = 0; value <= 132; ++value)
		{
			if (value > 115 && value < 130)
				continue; // not formats
			++listed;
			names.insert(FormatName(Format(value)));
		}
		EXPECT_EQ(names.size(), listed) << "two formats share a name";
	}

	TEST(TextureValidation, FullMipChainIsFilledIn)
	{
		TextureDesc desc = Texture2D(256, 64, Format::R8G8B8A8_Unorm, BindShaderResource);
		desc.mipLevels = 0;
		std::string why;
		ASSERT_TRUE(ValidateTextureDesc(desc, false, why)) << why;
		EXPECT_EQ(desc.mipLevels, 9u);
	}

	TEST(ViewResolution, DefaultsAndRangesFollowTheTexture)
	{
		TextureDesc cubeDesc = Texture2D(16, 16, Format::R24G8_Typeless, BindDepthStencil | BindShaderResource);
		cubeDesc.arraySize = 6;
		cubeDesc.cube = true;
		std::string why;
		ASSERT_TRUE(ValidateTextureDesc(cubeDesc, false, why));
		const Texture cube(nullptr, cubeDesc);

		// A cube's depth view over slices 0..5 and a cube shader view.
		DepthStencilView dsv(nullptr, nullptr);
		DepthStencilViewDesc dsvDesc;
		dsvDesc.format = Format::D24_Unorm_S8_Uint;
		dsvDesc.dimension = ViewDimension::Texture2DArray;
		ASSERT_TRUE(ResolveDepthStencilView(cube, &dsvDesc, dsv, why)) << why;
		EXPECT_EQ(dsv.myFirstSlice, 0u);
		EXPECT_EQ(dsv.mySliceCount, 6u);
		ShaderResourceView srv(nullptr, nullptr);
		ShaderResourceViewDesc srvDesc;
		srvDesc.format = Format::R24_Unorm_X8_Typeless;
		srvDesc.dimension = ViewDimension::TextureCube;
		ASSERT_TRUE(ResolveShaderResourceView(cube, &srvDesc, srv, why)) << why;
		EXPECT_EQ(srv.mySliceCount, 6u);

		// Refusals: the wrong depth format, a typeless depth read without a
		// format, a slice range past the end.
		dsvDesc.format = Format::D32_Float;
		EXPECT_FALSE(ResolveDepthStencilView(cube, &dsvDesc, dsv, why));
		EXPECT_FALSE(ResolveShaderResourceView(cube, nullptr, srv, why));
		dsvDesc.format = Format::D24_Unorm_S8_Uint;
		dsvDesc.firstArraySlice = 4;
		dsvDesc.arraySize = 3;
		EXPECT_FALSE(ResolveDepthStencilView(cube, &dsvDesc, dsv, why));

		const Texture colour(nullptr, Texture2D(8, 8, Format::R8G8B8A8_Unorm, BindShaderResource));
		RenderTargetView rtv(nullptr, nullptr);
		EXPECT_FALSE(ResolveRenderTargetView(colour, nullptr, rtv, why)) << "not made as a target";
		ShaderResourceViewDesc otherFormat;
		otherFormat.format = Format::R32_Float;
		EXPECT_FALSE(ResolveShaderResourceView(colour, &otherFormat, srv, why)) << "typed textures keep their format";
	}

	ShaderCode VertexInputs(std::vector<VertexAttribute> aInputs)
	{
		ShaderCode code;
		code.stage = ShaderStage::Vertex;
		code.inputs = std::move(aInputs);
		return code;
	}

	TEST(InputLayoutResolution, AppendedOffsetsPerSlotAndSemanticMatching)
	{
		const InputElement elements[] = {
			{"POSITION", 0, Format::R32G32_Float, 0, AppendAlignedElement, false, 0},
			{"ZORDER", 0, Format::R16_Uint, 0, AppendAlignedElement, false, 0},
			{"SIZE", 0, Format::R32G32_Float, 0, AppendAlignedElement, false, 0},
			{"INSTANCEXF", 0, Format::R32G32B32A32_Float, 1, AppendAlignedElement, true, 1},
			{"INSTANCEXF", 1, Format::R32G32B32A32_Float, 1, AppendAlignedElement, true, 1},
		};
		const ShaderCode vs = VertexInputs({{"position", 0, 0, AttributeType::Float, 2}, {"ZORDER", 0, 1, AttributeType::Uint, 1},
			{"SIZE", 0, 2, AttributeType::Float, 2}, {"INSTANCEXF", 1, 3, AttributeType::Float, 4},
			{"SV_VertexID", 0, 9, AttributeType::Uint, 1}});
		std::vector<LayoutAttribute> attributes;
		std::string why;
		ASSERT_TRUE(ResolveInputLayout(elements, 5, vs, attributes, why)) << why;
		ASSERT_EQ(attributes.size(), 4u) << "system values take no element";
		EXPECT_EQ(attributes[0].offset, 0u);
		EXPECT_EQ(attributes[1].offset, 8u);
		EXPECT_EQ(attributes[2].offset, 12u) << "a float pair after a 16-bit element starts on 4 bytes";
		EXPECT_EQ(attributes[3].slot, 1u);
		EXPECT_EQ(attributes[3].offset, 16u);
		EXPECT_TRUE(attributes[3].perInstance);
	}

	TEST(InputLayoutResolution, Refusals)
	{
		const InputElement position{"POSITION", 0, Format::R32G32B32A32_Float, 0, AppendAlignedElement, false, 0};
		std::vector<LayoutAttribute> attributes;
		std::string why;
		const ShaderCode needsNormal = VertexInputs({{"POSITION", 0, 0}, {"NORMAL", 0, 1}});
		EXPECT_FALSE(ResolveInputLayout(&position, 1, needsNormal, attributes, why));
		EXPECT_NE(why.find("NORMAL0"), std::string::npos) << why;

		const InputElement twice[] = {position, position};
		EXPECT_FALSE(ResolveInputLayout(twice, 2, VertexInputs({{"POSITION", 0, 0}}), attributes, why));

		const InputElement badFormat{"POSITION", 0, Format::BC1_Unorm, 0, AppendAlignedElement, false, 0};
		EXPECT_FALSE(ResolveInputLayout(&badFormat, 1, VertexInputs({{"POSITION", 0, 0}}), attributes, why));

		const InputElement badSlot{"POSITION", 0, Format::R32_Float, 16, AppendAlignedElement, false, 0};
		EXPECT_FALSE(ResolveInputLayout(&badSlot, 1, VertexInputs({{"POSITION", 0, 0}}), attributes, why));

		ShaderCode pixel = VertexInputs({});
		pixel.stage = ShaderStage::Pixel;
		EXPECT_FALSE(ResolveInputLayout(&position, 1, pixel, attributes, why));
	}

	TEST(StateValidation, EnumerationsOutOfRangeAreRefused)
	{
		std::string why;
		RasterizerDesc raster;
		EXPECT_TRUE(ValidateRasterizerDesc(raster, why));
		raster.cullMode = static_cast<CullMode>(0);
		EXPECT_FALSE(ValidateRasterizerDesc(raster, why));

		BlendDesc blend;
		EXPECT_TRUE(ValidateBlendDesc(blend, why));
		blend.renderTarget[3].srcBlend = static_cast<Blend>(12);
		EXPECT_FALSE(ValidateBlendDesc(blend, why));

		DepthStencilDesc depth;
		EXPECT_TRUE(ValidateDepthStencilDesc(depth, why));
		depth.backFace.passOp = static_cast<StencilOp>(9);
		EXPECT_FALSE(ValidateDepthStencilDesc(depth, why));

		SamplerDesc sampler;
		sampler.filter = Filter::ComparisonMinMagLinearMipPoint;
		EXPECT_TRUE(ValidateSamplerDesc(sampler, why));
		sampler.filter = 0x02;
		EXPECT_FALSE(ValidateSamplerDesc(sampler, why));
		sampler.filter = Filter::MinMagMipPoint;
		sampler.addressV = static_cast<AddressMode>(6);
		EXPECT_FALSE(ValidateSamplerDesc(sampler, why));
	}

	TEST(ShaderCodeReading, BlobsOfTheCompilerOnly)
	{
		Platform::ShaderCompiler::CompiledShader compiled;
		compiled.myStage = Platform::ShaderCompiler::Stage::Pixel;
		compiled.myGlsl = "#version 450\nvoid main() {}\n";
		compiled.myUniformBlocks = {{"Frame", 0, 16, 176}};
		compiled.myTextureSamplers = {{"Albedo", 3, 0, 3}};
		const std::vector<uint8_t> bytes = Platform::ShaderCompiler::WriteShaderBytecode(compiled);
		ShaderCode code;
		ASSERT_TRUE(ReadShaderCode(bytes.data(), bytes.size(), code));
		EXPECT_EQ(code.stage, ShaderStage::Pixel);
		ASSERT_EQ(code.uniformBlocks.size(), 1u);
		EXPECT_EQ(code.uniformBlocks[0].binding, 16u);
		ASSERT_EQ(code.textures.size(), 1u);
		EXPECT_EQ(code.textures[0].unit, 3u);

		EXPECT_FALSE(ReadShaderCode(bytes.data(), bytes.size() / 2, code)) << "truncated";
		const char text[] = "float4 main() : SV_TARGET { return 0; }";
		EXPECT_FALSE(ReadShaderCode(text, sizeof(text), code));
		EXPECT_FALSE(ReadShaderCode(nullptr, 0, code));
	}

	TEST(SurfaceLayouts, BlockAndPackedFormats)
	{
		struct Case
		{
			Format format;
			uint32_t width, height;
			uint64_t rowPitch, bytes;
		};
		const Case cases[] = {
			{Format::BC3_Unorm, 256, 256, 1024, 65536},
			{Format::BC1_Unorm, 2, 2, 8, 8},
			{Format::BC7_Unorm, 5, 5, 32, 64},
			{Format::R8G8B8A8_Unorm, 3, 2, 12, 24},
			{Format::R16_Uint, 5, 1, 10, 10},
		};
		for (const Case& c : cases)
		{
			uint64_t rowPitch = 0, bytes = 0;
			ASSERT_TRUE(SurfaceLayout(c.format, c.width, c.height, rowPitch, bytes)) << uint32_t(c.format);
			EXPECT_EQ(rowPitch, c.rowPitch) << uint32_t(c.format);
			EXPECT_EQ(bytes, c.bytes) << uint32_t(c.format);
		}
		uint64_t rowPitch = 0, bytes = 0;
		EXPECT_FALSE(SurfaceLayout(Format::NV12, 4, 4, rowPitch, bytes));
	}
}
