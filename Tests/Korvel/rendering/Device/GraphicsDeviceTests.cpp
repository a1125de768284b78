// The engine's device operations and command list on Mesa: buffers and their
// refusals, textures and shadow maps with their names, pipeline states from
// their settings, and what the command list records.
#include <Korvel/rendering/GraphicsCommandList.h>
#include <Korvel/rendering/GraphicsDevice.h>
#include <Korvel/rendering/InputLayouts.h>

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace Korvel;

namespace
{
	class GraphicsDeviceTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
			myWindow = SDL_CreateWindow("device test", 0, 0, 64, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			ASSERT_TRUE(myDevice.Init(myWindow, myBackBuffer, myDepthBuffer)) << Gfx::LastError();
		}

		void TearDown() override
		{
			myBackBuffer = {};
			myDepthBuffer = {};
			myDeviceOwner.reset();
			if (myWindow)
				SDL_DestroyWindow(myWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		template <class... T>
		static std::vector<const Gfx::Command*> Find(const Gfx::CommandList& aList)
		{
			std::vector<const Gfx::Command*> found;
			for (const Gfx::Command& c : aList.myCommands)
				if ((std::holds_alternative<T>(c) || ...))
					found.push_back(&c);
			return found;
		}

		SDL_Window* myWindow = nullptr;
		Texture myBackBuffer;
		Texture myDepthBuffer;
		std::unique_ptr<GraphicsDevice> myDeviceOwner = std::make_unique<GraphicsDevice>();
		GraphicsDevice& myDevice = *myDeviceOwner;
	};

	std::vector<uint8_t> Compile(const char* aSource, const char* aProfile)
	{
		const auto result = Platform::ShaderCompiler::Compile(aSource, "test.hlsl", nullptr, "main", aProfile, 0);
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		return result.myBytecode;
	}

	const char* const MeshVS = R"(
struct Input
{
	float4 position : POSITION; float4 color : COLOR; uint4 joints : JOINTIDS; float4 weights : SKINWEIGHTS;
	float2 uv0 : TEXCOORD0; float2 uv1 : TEXCOORD1; float3 normal : NORMAL; float3 tangent : TANGENT;
	float4 row0 : INSTANCEXF0; float4 row1 : INSTANCEXF1; float4 row2 : INSTANCEXF2; float4 row3 : INSTANCEXF3;
};
struct Output { float4 position : SV_POSITION; float4 color : COLOR; };
Output main(Input i)
{
	Output o;
	float4x4 world = float4x4(i.row0, i.row1, i.row2, i.row3);
	o.position = mul(i.position, world);
	o.color = i.color + float4(i.uv1, 0, 0) * 0 + float4(i.normal + i.tangent, 0) * 0 + i.weights * 0 + float4(i.joints) * 0 + float4(i.uv0, 0, 0) * 0;
	return o;
}
)";

	const char* const ColorPS = R"(
struct Input { float4 position : SV_POSITION; float4 color : COLOR; };
float4 main(Input i) : SV_TARGET { return i.color; }
)";
}

TEST_F(GraphicsDeviceTest, InitFillsBackAndDepthBuffersWithTheirNames)
{
	EXPECT_EQ(myDevice.GetDeviceName(), "Device");
	EXPECT_EQ(myDevice.GetSwapChainName(), "Swap chain");
	EXPECT_EQ(myDevice.GetImmediateContext()->GetDebugName(), "Context");
	EXPECT_EQ(myBackBuffer.myRenderTargetView->GetDebugName(), "Backbuffer RTV");
	EXPECT_EQ(myBackBuffer.myShaderResourceView, nullptr);
	EXPECT_FLOAT_EQ(myBackBuffer.myViewport.width, 64.0f);
	EXPECT_FLOAT_EQ(myBackBuffer.myViewport.maxDepth, 1.0f);
	EXPECT_EQ(myDepthBuffer.myTexture->GetDebugName(), "DepthBuffer_2D");
	EXPECT_EQ(myDepthBuffer.myTexture->GetDesc().format, Gfx::Format::R32_Typeless);
	EXPECT_EQ(myDepthBuffer.myDepthStencilView->GetDebugName(), "DepthBuffer_DSV");
	EXPECT_EQ(myDepthBuffer.myShaderResourceView->GetDebugName(), "DepthBuffer_SRV");
	EXPECT_FLOAT_EQ(myDepthBuffer.myViewport.height, 32.0f);
}

TEST_F(GraphicsDeviceTest, BuffersAndTheirRefusals)
{
	Buffer never;
	EXPECT_EQ(never.myKind, BufferKind::None);
	EXPECT_EQ(never.mySize, 0u);
	EXPECT_FALSE(never.IsCreated());

	Buffer index;
	ASSERT_TRUE(myDevice.CreateIndexBuffer("Mesh_IX", {0, 1, 2}, index));
	EXPECT_EQ(index.myKind, BufferKind::Index);
	EXPECT_EQ(index.mySize, 12u);
	EXPECT_EQ(index.myStride, 4);
	EXPECT_EQ(index.myBuffer->GetDebugName(), "Mesh_IX");
	const auto kept = index.myBuffer;
	EXPECT_FALSE(myDevice.CreateIndexBuffer("Mesh_IX", {}, index));
	EXPECT_EQ(index.myBuffer, kept) << "an empty list leaves the buffer in place";

	Buffer vertices;
	ASSERT_TRUE(myDevice.CreateVertexBuffer("Mesh_VX", std::vector<MeshVertex>(3), vertices));
	EXPECT_EQ(vertices.mySize, 312u);
	EXPECT_EQ(vertices.myStride, 104);

	// A byte width past 32 bits is refused instead of wrapping to a small buffer.
	Buffer instances;
	ASSERT_TRUE(myDevice.CreateDynamicVertexBuffer("GlobalInstanceBuffer", 64, 100, instances));
	EXPECT_EQ(instances.mySize, 6400u);
	EXPECT_FALSE(myDevice.CreateDynamicVertexBuffer("GlobalInstanceBuffer", 64, 0x4000000u, instances));
	EXPECT_EQ(instances.mySize, 6400u);

	GraphicsCommandList list;
	ASSERT_TRUE(myDevice.CreateCommandList("List", list));
	const uint8_t data[6400 + 16] = {};
	EXPECT_FALSE(list.UpdateBuffer(never, data, 16)) << "never created";
	EXPECT_FALSE(list.UpdateBuffer(instances, data, 6401)) << "larger than the buffer";
	EXPECT_TRUE(list.UpdateBuffer(instances, data, 0));
	EXPECT_FALSE(list.UpdateBuffer(index, data, 4)) << "immutable buffers cannot be mapped";
}

TEST_F(GraphicsDeviceTest, TexturesAndShadowMaps)
{
	const float clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
	Texture texture;
	ASSERT_TRUE(myDevice.CreateTexture("Wide", 800.5f, 2.0f, uint32_t(Gfx::Format::R8G8B8A8_Unorm),
		TextureFlags::ShaderResource | TextureFlags::RenderTarget, texture, clear));
	EXPECT_EQ(texture.myTexture->GetDesc().width, 800u);
	EXPECT_FLOAT_EQ(texture.myViewport.width, 800.5f);
	EXPECT_EQ(texture.myTexture->GetDebugName(), "T_Wide");
	EXPECT_EQ(texture.myShaderResourceView->GetDebugName(), "Wide_SRV");
	EXPECT_EQ(texture.myRenderTargetView->GetDebugName(), "Wide_RTV");
	EXPECT_EQ(texture.myDepthStencilView, nullptr);
	EXPECT_EQ(texture.myClearColor[2], 0.75f);

	Texture staging;
	ASSERT_TRUE(myDevice.CreateTexture("Copy", 4, 4, uint32_t(Gfx::Format::R8G8B8A8_Unorm),
		TextureFlags::Staging | TextureFlags::ShaderResource, staging, clear));
	EXPECT_EQ(staging.myShaderResourceView, nullptr) << "staging copies have no views";

	Texture cube;
	ASSERT_TRUE(myDevice.CreateShadowMap("PointLight", 1024, cube, true));
	EXPECT_EQ(cube.myTexture->GetDesc().arraySize, 6u);
	EXPECT_EQ(cube.myDepthStencilView->mySliceCount, 6u);
	EXPECT_EQ(cube.myShaderResourceView->myDimension, Gfx::ViewDimension::TextureCube);
	EXPECT_EQ(cube.myTexture->GetDebugName(), "PointLight_SM");
	EXPECT_EQ(cube.myDepthStencilView->GetDebugName(), "PointLight_DSV");
	EXPECT_FLOAT_EQ(cube.myViewport.width, 1024.0f);

	Texture spot;
	ASSERT_TRUE(myDevice.CreateShadowMap("SpotLight", 512, spot, false));
	EXPECT_EQ(spot.myTexture->GetDesc().arraySize, 1u);
	EXPECT_EQ(spot.myShaderResourceView->myDimension, Gfx::ViewDimension::Texture2D);

	Texture zero;
	EXPECT_FALSE(myDevice.CreateDepthResource("Zero", zero, 0, 16)) << "a zero-sized depth texture cannot be made";
}

TEST_F(GraphicsDeviceTest, PipelineStatesFromTheirSettings)
{
	PipelineStateDesc bare;
	bare.myName = "Bare";
	PipelineState state;
	ASSERT_TRUE(myDevice.CreatePipelineState(bare, state));
	EXPECT_EQ(state.myName, "Bare");
	ASSERT_NE(state.myRasterizerState, nullptr);
	EXPECT_EQ(state.myRasterizerState->GetDesc().cullMode, Gfx::CullMode::Back);
	EXPECT_EQ(state.myRasterizerState->GetDebugName(), "Bare_RS");
	ASSERT_NE(state.myDepthStencilState, nullptr);
	EXPECT_EQ(state.myDepthStencilState->GetDesc().depthFunc, Gfx::ComparisonFunc::Less);
	EXPECT_EQ(state.myDepthStencilState->GetDebugName(), "Bare_DSS");
	EXPECT_EQ(state.myBlendState, nullptr);
	EXPECT_EQ(state.myVertexShader, nullptr);

	PipelineStateDesc badRaster = bare;
	badRaster.myName = "Bad";
	badRaster.myRasterizerMode = 4;
	badRaster.myTopology = 5;
	PipelineState failed;
	EXPECT_FALSE(myDevice.CreatePipelineState(badRaster, failed));
	EXPECT_TRUE(failed.myName.empty());
	EXPECT_EQ(failed.myTopology, 5) << "the topology is copied in every case";

	const auto vs = Compile(MeshVS, "vs_5_0");
	const auto ps = Compile(ColorPS, "ps_5_0");
	PipelineStateDesc mesh;
	mesh.myName = "Mesh";
	mesh.myVertexShader = {vs.data(), vs.size()};
	mesh.myPixelShader = {ps.data(), ps.size()};
	mesh.myInputElements = MeshInputLayout;
	mesh.myBlendMode = uint8_t(BlendMode::Alpha);
	mesh.myDepthMode = uint8_t(DepthStencilMode::Disabled);
	PipelineState meshState;
	ASSERT_TRUE(myDevice.CreatePipelineState(mesh, meshState)) << Gfx::LastError();
	EXPECT_EQ(meshState.myVertexShader->GetDebugName(), "Mesh_VS");
	EXPECT_EQ(meshState.myPixelShader->GetDebugName(), "Mesh_PS");
	EXPECT_EQ(meshState.myInputLayout->GetDebugName(), "Mesh_IL");
	EXPECT_NE(meshState.myBlendState, nullptr);
	EXPECT_FALSE(meshState.myDepthStencilState->GetDesc().depthEnable);
	EXPECT_EQ(meshState.myDepthStencilState->GetDesc().depthFunc, Gfx::ComparisonFunc::Always);

	// A layout that does not feed the vertex shader's inputs fails the state.
	PipelineStateDesc mismatch = mesh;
	mismatch.myName = "Mismatch";
	mismatch.myInputElements = SpriteInputLayout;
	PipelineState mismatchState;
	EXPECT_FALSE(myDevice.CreatePipelineState(mismatch, mismatchState));
	EXPECT_TRUE(mismatchState.myName.empty());

	// A shader that fails skips the layout, rasterizer and blend state, not the depth state.
	PipelineStateDesc broken = mesh;
	broken.myName = "Broken";
	const uint8_t junk[8] = {};
	broken.myPixelShader = {junk, sizeof(junk)};
	PipelineState brokenState;
	EXPECT_FALSE(myDevice.CreatePipelineState(broken, brokenState));
	EXPECT_EQ(brokenState.myInputLayout, nullptr);
	EXPECT_EQ(brokenState.myRasterizerState, nullptr);
	EXPECT_EQ(brokenState.myBlendState, nullptr);
	EXPECT_NE(brokenState.myDepthStencilState, nullptr);

	PipelineStateDesc unnamed;
	EXPECT_DEATH(myDevice.CreatePipelineState(unnamed, state), "needs a name");
}

TEST_F(GraphicsDeviceTest, CommandListRecordsOverridesTargetsAndSlots)
{
	GraphicsCommandList list;
	ASSERT_TRUE(myDevice.CreateCommandList("CommandList_0", list));
	EXPECT_EQ(list.GetName(), "CommandList_0");
	list.Begin();
	EXPECT_FALSE(list.IsFinished());

	const auto vs = Compile(MeshVS, "vs_5_0");
	const auto ps = Compile(ColorPS, "ps_5_0");
	PipelineStateDesc desc;
	desc.myName = "Material";
	desc.myVertexShader = {vs.data(), vs.size()};
	desc.myPixelShader = {ps.data(), ps.size()};
	desc.myTopology = 4;
	PipelineState material;
	ASSERT_TRUE(myDevice.CreatePipelineState(desc, material));
	PipelineStateDesc shadowDesc;
	shadowDesc.myName = "ShadowPSO";
	shadowDesc.myRasterizerMode = uint8_t(RasterizerMode::FillSolidCullFront);
	PipelineState shadow;
	ASSERT_TRUE(myDevice.CreatePipelineState(shadowDesc, shadow));

	// Override pixel shader and rasterizer: the material keeps its vertex shader.
	list.SetPSOOverride(shadow, PSOOverrideFlags::PixelShader | PSOOverrideFlags::RasterizerState);
	list.SetPSO(material);
	list.ClearPSOOverride();
	list.SetPSO(material);
	list.SetRenderTarget(nullptr, nullptr);
	Buffer vertices;
	ASSERT_TRUE(myDevice.CreateVertexBuffer("VX", std::vector<MeshVertex>(3), vertices));
	list.SetVertexBuffers(&vertices, nullptr);
	ASSERT_TRUE(list.Finish());
	const Gfx::CommandList& recorded = *list.GetFinishedList();

	std::vector<const Gfx::Shader*> pixelShaders, vertexShaders;
	for (const Gfx::Command* c : Find<Gfx::Cmd::SetShader>(recorded))
	{
		const auto& set = std::get<Gfx::Cmd::SetShader>(*c);
		if (set.stage == Gfx::ShaderStage::Pixel)
			pixelShaders.push_back(set.shader);
		if (set.stage == Gfx::ShaderStage::Vertex)
			vertexShaders.push_back(set.shader);
	}
	ASSERT_EQ(pixelShaders.size(), 2u);
	EXPECT_EQ(pixelShaders[0], nullptr) << "the override's empty pixel shader unbinds the stage";
	EXPECT_EQ(pixelShaders[1], material.myPixelShader.get());
	EXPECT_EQ(vertexShaders[0], material.myVertexShader.get());
	const auto rasterizers = Find<Gfx::Cmd::SetRasterizer>(recorded);
	ASSERT_EQ(rasterizers.size(), 2u);
	EXPECT_EQ(std::get<Gfx::Cmd::SetRasterizer>(*rasterizers[0]).state, shadow.myRasterizerState.get());

	const auto markers = Find<Gfx::Cmd::Marker>(recorded);
	ASSERT_FALSE(markers.empty());
	EXPECT_STREQ(std::get<Gfx::Cmd::Marker>(*markers[0]).text, "Set PSO: Material");

	// No colour and no depth: one empty slot and a zero viewport.
	const auto targets = Find<Gfx::Cmd::SetRenderTargets>(recorded);
	ASSERT_EQ(targets.size(), 1u);
	const auto& set = std::get<Gfx::Cmd::SetRenderTargets>(*targets[0]);
	EXPECT_EQ(set.count, 1u);
	EXPECT_EQ(recorded.myViewPool[set.firstPooled], nullptr);
	EXPECT_EQ(set.depth, nullptr);
	const auto& viewport = std::get<Gfx::Cmd::SetViewport>(*Find<Gfx::Cmd::SetViewport>(recorded).back()).viewport;
	EXPECT_EQ(viewport.width, 0.0f);
	EXPECT_EQ(viewport.maxDepth, 1.0f);

	// A vertex buffer without an instance buffer leaves slot 1 empty.
	const auto slots = Find<Gfx::Cmd::SetVertexBuffer>(recorded);
	ASSERT_EQ(slots.size(), 2u);
	EXPECT_EQ(std::get<Gfx::Cmd::SetVertexBuffer>(*slots[0]).stride, 104u);
	EXPECT_EQ(std::get<Gfx::Cmd::SetVertexBuffer>(*slots[1]).buffer, nullptr);
	EXPECT_EQ(std::get<Gfx::Cmd::SetVertexBuffer>(*slots[1]).stride, 0u);

	// A second Finish without Begin drops the first finished list.
	const std::weak_ptr<Gfx::CommandList> first = list.GetFinishedList();
	ASSERT_TRUE(list.Finish());
	EXPECT_TRUE(first.expired());
	EXPECT_DEATH(list.Draw(3, 0), "finished command list");
	list.Begin();
	EXPECT_FALSE(list.IsFinished());
	PipelineState unnamed;
	EXPECT_DEATH(list.SetPSO(unnamed), "no name");
}

TEST_F(GraphicsDeviceTest, SettingTheBoundPipelineStateAgainRecordsNothing)
{
	GraphicsCommandList list;
	ASSERT_TRUE(myDevice.CreateCommandList("CommandList_1", list));
	list.Begin();
	const auto vs = Compile(MeshVS, "vs_5_0");
	const auto ps = Compile(ColorPS, "ps_5_0");
	PipelineStateDesc desc;
	desc.myVertexShader = {vs.data(), vs.size()};
	desc.myPixelShader = {ps.data(), ps.size()};
	desc.myTopology = 4;
	desc.myName = "Material";
	PipelineState material;
	ASSERT_TRUE(myDevice.CreatePipelineState(desc, material));
	desc.myName = "Additive";
	desc.myBlendMode = uint8_t(BlendMode::Additive);
	PipelineState additive;
	ASSERT_TRUE(myDevice.CreatePipelineState(desc, additive));

	list.SetPSO(material);
	const size_t once = list.GetContext()->GetRecordedCount();
	list.SetPSO(material);
	EXPECT_EQ(list.GetContext()->GetRecordedCount(), once) << "neither state nor marker recorded again";
	list.SetPSO(additive);
	const size_t switched = list.GetContext()->GetRecordedCount();
	EXPECT_GT(switched, once);
	// An override piece makes the same state a different binding.
	list.SetPSOOverride(material, PSOOverrideFlags::BlendState);
	list.SetPSO(additive);
	EXPECT_GT(list.GetContext()->GetRecordedCount(), switched);
	ASSERT_TRUE(list.Finish());

	std::vector<std::string> texts;
	for (const Gfx::Command* c : Find<Gfx::Cmd::Marker>(*list.GetFinishedList()))
		texts.push_back(std::get<Gfx::Cmd::Marker>(*c).text);
	EXPECT_EQ(texts, (std::vector<std::string>{"Set PSO: Material", "Set PSO: Additive", "Set PSO: Additive"}));
	// Only the blend state differed in the last bind.
	const auto blends = Find<Gfx::Cmd::SetBlend>(*list.GetFinishedList());
	ASSERT_EQ(blends.size(), 3u);
	EXPECT_EQ(std::get<Gfx::Cmd::SetBlend>(*blends[2]).state, material.myBlendState.get());
	EXPECT_EQ(Find<Gfx::Cmd::SetShader>(*list.GetFinishedList()).size(), 5u);
}

// A buffer written again with the bytes the list last wrote to it records no
// upload; any other bytes, a different length, another buffer in between or
// a new recording do, and the data recorded is the data written.
TEST_F(GraphicsDeviceTest, RepeatedBufferWritesRecordOneUpload)
{
	Buffer first, second;
	ASSERT_TRUE(myDevice.CreateConstantBuffer("First", 64, first));
	ASSERT_TRUE(myDevice.CreateConstantBuffer("Second", 64, second));
	GraphicsCommandList list;
	ASSERT_TRUE(myDevice.CreateCommandList("List", list));
	uint8_t a[64] = {};
	uint8_t b[64] = {};
	b[63] = 1;

	struct Write
	{
		Buffer* buffer;
		const uint8_t* data;
		size_t size;
		bool recorded;
	};
	const Write writes[] = {
		{&first, a, 64, true},
		{&first, a, 64, false},   // the same bytes again
		{&second, a, 64, true},   // another buffer keeps its own
		{&first, a, 64, false},   // ...and leaves the first one's alone
		{&first, b, 64, true},    // the last byte differs
		{&first, a, 64, true},    // back to earlier bytes: not what it holds now
		{&first, a, 32, true},    // a shorter write
		{&first, a, 32, false},
	};
	list.Begin();
	size_t expected = 0;
	for (const Write& write : writes)
	{
		ASSERT_TRUE(list.UpdateBuffer(*write.buffer, write.data, write.size));
		expected += write.recorded ? 1 : 0;
	}
	ASSERT_TRUE(list.Finish());
	const auto updates = Find<Gfx::Cmd::Update>(*list.GetFinishedList());
	ASSERT_EQ(updates.size(), expected);
	size_t index = 0;
	for (const Write& write : writes)
	{
		if (!write.recorded)
			continue;
		const auto& update = std::get<Gfx::Cmd::Update>(*updates[index++]);
		EXPECT_EQ(update.resource, write.buffer->myBuffer.get());
		ASSERT_GE(update.size, write.size);
		EXPECT_EQ(std::memcmp(update.data, write.data, write.size), 0);
	}

	// A new recording starts from nothing: its first write is uploaded.
	list.Begin();
	ASSERT_TRUE(list.UpdateBuffer(first, a, 32));
	ASSERT_TRUE(list.Finish());
	EXPECT_EQ(Find<Gfx::Cmd::Update>(*list.GetFinishedList()).size(), 1u);
}
