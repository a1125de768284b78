#include <Platform/Graphics/Compiler/ShaderBytecode.h>
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <gtest/gtest.h>

using namespace Platform::ShaderCompiler;

namespace
{
	std::vector<uint8_t> CompiledBytes()
	{
		const CompileResult result = Compile(R"(
			struct Inner { float3 A; float B; };
			cbuffer MaterialBuffer : register(b3) { float4 Color = float4(1, 2, 3, 4); Inner Nested; };
			Texture2D Albedo : register(t0);
			SamplerState Wrap : register(s0);
			float4 main(float2 uv : TEXCOORD0) : SV_Target { return Albedo.Sample(Wrap, uv) * Color + Nested.B; }
		)", "b.hlsl", nullptr, "main", "ps_5_0", 0);
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		return result.myBytecode;
	}
}

TEST(ShaderBytecode, RoundTripsEveryTable)
{
	const std::vector<uint8_t> bytes = CompiledBytes();
	const std::optional<CompiledShader> shader = ReadShaderBytecode(bytes.data(), bytes.size());
	ASSERT_TRUE(shader.has_value());
	EXPECT_EQ(WriteShaderBytecode(*shader), bytes);
	EXPECT_EQ(shader->myStage, Stage::Pixel);
	ASSERT_EQ(shader->myConstantBuffers.size(), 1u);
	EXPECT_EQ(shader->myConstantBuffers[0].myVariables[1].myType.myMembers.size(), 2u);
	EXPECT_EQ(shader->myConstantBuffers[0].myVariables[0].myDefaultValue.size(), 16u);
	EXPECT_EQ(shader->myTextureSamplers.size(), 1u);
}

TEST(ShaderBytecode, RejectsTruncatedOrForeignBytes)
{
	const std::vector<uint8_t> bytes = CompiledBytes();
	// Every proper prefix is refused, never read past its end.
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
		EXPECT_FALSE(ReadShaderBytecode(prefix.data(), prefix.size()).has_value()) << size;
	}
	std::vector<uint8_t> foreign = bytes;
	foreign[0] = 'D';
	EXPECT_FALSE(ReadShaderBytecode(foreign.data(), foreign.size()).has_value());
	std::vector<uint8_t> hugeString = bytes;
	hugeString[9] = 0xFF; // the GLSL length now runs far past the end
	hugeString[10] = 0xFF;
	hugeString[11] = 0xFF;
	hugeString[12] = 0x7F;
	EXPECT_FALSE(ReadShaderBytecode(hugeString.data(), hugeString.size()).has_value());
	EXPECT_FALSE(ReadShaderBytecode(nullptr, 100).has_value());
}
