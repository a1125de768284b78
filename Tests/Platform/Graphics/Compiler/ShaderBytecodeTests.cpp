/*
 * Tests reading and writing shader bytecode. A small compiled pixel shader must read back and
 * write out again byte for byte. Every truncated prefix, a changed first byte, an oversized string
 * length and a null pointer must be refused. Hand-built shaders must fail to read back when they
 * hold out-of-range enum values or too-deep struct nesting, while records of the smallest size
 * that end the blob must still read.
 */
#include <Platform/Graphics/Compiler/ShaderBytecode.h>
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Platform::ShaderCompiler;

namespace
{
	// The shader fills the stage, a constant buffer with a defaulted float4 and a two-member
	// struct, and one texture paired with one sampler, so each table the tests check has entries.
	std::vector<uint8_t> CompiledBytes()
	{
		const CompileResult result = Compile(R"(
			struct Inner { float3 A; float B; };
			cbuffer MaterialBuffer : register(b3) { float4 Color = float4(1, 2, 3, 4); Inner Nested; };
			Texture2D Albedo : register(t0);
			SamplerState Wrap : register(s0);
			float4 main(float2 uv : TEXCOORD0) : SV_Target { return Albedo.Sample(Wrap, uv) * Color + Nested.B; }
		)", "b.hlsl", nullptr, "main", "ps_5_0", 0);
		// A failed compile is reported here, and whatever bytecode came out is still returned for
		// the caller to read.
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		return result.myBytecode;
	}
}

TEST(ShaderBytecode, RoundTripsEveryTable)
{
	const std::vector<uint8_t> bytes = CompiledBytes();
	const std::optional<CompiledShader> shader = ReadShaderBytecode(bytes.data(), bytes.size());
	ASSERT_TRUE(shader.has_value());
	// Writing the read shader must reproduce the input exactly, so no field is lost or reordered
	// on either side.
	EXPECT_EQ(WriteShaderBytecode(*shader), bytes);
	EXPECT_EQ(shader->myStage, Stage::Pixel);
	ASSERT_EQ(shader->myConstantBuffers.size(), 1u);
	// Variable 1 is Nested, whose type Inner has the members A and B.
	EXPECT_EQ(shader->myConstantBuffers[0].myVariables[1].myType.myMembers.size(), 2u);
	// 16 bytes hold the four floats of Color's default.
	EXPECT_EQ(shader->myConstantBuffers[0].myVariables[0].myDefaultValue.size(), 16u);
	EXPECT_EQ(shader->myTextureSamplers.size(), 1u);
}

TEST(ShaderBytecode, RejectsTruncatedOrForeignBytes)
{
	const std::vector<uint8_t> bytes = CompiledBytes();
	// Every proper prefix is refused, never read past its end.
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		// Iterator arithmetic takes a signed offset, hence the cast.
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
	// A null pointer is refused even though it comes with a nonzero size.
	EXPECT_FALSE(ReadShaderBytecode(nullptr, 100).has_value());
}

namespace
{
	// A type with aLevels levels of nesting (1: no members).
	ReflectedType NestedType(int aLevels)
	{
		ReflectedType type;
		type.myName = "Level";
		// NestedType(1) is a bare scalar and NestedType(3) is Struct, Struct, Scalar, so aLevels
		// counts the types in the chain.
		type.myClass = aLevels > 1 ? TypeClass::Struct : TypeClass::Scalar;
		if (aLevels > 1)
			type.myMembers.push_back({"Inner", 0, NestedType(aLevels - 1)});
		return type;
	}

	// A case reads back only if the reader accepts exactly what the writer emitted for it.
	std::optional<CompiledShader> RoundTrip(const CompiledShader& aShader)
	{
		const std::vector<uint8_t> bytes = WriteShaderBytecode(aShader);
		return ReadShaderBytecode(bytes.data(), bytes.size());
	}
}

TEST(ShaderBytecode, RefusesImpossibleValuesAndKeepsSmallestRecords)
{
	struct Case
	{
		const char* what;
		std::function<void(CompiledShader&)> change;
		bool readable;
	};
	// With 33 levels readable and 34 not, the reader's depth limit lies between them. Each enum
	// case casts a value just past the last one its name gives.
	const Case cases[] = {
		{"33 levels of struct nesting", [](CompiledShader& s) { s.myConstantBuffers[0].myVariables[0].myType = NestedType(33); }, true},
		{"34 levels of struct nesting", [](CompiledShader& s) { s.myConstantBuffers[0].myVariables[0].myType = NestedType(34); }, false},
		{"stage beyond compute", [](CompiledShader& s) { s.myStage = static_cast<Stage>(4); }, false},
		{"type class beyond struct", [](CompiledShader& s) { s.myConstantBuffers[0].myVariables[0].myType.myClass = static_cast<TypeClass>(4); }, false},
		{"resource type beyond UAV", [](CompiledShader& s) { s.myResources.push_back({"R", static_cast<ResourceType>(5), 0, 1}); }, false},
		{"component type beyond uint", [](CompiledShader& s) { s.myVertexInputs.push_back({"P", 0, 0, static_cast<ComponentType>(3), 4}); }, false},
		// Records of the smallest size (empty names, no members, no defaults)
		// closing the blob: their count fits the bytes left exactly.
		{"many smallest variables last", [](CompiledShader& s) { s.myConstantBuffers[0].myVariables.assign(50, ReflectedVariable{}); }, true},
		{"many smallest samplers", [](CompiledShader& s) { s.myTextureSamplers.assign(50, TextureSamplerInfo{}); }, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// The base has one 16-byte buffer holding one variable, so each change has a record to
		// alter.
		CompiledShader shader;
		shader.myStage = Stage::Pixel;
		shader.myGlsl = "void main() {}";
		shader.myConstantBuffers.push_back({"B", 16, {ReflectedVariable{"V", 0, 4, {}, {}}}});
		c.change(shader);
		const std::optional<CompiledShader> read = RoundTrip(shader);
		ASSERT_EQ(read.has_value(), c.readable);
		if (read)
		{
			// Comparing the written bytes shows any field the round trip lost.
			EXPECT_EQ(WriteShaderBytecode(*read), WriteShaderBytecode(shader));
		}
	}
}
