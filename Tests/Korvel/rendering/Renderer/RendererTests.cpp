// The renderer's start-up resources on Mesa: targets and their sizes, the
// constant-buffer table, samplers, and a recorded frame executed on the
// immediate context and presented.
#include "../Support/RendererFixture.h"

#include <Korvel/rendering/Renderer.h>

#include <SDL.h>
#include <gtest/gtest.h>

using namespace Korvel;

namespace
{
	using RendererTest = KorvelTest::RendererFixture<1279, 719>;
}

TEST_F(RendererTest, TargetsFollowTheClientSizeWithTruncatedHalfAndQuarter)
{
	Renderer& renderer = *Renderer::Get();
	EXPECT_EQ(renderer.GetBackBufferSize(), std::make_pair(1279u, 719u));
	const Texture* half = renderer.GetTarget("HalfScreenBuffer");
	ASSERT_NE(half, nullptr);
	// Half size divides by 2 and truncates: 1279 / 2 = 639.5 gives a 639-texel width and 719 / 2 =
	// 359.5 gives 359, while the viewport keeps the unrounded 639.5.
	EXPECT_EQ(half->myTexture->GetDesc().width, 639u);
	EXPECT_EQ(half->myTexture->GetDesc().height, 359u);
	EXPECT_FLOAT_EQ(half->myViewport.width, 639.5f);
	const Texture* quarter = renderer.GetTarget("QuarterScreenBuffer2");
	ASSERT_NE(quarter, nullptr);
	// Quarter size divides by 4: 1279 / 4 = 319.75 gives 319, 719 / 4 = 179.75 gives 179, and the
	// viewport height keeps 179.75.
	EXPECT_EQ(quarter->myTexture->GetDesc().width, 319u);
	EXPECT_EQ(quarter->myTexture->GetDesc().height, 179u);
	EXPECT_FLOAT_EQ(quarter->myViewport.height, 179.75f);
	// The SSAO target clears to 1 in its first channel.
	EXPECT_EQ(renderer.GetTarget("SSAOBuffer")->myClearColor[0], 1.0f);
	// Debug names are built from the target name, with a view suffix for views and a T_ prefix for
	// the texture.
	EXPECT_EQ(renderer.GetTarget("HDRBuffer")->myRenderTargetView->GetDebugName(), "HDRBuffer_RTV");
	EXPECT_EQ(renderer.GetTarget("HDRBuffer")->myTexture->GetDebugName(), "T_HDRBuffer");
	EXPECT_EQ(renderer.GetTarget("DeferredDepthResource")->myShaderResourceView->GetDebugName(), "DeferredDepthResource_DepthSRV");
	// GBuffer slot 6 holds the world position texture.
	EXPECT_EQ(renderer.GetGBuffer().myTargets[6].myTexture->GetDebugName(), "GBuffer_WorldPosition_T2D");
	EXPECT_EQ(renderer.GetGBuffer().myWidth, 1279u);
}

TEST_F(RendererTest, ConstantBufferTableHoldsElevenKeysWithoutFive)
{
	Renderer& renderer = *Renderer::Get();
	std::vector<uint8_t> keys;
	for (const auto& entry : renderer.GetConstantBuffers())
		keys.push_back(entry.first);
	// The table's iteration order isn't relied on, so the keys are sorted before comparing.
	std::sort(keys.begin(), keys.end());
	EXPECT_EQ(keys, (std::vector<uint8_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
	const Buffer* light = renderer.GetConstantBuffer(ConstantBufferSlot::Light);
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->mySize, 15360u);
	EXPECT_EQ(light->myKind, BufferKind::Constant);
	EXPECT_EQ(light->myName, "Light Buffer");

	// Creating on a key that is already taken still returns true but keeps the first buffer, so
	// Frame stays at 176 bytes.
	EXPECT_TRUE(renderer.CreateConstantBuffer(ConstantBufferSlot::Frame, "Bigger", 65536));
	EXPECT_EQ(renderer.GetConstantBuffer(ConstantBufferSlot::Frame)->mySize, 176u) << "the first buffer of a key stays";
	const size_t count = renderer.GetConstantBuffers().size();
	// 65552 is a multiple of 16 but is above the 65536 accepted just before; the call fails and
	// adds no entry.
	EXPECT_FALSE(renderer.CreateConstantBuffer(static_cast<ConstantBufferSlot>(42), "Too big", 65552));
	EXPECT_EQ(renderer.GetConstantBuffers().size(), count);
	// 100 is not a multiple of 16 (6 * 16 + 4), and that size aborts with this message.
	EXPECT_DEATH(renderer.CreateConstantBuffer(static_cast<ConstantBufferSlot>(43), "Odd", 100), "multiple of 16");
}

TEST_F(RendererTest, NineSamplersInRegisterOrder)
{
	const std::vector<Sampler>& samplers = Renderer::Get()->GetSamplers();
	ASSERT_EQ(samplers.size(), 9u);
	const char* names[] = {"TrilinearWrap", "TrilinearClamp", "PointWrap", "PointClamp", "LinearWrap", "LinearClamp",
		"ShadowSampler", "LinearPointWrap", "LinearPointClamp"};
	for (size_t i = 0; i < 9; ++i)
	{
		EXPECT_EQ(samplers[i].myName, names[i]);
		EXPECT_EQ(samplers[i].myState->GetDebugName(), names[i]);
	}
	// LinearWrap at index 4 shares its filter and U addressing with TrilinearWrap at index 0.
	EXPECT_EQ(samplers[4].myState->GetDesc().filter, samplers[0].myState->GetDesc().filter);
	EXPECT_EQ(samplers[4].myState->GetDesc().addressU, samplers[0].myState->GetDesc().addressU);
	// The shadow sampler compares with less-or-equal.
	EXPECT_EQ(samplers[6].myState->GetDesc().comparisonFunc, Gfx::ComparisonFunc::LessEqual);
}

TEST_F(RendererTest, RecordedFrameExecutesAndPresents)
{
	Renderer& renderer = *Renderer::Get();
	GraphicsCommandList list;
	ASSERT_TRUE(renderer.CreateCommandList("CommandList_0", list));
	// A context takes the list name plus "_GCTX", and the finished list takes "_CMD".
	EXPECT_EQ(list.GetContext()->GetDebugName(), "CommandList_0_GCTX");
	list.Begin();
	list.ClearRenderTarget(*renderer.GetTarget("BackBuffer"));
	list.ClearDepthStencil(*renderer.GetTarget("DepthBuffer"));
	list.ClearGBuffer(renderer.GetGBuffer());
	// Finish must succeed before ExecuteCommandList, which otherwise skips the list, as the second
	// half shows.
	ASSERT_TRUE(list.Finish());
	EXPECT_EQ(list.GetFinishedList()->GetDebugName(), "CommandList_0_CMD");
	renderer.ExecuteCommandList(list);
	renderer.Present();

	// A list whose finish never happened is skipped, not executed.
	GraphicsCommandList unfinished;
	ASSERT_TRUE(renderer.CreateCommandList("CommandList_1", unfinished));
	// The skip is reported only on standard output, so the test captures that stream to check it.
	testing::internal::CaptureStdout();
	renderer.ExecuteCommandList(unfinished);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("holds no finished list"), std::string::npos);
	// Present runs again with vsync turned off.
	renderer.SetVsync(false);
	EXPECT_FALSE(renderer.IsVsyncEnabled());
	renderer.Present();
}
