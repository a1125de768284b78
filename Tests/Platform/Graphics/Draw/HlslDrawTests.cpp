// Shaders from the HLSL compiler drawn through the graphics layer: a
// VS/PS pair with a constant buffer, and a cube depth map written in one
// layered pass by a geometry shader.
#include "GfxTestSupport.h"

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

using namespace Gfx;
using GfxTest::Pixel;
using GfxTest::Rgba;

namespace
{
	std::vector<uint8_t> CompileHlsl(const char* aSource, const char* aProfile)
	{
		// A compile failure is non-fatal: its messages are printed, and the possibly empty
		// bytecode is passed on for CreateShader to reject, where the tests assert.
		const auto result = GfxTest::SC::Compile(aSource, "test.hlsl", nullptr, "main", aProfile, 0);
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		return result.myBytecode;
	}

	// Builds one oversized triangle from the vertex id alone, so no vertex buffer is bound. Ids 0,
	// 1 and 2 give uv (0,0), (2,0) and (0,2) and positions (-1,1), (3,1) and (-1,-3), which covers
	// the whole viewport with uv running 0 to 1 across it.
	const char* const QuadVS = R"(
struct Output { float4 position : SV_POSITION; float2 uv : TEXCOORD0; };
Output main(uint id : SV_VertexID)
{
	Output o;
	o.uv = float2((id << 1) & 2, id & 2);
	o.position = float4(o.uv * float2(2, -2) + float2(-1, 1), 0, 1);
	return o;
}
)";

	// The tint sits in register b2, matching slot 2 given to SetConstantBuffers below; the uv test
	// zeroes red on the right half.
	const char* const TintPS = R"(
cbuffer TintBuffer : register(b2) { float4 tint; };
struct Input { float4 position : SV_POSITION; float2 uv : TEXCOORD0; };
float4 main(Input i) : SV_TARGET { return tint * float4(i.uv.x < 0.5 ? 1 : 0, 1, 1, 1); }
)";

	// Six triangles, one per cube face, each at depth 0.1 * (face + 1).
	const char* const FaceGS = R"(
struct VSOut { float4 position : SV_POSITION; float2 uv : TEXCOORD0; };
struct GSOut { float4 position : SV_POSITION; uint face : SV_RenderTargetArrayIndex; };
[maxvertexcount(18)]
void main(triangle VSOut input[3], inout TriangleStream<GSOut> stream)
{
	for (uint face = 0; face < 6; ++face)
	{
		for (uint v = 0; v < 3; ++v)
		{
			GSOut o;
			o.position = float4(input[v].position.xy, 0.1 * (face + 1), 1);
			o.face = face;
			stream.Append(o);
		}
		stream.RestartStrip();
	}
}
)";
}

class HlslDrawTest : public GfxTest::DeviceFixture
{
};

TEST_F(HlslDrawTest, CompiledVertexAndPixelShadersDraw)
{
	const auto vs = CompileHlsl(QuadVS, "vs_5_0");
	const auto ps = CompileHlsl(TintPS, "ps_5_0");
	auto vertexShader = myDevice->CreateShader(ShaderStage::Vertex, vs.data(), vs.size());
	auto pixelShader = myDevice->CreateShader(ShaderStage::Pixel, ps.data(), ps.size());
	ASSERT_NE(vertexShader, nullptr) << LastError();
	ASSERT_NE(pixelShader, nullptr) << LastError();
	// Creation checks the blob's stage and contents, so a vertex blob and arbitrary bytes both
	// yield null.
	EXPECT_EQ(myDevice->CreateShader(ShaderStage::Pixel, vs.data(), vs.size()), nullptr) << "a vertex blob is no pixel shader";
	const uint8_t junk[16] = {1, 2, 3};
	EXPECT_EQ(myDevice->CreateShader(ShaderStage::Pixel, junk, sizeof(junk)), nullptr);

	auto target = MakeTarget(16, 16, Format::R8G8B8A8_Unorm);
	auto view = myDevice->CreateRenderTargetView(target, nullptr);
	// Sixteen bytes hold the single float4 tint; the buffer is dynamic and CPU-writable so it can
	// be mapped with WriteDiscard.
	auto tint = myDevice->CreateBuffer({16, Usage::Dynamic, BindConstantBuffer, CpuAccessWrite}, nullptr);
	Context& context = myDevice->GetImmediateContext();
	MappedSubresource mapped;
	ASSERT_TRUE(context.Map(tint, 0, MapType::WriteDiscard, mapped));
	const float color[4] = {1, 0.5f, 0, 1};
	std::memcpy(mapped.data, color, 16);
	context.Unmap(tint, 0);
	context.SetShader(ShaderStage::Vertex, vertexShader);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetConstantBuffers(ShaderStage::Pixel, 2, 1, &tint);
	context.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
	const Viewport viewport{0, 0, 16, 16, 0, 1};
	context.SetViewports(1, &viewport);
	context.SetRenderTargets(1, &view, nullptr);
	context.Draw(3, 0);
	const auto pixels = Read(target);
	// uv.x runs 0..1 across: the left half gets the tint's red.
	EXPECT_EQ(Pixel(pixels, 16, 2, 2), Rgba(255, 128, 0, 255));
	// Right of centre, red drops to 0. Green 0.5 times 255 is 127.5, expected as 128, and blue is
	// the tint's 0.
	EXPECT_EQ(Pixel(pixels, 16, 13, 2), Rgba(0, 128, 0, 255));
}

TEST_F(HlslDrawTest, CubeDepthMapWrittenInOneLayeredPass)
{
	const auto vs = CompileHlsl(QuadVS, "vs_5_0");
	const auto gs = CompileHlsl(FaceGS, "gs_5_0");
	auto vertexShader = myDevice->CreateShader(ShaderStage::Vertex, vs.data(), vs.size());
	auto geometryShader = myDevice->CreateShader(ShaderStage::Geometry, gs.data(), gs.size());
	ASSERT_NE(vertexShader, nullptr) << LastError();
	ASSERT_NE(geometryShader, nullptr) << LastError();

	TextureDesc desc;
	desc.width = desc.height = 8;
	desc.arraySize = 6;
	desc.cube = true;
	// Typeless storage lets the same texels be viewed as D24S8 depth for writing and as R24 for
	// cube sampling.
	desc.format = Format::R24G8_Typeless;
	desc.bindFlags = BindDepthStencil | BindShaderResource;
	auto cube = myDevice->CreateTexture(desc, nullptr);
	ASSERT_NE(cube, nullptr) << LastError();
	DepthStencilViewDesc dsvDesc;
	dsvDesc.format = Format::D24_Unorm_S8_Uint;
	// An array view over all six slices lets the geometry shader's SV_RenderTargetArrayIndex pick
	// the face within a single draw.
	dsvDesc.dimension = ViewDimension::Texture2DArray;
	dsvDesc.arraySize = 6;
	auto dsv = myDevice->CreateDepthStencilView(cube, &dsvDesc);
	ASSERT_NE(dsv, nullptr) << LastError();
	ShaderResourceViewDesc srvDesc;
	srvDesc.format = Format::R24_Unorm_X8_Typeless;
	srvDesc.dimension = ViewDimension::TextureCube;
	auto srv = myDevice->CreateShaderResourceView(cube, &srvDesc);
	ASSERT_NE(srv, nullptr) << LastError();
	EXPECT_EQ(srv->mySliceCount, 6u);

	// Recorded on a deferred context, as the shadow pass is.
	auto deferred = myDevice->CreateDeferredContext();
	// Clearing to 1.0 first leaves each written depth, 0.1 to 0.6, below the cleared value.
	deferred->ClearDepthStencilView(dsv, ClearDepth | ClearStencil, 1.0f, 0);
	deferred->SetShader(ShaderStage::Vertex, vertexShader);
	deferred->SetShader(ShaderStage::Geometry, geometryShader);
	deferred->SetPrimitiveTopology(PrimitiveTopology::TriangleList);
	const Viewport viewport{0, 0, 8, 8, 0, 1};
	deferred->SetViewports(1, &viewport);
	deferred->SetRenderTargets(0, nullptr, dsv);
	deferred->Draw(3, 0);
	std::shared_ptr<CommandList> list;
	// The recorded commands only run once the list is executed on the immediate context.
	ASSERT_TRUE(deferred->FinishCommandList(false, list));
	myDevice->GetImmediateContext().ExecuteCommandList(list, false);

	for (uint32_t face = 0; face < 6; ++face)
	{
		// Each face is read back as its own subresource, indexed by face.
		const auto texels = Read(cube, face);
		// Opposite corners of the 8 by 8 face, both covered by the full-viewport triangle.
		for (uint32_t corner : {0u, 7u})
		{
			// The 24-bit depth sits above the 8-bit stencil in each 32-bit texel, so shifting
			// right by 8 drops the stencil.
			const uint32_t depth = Pixel(texels, 8, corner, corner) >> 8;
			// Dividing by 2^24 - 1 maps full depth to 1.0. Face 2 expects 0.3, about 5033165 raw,
			// and the 1e-4 tolerance spans many 24-bit steps.
			EXPECT_NEAR(depth / 16777215.0, 0.1 * (face + 1), 1e-4) << "face " << face;
		}
	}
}
