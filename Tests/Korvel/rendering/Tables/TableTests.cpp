// The renderer's fixed tables, checked without a GPU: pipeline-state
// settings translated to state descriptions, the three input layouts, the
// constant-buffer table and the packing of its two data blocks.
#include <Korvel/rendering/ConstantBuffers.h>
#include <Korvel/rendering/InputLayouts.h>
#include <Korvel/rendering/MeshVertex.h>
#include <Korvel/rendering/PipelineStateTranslation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace Korvel;

TEST(PipelineTranslation, RasterizerModes)
{
	struct Case
	{
		uint8_t mode;
		bool valid;
		Gfx::FillMode fill;
		Gfx::CullMode cull;
	};
	const Case cases[] = {
		{0, true, Gfx::FillMode::Solid, Gfx::CullMode::Back},
		{1, true, Gfx::FillMode::Solid, Gfx::CullMode::Front},
		{2, true, Gfx::FillMode::Solid, Gfx::CullMode::None},
		{3, true, Gfx::FillMode::Wireframe, Gfx::CullMode::None},
		{4, false, Gfx::FillMode::Solid, Gfx::CullMode::Back},
	};
	for (const Case& c : cases)
	{
		Gfx::RasterizerDesc desc;
		EXPECT_EQ(MakeRasterizerDesc(c.mode, desc), c.valid) << int(c.mode);
		if (!c.valid)
			continue;
		EXPECT_EQ(desc.fillMode, c.fill) << int(c.mode);
		EXPECT_EQ(desc.cullMode, c.cull) << int(c.mode);
		EXPECT_FALSE(desc.frontCounterClockwise);
		EXPECT_TRUE(desc.depthClipEnable);
		EXPECT_EQ(desc.depthBias, 0);
	}
}

TEST(PipelineTranslation, DepthModes)
{
	struct Case
	{
		uint8_t mode;
		bool test, write;
		Gfx::ComparisonFunc func;
	};
	const Case cases[] = {
		{0, true, true, Gfx::ComparisonFunc::Less},
		{1, true, false, Gfx::ComparisonFunc::LessEqual},
		{2, false, false, Gfx::ComparisonFunc::Always},
		{3, true, false, Gfx::ComparisonFunc::Greater},
		{7, true, true, Gfx::ComparisonFunc::Less}, // unknown modes keep the start
	};
	for (const Case& c : cases)
	{
		const Gfx::DepthStencilDesc desc = MakeDepthStencilDesc(c.mode);
		EXPECT_EQ(desc.depthEnable, c.test) << int(c.mode);
		EXPECT_EQ(desc.depthWriteAll, c.write) << int(c.mode);
		EXPECT_EQ(desc.depthFunc, c.func) << int(c.mode);
		EXPECT_FALSE(desc.stencilEnable);
		EXPECT_EQ(desc.stencilReadMask, 0xFF);
		EXPECT_EQ(desc.frontFace.func, Gfx::ComparisonFunc::Always);
	}
}

TEST(PipelineTranslation, BlendModes)
{
	Gfx::BlendDesc desc;
	EXPECT_FALSE(MakeBlendDesc(0, desc)) << "opaque makes no blend state";
	EXPECT_FALSE(MakeBlendDesc(9, desc)) << "unknown modes make none either";
	ASSERT_TRUE(MakeBlendDesc(1, desc));
	EXPECT_TRUE(desc.renderTarget[0].blendEnable);
	EXPECT_EQ(desc.renderTarget[0].srcBlend, Gfx::Blend::SrcAlpha);
	EXPECT_EQ(desc.renderTarget[0].destBlend, Gfx::Blend::InvSrcAlpha);
	EXPECT_EQ(desc.renderTarget[0].srcBlendAlpha, Gfx::Blend::One);
	EXPECT_EQ(desc.renderTarget[0].destBlendAlpha, Gfx::Blend::One);
	EXPECT_FALSE(desc.renderTarget[1].blendEnable);
	EXPECT_FALSE(desc.independentBlend);
	ASSERT_TRUE(MakeBlendDesc(2, desc));
	EXPECT_EQ(desc.renderTarget[0].srcBlend, Gfx::Blend::One);
	EXPECT_EQ(desc.renderTarget[0].destBlend, Gfx::Blend::One);
	EXPECT_EQ(desc.renderTarget[0].writeMask, 0xF);
}

TEST(InputLayouts, StridesAndSlots)
{
	EXPECT_EQ(GetInputLayoutStride(MeshInputLayout, false), 104u);
	EXPECT_EQ(GetInputLayoutStride(MeshInputLayout, true), 64u);
	EXPECT_EQ(GetInputLayoutStride(ParticleInputLayout, false), 80u);
	EXPECT_EQ(GetInputLayoutStride(SpriteInputLayout, false), 48u);
	EXPECT_EQ(sizeof(MeshVertex), 104u);
	EXPECT_EQ(offsetof(MeshVertex, tangent), 92u);

	const std::vector<Gfx::InputElement> elements = MakeInputElements(MeshInputLayout);
	ASSERT_EQ(elements.size(), 12u);
	for (const Gfx::InputElement& e : elements)
	{
		EXPECT_EQ(e.inputSlot, e.perInstance ? 1u : 0u) << e.semanticName << e.semanticIndex;
		EXPECT_EQ(e.instanceStepRate, e.perInstance ? 1u : 0u);
		EXPECT_EQ(e.alignedByteOffset, Gfx::AppendAlignedElement);
	}
	// Row order: TEXCOORD 1 follows TEXCOORD 0; INSTANCEXF rows 0..3 in order.
	EXPECT_EQ(MeshInputLayout[4].mySemanticName, "TEXCOORD");
	EXPECT_EQ(MeshInputLayout[5].mySemanticIndex, 1u);
	for (uint32_t row = 0; row < 4; ++row)
		EXPECT_EQ(MeshInputLayout[8 + row].mySemanticIndex, row);
	EXPECT_EQ(SpriteInputLayout[1].myFormat, 57u) << "ZORDER is 16-bit";

	EXPECT_EQ(GetInputLayout(MaterialDomain::Forward), GetInputLayout(MaterialDomain::Deferred));
	EXPECT_EQ(GetInputLayout(MaterialDomain::Particle), &ParticleInputLayout);
	EXPECT_EQ(GetInputLayout(MaterialDomain::Sprite), &SpriteInputLayout);
	EXPECT_EQ(GetInputLayout(static_cast<MaterialDomain>(4)), nullptr);
}

TEST(ConstantBuffers, TableKeysSizesAndRegisters)
{
	ASSERT_EQ(std::size(ConstantBufferTable), 11u);
	for (const ConstantBufferTableEntry& info : ConstantBufferTable)
	{
		EXPECT_EQ(info.mySize % 16, 0u) << info.myName;
		EXPECT_LE(info.mySize, 65536u) << info.myName;
		EXPECT_NE(uint8_t(info.mySlot), 5) << "there is no key 5";
	}
	// Keys and registers differ for three buffers.
	EXPECT_EQ(ConstantBufferTable[6].mySlot, ConstantBufferSlot::Cascade);
	EXPECT_EQ(ConstantBufferTable[6].myRegister, 5u);
	EXPECT_EQ(ConstantBufferTable[7].myRegister, 8u);
	EXPECT_EQ(ConstantBufferTable[8].myRegister, 6u);
}

TEST(ConstantBuffers, PostProcessDataPacking)
{
	PostProcessData data;
	InitPostProcessData(data);
	EXPECT_EQ(offsetof(PostProcessData, myProjection), 224u);
	EXPECT_EQ(offsetof(PostProcessData, myParameters), 288u);
	for (int c = 0; c < 3; ++c)
		EXPECT_NEAR(data.myKernel[0][c], 0.497123f, 1e-6f);
	EXPECT_EQ(data.myKernel[0][3], 0.0f);
	EXPECT_EQ(data.myKernel[13][0], 0.0f);
	EXPECT_EQ(data.myKernel[13][1], 0.0f);
	EXPECT_NEAR(data.myKernel[13][2], 0.391286f, 1e-6f);
	for (const auto& v : data.myKernel)
	{
		const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
		EXPECT_GE(length, 0.25f);
		EXPECT_LT(length, 1.0f);
	}
	EXPECT_EQ(data.myProjection[0][0], 1.0f);
	EXPECT_EQ(data.myProjection[3][3], 1.0f);
	EXPECT_EQ(data.myProjection[0][1], 0.0f);
	EXPECT_EQ(data.myParameters[1], 1.0f);
	EXPECT_EQ(data.myParameters[3], 0.000001f);
}

TEST(ConstantBuffers, GameBufferStartsWithFadeOne)
{
	const GameBufferData data;
	float floats[8];
	std::memcpy(floats, &data, sizeof(floats));
	const float expected[8] = {0, 0, 1.0f, 0, 0, 0, 0, 0};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(floats[i], expected[i]) << i;
}
