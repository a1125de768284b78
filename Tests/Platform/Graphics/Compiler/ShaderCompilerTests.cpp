#include "GlslValidator.h"

#include <Platform/Graphics/Compiler/HlslDeclarations.h>
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <memory>

using namespace Platform::ShaderCompiler;

namespace
{
	// Serves includes from memory and records what the compiler asked for.
	class MemoryIncludes : public IncludeHandler
	{
	public:
		std::map<std::string, std::string> myFiles;
		std::vector<std::pair<std::string, std::string>> myRequests; // file, parent's file ("" for the shader)
		int myOpen = 0;

		bool Open(IncludeType, const char* aFileName, const void* aParentData, const void** outData, uint32_t* outSize) override
		{
			std::string parent;
			for (const auto& [buffer, name] : myBuffers)
			{
				if (buffer == aParentData)
				{
					parent = name;
				}
			}
			myRequests.emplace_back(aFileName, parent);
			const auto found = myFiles.find(aFileName);
			if (found == myFiles.end())
			{
				return false;
			}
			auto buffer = std::make_unique<char[]>(found->second.size());
			std::memcpy(buffer.get(), found->second.data(), found->second.size());
			*outData = buffer.get();
			*outSize = static_cast<uint32_t>(found->second.size());
			myBuffers[buffer.get()] = aFileName;
			buffer.release();
			++myOpen;
			return true;
		}

		void Close(const void* aData) override
		{
			myBuffers.erase(aData);
			delete[] static_cast<const char*>(aData);
			--myOpen;
		}

	private:
		std::map<const void*, std::string> myBuffers;
	};

	CompiledShader CompileOk(const std::string& aSource, const char* aProfile, IncludeHandler* aIncludes = nullptr)
	{
		const CompileResult result = Compile(aSource, "test.hlsl", aIncludes, "main", aProfile, CompileDebug | CompileWarningsAreErrors);
		EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		std::optional<CompiledShader> shader = ReadShaderBytecode(result.myBytecode.data(), result.myBytecode.size());
		if (!shader)
		{
			ADD_FAILURE() << "unreadable bytecode";
			return {};
		}
		EXPECT_EQ(ValidateGlsl(shader->myGlsl, shader->myStage), "");
		return *shader;
	}

	const ReflectedConstantBuffer* FindBuffer(const CompiledShader& aShader, const std::string& aName)
	{
		for (const ReflectedConstantBuffer& buffer : aShader.myConstantBuffers)
		{
			if (buffer.myName == aName)
			{
				return &buffer;
			}
		}
		return nullptr;
	}

	// A compile of a pixel or geometry shader text that glslang would crash on
	// (or, with no expected line, one that compiles), with aInclude served as
	// "Included.hlsli".
	struct RefusalCase
	{
		const char* myName;
		const char* myProfile;
		const char* mySource;
		const char* myInclude;
		const char* myExpected; // the start of the one line after "test.hlsl: error: "; empty: compiles
	};

	void ExpectRefusal(const RefusalCase& aCase, const std::string& aAppended = {})
	{
		SCOPED_TRACE(aCase.myName);
		MemoryIncludes includes;
		includes.myFiles["Included.hlsli"] = aCase.myInclude;
		const CompileResult result = Compile(aCase.mySource + aAppended, "test.hlsl", &includes, "main", aCase.myProfile, CompileWarningsAreErrors);
		if (std::string(aCase.myExpected).empty())
		{
			EXPECT_TRUE(result.mySucceeded) << result.myMessages;
			return;
		}
		EXPECT_FALSE(result.mySucceeded);
		EXPECT_EQ(result.myMessages.rfind(std::string("test.hlsl: error: ") + aCase.myExpected, 0), 0u) << result.myMessages;
		EXPECT_EQ(std::count(result.myMessages.begin(), result.myMessages.end(), '\n'), 1) << result.myMessages;
	}

	template <typename T>
	T Read(const std::vector<uint8_t>& aBytes, size_t aOffset)
	{
		T value {};
		std::memcpy(&value, aBytes.data() + aOffset, sizeof(T));
		return value;
	}
}

TEST(ShaderCompiler, ConstantBufferLayoutFollowsD3DPacking)
{
	const CompiledShader shader = CompileOk(R"(
		struct Light { float3 Direction; float Intensity; };
		cbuffer MaterialBuffer : register(b3)
		{
			float4 Color;
			float A;
			float B;
			float2 UV;
			float3 AfterUV;
			float4 Array[4];
			Light Sun;
			float4x4 View;
			float4x3 ColumnMajor;
			row_major float4x3 RowMajor;
			float4 Tail;
			bool Flag;
			dword Word;
			half Half;
			int2 Pair;
		};
		float4 main() : SV_Target
		{
			return Color + A + B + UV.x + AfterUV.x + Array[1] + Sun.Intensity + View[0] + ColumnMajor[0].x
				+ RowMajor[0].x + Tail + Flag + Word + Half + Pair.x;
		}
	)", "ps_5_0");
	const ReflectedConstantBuffer* buffer = FindBuffer(shader, "MaterialBuffer");
	ASSERT_NE(buffer, nullptr);

	struct Expected
	{
		const char* myName;
		const char* myType;
		uint32_t myOffset;
		uint32_t mySize;
		uint32_t myRows;
		uint32_t myColumns;
		uint32_t myElements;
		TypeClass myClass;
	};
	const Expected expected[] = {
		{ "Color", "float4", 0, 16, 1, 4, 0, TypeClass::Vector },
		{ "A", "float", 16, 4, 1, 1, 0, TypeClass::Scalar },
		{ "B", "float", 20, 4, 1, 1, 0, TypeClass::Scalar },
		{ "UV", "float2", 24, 8, 1, 2, 0, TypeClass::Vector },
		{ "AfterUV", "float3", 32, 12, 1, 3, 0, TypeClass::Vector },   // would straddle a register at 44
		{ "Array", "float4", 48, 64, 1, 4, 4, TypeClass::Vector },
		{ "Sun", "Light", 112, 16, 1, 1, 0, TypeClass::Struct },
		{ "View", "float4x4", 128, 64, 4, 4, 0, TypeClass::Matrix },
		{ "ColumnMajor", "float4x3", 192, 48, 4, 3, 0, TypeClass::Matrix },
		{ "RowMajor", "float4x3", 240, 60, 4, 3, 0, TypeClass::Matrix },
		{ "Tail", "float4", 304, 16, 1, 4, 0, TypeClass::Vector },
		{ "Flag", "bool", 320, 4, 1, 1, 0, TypeClass::Scalar },
		{ "Word", "dword", 324, 4, 1, 1, 0, TypeClass::Scalar },
		{ "Half", "half", 328, 4, 1, 1, 0, TypeClass::Scalar },
		{ "Pair", "int2", 336, 8, 1, 2, 0, TypeClass::Vector },
	};
	ASSERT_EQ(buffer->myVariables.size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); ++i)
	{
		const ReflectedVariable& variable = buffer->myVariables[i];
		SCOPED_TRACE(expected[i].myName);
		EXPECT_EQ(variable.myName, expected[i].myName);
		EXPECT_EQ(variable.myType.myName, expected[i].myType);
		EXPECT_EQ(variable.myStartOffset, expected[i].myOffset);
		EXPECT_EQ(variable.mySize, expected[i].mySize);
		EXPECT_EQ(variable.myType.myRows, expected[i].myRows);
		EXPECT_EQ(variable.myType.myColumns, expected[i].myColumns);
		EXPECT_EQ(variable.myType.myElements, expected[i].myElements);
		EXPECT_EQ(variable.myType.myClass, expected[i].myClass);
	}
	EXPECT_EQ(buffer->mySize, 352u);

	const ReflectedType& light = buffer->myVariables[6].myType;
	ASSERT_EQ(light.myMembers.size(), 2u);
	EXPECT_EQ(light.myMembers[0].myName, "Direction");
	EXPECT_EQ(light.myMembers[0].myType.myName, "float3");
	EXPECT_EQ(light.myMembers[1].myName, "Intensity");
	EXPECT_EQ(light.myMembers[1].myOffset, 12u);

	ASSERT_EQ(shader.myUniformBlocks.size(), 1u);
	EXPECT_EQ(shader.myUniformBlocks[0].myRegister, 3u);
	EXPECT_EQ(shader.myUniformBlocks[0].myBinding, UniformBlockBinding(Stage::Pixel, 3));
}

TEST(ShaderCompiler, DefaultValuesComeFromTheSource)
{
	const CompiledShader shader = CompileOk(R"(
		cbuffer MaterialBuffer : register(b3)
		{
			float4 Color = float4(1.0f, 0.5, -0.25, 1);
			float Scale = 2.5;
			int Count = -3;
			uint Mask = 0xF0u;
			bool Enabled = true;
			float3 NoDefault;
			float2 Constructed = { 3, 4 };
			float4 Table[2] = { float4(1, 2, 3, 4), float4(5, 6, 7, 8) };
		};
		float4 main() : SV_Target { return Color * Scale + Count + Mask + Enabled + NoDefault.x + Constructed.x + Table[1]; }
	)", "ps_5_0");
	const ReflectedConstantBuffer* buffer = FindBuffer(shader, "MaterialBuffer");
	ASSERT_NE(buffer, nullptr);
	const auto& v = buffer->myVariables;
	ASSERT_EQ(v.size(), 8u);
	ASSERT_EQ(v[0].myDefaultValue.size(), 16u);
	EXPECT_FLOAT_EQ(Read<float>(v[0].myDefaultValue, 0), 1.0f);
	EXPECT_FLOAT_EQ(Read<float>(v[0].myDefaultValue, 4), 0.5f);
	EXPECT_FLOAT_EQ(Read<float>(v[0].myDefaultValue, 8), -0.25f);
	EXPECT_FLOAT_EQ(Read<float>(v[0].myDefaultValue, 12), 1.0f);
	EXPECT_FLOAT_EQ(Read<float>(v[1].myDefaultValue, 0), 2.5f);
	EXPECT_EQ(Read<int32_t>(v[2].myDefaultValue, 0), -3);
	EXPECT_EQ(Read<uint32_t>(v[3].myDefaultValue, 0), 0xF0u);
	EXPECT_EQ(Read<uint32_t>(v[4].myDefaultValue, 0), 1u);
	EXPECT_TRUE(v[5].myDefaultValue.empty());
	EXPECT_FLOAT_EQ(Read<float>(v[6].myDefaultValue, 4), 4.0f);
	ASSERT_EQ(v[7].myDefaultValue.size(), 32u);
	EXPECT_FLOAT_EQ(Read<float>(v[7].myDefaultValue, 16), 5.0f);
	EXPECT_FLOAT_EQ(Read<float>(v[7].myDefaultValue, 28), 8.0f);
}

// A default outside its type's range is clamped to what 32 bits hold (a
// negative uint wraps as an int converted to uint does), never converted
// with a cast whose result is undefined.
TEST(ShaderCompiler, IntegerDefaultsOutsideTheirRangeAreClamped)
{
	struct Case
	{
		const char* myDeclaration;
		uint32_t myExpected;
	};
	const Case cases[] = {
		{ "int a = 3e9;", 0x7FFFFFFFu },
		{ "int a = -3e9;", 0x80000000u },
		{ "int a = 1e999;", 0x7FFFFFFFu },
		{ "int a = -7.9;", static_cast<uint32_t>(-7) },
		{ "uint a = -1e30;", 0x80000000u },
		{ "uint a = 5e9;", 0xFFFFFFFFu },
		{ "uint a = -1;", 0xFFFFFFFFu },
		{ "uint a = 4294967295;", 0xFFFFFFFFu },
		{ "dword a = 1e30;", 0xFFFFFFFFu },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myDeclaration);
		const CompiledShader shader = CompileOk(std::string("cbuffer C { ") + c.myDeclaration + " }; float4 main() : SV_Target { return a; }", "ps_5_0");
		const ReflectedConstantBuffer* buffer = FindBuffer(shader, "C");
		ASSERT_NE(buffer, nullptr);
		ASSERT_EQ(buffer->myVariables.size(), 1u);
		ASSERT_EQ(buffer->myVariables[0].myDefaultValue.size(), 4u);
		EXPECT_EQ(Read<uint32_t>(buffer->myVariables[0].myDefaultValue, 0), c.myExpected);
	}
}

TEST(ShaderCompiler, TexturesAndSamplersGetRegistersAndUnits)
{
	const CompiledShader shader = CompileOk(R"(
		Texture2D Albedo : register(t3);
		Texture2D Normal : register(t0);
		Texture2D Lookup : register(t1);
		TextureCube Environment : register(t98);
		SamplerState Wrap : register(s0);
		SamplerState Clamp : register(s5);
		float4 main(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target
		{
			return Albedo.Sample(Wrap, uv) + Albedo.Sample(Clamp, uv) + Normal.Sample(Wrap, uv)
				+ Lookup.Load(int3(0, 0, 0)) + Environment.Sample(Clamp, float3(uv, 1));
		}
	)", "ps_5_0");

	std::vector<std::pair<std::string, uint32_t>> textures;
	std::vector<std::pair<std::string, uint32_t>> samplers;
	for (const ResourceBinding& resource : shader.myResources)
	{
		if (resource.myType == ResourceType::Texture)
		{
			textures.emplace_back(resource.myName, resource.myBindPoint);
		}
		if (resource.myType == ResourceType::Sampler)
		{
			samplers.emplace_back(resource.myName, resource.myBindPoint);
		}
	}
	const std::vector<std::pair<std::string, uint32_t>> expectedTextures = { { "Normal", 0 }, { "Lookup", 1 }, { "Albedo", 3 }, { "Environment", 98 } };
	const std::vector<std::pair<std::string, uint32_t>> expectedSamplers = { { "Wrap", 0 }, { "Clamp", 5 } };
	EXPECT_EQ(textures, expectedTextures);
	EXPECT_EQ(samplers, expectedSamplers);

	// (texture register, sampler register) -> unit; the texture sampled twice
	// needs a second unit, Load needs no sampler.
	std::map<std::pair<uint32_t, int32_t>, uint32_t> units;
	for (const TextureSamplerInfo& info : shader.myTextureSamplers)
	{
		units[{ info.myTextureRegister, info.mySamplerRegister }] = info.myUnit;
	}
	ASSERT_EQ(units.size(), 5u);
	EXPECT_EQ(units.at({ 0, 0 }), 0u);
	EXPECT_EQ(units.at({ 1, -1 }), 1u);
	EXPECT_EQ(units.at({ 98, 5 }), 98u);
	const uint32_t first = units.at({ 3, 0 });
	const uint32_t second = units.at({ 3, 5 });
	EXPECT_NE(first, second);
	EXPECT_TRUE(first == 3u || second == 3u);
	EXPECT_GE(std::max(first, second), ExtraTextureUnitBase);
}

TEST(ShaderCompiler, VertexInputsAndVaryingsLinkBySemantic)
{
	const CompiledShader vertex = CompileOk(R"(
		struct VSIn { float4 Position : POSITION; uint4 Joints : JOINTIDS; float2 UV : TEXCOORD1; uint Instance : SV_InstanceID; };
		struct VSOut { float4 Position : SV_Position; float4 Color : COLOR; float2 UV : TEXCOORD1; };
		VSOut main(VSIn input)
		{
			VSOut output;
			output.Position = input.Position;
			output.Color = float4(input.Joints) + input.Instance;
			output.UV = input.UV;
			return output;
		}
	)", "vs_5_0");
	ASSERT_EQ(vertex.myVertexInputs.size(), 3u); // SV_InstanceID is no attribute
	std::map<std::string, VertexInputInfo> inputs;
	for (const VertexInputInfo& input : vertex.myVertexInputs)
	{
		inputs[input.mySemanticName + std::to_string(input.mySemanticIndex)] = input;
	}
	EXPECT_EQ(inputs.at("POSITION0").myComponentCount, 4u);
	EXPECT_EQ(inputs.at("JOINTIDS0").myComponentType, ComponentType::UInt);
	EXPECT_EQ(inputs.at("TEXCOORD1").myComponentCount, 2u);
	EXPECT_NE(inputs.at("POSITION0").myLocation, inputs.at("TEXCOORD1").myLocation);

	// The pixel shader declares its inputs in another order.
	const CompiledShader pixel = CompileOk(R"(
		float4 main(float2 uv : TEXCOORD1, float4 color : COLOR) : SV_Target { return color * uv.x; }
	)", "ps_5_0");
	auto locationOf = [](const std::string& aGlsl, const std::string& aSuffix) {
		const size_t at = aGlsl.find(aSuffix);
		if (at == std::string::npos)
		{
			return std::string("missing");
		}
		const size_t start = aGlsl.rfind("location = ", at);
		return aGlsl.substr(start, aGlsl.find(')', start) - start);
	};
	EXPECT_EQ(locationOf(vertex.myGlsl, "out vec4 "), locationOf(pixel.myGlsl, "in vec4 "));
	EXPECT_EQ(locationOf(vertex.myGlsl, "out vec2 "), locationOf(pixel.myGlsl, "in vec2 "));
}

// A semantic index is a number of any length in the text: one past what
// 32 bits hold (it names no register) compiles like any index past the
// named ones, instead of stopping the program with an uncaught exception.
TEST(ShaderCompiler, SemanticIndicesOfAnyLengthCompile)
{
	const CompiledShader vs = CompileOk(R"(
		struct VSOut { float4 pos : SV_Position; float4 far : TEXCOORD99999999999999999999; };
		VSOut main(float4 p : POSITION99999999999999999999) { VSOut o; o.pos = p; o.far = p; return o; }
	)", "vs_5_0");
	ASSERT_EQ(vs.myVertexInputs.size(), 1u);
	EXPECT_EQ(vs.myVertexInputs[0].mySemanticName, "POSITION");
	EXPECT_EQ(vs.myVertexInputs[0].mySemanticIndex, UINT32_MAX);
	const CompiledShader ps = CompileOk(R"(
		float4 main(float4 pos : SV_Position, float4 far : TEXCOORD99999999999999999999) : SV_Target { return far; }
	)", "ps_5_0");
	EXPECT_NE(ps.myGlsl.find("in vec4 far"), std::string::npos) << ps.myGlsl;
}

TEST(ShaderCompiler, GeometryShaderPassesTheSameSemanticThrough)
{
	const CompiledShader shader = CompileOk(R"(
		cbuffer FrameBuffer : register(b0) { float4x4 Faces[6]; };
		struct GSIn { float4 Position : SV_Position; float2 UV : TEXCOORD0; };
		struct GSOut { float4 Position : SV_Position; float2 UV : TEXCOORD0; uint Face : SV_RenderTargetArrayIndex; };
		[maxvertexcount(18)]
		void main(triangle GSIn input[3], inout TriangleStream<GSOut> stream)
		{
			for (uint face = 0; face < 6; ++face)
			{
				for (uint v = 0; v < 3; ++v)
				{
					GSOut output;
					output.Position = mul(input[v].Position, Faces[face]);
					output.UV = input[v].UV;
					output.Face = face;
					stream.Append(output);
				}
				stream.RestartStrip();
			}
		}
	)", "gs_5_0");
	EXPECT_NE(shader.myGlsl.find("gl_Layer"), std::string::npos);
	EXPECT_EQ(shader.myUniformBlocks.at(0).myBinding, UniformBlockBinding(Stage::Geometry, 0));
}

TEST(ShaderCompiler, BlocksStd140CannotExpressAreFlattenedWithTheirBinding)
{
	const CompiledShader shader = CompileOk(R"(
		cbuffer FrameBuffer : register(b0) { float Time; float3 CameraPosition; float4x4 View; };
		float4 main(float4 p : POSITION) : SV_Position { return mul(p, View) + float4(CameraPosition, Time); }
	)", "vs_5_0");
	const ReflectedConstantBuffer* buffer = FindBuffer(shader, "FrameBuffer");
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(buffer->myVariables[1].myStartOffset, 4u);
	EXPECT_NE(shader.myGlsl.find("layout(binding = 0, std140) uniform vs_FrameBuffer_block { vec4 vs_FrameBuffer[5]; };"), std::string::npos)
		<< shader.myGlsl;

	const CompileResult mixed = Compile(R"(
		cbuffer Mixed : register(b0) { uint Count; float3 Direction; };
		float4 main() : SV_Target { return float4(Direction, Count); }
	)", "mixed.hlsl", nullptr, "main", "ps_5_0", 0);
	EXPECT_FALSE(mixed.mySucceeded);
	EXPECT_NE(mixed.myMessages.find("Mixed"), std::string::npos) << mixed.myMessages;
}

TEST(ShaderCompiler, GlobalsAndUnregisteredResourcesTakeFreeRegisters)
{
	const CompiledShader shader = CompileOk(R"(
		cbuffer Fixed : register(b0) { float4 A; };
		cbuffer Floating { float4 B; };
		float4 Tint;
		float4 main() : SV_Target { return A + B + Tint; }
	)", "ps_5_0");
	std::map<std::string, uint32_t> registers;
	for (const UniformBlockInfo& block : shader.myUniformBlocks)
	{
		registers[block.myName] = block.myRegister;
	}
	ASSERT_EQ(registers.size(), 3u);
	EXPECT_EQ(registers.at("Fixed"), 0u);
	EXPECT_TRUE(registers.count("$Globals"));
	std::set<uint32_t> distinct;
	for (const auto& [name, reg] : registers)
	{
		distinct.insert(reg);
	}
	EXPECT_EQ(distinct.size(), 3u);
}

TEST(ShaderCompiler, IncludesResolveThroughTheHandlerWithTheirParent)
{
	MemoryIncludes includes;
	includes.myFiles["Common.hlsli"] = "#include \"Inner.hlsli\"\nfloat4 Shade(float4 c) { return c * INNER_SCALE; }\n";
	includes.myFiles["Inner.hlsli"] = "#define INNER_SCALE 2.0\n";
	const CompiledShader shader = CompileOk(R"(
		#include "Common.hlsli"
		float4 main(float4 c : COLOR) : SV_Target { return Shade(c); }
	)", "ps_5_0", &includes);
	(void)shader;
	// One preprocessing pass: each include is asked for once.
	ASSERT_EQ(includes.myRequests.size(), 2u);
	EXPECT_EQ(includes.myRequests[0], std::make_pair(std::string("Common.hlsli"), std::string()));
	EXPECT_EQ(includes.myRequests.back(), std::make_pair(std::string("Inner.hlsli"), std::string("Common.hlsli")));
	EXPECT_EQ(includes.myOpen, 0) << "every opened include is closed";
}

// An include that is already being included, with no guard to stop it,
// would have glslang read it without end: the compile stops when the cycle
// comes round a second time, in one line naming it, as written or expanded.
// A guarded file reached again (itself, through another guarded file, or an
// unguarded one reached through two guarded files) and a header included
// twice side by side still compile.
TEST(ShaderCompiler, IncludeCyclesAreRefusedInOneLine)
{
	const std::string main = "float4 main() : SV_Target { return Value(); }\n";
	const std::string value = "float4 Value() { return 1; }\n";
	const auto guarded = [](const char* aGuard, const std::string& aBody) {
		return std::string("#ifndef ") + aGuard + "\n#define " + aGuard + "\n" + aBody + "#endif\n";
	};
	struct Case
	{
		const char* myName;
		std::string mySource; // "test.hlsl", which the includes may name
		std::map<std::string, std::string> myFiles;
		const char* myExpected; // the one line after "test.hlsl: error: "; empty: compiles
	};
	const Case cases[] = {
		{ "the shader includes itself", "#include \"test.hlsl\"\n" + value + main, {}, "include cycle: test.hlsl -> test.hlsl" },
		{ "the shader with a macro includes itself", "#define ONE 1\n#include \"test.hlsl\"\n" + value + main, {},
			"include cycle: test.hlsl -> test.hlsl" },
		{ "the shader through an include", "#include \"B.hlsli\"\n" + value + main, { { "B.hlsli", "#include \"test.hlsl\"\n" } },
			"include cycle: test.hlsl -> B.hlsli -> test.hlsl" },
		{ "two includes include each other", "#include \"A.hlsli\"\n" + main,
			{ { "A.hlsli", "#include \"B.hlsli\"\n" + value }, { "B.hlsli", "#include \"A.hlsli\"\n" } },
			"include cycle: A.hlsli -> B.hlsli -> A.hlsli" },
		{ "an include with a macro includes itself", "#include \"A.hlsli\"\n" + main,
			{ { "A.hlsli", "#define ONE 1\n#include \"A.hlsli\"\nfloat4 Value() { return ONE; }\n" } }, "include cycle: A.hlsli -> A.hlsli" },
		{ "a guarded include includes itself", "#include \"G.hlsli\"\n" + main, { { "G.hlsli", guarded("G", "#include \"G.hlsli\"\n" + value) } }, "" },
		{ "guarded includes include each other", "#include \"A.hlsli\"\n" + main,
			{ { "A.hlsli", guarded("A", "#include \"B.hlsli\"\nfloat4 Value() { return Half() * 2; }\n") },
				{ "B.hlsli", guarded("B", "#include \"A.hlsli\"\nfloat4 Half() { return 0.5; }\n") } },
			"" },
		{ "an unguarded include reached again through two guarded ones", "#include \"X.hlsli\"\nfloat4 Value() { return One() + Two(); }\n" + main,
			{ { "X.hlsli", "#include \"G1.hlsli\"\n#include \"G2.hlsli\"\n" },
				{ "G1.hlsli", guarded("G1", "#include \"X.hlsli\"\nfloat4 One() { return 1; }\n") },
				{ "G2.hlsli", guarded("G2", "#include \"X.hlsli\"\nfloat4 Two() { return 2; }\n") } },
			"" },
		{ "two includes of one guarded header", "#include \"L.hlsli\"\n#include \"R.hlsli\"\n" + main,
			{ { "L.hlsli", "#include \"Common.hlsli\"\n" }, { "R.hlsli", "#include \"Common.hlsli\"\nfloat4 Value() { return Base(); }\n" },
				{ "Common.hlsli", guarded("COMMON", "float4 Base() { return 1; }\n") } },
			"" },
		{ "an include counts its own levels with macros", "#include \"Rec.hlsli\"\n" + main,
			{ { "Rec.hlsli", "#if !defined(L1)\n#define L1\n#include \"Rec.hlsli\"\n#elif !defined(L2)\n#define L2\n#include \"Rec.hlsli\"\n#else\n" + value + "#endif\n" } },
			"" },
		{ "an unguarded header twice side by side", "#include \"Scale.hlsli\"\n#include \"Scale.hlsli\"\nfloat4 Value() { return SCALE; }\n" + main,
			{ { "Scale.hlsli", "#define SCALE 2\n" } }, "" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		MemoryIncludes includes;
		includes.myFiles = c.myFiles;
		includes.myFiles["test.hlsl"] = c.mySource;
		const CompileResult result = Compile(c.mySource, "test.hlsl", &includes, "main", "ps_5_0", CompileWarningsAreErrors);
		if (std::string(c.myExpected).empty())
		{
			EXPECT_TRUE(result.mySucceeded) << result.myMessages;
		}
		else
		{
			EXPECT_FALSE(result.mySucceeded);
			EXPECT_EQ(result.myMessages, std::string("test.hlsl: error: ") + c.myExpected + "\n");
		}
		// Refused when the nesting passes its limit (200 files), not after
		// glslang tires of it.
		EXPECT_LT(includes.myRequests.size(), 210u);
		EXPECT_EQ(includes.myOpen, 0);
	}
}

// Includes that each include the next twice, with no guard and no cycle,
// double glslang's reading with every file: a compile opens a bounded
// number of includes and says so in one line, while a shader that opens a
// header many times side by side still compiles.
TEST(ShaderCompiler, IncludesThatMultiplyAreRefusedInOneLine)
{
	const std::string main = "float4 main() : SV_Target { return 1; }\n";
	const auto chain = [](int aLevels, int aTimes) {
		std::map<std::string, std::string> files;
		for (int level = 0; level < aLevels; ++level)
		{
			std::string& text = files["L" + std::to_string(level) + ".hlsli"];
			for (int i = 0; i < aTimes; ++i)
			{
				text += "#include \"L" + std::to_string(level + 1) + ".hlsli\"\n";
			}
		}
		files["L" + std::to_string(aLevels) + ".hlsli"] = "// the last\n";
		return files;
	};
	struct Case
	{
		const char* myName;
		std::map<std::string, std::string> myFiles;
		bool myCompiles;
	};
	const Case cases[] = {
		{ "each of 24 files includes the next twice", chain(24, 2), false },
		{ "200 includes of one file side by side", chain(1, 200), true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		MemoryIncludes includes;
		includes.myFiles = c.myFiles;
		const std::string source = "#include \"L0.hlsli\"\n" + main;
		const CompileResult result = Compile(source, "test.hlsl", &includes, "main", "ps_5_0", 0);
		EXPECT_EQ(result.mySucceeded, c.myCompiles) << result.myMessages;
		if (!c.myCompiles)
		{
			EXPECT_EQ(result.myMessages, "test.hlsl: error: the includes open more than 1024 files in all (a file included over and over)\n");
			EXPECT_LE(includes.myRequests.size(), 1025u);
		}
		EXPECT_EQ(includes.myOpen, 0);
	}
}

TEST(ShaderCompiler, FailuresReportTheCompilersText)
{
	MemoryIncludes includes;
	struct Case
	{
		const char* myName;
		const char* mySource;
		const char* myProfile;
		uint32_t myFlags;
		const char* myExpected; // a piece of the message
	};
	const Case cases[] = {
		{ "syntax error names file and line", "float4 main() : SV_Target\n{\n  return undeclared;\n}\n", "ps_5_0", 0, "broken.hlsl:3" },
		{ "missing include", "#include \"Missing.hlsli\"\nfloat4 main() : SV_Target { return 0; }\n", "ps_5_0", 0, "Missing.hlsli" },
		{ "an include's error names the include", "#include \"Bad.hlsli\"\nfloat4 main() : SV_Target { return Bad(); }\n", "ps_5_0", 0, "Bad.hlsli:2" },
		{ "lines after a cbuffer's static keep their numbers", "cbuffer A\n{\n  static float s = 1;\n  float4 c;\n};\nfloat4 main() : SV_Target\n{\n  return undeclared * s;\n}\n", "ps_5_0", 0, "broken.hlsl:8" },
		{ "offsets from a loop without constant bounds", "Texture2D T; SamplerState S; cbuffer C { int Count; };\nfloat4 main(float2 uv : TEXCOORD0) : SV_Target\n{\n  float4 sum = 0;\n  for (int i = 0; i < Count; ++i) sum += T.Sample(S, uv, int2(i, 0));\n  return sum;\n}\n", "ps_5_0", 0, "texture offset is not a compile-time constant" },
		{ "no entry point", "float4 other() : SV_Target { return 0; }\n", "ps_5_0", 0, "entry point 'main' not found" },
		{ "empty source", "", "ps_5_0", 0, "" },
		{ "unknown profile", "float4 main() : SV_Target { return 0; }\n", "hs_5_0", 0, "hs_5_0" },
	};
	includes.myFiles["Bad.hlsli"] = "// a helper\nfloat4 Bad() { return undeclaredInInclude; }\n";
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		const CompileResult result = Compile(c.mySource, "broken.hlsl", &includes, "main", c.myProfile, c.myFlags);
		EXPECT_FALSE(result.mySucceeded);
		EXPECT_TRUE(result.myBytecode.empty());
		EXPECT_FALSE(result.myMessages.empty());
		EXPECT_NE(result.myMessages.find(c.myExpected), std::string::npos) << result.myMessages;
	}
	EXPECT_EQ(includes.myOpen, 0);
}

// An array takes one register per element: unregistered resources after it
// start past its last element, and an array placed by the compiler takes the
// first run of free registers long enough for it.
TEST(ShaderCompiler, TextureArraysTakeOneRegisterPerElement)
{
	struct Case
	{
		const char* myName;
		const char* myDeclarations;
		std::map<std::string, std::pair<uint32_t, uint32_t>> myTextures; // name -> (register, count)
	};
	const Case cases[] = {
		{ "array then texture", "Texture2D g_a[3]; Texture2D g_b;", { { "g_a", { 0, 3 } }, { "g_b", { 3, 1 } } } },
		{ "array at t0 then texture", "Texture2D g_a[3] : register(t0); Texture2D g_b;", { { "g_a", { 0, 3 } }, { "g_b", { 3, 1 } } } },
		{ "array after a texture at t1", "Texture2D g_b : register(t1); Texture2D g_a[3];", { { "g_a", { 2, 3 } }, { "g_b", { 1, 1 } } } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		const CompiledShader shader = CompileOk(std::string(c.myDeclarations) + R"(
			SamplerState s;
			float4 main(float2 uv : TEXCOORD0) : SV_Target
			{
				return g_a[0].Sample(s, uv) + g_a[2].Sample(s, uv) + g_b.Sample(s, uv);
			}
		)", "ps_5_0");
		std::map<std::string, std::pair<uint32_t, uint32_t>> textures;
		for (const ResourceBinding& resource : shader.myResources)
		{
			if (resource.myType == ResourceType::Texture)
			{
				textures[resource.myName] = { resource.myBindPoint, resource.myBindCount };
			}
		}
		EXPECT_EQ(textures, c.myTextures);
		// Every element binds its own register at its own unit.
		std::map<uint32_t, uint32_t> units;
		for (const TextureSamplerInfo& info : shader.myTextureSamplers)
		{
			units[info.myTextureRegister] = info.myUnit;
		}
		std::map<uint32_t, uint32_t> expected;
		for (const auto& [name, placement] : c.myTextures)
		{
			for (uint32_t i = 0; i < placement.second; ++i)
			{
				expected[placement.first + i] = placement.first + i;
			}
		}
		EXPECT_EQ(units, expected);
	}
}

// HLSL lets a texture array's element live in a local; it reads the array's
// registers, not a texture named after the local.
TEST(ShaderCompiler, ArrayElementsThroughLocalsReadTheArraysRegisters)
{
	const CompiledShader shader = CompileOk(R"(
		Texture2D g_tx[3] : register(t4);
		SamplerState g_s : register(s1);
		cbuffer Pick : register(b0) { int Index; };
		float4 main(float2 uv : TEXCOORD0) : SV_Target
		{
			Texture2D t = g_tx[Index];
			return t.Sample(g_s, uv);
		}
	)", "ps_5_0");
	std::set<uint32_t> registers;
	for (const TextureSamplerInfo& info : shader.myTextureSamplers)
	{
		EXPECT_EQ(info.myTextureName, "g_tx");
		EXPECT_EQ(info.mySamplerRegister, 1);
		EXPECT_EQ(info.myUnit, info.myTextureRegister);
		registers.insert(info.myTextureRegister);
	}
	EXPECT_EQ(registers, (std::set<uint32_t>{ 4, 5, 6 }));
}

// `static` inside a cbuffer declares a constant of the shader, not a member:
// the cbuffer holding nothing else is not bound at all.
TEST(ShaderCompiler, StaticDeclarationsInsideACbufferAreConstants)
{
	const CompiledShader shader = CompileOk(R"(
		cbuffer A { static float s = 10; };
		cbuffer B { float4x4 m; };
		float4 main(float4 p : SV_Position) : SV_Target { return mul(m, p) * s; }
	)", "ps_5_0");
	ASSERT_EQ(shader.myConstantBuffers.size(), 1u);
	EXPECT_EQ(shader.myConstantBuffers[0].myName, "B");
	EXPECT_EQ(shader.myConstantBuffers[0].mySize, 64u);
	ASSERT_EQ(shader.myUniformBlocks.size(), 1u);
	EXPECT_EQ(shader.myUniformBlocks[0].myRegister, 0u);
	EXPECT_NE(shader.myGlsl.find("10.0"), std::string::npos) << shader.myGlsl;
}

TEST(ShaderCompiler, StaticsMoveInFrontOfTheirCbufferWithLinesKept)
{
	struct Case
	{
		const char* myName;
		const char* mySource;
		const char* myExpected; // with runs of white space read as one space
	};
	const Case cases[] = {
		{ "static member", "cbuffer A { static float s = 10; float4 c; };", "static float s = 10; cbuffer A { float4 c; };" },
		{ "only statics: the cbuffer goes", "cbuffer A : register(b2)\n{\n static const float2 k = { 1, 2 };\n};\nfloat x;", "static const float2 k = { 1, 2 }; float x;" },
		{ "nothing to move", "cbuffer A { float4 c; }; static float s = 1;", "cbuffer A { float4 c; }; static float s = 1;" },
		{ "statics in structs and functions stay", "struct S { float a; }; float f() { static float t = 1; return t; }", "struct S { float a; }; float f() { static float t = 1; return t; }" },
	};
	auto collapse = [](const std::string& aText) {
		std::string out;
		for (char c : aText)
		{
			const bool space = c == ' ' || c == '\n' || c == '\t';
			if (space && (out.empty() || out.back() == ' '))
			{
				continue;
			}
			out += space ? ' ' : c;
		}
		while (!out.empty() && out.back() == ' ')
		{
			out.pop_back();
		}
		return out;
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		const std::string hoisted = HoistStaticCbufferMembers(c.mySource);
		EXPECT_EQ(collapse(hoisted), c.myExpected);
		EXPECT_EQ(std::count(hoisted.begin(), hoisted.end(), '\n'), std::count(c.mySource, c.mySource + std::strlen(c.mySource), '\n'));
	}
}

// Offsets from the counters of loops with constant bounds: the loops are
// unrolled so every offset is a constant, as GLSL requires.
TEST(ShaderCompiler, TextureOffsetsFromLoopCountersBecomeConstants)
{
	const CompiledShader shader = CompileOk(R"(
		Texture2D g_tex : register(t0);
		SamplerState g_s : register(s0);
		float4 main(float2 uv : TEXCOORD0) : SV_Target
		{
			float4 sum = 0;
			for (int x = -1; x <= 1; ++x)
				for (int y = -1; y <= 1; ++y)
					sum += g_tex.Sample(g_s, uv, int2(x, y));
			return sum / 9;
		}
	)", "ps_5_0");
	size_t offsets = 0;
	for (size_t at = shader.myGlsl.find("textureOffset("); at != std::string::npos; at = shader.myGlsl.find("textureOffset(", at + 1))
	{
		++offsets;
	}
	EXPECT_EQ(offsets, 9u) << shader.myGlsl;
}

// Defaults are read from the text the compiler sees: files as written when
// nothing but include guards steers the preprocessor, the expanded text when
// macros or conditions change the declarations. Either way the handler is
// asked for each include once.
TEST(ShaderCompiler, DefaultsFollowMacrosConditionsAndGuardedIncludes)
{
	struct Case
	{
		const char* myName;
		const char* myInclude; // "Settings.hlsli"
		int myIncludeLines;
		float myScale;
	};
	const Case cases[] = {
		{ "guarded include twice, statics moved", "#ifndef SETTINGS\n#define SETTINGS\ncbuffer Settings { static float k = 2; float Scale = 1.5; };\n#endif\n", 2, 1.5f },
		{ "macro in the default", "#define START 3.25\ncbuffer Settings { float Scale = START; };\n", 1, 3.25f },
		{ "condition picks the declaration", "#ifdef NEVER\ncbuffer Settings { float Scale = 9; };\n#else\ncbuffer Settings { float Scale = 4.5; };\n#endif\n", 1, 4.5f },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		MemoryIncludes includes;
		includes.myFiles["Settings.hlsli"] = c.myInclude;
		std::string source;
		for (int i = 0; i < c.myIncludeLines; ++i)
		{
			source += "#include \"Settings.hlsli\"\n";
		}
		source += "float4 main() : SV_Target { return Scale; }\n";
		const CompiledShader shader = CompileOk(source, "ps_5_0", &includes);
		const ReflectedConstantBuffer* buffer = FindBuffer(shader, "Settings");
		ASSERT_NE(buffer, nullptr);
		ASSERT_EQ(buffer->myVariables.size(), 1u);
		ASSERT_EQ(buffer->myVariables[0].myDefaultValue.size(), 4u);
		EXPECT_FLOAT_EQ(Read<float>(buffer->myVariables[0].myDefaultValue, 0), c.myScale);
		EXPECT_EQ(includes.myRequests.size(), 1u);
		EXPECT_EQ(includes.myOpen, 0);
	}
}

// What is known of an include is kept by its text, not its name: an include
// edited between compiles (a hot reload) gives its new declarations.
TEST(ShaderCompiler, AnEditedIncludeGivesItsNewDefaults)
{
	MemoryIncludes includes;
	const std::string source = "#include \"Tuning.hlsli\"\nfloat4 main() : SV_Target { return Gain; }\n";
	for (const float gain : { 1.25f, 2.75f, 1.25f })
	{
		SCOPED_TRACE(gain);
		includes.myFiles["Tuning.hlsli"] = "cbuffer Tuning { float Gain = " + std::to_string(gain) + "; };\n";
		const CompiledShader shader = CompileOk(source, "ps_5_0", &includes);
		const ReflectedConstantBuffer* buffer = FindBuffer(shader, "Tuning");
		ASSERT_NE(buffer, nullptr);
		ASSERT_EQ(buffer->myVariables.size(), 1u);
		ASSERT_EQ(buffer->myVariables[0].myDefaultValue.size(), 4u);
		EXPECT_FLOAT_EQ(Read<float>(buffer->myVariables[0].myDefaultValue, 0), gain);
	}
}

// Resources without a register take the free ones in the order the shader
// declares them (an include's declarations where it is included), whatever
// order the code uses them in; explicit registers stay where they are.
TEST(ShaderCompiler, UnregisteredResourcesAreNumberedInDeclarationOrder)
{
	MemoryIncludes includes;
	includes.myFiles["Shared.hlsli"] = "Texture2D g_txShared;\ncbuffer SharedBuffer { float4 s; };\n";
	const CompiledShader shader = CompileOk(R"(
		#include "Shared.hlsli"
		Texture2D g_txFirst;
		Texture2D g_txSecond;
		Texture2D g_txFixed : register(t1);
		SamplerState g_sampler;
		cbuffer First { float4 a; };
		cbuffer Second { float4 b; };
		float4 main(float2 uv : TEXCOORD0) : SV_Target
		{
			return g_txSecond.Sample(g_sampler, uv) * b + g_txFixed.Sample(g_sampler, uv) + g_txFirst.Sample(g_sampler, uv) * a
				+ g_txShared.Sample(g_sampler, uv) * s;
		}
	)", "ps_5_0", &includes);
	std::map<std::string, uint32_t> registers;
	for (const ResourceBinding& resource : shader.myResources)
	{
		registers[resource.myName] = resource.myBindPoint;
	}
	const std::map<std::string, uint32_t> expected = {
		{ "g_txShared", 0 }, { "g_txFixed", 1 }, { "g_txFirst", 2 }, { "g_txSecond", 3 }, { "g_sampler", 0 },
		{ "SharedBuffer", 0 }, { "First", 1 }, { "Second", 2 },
	};
	EXPECT_EQ(registers, expected);
}

// glslang cuts a cbuffer name that is an HLSL keyword to its first letter;
// reflection gives the name as declared, and its register clause holds.
TEST(ShaderCompiler, CbuffersNamedAfterKeywordsKeepTheirNames)
{
	const CompiledShader shader = CompileOk(R"(
		cbuffer ConstantBuffer { float4 a; };
		cbuffer sample : register(b3) { float4 b; };
		cbuffer Plain { float4 c; };
		float4 main() : SV_Target { return a + b + c; }
	)", "ps_5_0");
	std::map<std::string, uint32_t> registers;
	for (const UniformBlockInfo& block : shader.myUniformBlocks)
	{
		registers[block.myName] = block.myRegister;
	}
	const std::map<std::string, uint32_t> expected = { { "ConstantBuffer", 0 }, { "sample", 3 }, { "Plain", 1 } };
	EXPECT_EQ(registers, expected);
	const ReflectedConstantBuffer* buffer = FindBuffer(shader, "ConstantBuffer");
	ASSERT_NE(buffer, nullptr);
	ASSERT_EQ(buffer->myVariables.size(), 1u);
	EXPECT_EQ(buffer->myVariables[0].myName, "a");
}

// Integer inputs of a pixel shader are not interpolated: each is declared
// flat, members of nested structs too, and a coverage parameter of its own
// reads the sample mask.
TEST(ShaderCompiler, IntegerPixelInputsAreFlatAndCoverageIsRead)
{
	const CompiledShader shader = CompileOk(R"(
		struct Inner { uint2 ids : TEXCOORD3; int flags : TEXCOORD4; };
		struct PSIn { float4 pos : SV_Position; Inner inner; float2 uv : TEXCOORD0; };
		float4 main(PSIn i, int index : TEXCOORD1, uint coverage : SV_Coverage) : SV_Target
		{
			return float4(i.inner.ids.x + index, coverage, i.uv.x, i.inner.flags);
		}
	)", "ps_5_0");
	for (const char* declaration : { "flat in uvec2 ", "flat in int i_inner_flags", "flat in int index" })
	{
		EXPECT_NE(shader.myGlsl.find(declaration), std::string::npos) << declaration << "\n" << shader.myGlsl;
	}
	EXPECT_EQ(shader.myGlsl.find("flat in vec2"), std::string::npos) << shader.myGlsl;
	EXPECT_NE(shader.myGlsl.find("gl_SampleMaskIn[0]"), std::string::npos) << shader.myGlsl;
}

// glslang cannot take clip or cull distances in a geometry shader's input
// (it crashed on struct members, and an input array of its own became GLSL
// the driver refuses): each vertex's distances are read from gl_in[], packed
// as the vertex shader writes them, and written again where the same struct
// is the output.
TEST(ShaderCompiler, GeometryShadersReadClipDistancesFromTheirInputVertices)
{
	struct Case
	{
		const char* myName;
		const char* mySource;
		std::vector<const char*> myExpected;
	};
	const Case cases[] = {
		{ "input only",
			R"(
				struct GSIn { float4 pos : SV_Position; float2 clip : SV_ClipDistance0; float more : SV_ClipDistance1; };
				struct GSOut { float4 pos : SV_Position; float d : TEXCOORD0; };
				[maxvertexcount(3)]
				void main(triangle GSIn input[3], inout TriangleStream<GSOut> stream)
				{
					for (int v = 0; v < 3; ++v) { GSOut o; o.pos = input[v].pos; o.d = input[v].clip.y + input[v].more; stream.Append(o); }
				}
			)",
			{ "vec2(gl_in[korvel_v].gl_ClipDistance[0], gl_in[korvel_v].gl_ClipDistance[1])", "= gl_in[korvel_v].gl_ClipDistance[2];" } },
		{ "one struct in and out, with a cull distance",
			R"(
				struct V { float4 pos : SV_Position; float clip : sv_clipdistance0; float cull : SV_CullDistance0; };
				[maxvertexcount(1)]
				void main(point V input[1], inout PointStream<V> stream) { stream.Append(input[0]); }
			)",
			{ "= gl_in[korvel_v].gl_ClipDistance[0];", "= gl_in[korvel_v].gl_CullDistance[0];", "gl_ClipDistance[0] = korvel_clip_out_", "gl_CullDistance[0] = korvel_clip_out_" } },
		{ "an input array of distances of its own",
			R"(
				struct GSOut { float4 pos : SV_Position; float d : TEXCOORD0; };
				[maxvertexcount(3)]
				void main(triangle float4 pos[3] : SV_Position, triangle float2 clip[3] : SV_ClipDistance0, inout TriangleStream<GSOut> stream)
				{
					for (int v = 0; v < 3; ++v) { GSOut o; o.pos = pos[v]; o.d = clip[v].y; stream.Append(o); }
				}
			)",
			{ "vec2(gl_in[korvel_v].gl_ClipDistance[0], gl_in[korvel_v].gl_ClipDistance[1])" } },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		const CompiledShader shader = CompileOk(c.mySource, "gs_5_0");
		for (const char* expected : c.myExpected)
		{
			EXPECT_NE(shader.myGlsl.find(expected), std::string::npos) << expected << "\n" << shader.myGlsl;
		}
	}
}

// glslang crashes on some entry inputs that have no meaning for the stage:
// the compile refuses them in one line naming the input, whether the struct
// is in the shader or in an include.
TEST(ShaderCompiler, EntryInputsTheStageCannotTakeAreRefusedInOneLine)
{
	const RefusalCase cases[] = {
		{ "a geometry shader's struct input that is not an array", "gs_5_0",
			"struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };\n"
			"float4 main(V input) : SV_Target { return input.uv.x; }\n",
			"", "geometry shader input 'input'" },
		{ "a pixel shader's array of structs with clip distances", "ps_5_0",
			"struct V { float4 pos : SV_Position; float clip : SV_ClipDistance0; };\n"
			"float4 main(V input[3]) : SV_Target { return input[0].clip; }\n",
			"", "pixel shader input 'input'" },
		{ "the same with the struct in an include", "ps_5_0",
			"#include \"Included.hlsli\"\n"
			"float4 main(V input[3]) : SV_Target { return input[0].clip; }\n",
			"struct V { float4 pos : SV_Position; float clip : SV_ClipDistance0; };\n", "pixel shader input 'input'" },
	};
	for (const RefusalCase& c : cases)
	{
		ExpectRefusal(c);
	}
}

// glslang crashes on a global declared again with another type, and on a
// name where a function's body belongs (which it reads as a variable): the
// compile refuses both in one line naming it, whether the clash is in the
// shader, across it and an include, or in expanded text.
// The same declaration twice and a cast in a static initializer still compile.
TEST(ShaderCompiler, DeclarationsGlslangCrashesOnAreRefusedInOneLine)
{
	const std::string main = "float4 main() : SV_Target { return 0; }\n";
	const RefusalCase cases[] = {
		{ "a global and a cbuffer member", "ps_5_0", "cbuffer C { uint a; };\nfloat4 a;\n", "", "'a' is declared at global scope as both" },
		{ "a static and a global", "ps_5_0", "static uint a;\nfloat4 a;\n", "", "'a' is declared at global scope as both" },
		{ "arrays of two lengths", "ps_5_0", "uint a[2];\nuint a[3];\n", "", "'a' is declared at global scope as both uint[2] and uint[3]" },
		{ "the shader and its include", "ps_5_0", "#include \"Included.hlsli\"\nfloat4 a;\n", "uint a;\n", "'a' is declared at global scope as both" },
		{ "expanded text", "ps_5_0", "#define TYPE float4\nTYPE a;\nuint a;\n", "", "'a' is declared at global scope as both" },
		{ "a statement of no HLSL that starts a declaration", "ps_5_0", "uint a;\nfloat4 a b {\n}\n", "", "'a' is declared at global scope as both" },
		{ "the same before a cbuffer", "ps_5_0", "uint a;\nfloat4 a b\ncbuffer C { uint c; };\n", "", "'a' is declared at global scope as both" },
		{ "a name where the body belongs", "ps_5_0", "cbuffer C { uint a; };\nfloat4 f() : COLOR a;\n", "", "'a' follows a function's parameters" },
		{ "the same declaration twice", "ps_5_0", "uint a;\nuint a;\n", "", "" },
		{ "casts in initializers", "ps_5_0", "static const uint K = 3;\nstatic const uint M = (uint) K;\nTexture2D t : register(t0);\nfloat4 g(float x);\n", "", "" },
	};
	for (const RefusalCase& c : cases)
	{
		ExpectRefusal(c, main);
	}
}

// A file saved half-typed: glslang crashed on an unclosed bracket in a
// parameter list. Brackets that do not pair are refused in one line naming
// the bracket; a pair split between an include and the shader still compiles.
TEST(ShaderCompiler, UnpairedBracketsAreRefusedInOneLine)
{
	const RefusalCase cases[] = {
		{ "an array size never closed", "ps_5_0", "float4 main(float4 x[N", "", "'[' is never closed" },
		{ "a brace closing an array size", "gs_5_0", "float4 main(float4 x[2}", "", "'}' closes a '['" },
		{ "a pair split with an include", "ps_5_0", "#include \"Included.hlsli\"\n1; }\n", "float4 main() : SV_Target { return ", "" },
	};
	for (const RefusalCase& c : cases)
	{
		ExpectRefusal(c);
	}
}
