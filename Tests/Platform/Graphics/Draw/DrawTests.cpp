// Drawing through the graphics layer on Mesa: orientation and winding as in
// D3D, several targets at once, vertex slots left unbound, the target/input
// hazard rule, map-discard writes recorded per draw, sampled textures, and
// draws made on an occlusion query's answer.
#include "GfxTestSupport.h"

#include <algorithm>
#include <thread>

using namespace Gfx;
using GfxTest::Pixel;
using GfxTest::Rgba;

namespace
{
	// Passes all three inputs straight through; location 2 is the extra attribute that the layout
	// below feeds from vertex slot 1.
	const char* const ColorVS = R"(#version 450
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec4 inExtra;
layout(location = 0) out vec4 vColor;
layout(location = 1) out vec4 vExtra;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = inPosition; vColor = inColor; vExtra = inExtra; }
)";

	// Writes the vertex colour to target 0 and the uniform tint to target 1; the tint block sits
	// at GL binding 19.
	const char* const TwoTargetPS = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec4 vExtra;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outSecond;
layout(std140, binding = 19) uniform Tint { vec4 tint; };
void main() { outColor = vColor; outSecond = tint; }
)";

	// Outputs only the attribute from slot 1, so a covered pixel shows exactly what that slot
	// supplied, including zeros when nothing is bound.
	const char* const ExtraPS = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec4 vExtra;
layout(location = 0) out vec4 outColor;
void main() { outColor = vExtra; }
)";

	// Thirty-two bytes per vertex, position then colour; it carries no extra attribute, because
	// that comes from a second buffer in slot 1.
	struct Vertex
	{
		float position[4];
		float color[4];
	};

	using GfxTest::SC::Stage;

	// Attaches the reflection that input-layout matching needs: a semantic, an index, a location,
	// a float type and four components for each of the three inputs, in location order.
	GfxTest::SC::CompiledShader VertexCode()
	{
		auto code = GfxTest::Code(Stage::Vertex, ColorVS);
		code.myVertexInputs = {{"POSITION", 0, 0, GfxTest::SC::ComponentType::Float, 4},
			{"COLOR", 0, 1, GfxTest::SC::ComponentType::Float, 4}, {"EXTRA", 0, 2, GfxTest::SC::ComponentType::Float, 4}};
		return code;
	}

	// The pixel stage's tint block at register b3 (binding 16 + 3).
	GfxTest::SC::CompiledShader TintCode(uint32_t aRegister)
	{
		auto code = GfxTest::Code(Stage::Pixel, TwoTargetPS);
		// Only the register varies; 19 matches the shader's layout(binding = 19), so TintCode(0)
		// and TintCode(3) differ only in which constant-buffer slot feeds the block.
		code.myUniformBlocks = {{"Tint", aRegister, 19, 16}};
		return code;
	}

	// A triangle over the top-left corner, clockwise on screen (D3D's front face).
	const Vertex TopLeft[3] = {
		{{-1, 1, 0.5f, 1}, {1, 0, 0, 1}},
		{{0.5f, 1, 0.5f, 1}, {1, 0, 0, 1}},
		{{-1, -0.5f, 0.5f, 1}, {1, 0, 0, 1}},
	};

	// Adds to the device fixture a vertex shader and an input layout matching it; each test builds
	// its own targets, pixel shader and buffers.
	class DrawTest : public GfxTest::DeviceFixture
	{
	protected:
		void SetUp() override
		{
			DeviceFixture::SetUp();
			// When the fixture's own setup failed, this stops before myDevice is used.
			if (HasFatalFailure())
				return;
			myVS = MakeShader(ShaderStage::Vertex, VertexCode());
			ASSERT_NE(myVS, nullptr) << LastError();
			// The layout is validated against serialized bytecode, so the same reflection as myVS
			// is written out here.
			const std::vector<uint8_t> vsBytes = GfxTest::SC::WriteShaderBytecode(VertexCode());
			// POSITION and COLOR come from slot 0, packed one after the other at byte offsets 0
			// and 16; EXTRA is read from slot 1 per instance with a step rate of 1.
			const InputElement elements[] = {{"POSITION", 0, Format::R32G32B32A32_Float, 0, AppendAlignedElement, false, 0},
				{"COLOR", 0, Format::R32G32B32A32_Float, 0, AppendAlignedElement, false, 0},
				{"EXTRA", 0, Format::R32G32B32A32_Float, 1, AppendAlignedElement, true, 1}};
			myLayout = myDevice->CreateInputLayout(elements, 3, vsBytes.data(), vsBytes.size());
			ASSERT_NE(myLayout, nullptr) << LastError();
		}

		// Builds an immutable buffer sized exactly for aCount vertices, 96 bytes for a triangle,
		// and filled at creation; the two pitches mean nothing for a buffer.
		std::shared_ptr<Buffer> VertexBuffer(const Vertex* aVertices, uint32_t aCount)
		{
			BufferDesc desc{uint32_t(sizeof(Vertex) * aCount), Usage::Immutable, BindVertexBuffer, 0};
			SubresourceData data{aVertices, 0, 0};
			return myDevice->CreateBuffer(desc, &data);
		}

		// Dynamic and CPU-writable with no initial data, so it must be filled through Map with
		// WriteDiscard before a draw reads it.
		std::shared_ptr<Buffer> ConstantBuffer(uint32_t aSize)
		{
			return myDevice->CreateBuffer({aSize, Usage::Dynamic, BindConstantBuffer, CpuAccessWrite}, nullptr);
		}

		// Binds the state every draw here shares, with a viewport over the whole target and a
		// depth range of 0 to 1; pixel shader, targets and vertex buffers are left to each test.
		void BindCommon(Context& aContext, uint32_t aWidth, uint32_t aHeight)
		{
			aContext.SetInputLayout(myLayout);
			aContext.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
			aContext.SetShader(ShaderStage::Vertex, myVS);
			const Viewport viewport{0, 0, float(aWidth), float(aHeight), 0, 1};
			aContext.SetViewports(1, &viewport);
		}

		std::shared_ptr<Shader> myVS;
		std::shared_ptr<InputLayout> myLayout;
	};
}

TEST_F(DrawTest, TwoTargetsGetTheirOwnOutputsWithRowZeroAtTheTop)
{
	auto first = MakeTarget(32, 16, Format::R8G8B8A8_Unorm);
	auto second = MakeTarget(32, 16, Format::R8G8B8A8_Unorm);
	auto firstView = myDevice->CreateRenderTargetView(first, nullptr);
	auto secondView = myDevice->CreateRenderTargetView(second, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintCode(3));
	ASSERT_NE(pixelShader, nullptr) << LastError();
	auto vertices = VertexBuffer(TopLeft, 3);
	// Sixteen bytes hold the single vec4 tint.
	auto tint = ConstantBuffer(16);

	Context& context = myDevice->GetImmediateContext();
	const float blue[4] = {0, 0, 1, 1};
	const float black[4] = {0, 0, 0, 0};
	// Distinct clears make an untouched pixel recognisable: blue in the first target, transparent
	// black in the second.
	context.ClearRenderTargetView(firstView, blue);
	context.ClearRenderTargetView(secondView, black);
	BindCommon(context, 32, 16);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	MappedSubresource mapped;
	ASSERT_TRUE(context.Map(tint, 0, MapType::WriteDiscard, mapped));
	const float green[4] = {0, 1, 0, 1};
	std::memcpy(mapped.data, green, 16);
	context.Unmap(tint, 0);
	// Slot 3 is the register that TintCode(3) maps to the tint block; binding at any other slot
	// would leave the tint unfed.
	context.SetConstantBuffers(ShaderStage::Pixel, 3, 1, &tint);
	const std::shared_ptr<RenderTargetView> targets[2] = {firstView, secondView};
	// Both views at once, so output 0 lands in first and output 1 lands in second.
	context.SetRenderTargets(2, targets, nullptr);
	context.Draw(3, 0);

	const auto a = Read(first);
	const auto b = Read(second);
	// On a 32 by 16 target with NDC y = 1 at the top, pixel (1,1) lies under the triangle's
	// corner; pixel (1,14) sits at NDC y = -0.8125, below the lowest vertex at -0.5, so it stays
	// blue.
	EXPECT_EQ(Pixel(a, 32, 1, 1), Rgba(255, 0, 0, 255)) << "top-left is covered";
	EXPECT_EQ(Pixel(a, 32, 30, 14), Rgba(0, 0, 255, 255)) << "bottom-right keeps the clear colour";
	EXPECT_EQ(Pixel(a, 32, 1, 14), Rgba(0, 0, 255, 255)) << "bottom-left is below the triangle";
	// The second target gets the green tint where the triangle covers it and keeps its black clear
	// elsewhere.
	EXPECT_EQ(Pixel(b, 32, 1, 1), Rgba(0, 255, 0, 255));
	EXPECT_EQ(Pixel(b, 32, 30, 14), Rgba(0, 0, 0, 0));
}

TEST_F(DrawTest, CounterClockwiseTrianglesAreCulledByDefault)
{
	auto target = MakeTarget(16, 16, Format::R8G8B8A8_Unorm);
	auto view = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, GfxTest::Code(Stage::Pixel, TwoTargetPS));
	// Swapping the last two vertices reverses the winding, which makes the triangle
	// counter-clockwise on screen.
	const Vertex reversed[3] = {TopLeft[0], TopLeft[2], TopLeft[1]};
	auto vertices = VertexBuffer(reversed, 3);
	Context& context = myDevice->GetImmediateContext();
	const float black[4] = {0, 0, 0, 1};
	context.ClearRenderTargetView(view, black);
	BindCommon(context, 16, 16);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetRenderTargets(1, &view, nullptr);
	context.Draw(3, 0);
	// The default rasterizer state culls the triangle, so pixel (1,1) keeps the opaque black
	// clear.
	EXPECT_EQ(Pixel(Read(target), 16, 1, 1), Rgba(0, 0, 0, 255));

	RasterizerDesc noCull;
	noCull.cullMode = CullMode::None;
	// With culling off, the same draw covers (1,1) in red; the target is not cleared in between,
	// so only this draw can have changed it.
	context.SetRasterizerState(myDevice->CreateRasterizerState(noCull));
	context.Draw(3, 0);
	EXPECT_EQ(Pixel(Read(target), 16, 1, 1), Rgba(255, 0, 0, 255));
}

// GL_POINTS is 0, the same value as "no mode": a point list must still draw.
TEST_F(DrawTest, PointListsDraw)
{
	auto target = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto view = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, GfxTest::Code(Stage::Pixel, TwoTargetPS));
	// One point in the middle of the target.
	const Vertex point[1] = {{{0.0625f, -0.0625f, 0.5f, 1}, {1, 0, 0, 1}}};
	auto vertices = VertexBuffer(point, 1);
	Context& context = myDevice->GetImmediateContext();
	const float black[4] = {0, 0, 0, 1};
	context.ClearRenderTargetView(view, black);
	BindCommon(context, 8, 8);
	// This is set after BindCommon, which selects triangle lists, so the point topology is the one
	// the draw uses.
	context.SetPrimitiveTopology(PrimitiveTopology::PointList);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetRenderTargets(1, &view, nullptr);
	context.Draw(1, 0);
	const auto pixels = Read(target);
	// One pixel is 0.25 wide in NDC here: x = (0.0625 + 1) / 2 * 8 = 4.25 and y = (1 + 0.0625) / 2
	// * 8 = 4.25 from the top, so the point hits pixel (4,4) while (1,1) stays black.
	EXPECT_EQ(Pixel(pixels, 8, 4, 4), Rgba(255, 0, 0, 255));
	EXPECT_EQ(Pixel(pixels, 8, 1, 1), Rgba(0, 0, 0, 255));
}

TEST_F(DrawTest, UnboundInstanceSlotReadsZeros)
{
	auto target = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto view = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, GfxTest::Code(Stage::Pixel, ExtraPS));
	auto vertices = VertexBuffer(TopLeft, 3);
	const float extra[4] = {0, 0, 1, 1};
	// Sixteen bytes give one vec4 of extra data, enough for a single instance.
	BufferDesc instanceDesc{16, Usage::Immutable, BindVertexBuffer, 0};
	SubresourceData instanceData{extra, 0, 0};
	auto instances = myDevice->CreateBuffer(instanceDesc, &instanceData);

	Context& context = myDevice->GetImmediateContext();
	const float white[4] = {1, 1, 1, 1};
	BindCommon(context, 8, 8);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetRenderTargets(1, &view, nullptr);
	// Slot 1's stride is the 16-byte vec4, and both offsets start at the beginning of their
	// buffers.
	const uint32_t strides[2] = {sizeof(Vertex), 16}, offsets[2] = {0, 0};

	// First with slot 1 bound, then without: the attribute must read (0,0,0,0).
	const std::shared_ptr<Buffer> both[2] = {vertices, instances};
	context.ClearRenderTargetView(view, white);
	context.SetVertexBuffers(0, 2, both, strides, offsets);
	context.Draw(3, 0);
	// With slot 1 bound, the covered pixel shows the instance's blue.
	EXPECT_EQ(Pixel(Read(target), 8, 1, 1), Rgba(0, 0, 255, 255));

	// A null in slot 1 unbinds it while slot 0 keeps the vertices.
	const std::shared_ptr<Buffer> onlyVertices[2] = {vertices, nullptr};
	context.ClearRenderTargetView(view, white);
	context.SetVertexBuffers(0, 2, onlyVertices, strides, offsets);
	context.Draw(3, 0);
	// Unbound, EXTRA reads (0,0,0,0), so the covered pixel becomes transparent black instead of
	// keeping the white clear.
	EXPECT_EQ(Pixel(Read(target), 8, 1, 1), Rgba(0, 0, 0, 0));
}

TEST_F(DrawTest, DeferredMapDiscardKeepsEachDrawsData)
{
	// Two draws in one list, each after its own write of the same buffer:
	// the data is copied when recorded, so each draw sees its own.
	auto left = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto right = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto leftView = myDevice->CreateRenderTargetView(left, nullptr);
	auto rightView = myDevice->CreateRenderTargetView(right, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintCode(0));
	auto vertices = VertexBuffer(TopLeft, 3);
	auto tint = ConstantBuffer(16);

	// The deferred context only records; nothing reaches the targets until the finished list runs
	// on the immediate context.
	auto deferred = myDevice->CreateDeferredContext();
	BindCommon(*deferred, 8, 8);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	deferred->SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	deferred->SetShader(ShaderStage::Pixel, pixelShader);
	// The constant buffer is bound once, and each iteration only rewrites its contents.
	deferred->SetConstantBuffers(ShaderStage::Pixel, 0, 1, &tint);
	const float colors[2][4] = {{1, 1, 0, 1}, {0, 1, 1, 1}};
	const std::shared_ptr<RenderTargetView> views[2] = {leftView, rightView};
	for (int i = 0; i < 2; ++i)
	{
		MappedSubresource mapped;
		ASSERT_TRUE(deferred->Map(tint, 0, MapType::WriteDiscard, mapped));
		std::memcpy(mapped.data, colors[i], 16);
		deferred->Unmap(tint, 0);
		// The second output of the shader goes to slot 1; use slot 1 for the view.
		const std::shared_ptr<RenderTargetView> targets[2] = {nullptr, views[i]};
		// Slot 0 is null, so output 0, the vertex red, is dropped and only the tint output reaches
		// the view.
		deferred->SetRenderTargets(2, targets, nullptr);
		deferred->Draw(3, 0);
	}
	std::shared_ptr<CommandList> list;
	// Finishing hands the recording over to list and empties the deferred context, so its recorded
	// count drops to 0.
	ASSERT_TRUE(deferred->FinishCommandList(false, list));
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(deferred->GetRecordedCount(), 0u);
	// The replay runs both draws in order: left must turn yellow (1,1,0) and right cyan (0,1,1),
	// which fails if both draws saw the last write.
	myDevice->GetImmediateContext().ExecuteCommandList(list, false);
	EXPECT_EQ(Pixel(Read(left), 8, 1, 1), Rgba(255, 255, 0, 255));
	EXPECT_EQ(Pixel(Read(right), 8, 1, 1), Rgba(0, 255, 255, 255));
}

// A recorded list asks whether any sample of a draw passed, then draws one
// triangle only on "yes" and another only on "no"; the predication ends with
// the list, so a later draw is made whatever the answer.
TEST_F(DrawTest, PredicatedDrawsFollowTheirQuerysAnswer)
{
	// The offscreen triangle spans x from 2 to 3, entirely right of the viewport, so drawing it
	// passes no sample.
	const Vertex offScreen[3] = {{{2, 1, 0.5f, 1}, {1, 1, 1, 1}}, {{3, 1, 0.5f, 1}, {1, 1, 1, 1}}, {{2, -1, 0.5f, 1}, {1, 1, 1, 1}}};
	// This triangle covers the lower-right corner; pixel (6,6) is at NDC (0.625, -0.625), below
	// the edge y = x - 0.5, while TopLeft covers (1,1) and not (6,6).
	const Vertex bottomRight[3] = {{{1, -1, 0.5f, 1}, {0, 1, 0, 1}}, {{-0.5f, -1, 0.5f, 1}, {0, 1, 0, 1}}, {{1, 0.5f, 0.5f, 1}, {0, 1, 0, 1}}};
	auto probe = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto target = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto probeView = myDevice->CreateRenderTargetView(probe, nullptr);
	auto targetView = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintCode(0));
	ASSERT_NE(pixelShader, nullptr) << LastError();
	auto tint = ConstantBuffer(16);
	// onYes holds the same TopLeft vertices as seen, but in a buffer of its own.
	const std::shared_ptr<Buffer> seen = VertexBuffer(TopLeft, 3), unseen = VertexBuffer(offScreen, 3),
		onYes = VertexBuffer(TopLeft, 3), onNo = VertexBuffer(bottomRight, 3);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	const float blue[4] = {0, 0, 1, 1};

	// Runs once with a probe draw that passes samples and once with one that passes none.
	for (const bool passes : {true, false})
	{
		Context& immediate = myDevice->GetImmediateContext();
		// The clear happens on the immediate context before the list runs, so the list's draws
		// land on blue.
		immediate.ClearRenderTargetView(targetView, blue);
		auto deferred = myDevice->CreateDeferredContext();
		BindCommon(*deferred, 8, 8);
		deferred->SetShader(ShaderStage::Pixel, pixelShader);
		deferred->SetConstantBuffers(ShaderStage::Pixel, 0, 1, &tint);
		auto drawInto = [&](const std::shared_ptr<RenderTargetView>& aView, const std::shared_ptr<Buffer>& aVertices) {
			deferred->SetRenderTargets(1, &aView, nullptr);
			deferred->SetVertexBuffers(0, 1, &aVertices, &stride, &offset);
			deferred->Draw(3, 0);
		};
		// Query 1 brackets only the probe draw, which goes into its own target.
		deferred->BeginQuery(1);
		drawInto(probeView, passes ? seen : unseen);
		deferred->EndQuery(1);
		// With value true the following draw is made only when the query saw a passing sample; the
		// switch to false then lets only the onNo draw through when it saw none.
		deferred->SetPredication(1, true);
		drawInto(targetView, onYes);
		deferred->SetPredication(1, false);
		drawInto(targetView, onNo);
		std::shared_ptr<CommandList> list;
		ASSERT_TRUE(deferred->FinishCommandList(false, list));
		immediate.ExecuteCommandList(list, false);
		const auto drawn = Read(target);
		// Pixel (1,1) is red only when onYes drew, and pixel (6,6) is green only when onNo drew.
		EXPECT_EQ(Pixel(drawn, 8, 1, 1), passes ? Rgba(255, 0, 0, 255) : Rgba(0, 0, 255, 255)) << (passes ? "passed" : "none passed");
		EXPECT_EQ(Pixel(drawn, 8, 6, 6), passes ? Rgba(0, 0, 255, 255) : Rgba(0, 255, 0, 255)) << (passes ? "passed" : "none passed");

		// Left on at the list's end, the predication does not outlive it.
		BindCommon(immediate, 8, 8);
		// The immediate context draws the very buffer the list skipped, so a changed pixel proves
		// this draw was not predicated.
		immediate.SetShader(ShaderStage::Pixel, pixelShader);
		immediate.SetRenderTargets(1, &targetView, nullptr);
		immediate.SetVertexBuffers(0, 1, passes ? &onNo : &onYes, &stride, &offset);
		immediate.Draw(3, 0);
		const auto after = Read(target);
		// After a pass, onNo's green must now appear at (6,6); after no pass, onYes's red must
		// appear at (1,1).
		EXPECT_EQ(Pixel(after, 8, passes ? 6 : 1, passes ? 6 : 1), passes ? Rgba(0, 255, 0, 255) : Rgba(255, 0, 0, 255));
	}
}

TEST_F(DrawTest, TextureBoundAsTargetIsUnboundFromInput)
{
	const char* const SamplePS = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec4 vExtra;
layout(location = 0) out vec4 outColor;
layout(binding = 5) uniform sampler2D Source;
void main() { outColor = texelFetch(Source, ivec2(0, 0), 0) + vec4(0, 0, 0, 1); }
)";
	auto ps = GfxTest::Code(Stage::Pixel, SamplePS);
	// Register 5 and binding 5 match the SetShaderResources slot used below and the shader's
	// layout(binding = 5).
	ps.myTextureSamplers = {{"Source", 5, -1, 5}};
	auto pixelShader = MakeShader(ShaderStage::Pixel, ps);
	ASSERT_NE(pixelShader, nullptr) << LastError();
	auto source = MakeTarget(4, 4, Format::R8G8B8A8_Unorm);
	auto sourceRead = myDevice->CreateShaderResourceView(source, nullptr);
	auto sourceTarget = myDevice->CreateRenderTargetView(source, nullptr);
	auto output = MakeTarget(4, 4, Format::R8G8B8A8_Unorm);
	auto outputView = myDevice->CreateRenderTargetView(output, nullptr);
	auto vertices = VertexBuffer(TopLeft, 3);

	Context& context = myDevice->GetImmediateContext();
	// Red with alpha 0: the shader adds alpha 1, so reading the source gives (255,0,0,255), while
	// reading nothing gives (0,0,0,255).
	const float red[4] = {1, 0, 0, 0};
	context.ClearRenderTargetView(sourceTarget, red);
	BindCommon(context, 4, 4);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetShaderResources(ShaderStage::Pixel, 5, 1, &sourceRead);
	context.SetRenderTargets(1, &outputView, nullptr);
	context.Draw(3, 0);
	EXPECT_EQ(Pixel(Read(output), 4, 0, 0), Rgba(255, 0, 0, 255)) << "read while only an input";

	// Binding the texture as a target drops it from the input slot; binding it
	// as input again while it is a target binds nothing.
	const std::shared_ptr<RenderTargetView> both[2] = {outputView, sourceTarget};
	// Putting sourceTarget in slot 1 makes source a target, which removes sourceRead from pixel
	// slot 5.
	context.SetRenderTargets(2, both, nullptr);
	// Rebinding the view while source is still a target binds nothing.
	context.SetShaderResources(ShaderStage::Pixel, 5, 1, &sourceRead);
	// Clearing output to red first means the draw has to overwrite pixel (0,0) for the check to
	// pass, and it writes no red because the shader read zeros.
	context.ClearRenderTargetView(outputView, red);
	context.Draw(3, 0);
	EXPECT_EQ(Pixel(Read(output), 4, 0, 0), Rgba(0, 0, 0, 255));
}

TEST_F(DrawTest, SampledTextureKeepsRowZeroAtTheTop)
{
	const char* const SamplePS = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec4 vExtra;
layout(location = 0) out vec4 outColor;
layout(binding = 2) uniform sampler2D Combined;
void main() { outColor = texture(Combined, gl_FragCoord.xy / vec2(8.0)); }
)";
	auto ps = GfxTest::Code(Stage::Pixel, SamplePS);
	// Texture slot 2 and sampler slot 1, matching the SetShaderResources and SetSamplers calls
	// below.
	ps.myTextureSamplers = {{"Combined", 2, 1, 2}};
	auto pixelShader = MakeShader(ShaderStage::Pixel, ps);
	ASSERT_NE(pixelShader, nullptr) << LastError();
	// 2x2: row 0 red, green; row 1 blue, white.
	const uint32_t texels[4] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255), Rgba(255, 255, 255, 255)};
	TextureDesc desc;
	desc.width = desc.height = 2;
	desc.format = Format::R8G8B8A8_Unorm;
	desc.usage = Usage::Immutable;
	desc.bindFlags = BindShaderResource;
	// A row pitch of 8 bytes is two 4-byte texels per row.
	SubresourceData data{texels, 8, 0};
	auto texture = myDevice->CreateTexture(desc, &data);
	ASSERT_NE(texture, nullptr) << LastError();
	auto textureView = myDevice->CreateShaderResourceView(texture, nullptr);
	SamplerDesc pointDesc;
	// Point filtering makes each output pixel take exactly one texel's colour, with no mixing at
	// quadrant edges.
	pointDesc.filter = Filter::MinMagMipPoint;
	auto point = myDevice->CreateSamplerState(pointDesc);

	// A single oversized triangle with corners (-1,1), (3,1) and (-1,-3) covers the whole
	// viewport.
	const Vertex full[3] = {{{-1, 1, 0, 1}, {}}, {{3, 1, 0, 1}, {}}, {{-1, -3, 0, 1}, {}}};
	auto vertices = VertexBuffer(full, 3);
	auto output = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto outputView = myDevice->CreateRenderTargetView(output, nullptr);
	Context& context = myDevice->GetImmediateContext();
	BindCommon(context, 8, 8);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetShaderResources(ShaderStage::Pixel, 2, 1, &textureView);
	context.SetSamplers(ShaderStage::Pixel, 1, 1, &point);
	context.SetRenderTargets(1, &outputView, nullptr);
	context.Draw(3, 0);
	const auto pixels = Read(output);
	// Dividing the fragment position by 8 maps the 8 by 8 output onto the 2 by 2 texture, one
	// texel per 4 by 4 quadrant: (1,1) must get row 0's first texel and (1,6) must get row 1's
	// first.
	EXPECT_EQ(Pixel(pixels, 8, 1, 1), texels[0]);
	EXPECT_EQ(Pixel(pixels, 8, 6, 1), texels[1]);
	EXPECT_EQ(Pixel(pixels, 8, 1, 6), texels[2]);
	EXPECT_EQ(Pixel(pixels, 8, 6, 6), texels[3]);
}

TEST_F(DrawTest, AdapterNameIsTheGLRenderer)
{
	EXPECT_FALSE(myDevice->GetAdapterName().empty());
	// The back buffer is expected to measure 64 by 48 pixels.
	EXPECT_EQ(myDevice->GetBackBuffer()->GetDesc().width, 64u);
	EXPECT_EQ(myDevice->GetBackBuffer()->GetDesc().height, 48u);
	myDevice->Present(1);
	myDevice->Present(0);
}

TEST_F(DrawTest, ImmediateContextRefusesThreadsWithoutTheGLContext)
{
	Context& context = myDevice->GetImmediateContext();
	// Stdout is captured so the test can read the refusal message the context prints.
	testing::internal::CaptureStdout();
	// The other thread holds no GL context, so both calls must be refused and reported rather than
	// issued.
	std::thread other([&context] {
		context.Draw(3, 0);
		context.Flush();
	});
	other.join();
	// Only the printed message is checked; the draw is not read back.
	EXPECT_NE(testing::internal::GetCapturedStdout().find("does not hold the GL context"), std::string::npos);
}

namespace
{
	// Writes only the tint, so a covered pixel is whatever was last mapped into the constant
	// buffer.
	const char* const TintOnlyPS = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec4 vExtra;
layout(location = 0) out vec4 outColor;
layout(std140, binding = 19) uniform Tint { vec4 tint; };
void main() { outColor = tint; }
)";

	// The tint block at pixel register b0, as TintCode declares it.
	GfxTest::SC::CompiledShader TintOnlyCode()
	{
		auto code = GfxTest::Code(Stage::Pixel, TintOnlyPS);
		// Register 0 with the shader's GL binding 19.
		code.myUniformBlocks = {{"Tint", 0, 19, 16}};
		return code;
	}

	// Target 0 blends the source over the destination by source alpha; every other blend field
	// keeps the BlendDesc default.
	BlendDesc AlphaBlend()
	{
		BlendDesc desc;
		desc.renderTarget[0].blendEnable = true;
		desc.renderTarget[0].srcBlend = Blend::SrcAlpha;
		desc.renderTarget[0].destBlend = Blend::InvSrcAlpha;
		return desc;
	}
}

TEST_F(DrawTest, DeferredContextRecordsOnlyWhatChanges)
{
	auto deferred = myDevice->CreateDeferredContext();
	auto alpha = myDevice->CreateBlendState(AlphaBlend());
	auto opaque = myDevice->CreateBlendState(BlendDesc{});
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintOnlyCode());
	auto tint = ConstantBuffer(16);

	// The first set of each slot is recorded, even of the default value.
	deferred->SetShader(ShaderStage::Geometry, nullptr);
	// A null geometry shader is the default, yet setting it still counts as one recorded command.
	EXPECT_EQ(deferred->GetRecordedCount(), 1u);
	// Sets seven distinct pieces of state, BindCommon's four plus pixel shader, constant buffer
	// and blend; the geometry set repeats the one already recorded.
	auto bindAll = [&](const std::shared_ptr<BlendState>& aBlend) {
		BindCommon(*deferred, 8, 8);
		deferred->SetShader(ShaderStage::Pixel, pixelShader);
		deferred->SetShader(ShaderStage::Geometry, nullptr);
		deferred->SetConstantBuffers(ShaderStage::Pixel, 0, 1, &tint);
		deferred->SetBlendState(aBlend, nullptr, 0xFFFFFFFFu);
	};
	bindAll(alpha);
	const size_t afterFirst = deferred->GetRecordedCount();
	EXPECT_EQ(afterFirst, 8u); // layout, topology, vertex shader, viewport, pixel shader, buffer, blend and the first geometry set
	// Repeating identical values must add no commands.
	bindAll(alpha);
	EXPECT_EQ(deferred->GetRecordedCount(), afterFirst) << "setting what is bound records nothing";
	// Only the blend state differs from what is bound, so exactly one command is added.
	bindAll(opaque);
	EXPECT_EQ(deferred->GetRecordedCount(), afterFirst + 1);
	// Another blend factor is a change too.
	const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
	// The blend object is the same but the factor changes to 0.5s, which still adds one command.
	deferred->SetBlendState(opaque, factor, 0xFFFFFFFFu);
	EXPECT_EQ(deferred->GetRecordedCount(), afterFirst + 2);

	// Describes a whole pipeline; IsPipelineBound compares it with the state the deferred context
	// tracks.
	PipelineBinding binding;
	binding.vertexShader = myVS.get();
	binding.pixelShader = pixelShader.get();
	binding.blend = opaque.get();
	std::copy(factor, factor + 4, binding.blendFactor);
	binding.layout = myLayout.get();
	binding.topology = PrimitiveTopology::TriangleList;
	EXPECT_FALSE(deferred->IsPipelineBound(binding)) << "rasterizer and depth-stencil were never set";
	// Setting both to null, their default, is enough to count them as bound.
	deferred->SetRasterizerState(nullptr);
	deferred->SetDepthStencilState(nullptr, 0);
	EXPECT_TRUE(deferred->IsPipelineBound(binding));
	binding.pixelShader = myVS.get(); // a vertex shader in the pixel slot binds nothing
	EXPECT_FALSE(deferred->IsPipelineBound(binding));

	// After ClearState (and in the next recording) everything is recorded again.
	deferred->ClearState();
	// The count is taken after ClearState, so only bindAll's own commands are measured.
	const size_t cleared = deferred->GetRecordedCount();
	bindAll(opaque);
	// All 8 sets count again, as at first, because ClearState reset the tracking, including the
	// geometry set.
	EXPECT_EQ(deferred->GetRecordedCount(), cleared + 8);
	std::shared_ptr<CommandList> list;
	// Finishing empties the recording and also resets tracking.
	ASSERT_TRUE(deferred->FinishCommandList(false, list));
	bindAll(opaque);
	// The count restarts at zero, so it equals bindAll's 8 commands alone.
	EXPECT_EQ(deferred->GetRecordedCount(), 8u);
}

TEST_F(DrawTest, ReplayedStateChangesReachGLOnlyAsTheirDifferences)
{
	auto target = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto view = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintOnlyCode());
	auto vertices = VertexBuffer(TopLeft, 3);
	auto tint = ConstantBuffer(16);
	// Index 0 is alpha blending and index 1 is opaque; the colours are indexed the same way.
	const std::shared_ptr<BlendState> blends[2] = {myDevice->CreateBlendState(AlphaBlend()), myDevice->CreateBlendState(BlendDesc{})};
	// Green at half alpha for blended draws, red for opaque ones.
	const float colors[2][4] = {{0, 1, 0, 0.5f}, {1, 0, 0, 0.5f}};

	// aDraws draws, alternating the two blend states or all with the first.
	auto record = [&](int aDraws, bool aAlternate) {
		// A fresh deferred context per recording means each list starts from untracked state.
		auto deferred = myDevice->CreateDeferredContext();
		const float blue[4] = {0, 0, 1, 1};
		// The clear is part of the list, so every replay starts from blue.
		deferred->ClearRenderTargetView(view, blue);
		deferred->SetRenderTargets(1, &view, nullptr);
		BindCommon(*deferred, 8, 8);
		const uint32_t stride = sizeof(Vertex), offset = 0;
		deferred->SetVertexBuffers(0, 1, &vertices, &stride, &offset);
		deferred->SetShader(ShaderStage::Pixel, pixelShader);
		deferred->SetConstantBuffers(ShaderStage::Pixel, 0, 1, &tint);
		for (int i = 0; i < aDraws; ++i)
		{
			// kind runs 0, 1, 0, … when alternating and otherwise stays 0, the alpha blend with
			// green.
			const int kind = aAlternate ? i % 2 : 0;
			deferred->SetBlendState(blends[kind], nullptr, 0xFFFFFFFFu);
			MappedSubresource mapped;
			// Each draw records its own copy of the tint, as DeferredMapDiscardKeepsEachDrawsData
			// relies on.
			EXPECT_TRUE(deferred->Map(tint, 0, MapType::WriteDiscard, mapped));
			std::memcpy(mapped.data, colors[kind], 16);
			deferred->Unmap(tint, 0);
			deferred->Draw(3, 0);
		}
		std::shared_ptr<CommandList> list;
		EXPECT_TRUE(deferred->FinishCommandList(false, list));
		return list;
	};
	Context& immediate = myDevice->GetImmediateContext();
	// Counts the fixed-function state calls the executor issues to GL for one replay, as the
	// counter's difference before and after.
	auto callsFor = [&](const std::shared_ptr<CommandList>& aList) {
		const uint64_t before = immediate.GetExecutor()->GetFixedStateCallCount();
		immediate.ExecuteCommandList(aList, false);
		return immediate.GetExecutor()->GetFixedStateCallCount() - before;
	};

	// Each further alternating draw changes only blending of the one target.
	EXPECT_EQ(callsFor(record(21, true)) - callsFor(record(11, true)), 10u);
	// Draws that change nothing make no state calls at all.
	EXPECT_EQ(callsFor(record(21, false)) - callsFor(record(11, false)), 0u);

	// And the draws still blend as asked: blended, then opaque, then blended.
	immediate.ExecuteCommandList(record(2, true), false);
	// Two draws run: blended green over blue, then opaque red, which replaces the pixel with
	// (1,0,0,0.5).
	const uint32_t opaque = Pixel(Read(target), 8, 1, 1);
	// The low three bytes hold red, green and blue as Rgba packs them, and they must be pure red
	// with no trace of the earlier green or blue.
	EXPECT_EQ(opaque & 0xFFFFFF, Rgba(255, 0, 0, 0)) << "the opaque draw did not turn blending off";
	// An alpha of 0.5 stored in 8 bits is 127.5 rounded, hence 128 with a tolerance of 1.
	EXPECT_NEAR(int(opaque >> 24), 128, 1);
	// Three draws end blended: green at alpha 0.5 over the opaque red gives red and green near 128
	// and blue 0.
	immediate.ExecuteCommandList(record(3, true), false);
	const uint32_t blended = Pixel(Read(target), 8, 1, 1);
	EXPECT_NEAR(int(blended & 0xFF), 128, 1) << "the last draw did not blend";
	EXPECT_NEAR(int((blended >> 8) & 0xFF), 128, 1);
	EXPECT_EQ((blended >> 16) & 0xFF, 0u);
}

// A mapped volume's depth pitch is one depth slice, its row pitch one row (of
// blocks for block-compressed formats); flatter textures span the surface.
TEST_F(DrawTest, MappedStagingTexturesReportRowAndSlicePitches)
{
	// One subresource to map, with the row and depth pitches that mapping must report.
	struct Case
	{
		const char* name;
		TextureDimension dimension;
		uint32_t width, height, depth, mips, subresource;
		Format format;
		uint32_t rowPitch, depthPitch;
	};
	// In the RGBA8 volume, mip 0 has 8 texels * 4 bytes = 32 per row and 32 * 8 rows = 256 per
	// slice, and mip 1 at 4 by 4 gives 16 and 64; BC1 has two 8-byte blocks per row (16) and two
	// block rows (32); the 2D case spans 32 * 4 = 128.
	const Case cases[] = {
		{ "RGBA8 volume, mip 0", TextureDimension::Texture3D, 8, 8, 8, 2, 0, Format::R8G8B8A8_Unorm, 32, 256 },
		{ "RGBA8 volume, mip 1", TextureDimension::Texture3D, 8, 8, 8, 2, 1, Format::R8G8B8A8_Unorm, 16, 64 },
		{ "BC1 volume", TextureDimension::Texture3D, 8, 8, 2, 1, 0, Format::BC1_Unorm, 16, 32 },
		{ "RGBA8 2D", TextureDimension::Texture2D, 8, 4, 1, 1, 0, Format::R8G8B8A8_Unorm, 32, 128 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		TextureDesc desc;
		desc.dimension = c.dimension;
		desc.width = c.width;
		desc.height = c.height;
		desc.depth = c.depth;
		desc.mipLevels = c.mips;
		desc.format = c.format;
		desc.usage = Usage::Staging;
		// Staging with CPU read and write, so Map with Read is allowed.
		desc.cpuAccessFlags = CpuAccessRead | CpuAccessWrite;
		const std::shared_ptr<Texture> texture = myDevice->CreateTexture(desc, nullptr);
		ASSERT_NE(texture, nullptr) << LastError();
		MappedSubresource mapped;
		// In a two-mip volume, subresource 1 is mip 1.
		ASSERT_TRUE(myDevice->GetImmediateContext().Map(texture, c.subresource, MapType::Read, mapped));
		EXPECT_EQ(mapped.rowPitch, c.rowPitch);
		EXPECT_EQ(mapped.depthPitch, c.depthPitch);
		myDevice->GetImmediateContext().Unmap(texture, c.subresource);
	}
}

// A BC1 to BC5 volume is held decoded (the driver refuses those formats in
// 3D), so its blocks cannot be read back: a copy to a staging texture says
// so in one line naming the format, and in the last error, instead of leaving the staging copy
// unwritten without a word. A BC7 volume keeps its blocks and copies.
TEST_F(DrawTest, CopyingABlockCompressedVolumeToStagingCopiesItOrSaysWhyNot)
{
	struct Case
	{
		const char* name;
		Format format;
		bool region; // CopySubresourceRegion of mip 0, else CopyResource
		bool copied;
		const char* refusal; // how the refusal names the volume
	};
	const Case cases[] = {
		{ "BC1 volume", Format::BC1_Unorm, false, false, "a BC1_UNORM volume" },
		{ "BC1 volume, mip 0", Format::BC1_Unorm, true, false, "a BC1_UNORM volume" },
		{ "BC5 volume", Format::BC5_Snorm, false, false, "a BC5_SNORM volume" },
		{ "BC7 volume", Format::BC7_Unorm, false, true, "" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// 8 x 8 x 2 texels: 2 x 2 blocks per slice, every byte numbered.
		const uint32_t blockBytes = BlockBytes(c.format);
		// Four blocks per slice times two slices, at BlockBytes each: 8 for BC1, 16 for BC5 and
		// BC7.
		std::vector<uint8_t> blocks(4 * 2 * blockBytes);
		// The pattern makes neighbouring bytes differ and never starts at zero, so an unwritten or
		// shifted copy cannot compare equal.
		for (size_t i = 0; i < blocks.size(); ++i)
			blocks[i] = uint8_t(i * 7 + 1);
		TextureDesc desc;
		desc.dimension = TextureDimension::Texture3D;
		desc.width = 8;
		desc.height = 8;
		desc.depth = 2;
		desc.format = c.format;
		desc.bindFlags = BindShaderResource;
		// The row pitch is one row of two blocks, and the slice pitch is two such rows.
		const SubresourceData initial{ blocks.data(), 2 * blockBytes, 4 * blockBytes };
		const std::shared_ptr<Texture> volume = myDevice->CreateTexture(desc, &initial);
		ASSERT_NE(volume, nullptr) << LastError();
		// The refusal message must quote this debug name.
		volume->SetDebugName("Fog volume");
		// The staging copy reuses the description, with no bind flags, staging usage and CPU read
		// only.
		desc.bindFlags = 0;
		desc.usage = Usage::Staging;
		desc.cpuAccessFlags = CpuAccessRead;
		const std::shared_ptr<Texture> staging = myDevice->CreateTexture(desc, nullptr);
		ASSERT_NE(staging, nullptr) << LastError();

		// The last error is emptied, so a refusal is the only text it can hold afterwards.
		SetLastError("");
		testing::internal::CaptureStdout();
		if (c.region)
			myDevice->GetImmediateContext().CopySubresourceRegion(staging, 0, 0, 0, 0, volume, 0, nullptr);
		else
			myDevice->GetImmediateContext().CopyResource(staging, volume);
		const std::string output = testing::internal::GetCapturedStdout();
		MappedSubresource mapped;
		ASSERT_TRUE(myDevice->GetImmediateContext().Map(staging, 0, MapType::Read, mapped));
		// The staging bytes must equal the uploaded blocks exactly when the case expects the copy
		// to happen.
		const bool same = std::memcmp(mapped.data, blocks.data(), blocks.size()) == 0;
		myDevice->GetImmediateContext().Unmap(staging, 0);
		EXPECT_EQ(same, c.copied);
		if (c.copied)
		{
			EXPECT_EQ(output, "");
			EXPECT_EQ(LastError(), "");
		}
		else
		{
			// The refusal is exactly one printed line.
			EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
			EXPECT_NE(output.find("'Fog volume'"), std::string::npos) << output;
			EXPECT_NE(output.find("decoded"), std::string::npos) << output;
			EXPECT_NE(output.find(c.refusal), std::string::npos) << output;
			// The printed line is the last error followed by a newline.
			EXPECT_EQ(LastError() + "\n", output);
		}
	}
}

// A texture GL refuses is no texture: creation on the GL thread fails with
// GL's reason instead of handing out an object with nothing behind it.
TEST_F(DrawTest, TextureCreationGLRefusesFailsWithTheReason)
{
	TextureDesc desc;
	desc.width = 4;
	desc.height = 4;
	desc.format = Format::R8G8B8A8_Unorm;
	desc.sampleCount = 64; // beyond any GL_MAX_SAMPLES
	desc.bindFlags = BindRenderTarget;
	testing::internal::CaptureStdout();
	const std::shared_ptr<Texture> texture = myDevice->CreateTexture(desc, nullptr);
	const std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(texture, nullptr);
	// The reason goes into LastError and is also printed.
	EXPECT_NE(LastError().find("could not be created by GL"), std::string::npos) << LastError();
	EXPECT_NE(output.find("could not be created by GL"), std::string::npos) << output;
	myErrorsAtStart = myDevice->GetGLErrorCount(); // that refusal was the point
}

// A clear, like D3D's, fills the whole of its view whatever the bound blend
// state's write mask and the scissor say, and only that view's mip; draws
// after it still obey the mask and the scissor.
TEST_F(DrawTest, ClearsIgnoreWriteMaskAndScissorAndKeepThemForDraws)
{
	auto target = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto view = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintOnlyCode());
	auto vertices = VertexBuffer(TopLeft, 3);
	auto tint = ConstantBuffer(16);
	BlendDesc noWrites;
	// A write mask of 0 lets no channel of target 0 be written by draws.
	noWrites.renderTarget[0].writeMask = 0;
	RasterizerDesc scissored;
	scissored.scissorEnable = true;
	// Left, top, right and bottom, exclusive at right and bottom, so the scissor is pixel (0,0)
	// alone.
	const Rect corner{0, 0, 1, 1};

	Context& context = myDevice->GetImmediateContext();
	const float blue[4] = {0, 0, 1, 1};
	// The clear comes before any state is bound, so a draw leaking through the mask would change
	// this blue.
	context.ClearRenderTargetView(view, blue);
	context.SetRenderTargets(1, &view, nullptr);
	BindCommon(context, 8, 8);
	context.SetBlendState(myDevice->CreateBlendState(noWrites), nullptr, 0xFFFFFFFFu);
	context.SetRasterizerState(myDevice->CreateRasterizerState(scissored));
	context.SetScissorRects(1, &corner);
	const uint32_t stride = sizeof(Vertex), offset = 0;
	context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
	context.SetShader(ShaderStage::Pixel, pixelShader);
	context.SetConstantBuffers(ShaderStage::Pixel, 0, 1, &tint);
	MappedSubresource mapped;
	ASSERT_TRUE(context.Map(tint, 0, MapType::WriteDiscard, mapped));
	const float red[4] = {1, 0, 0, 1};
	std::memcpy(mapped.data, red, 16);
	context.Unmap(tint, 0);
	context.Draw(3, 0);
	EXPECT_EQ(Pixel(Read(target), 8, 0, 0), Rgba(0, 0, 255, 255)) << "a draw wrote through a zero write mask";

	const float green[4] = {0, 1, 0, 0.5f};
	// The clear runs with the zero mask and the scissor still bound; its alpha of 0.5 reads back
	// as 128.
	context.ClearRenderTargetView(view, green);
	const std::vector<uint8_t> cleared = Read(target);
	// Corners and an interior pixel, all outside the one-pixel scissor, must take the clear
	// colour.
	for (const auto& [x, y] : {std::pair{0u, 0u}, {7u, 0u}, {3u, 5u}, {7u, 7u}})
		EXPECT_EQ(Pixel(cleared, 8, x, y), Rgba(0, 255, 0, 128)) << "pixel " << x << "," << y << " kept its colour";

	// The mask and the scissor still hold for the next draw: only (0, 0) of
	// the triangle is inside the scissor, and all channels may now be written.
	context.SetBlendState(myDevice->CreateBlendState(BlendDesc{}), nullptr, 0xFFFFFFFFu);
	// The scissored rasterizer state is still bound, so only (0,0) of the triangle turns red.
	context.Draw(3, 0);
	const std::vector<uint8_t> drawn = Read(target);
	EXPECT_EQ(Pixel(drawn, 8, 0, 0), Rgba(255, 0, 0, 255));
	EXPECT_EQ(Pixel(drawn, 8, 1, 1), Rgba(0, 255, 0, 128)) << "the draw went past the scissor";

	// Float targets and a single mip of a chain.
	TextureDesc desc;
	desc.width = 8;
	desc.height = 8;
	// Two mips: mip 0 is 8 by 8 and mip 1 is 4 by 4.
	desc.mipLevels = 2;
	desc.format = Format::R16G16B16A16_Float;
	desc.bindFlags = BindRenderTarget | BindShaderResource;
	auto chain = myDevice->CreateTexture(desc, nullptr);
	ASSERT_NE(chain, nullptr) << LastError();
	RenderTargetViewDesc mipOne;
	mipOne.format = Format::R16G16B16A16_Float;
	mipOne.dimension = ViewDimension::Texture2D;
	mipOne.mipSlice = 1;
	// Without a description the view is mip 0; mipView selects mip 1 only.
	auto topView = myDevice->CreateRenderTargetView(chain, nullptr);
	auto mipView = myDevice->CreateRenderTargetView(chain, &mipOne);
	ASSERT_NE(mipView, nullptr) << LastError();
	const float quarter[4] = {0.25f, 0.5f, 1.0f, 2.0f};
	const float zero[4] = {0, 0, 0, 0};
	// Mip 0 is zeroed first, so any leak of the mip 1 clear would show there.
	context.ClearRenderTargetView(topView, zero);
	context.ClearRenderTargetView(mipView, quarter);
	// These are the quarter colour's channels as the 16-bit floats that R16G16B16A16_Float stores.
	const uint16_t halves[4] = {0x3400, 0x3800, 0x3C00, 0x4000};
	const std::vector<uint8_t> top = Read(chain, 0), mip = Read(chain, 1);
	// Mip 1 holds 4 * 4 texels of 8 bytes each, which is 128 bytes.
	ASSERT_EQ(mip.size(), 4u * 4u * 8u);
	uint16_t texel[4];
	// Texel (2,3) of mip 1 starts at offset (3 * 4 + 2) * 8 = 112.
	std::memcpy(texel, mip.data() + (3 * 4 + 2) * 8, 8);
	EXPECT_EQ(std::vector<uint16_t>(texel, texel + 4), std::vector<uint16_t>(halves, halves + 4));
	// Texel (6,5) of mip 0 starts at offset (5 * 8 + 6) * 8 = 368.
	std::memcpy(texel, top.data() + (5 * 8 + 6) * 8, 8);
	EXPECT_EQ(std::vector<uint16_t>(texel, texel + 4), std::vector<uint16_t>(4, 0)) << "clearing mip 1 reached mip 0";
}

// A clear of a rectangle of one layer of a depth array sets that rectangle
// (row 0 at the top) and leaves the rest of the layer and the other layer:
// a draw at depth 0.5 behind whole clears to 0.25 passes only inside it.
TEST_F(DrawTest, DepthClearOfARectangleFillsItAloneInItsLayer)
{
	// Each typeless texture format paired with the depth view format that reads it.
	const struct
	{
		Format texture, view;
	} formats[] = {{Format::R24G8_Typeless, Format::D24_Unorm_S8_Uint}, {Format::R32_Typeless, Format::D32_Float},
		{Format::R32G8X24_Typeless, Format::D32_Float_S8X24_Uint}};
	// Two triangles cover the whole viewport at depth 0.5.
	const Vertex Screen[6] = {
		{{-1, 1, 0.5f, 1}, {}}, {{1, 1, 0.5f, 1}, {}}, {{-1, -1, 0.5f, 1}, {}},
		{{1, 1, 0.5f, 1}, {}}, {{1, -1, 0.5f, 1}, {}}, {{-1, -1, 0.5f, 1}, {}},
	};
	// The rectangle covers x 2 to 5 and y 1 to 3, since right and bottom are exclusive in the
	// check below.
	const Rect rectangle{2, 1, 6, 4};
	auto target = MakeTarget(8, 8, Format::R8G8B8A8_Unorm);
	auto targetView = myDevice->CreateRenderTargetView(target, nullptr);
	auto pixelShader = MakeShader(ShaderStage::Pixel, TintOnlyCode());
	auto vertices = VertexBuffer(Screen, 6);
	auto tint = ConstantBuffer(16);
	DepthStencilDesc lessNoWrite;
	// With depth writes off, the draw never changes the depth it is tested against, so the clears
	// alone decide each pixel.
	lessNoWrite.depthWriteAll = false;
	auto depthTest = myDevice->CreateDepthStencilState(lessNoWrite);
	Context& context = myDevice->GetImmediateContext();
	MappedSubresource mapped;
	// The red tint is mapped once and serves every format.
	ASSERT_TRUE(context.Map(tint, 0, MapType::WriteDiscard, mapped));
	const float red[4] = {1, 0, 0, 1};
	std::memcpy(mapped.data, red, 16);
	context.Unmap(tint, 0);

	for (const auto& format : formats)
	{
		TextureDesc desc;
		desc.width = desc.height = 8;
		desc.arraySize = 2;
		desc.format = format.texture;
		desc.bindFlags = BindDepthStencil | BindShaderResource;
		auto array = myDevice->CreateTexture(desc, nullptr);
		ASSERT_NE(array, nullptr) << LastError();
		std::shared_ptr<DepthStencilView> layers[2];
		for (uint32_t i = 0; i < 2; ++i)
		{
			DepthStencilViewDesc view;
			view.format = format.view;
			view.dimension = ViewDimension::Texture2DArray;
			view.firstArraySlice = i;
			view.arraySize = 1;
			layers[i] = myDevice->CreateDepthStencilView(array, &view);
			ASSERT_NE(layers[i], nullptr) << LastError();
			// Both layers start at 0.25, where a draw at 0.5 fails the test.
			context.ClearDepthStencilView(layers[i], ClearDepth | ClearStencil, 0.25f, 0);
		}
		// Only the rectangle of layer 1 is set to 1.0, where the draw passes.
		context.ClearDepthStencilView(layers[1], ClearDepth | ClearStencil, 1.0f, 0, rectangle);

		for (uint32_t i = 0; i < 2; ++i)
		{
			const float blue[4] = {0, 0, 1, 1};
			context.ClearRenderTargetView(targetView, blue);
			// Only one layer's view is bound at a time, so each draw tests against that layer
			// alone.
			context.SetRenderTargets(1, &targetView, layers[i]);
			BindCommon(context, 8, 8);
			const uint32_t stride = sizeof(Vertex), offset = 0;
			context.SetVertexBuffers(0, 1, &vertices, &stride, &offset);
			context.SetShader(ShaderStage::Pixel, pixelShader);
			context.SetConstantBuffers(ShaderStage::Pixel, 0, 1, &tint);
			context.SetDepthStencilState(depthTest, 0);
			context.Draw(6, 0);
			const std::vector<uint8_t> drawn = Read(target);
			for (uint32_t y = 0; y < 8; ++y)
				for (uint32_t x = 0; x < 8; ++x)
				{
					// Red is expected only in layer 1, inside the rectangle.
					const bool inside = i == 1 && int32_t(x) >= rectangle.left && int32_t(x) < rectangle.right && int32_t(y) >= rectangle.top &&
						int32_t(y) < rectangle.bottom;
					EXPECT_EQ(Pixel(drawn, 8, x, y), inside ? Rgba(255, 0, 0, 255) : Rgba(0, 0, 255, 255))
						<< "format " << int(format.view) << ", layer " << i << ", pixel " << x << "," << y;
				}
		}
		// No depth view stays bound when the loop moves on to the next format's texture.
		context.SetRenderTargets(1, &targetView, nullptr);
	}
}
