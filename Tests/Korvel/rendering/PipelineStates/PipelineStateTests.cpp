// GraphicsDevice::CreatePipelineState on Mesa: which parts each failure
// skips, the debug names of every part, and copies that share their parts.
#include <Korvel/rendering/GraphicsDevice.h>

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

using namespace Korvel;

namespace
{
	// Reads POSITION and COLOR, so the layout in Complete must supply both; the "layout mismatch"
	// case offers only NORMAL and fails for that reason.
	const char* const PositionVS = R"(
struct Output { float4 position : SV_POSITION; float4 color : COLOR; };
Output main(float4 position : POSITION, float4 color : COLOR)
{
	Output o;
	o.position = position;
	o.color = color;
	return o;
}
)";

	// Its input struct repeats the vertex shader's output, which lets the two stages link.
	const char* const ColorPS = R"(
struct Input { float4 position : SV_POSITION; float4 color : COLOR; };
float4 main(Input i) : SV_TARGET { return i.color; }
)";

	// Passes each triangle through unchanged with the same vertex struct; handing vertex bytecode
	// in its place is one of the failure cases.
	const char* const PassGS = R"(
struct Vertex { float4 position : SV_POSITION; float4 color : COLOR; };
[maxvertexcount(3)]
void main(triangle Vertex input[3], inout TriangleStream<Vertex> stream)
{
	for (int v = 0; v < 3; ++v)
		stream.Append(input[v]);
}
)";

	// Compiles HLSL to bytecode with entry point "main" for the given profile; a failed compile is
	// a non-fatal EXPECT, so SetUp continues with whatever bytecode the result holds, possibly
	// empty.
	std::vector<uint8_t> Compile(const char* aSource, const char* aProfile)
	{
		const auto result = Platform::ShaderCompiler::Compile(aSource, "test.hlsl", nullptr, "main", aProfile, 0);
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		return result.myBytecode;
	}

	class PipelineStateTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Paired with SDL_QuitSubSystem in TearDown, so each test starts and ends with its own
			// video subsystem.
			ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
			// A hidden 32x32 window created with the OpenGL flag; the device is initialised on it
			// next.
			myWindow = SDL_CreateWindow("pipeline test", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			// Init fills the fixture's back-buffer and depth-buffer textures and must succeed
			// before any bytecode is compiled.
			ASSERT_TRUE(myDevice->Init(myWindow, myBackBuffer, myDepthBuffer)) << Gfx::LastError();
			myVertex = Compile(PositionVS, "vs_5_0");
			myPixel = Compile(ColorPS, "ps_5_0");
			myGeometry = Compile(PassGS, "gs_5_0");
		}

		void TearDown() override
		{
			// The fixture's textures are emptied first, then the device, then the window and the
			// video subsystem: the reverse of SetUp.
			myBackBuffer = {};
			myDepthBuffer = {};
			myDevice.reset();
			if (myWindow)
				SDL_DestroyWindow(myWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		// A description that succeeds: all three stages and a layout feeding
		// the vertex shader.
		PipelineStateDesc Complete(const char* aName) const
		{
			PipelineStateDesc desc;
			desc.myName = aName;
			desc.myVertexShader = {myVertex.data(), myVertex.size()};
			desc.myPixelShader = {myPixel.data(), myPixel.size()};
			desc.myGeometryShader = {myGeometry.data(), myGeometry.size()};
			// The fourth field marks per-instance data: POSITION is per-vertex and COLOR
			// per-instance, which the layout check expects in slots 0 and 1.
			desc.myInputElements = {{"POSITION", 0, uint32_t(Gfx::Format::R32G32B32A32_Float), false},
				{"COLOR", 0, uint32_t(Gfx::Format::R32G32B32A32_Float), true}};
			desc.myTopology = Topology::TriangleList;
			// A non-zero reference makes it visible that the value is carried into the state, even
			// when creation fails.
			desc.myStencilReference = 7;
			return desc;
		}

		SDL_Window* myWindow = nullptr;
		Texture myBackBuffer;
		Texture myDepthBuffer;
		// Constructed with the fixture before SetUp runs; SetUp only initialises it.
		std::unique_ptr<GraphicsDevice> myDevice = std::make_unique<GraphicsDevice>();
		std::vector<uint8_t> myVertex, myPixel, myGeometry;
	};
}

TEST_F(PipelineStateTest, EveryPartCarriesItsDebugName)
{
	PipelineStateDesc desc = Complete("Named");
	// Additive blending makes the device create a blend state, so its name can be checked.
	desc.myBlendMode = uint8_t(BlendMode::Additive);
	PipelineState state;
	ASSERT_TRUE(myDevice->CreatePipelineState(desc, state)) << Gfx::LastError();
	EXPECT_EQ(state.myName, "Named");
	EXPECT_EQ(state.myVertexShader->GetDebugName(), "Named_VS");
	EXPECT_EQ(state.myPixelShader->GetDebugName(), "Named_PS");
	EXPECT_EQ(state.myGeometryShader->GetDebugName(), "Named_GS");
	EXPECT_EQ(state.myInputLayout->GetDebugName(), "Named_IL");
	EXPECT_EQ(state.myRasterizerState->GetDebugName(), "Named_RS");
	EXPECT_EQ(state.myDepthStencilState->GetDebugName(), "Named_DSS");
	ASSERT_NE(state.myBlendState, nullptr);
	EXPECT_EQ(state.myBlendState->GetDebugName(), "") << "the blend state gets no name";
	EXPECT_EQ(state.myStencilReference, 7u);
	EXPECT_EQ(state.myTopology, Topology::TriangleList);

	// The layout puts per-instance elements in slot 1, others in slot 0.
	const auto& attributes = state.myInputLayout->GetAttributes();
	ASSERT_EQ(attributes.size(), 2u);
	EXPECT_EQ(attributes[0].slot, 0u);
	EXPECT_FALSE(attributes[0].perInstance);
	EXPECT_EQ(attributes[1].slot, 1u);
	EXPECT_TRUE(attributes[1].perInstance);
	EXPECT_EQ(attributes[1].stepRate, 1u);
}

TEST_F(PipelineStateTest, FailuresSkipWhatFollowsThemAndLeaveNoName)
{
	// Sixteen zero bytes that are not valid bytecode, used as a pixel shader that must fail to
	// create.
	const uint8_t junk[16] = {};
	struct Case
	{
		const char* what;
		std::function<void(PipelineStateDesc&)> change;
		bool created;
		bool hasLayout;
		bool hasRasterizer;
		bool hasBlend;
	};
	// Each row gives the change to the base description, the expected return value and which
	// optional parts exist afterwards; e.g. "rasterizer mode 4" returns false with a layout and a
	// rasterizer state but no blend state.
	const Case cases[] = {
		{"complete", [](PipelineStateDesc&) {}, true, true, true, true},
		// An unknown rasterizer mode fails, but the state starts from solid fill, back culling.
		{"rasterizer mode 4", [](PipelineStateDesc& d) { d.myRasterizerMode = 4; }, false, true, true, false},
		// A layout the vertex shader cannot take fails the state; the rasterizer state is still made.
		{"layout mismatch", [](PipelineStateDesc& d) { d.myInputElements = {{"NORMAL", 0, uint32_t(Gfx::Format::R32G32B32_Float), false}}; }, false, false, true, false},
		// A failed shader skips the layout, the rasterizer and the blend state.
		{"pixel shader fails", [&](PipelineStateDesc& d) { d.myPixelShader = {junk, sizeof(junk)}; }, false, false, false, false},
		{"geometry bytecode of a vertex shader", [&](PipelineStateDesc& d) { d.myGeometryShader = d.myVertexShader; }, false, false, false, false},
		// A blend mode beyond the three makes no blend state and is no failure.
		{"blend mode 3", [](PipelineStateDesc& d) { d.myBlendMode = 3; }, true, true, true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		PipelineStateDesc desc = Complete("Case");
		// The base uses Alpha blending so that a successful case has a blend state, and
		// TriangleStrip replaces Complete's TriangleList to show the topology comes from the
		// description even on failure.
		desc.myBlendMode = uint8_t(BlendMode::Alpha);
		desc.myTopology = Topology::TriangleStrip;
		c.change(desc);
		// A fresh state for each case, so no part or name carries over from the case before.
		PipelineState state;
		EXPECT_EQ(myDevice->CreatePipelineState(desc, state), c.created);
		EXPECT_EQ(state.myName, c.created ? "Case" : "");
		EXPECT_EQ(state.myInputLayout != nullptr, c.hasLayout);
		EXPECT_EQ(state.myRasterizerState != nullptr, c.hasRasterizer);
		EXPECT_EQ(state.myBlendState != nullptr, c.hasBlend);
		// The depth-stencil state, its reference and the topology come in every case.
		ASSERT_NE(state.myDepthStencilState, nullptr);
		EXPECT_EQ(state.myStencilReference, 7u);
		EXPECT_EQ(state.myTopology, Topology::TriangleStrip);
		if (state.myRasterizerState)
		{
			EXPECT_EQ(state.myRasterizerState->GetDesc().fillMode, Gfx::FillMode::Solid);
			EXPECT_EQ(state.myRasterizerState->GetDesc().cullMode, Gfx::CullMode::Back);
		}
	}
}

TEST_F(PipelineStateTest, AFailedCreationDoesNotKeepAnOlderName)
{
	PipelineState state;
	ASSERT_TRUE(myDevice->CreatePipelineState(Complete("First"), state));
	PipelineStateDesc bad = Complete("Second");
	// An unknown rasterizer mode fails the call after the depth-stencil state has already been
	// replaced.
	bad.myRasterizerMode = 9;
	EXPECT_FALSE(myDevice->CreatePipelineState(bad, state));
	// The name is only written on success: the first one stays, the parts are the second's.
	EXPECT_EQ(state.myName, "First");
	EXPECT_EQ(state.myDepthStencilState->GetDebugName(), "Second_DSS");
}

TEST_F(PipelineStateTest, CopiesShareEveryPartAndReleaseTheReplacedOnes)
{
	PipelineStateDesc desc = Complete("Original");
	desc.myBlendMode = uint8_t(BlendMode::Alpha);
	PipelineState original;
	ASSERT_TRUE(myDevice->CreatePipelineState(desc, original));

	// Only a name, a depth mode and a blend mode are set, with no shaders or layout, and creation
	// must still succeed.
	PipelineStateDesc otherDesc;
	otherDesc.myName = "Other";
	otherDesc.myDepthMode = uint8_t(DepthStencilMode::ReadOnly);
	otherDesc.myBlendMode = uint8_t(BlendMode::Additive);
	PipelineState copy;
	ASSERT_TRUE(myDevice->CreatePipelineState(otherDesc, copy));
	// Weak pointers observe the copy's own parts without keeping them alive, so the checks below
	// can tell whether the assignment released them.
	const std::weak_ptr<Gfx::RasterizerState> replacedRasterizer = copy.myRasterizerState;
	const std::weak_ptr<Gfx::BlendState> replacedBlend = copy.myBlendState;
	const std::weak_ptr<Gfx::DepthStencilState> replacedDepth = copy.myDepthStencilState;

	// Assignment shares the original's part pointers instead of creating new parts.
	copy = original;
	EXPECT_EQ(copy.myName, "Original");
	EXPECT_EQ(copy.myVertexShader, original.myVertexShader);
	EXPECT_EQ(copy.myPixelShader, original.myPixelShader);
	EXPECT_EQ(copy.myGeometryShader, original.myGeometryShader);
	EXPECT_EQ(copy.myInputLayout, original.myInputLayout);
	EXPECT_EQ(copy.myRasterizerState, original.myRasterizerState);
	EXPECT_EQ(copy.myBlendState, original.myBlendState);
	EXPECT_EQ(copy.myDepthStencilState, original.myDepthStencilState);
	EXPECT_EQ(copy.myStencilReference, 7u);
	EXPECT_EQ(copy.myTopology, Topology::TriangleList);
	// Exactly two owners, original and copy, so nothing else keeps the rasterizer state alive.
	EXPECT_EQ(original.myRasterizerState.use_count(), 2);
	// The replaced parts had no other owner, so the assignment freed them.
	EXPECT_TRUE(replacedRasterizer.expired());
	EXPECT_TRUE(replacedBlend.expired());
	EXPECT_TRUE(replacedDepth.expired());

	// A copy outlives its source: the shared parts stay alive with it.
	const std::weak_ptr<Gfx::Shader> vertex = original.myVertexShader;
	// Resetting the source drops only its own references; the copy still owns the vertex shader.
	original = PipelineState{};
	EXPECT_FALSE(vertex.expired());
	EXPECT_EQ(copy.myVertexShader->GetDebugName(), "Original_VS");
	copy = PipelineState{};
	// With the copy reset too, the last owner is gone and the shader is freed.
	EXPECT_TRUE(vertex.expired());
}
