/*
 * Compiles small HLSL sources with the platform shader compiler and checks what ReflectShader
 * reads back from the bytecode: the packed offsets, sizes and names of constant buffer variables,
 * which default values are copied, how textures are ordered, how buffers are looked up by name,
 * what a blob that is no shader gives, and how HLSL type names map to C++ types. Each test builds
 * its source text and passes it to Reflect, which compiles it with entry point "main" and hands
 * the bytecode to ReflectShader. ExpectVariables then compares a buffer's variables, in order,
 * against a list of Row values.
 */
#include <Korvel/rendering/Shader.h>
#include <Korvel/rendering/ShaderInfo.h>
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace Korvel;

namespace
{
	ShaderInfo Reflect(const std::string& aSource, const char* aProfile = "ps_5_0")
	{
		// A failed compile is only an EXPECT, so the function still reflects the result's
		// bytecode; the compiler messages are printed, and the caller's own checks fail after
		// them.
		const auto result = Platform::ShaderCompiler::Compile(aSource, "r.hlsl", nullptr, "main", aProfile, 0);
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		return ReflectShader(result.myBytecode.data(), result.myBytecode.size());
	}

	// One expected variable: its reflected name, its HLSL type name, its size in bytes and its
	// byte offset inside the buffer.
	struct Row
	{
		const char* myName;
		const char* myType;
		uint64_t mySize;
		uint64_t myOffset;
	};

	// The ASSERT on the count returns early when it fails, which keeps the indexing below in
	// range. Each row is checked in the ordered list and also through myVariableIndex, so the name
	// map must give back the position the variable holds in the list.
	void ExpectVariables(const ConstantBufferInfo& aBuffer, const std::vector<Row>& aRows)
	{
		ASSERT_EQ(aBuffer.myVariables.size(), aRows.size());
		for (size_t i = 0; i < aRows.size(); ++i)
		{
			SCOPED_TRACE(aRows[i].myName);
			EXPECT_EQ(aBuffer.myVariables[i].myName, aRows[i].myName);
			EXPECT_EQ(aBuffer.myVariables[i].myTypeName, aRows[i].myType);
			EXPECT_EQ(aBuffer.myVariables[i].mySize, aRows[i].mySize);
			EXPECT_EQ(aBuffer.myVariables[i].myOffset, aRows[i].myOffset);
			EXPECT_EQ(aBuffer.myVariableIndex.at(aRows[i].myName), i);
		}
	}
}

// Offsets are where HLSL packs each variable: a value that would straddle
// a 16-byte row starts the next one, and arrays take all their elements.
TEST(ShaderReflection, VariablesTakeTheCompilersPackedOffsets)
{
	struct Case
	{
		const char* myName;
		const char* myDeclarations;
		const char* myUse;
		std::vector<Row> myRows;
	};
	// In "float2 then float3", UV takes bytes 0 to 7; Normal needs 12 bytes, and starting at 8
	// would cross the 16-byte row, so it starts at 16. In the array case, After sits at 64, after
	// four float4 elements, while Array's size is given as 16. In "double underscore", B sits at
	// 8: __Hidden is left out of the list, but it still holds offset 4.
	const Case cases[] = {
		{ "float4 then two floats", "float4 Color; float A; float B;", "Color + A + B",
			{ { "Color", "float4", 16, 0 }, { "A", "float", 4, 16 }, { "B", "float", 4, 20 } } },
		{ "float2 then float3 (packed at 16)", "float2 UV; float3 Normal;", "UV.x + Normal.x",
			{ { "UV", "float2", 8, 0 }, { "Normal", "float3", 12, 16 } } },
		{ "array counts one element", "float4 Array[4]; float After;", "Array[3] + After",
			{ { "Array", "float4", 16, 0 }, { "After", "float", 4, 64 } } },
		{ "struct members are dotted", "Light Sun; float Tail;", "Sun.Intensity + Tail",
			{ { "Sun.Direction", "float3", 12, 0 }, { "Sun.Intensity", "float", 4, 12 }, { "Tail", "float", 4, 16 } } },
		{ "double underscore is skipped", "float A; float __Hidden; float B;", "A + __Hidden + B",
			{ { "A", "float", 4, 0 }, { "B", "float", 4, 8 } } },
		{ "matrix", "float4x4 World; uint Id;", "World[0] + Id", { { "World", "float4x4", 64, 0 }, { "Id", "uint", 4, 64 } } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		// Every case's source starts with the Light struct and declares MaterialBuffer at register
		// b4, so each case also checks myRegister.
		const ShaderInfo info = Reflect(std::string("struct Light { float3 Direction; float Intensity; };\n") +
			"cbuffer MaterialBuffer : register(b4) { " + c.myDeclarations + " };\n" + "float4 main() : SV_Target { return " + c.myUse + "; }\n");
		ASSERT_TRUE(info.HasConstantBuffer("MaterialBuffer"));
		const ConstantBufferInfo& buffer = info.GetConstantBuffer("MaterialBuffer");
		EXPECT_EQ(buffer.myRegister, 4u);
		ExpectVariables(buffer, c.myRows);
	}
}

TEST(ShaderReflection, DefaultValuesUpTo64BytesAreCopied)
{
	// The five variables are Color (16 bytes), Identity (64), TooLarge (80), Members.A and
	// Members.B. Members has no initializer, so its default stays zero.
	const ShaderInfo info = Reflect(R"(
		struct Pair { float A; float B; };
		cbuffer MaterialBuffer : register(b3)
		{
			float4 Color = float4(0.25, 0.5, 0.75, 1.0);
			float4x4 Identity = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
			float4 TooLarge[5] = { float4(1, 1, 1, 1), float4(1, 1, 1, 1), float4(1, 1, 1, 1), float4(1, 1, 1, 1), float4(1, 1, 1, 1) };
			Pair Members;
		};
		float4 main() : SV_Target { return Color + Identity[0] + TooLarge[4] + Members.A; }
	)");
	const ConstantBufferInfo& buffer = info.GetConstantBuffer("MaterialBuffer");
	ASSERT_EQ(buffer.myVariables.size(), 5u);
	float color[4] = {};
	std::memcpy(color, buffer.myVariables[0].myDefaultValue.data(), sizeof(color));
	EXPECT_FLOAT_EQ(color[0], 0.25f);
	EXPECT_FLOAT_EQ(color[3], 1.0f);
	float identity[16] = {};
	std::memcpy(identity, buffer.myVariables[1].myDefaultValue.data(), sizeof(identity));
	EXPECT_FLOAT_EQ(identity[0], 1.0f);
	EXPECT_FLOAT_EQ(identity[5], 1.0f);
	EXPECT_FLOAT_EQ(identity[1], 0.0f);
	// myDefaultValue is compared with a 64-byte array. A default that does not fit, such as
	// TooLarge's 5 x 16 = 80 bytes, is left all zero instead of being cut short.
	const std::array<uint8_t, 64> zero {};
	EXPECT_EQ(buffer.myVariables[2].myDefaultValue, zero) << "an 80-byte default is not copied";
	EXPECT_EQ(buffer.myVariables[3].myDefaultValue, zero);
	EXPECT_EQ(buffer.myVariables[3].myName, "Members.A");
}

TEST(ShaderReflection, TexturesSortByRegisterAndBuffersByName)
{
	// The textures are declared at t3, t0 and t1, and the checks below expect them sorted by
	// register, so Albedo comes first and Emissive last.
	const ShaderInfo info = Reflect(R"(
		cbuffer MaterialBuffer : register(b3) { float4 Tint; };
		cbuffer ObjectBuffer : register(b1) { float4x4 World; };
		Texture2D Emissive : register(t3);
		Texture2D Albedo : register(t0);
		Texture2D Normal : register(t1);
		SamplerState Wrap : register(s0);
		float4 main(float2 uv : TEXCOORD0) : SV_Target
		{
			return Emissive.Sample(Wrap, uv) + Albedo.Sample(Wrap, uv) + Normal.Sample(Wrap, uv) + Tint + World[0];
		}
	)");
	ASSERT_EQ(info.myTextures.size(), 3u);
	EXPECT_EQ(info.myTextures[0].myName, "Albedo");
	EXPECT_EQ(info.myTextures[0].myRegister, 0u);
	EXPECT_EQ(info.myTextures[1].myName, "Normal");
	EXPECT_EQ(info.myTextures[2].myName, "Emissive");
	EXPECT_EQ(info.myTextures[2].myRegister, 3u);
	EXPECT_EQ(info.GetConstantBuffer("ObjectBuffer").myRegister, 1u);
	EXPECT_EQ(info.GetConstantBuffer("MaterialBuffer").mySize, 16u);
	// Buffer lookup is case sensitive: "materialbuffer" does not match MaterialBuffer.
	EXPECT_FALSE(info.HasConstantBuffer("materialbuffer"));
	// A name that is not present makes GetConstantBuffer throw std::invalid_argument; ADD_FAILURE
	// is reached only if nothing is thrown.
	try
	{
		(void)info.GetConstantBuffer("FrameBuffer");
		ADD_FAILURE() << "no throw";
	}
	catch (const std::invalid_argument& error)
	{
		EXPECT_STREQ(error.what(), "That Constant Buffer does not exist in this Shader Info!");
	}
}

TEST(ShaderReflection, BytesThatAreNoShaderGiveAnEmptyRecord)
{
	// Three inputs: the whole string, a null pointer with size 0, and the first 3 bytes. Each must
	// give a record with no buffers and no textures, and that includes no "$Globals" buffer.
	const char notAShader[] = "DXBC this is not our bytecode at all";
	for (const auto& [data, size] : { std::pair<const void*, size_t>(notAShader, sizeof(notAShader)), { nullptr, 0 }, { notAShader, 3 } })
	{
		const ShaderInfo info = ReflectShader(data, size);
		EXPECT_TRUE(info.myConstantBuffers.empty());
		EXPECT_TRUE(info.myTextures.empty());
		EXPECT_FALSE(info.HasConstantBuffer("MaterialBuffer"));
		EXPECT_FALSE(info.HasConstantBuffer("$Globals"));
	}
}

TEST(ShaderReflection, HlslTypeTable)
{
	namespace CU = CommonUtilities;
	// Besides vector and matrix types, the table maps scalar types: bool to int and dword to
	// unsigned int.
	EXPECT_EQ(GetHLSLTypeInfo("float3"), typeid(CU::Vector3<float>));
	EXPECT_EQ(GetHLSLTypeInfo("float4x4"), typeid(CU::Matrix4x4<float>));
	EXPECT_EQ(GetHLSLTypeInfo("bool"), typeid(int));
	EXPECT_EQ(GetHLSLTypeInfo("dword"), typeid(unsigned int));
	EXPECT_EQ(GetHLSLTypeInfo("uint4"), typeid(CU::Vector4<unsigned int>));
	// Types missing from the table throw a message that names them. Matching is exact, so "Float"
	// is outside the table even though "float" is in it.
	for (const char* outside : { "float3x3", "half", "half4", "double", "Float" })
	{
		try
		{
			(void)GetHLSLTypeInfo(outside);
			ADD_FAILURE() << outside;
		}
		catch (const std::invalid_argument& error)
		{
			EXPECT_EQ(std::string(error.what()), std::string("HLSL Type ") + outside + " not implemented!");
		}
	}
	// The reflected name of a half variable is "half", so it lands outside too.
	const ShaderInfo info = Reflect("cbuffer MaterialBuffer { half Gloss; float3x3 Basis; };\nfloat4 main() : SV_Target { return Gloss + Basis[0].x; }\n");
	EXPECT_EQ(info.GetConstantBuffer("MaterialBuffer").myVariables.at(0).myTypeName, "half");
	EXPECT_EQ(info.GetConstantBuffer("MaterialBuffer").myVariables.at(1).myTypeName, "float3x3");
}
