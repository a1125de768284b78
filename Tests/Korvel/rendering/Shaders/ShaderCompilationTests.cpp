#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/Shader.h>
#include <Korvel/rendering/ShaderIncludeHandler.h>
#include <Korvel/rendering/ShaderInfo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace Korvel;
namespace fs = std::filesystem;

namespace
{
	// An asset root with the three shared shader folders and a material folder.
	class ShaderFiles : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			myRoot = fs::temp_directory_path() / ("korvel_shader_tests_" + std::to_string(::getpid()));
			fs::remove_all(myRoot);
			for (const char* folder : { "Shaders/Buffers", "Shaders/HLSLI", "Shaders/Shaders", "Materials/Rock" })
			{
				fs::create_directories(myRoot / folder);
			}
			SetAssetRoot(myRoot.string());
		}

		void TearDown() override { fs::remove_all(myRoot); }

		void Write(const std::string& aRelative, const std::string& aText)
		{
			fs::create_directories((myRoot / aRelative).parent_path());
			std::ofstream(myRoot / aRelative, std::ios::binary) << aText;
		}

		std::string PathOf(const std::string& aRelative) const { return (myRoot / aRelative).string(); }

		// The value of the "Which" cbuffer variable's default, telling which
		// copy of an include the compile used.
		static float WhichCopy(const Shader& aShader)
		{
			const ShaderInfo info = ReflectShader(aShader.GetBytecode(), aShader.GetBytecodeSize());
			if (!info.HasConstantBuffer("Probe"))
			{
				return -1.0f;
			}
			float value = 0;
			std::memcpy(&value, info.GetConstantBuffer("Probe").myVariables.at(0).myDefaultValue.data(), 4);
			return value;
		}

		fs::path myRoot;
	};

	const char* ProbeShader(const char* aInclude)
	{
		static std::string text;
		text = std::string("#include \"") + aInclude + "\"\nfloat4 main() : SV_Target { return Which; }\n";
		return text.c_str();
	}
}

TEST(ShaderStages, StageComesFromTheNamesSuffix)
{
	const std::pair<const char*, ShaderStage> cases[] = { { "Default_VS", ShaderStage::Vertex }, { "Deferred_Default_PS", ShaderStage::Pixel },
		{ "Shadow_GS", ShaderStage::Geometry }, { "Particles_CS", ShaderStage::Compute }, { "_PS", ShaderStage::Pixel },
		{ "Default_vs", ShaderStage::None }, { "PS", ShaderStage::None }, { "Default", ShaderStage::None }, { "", ShaderStage::None },
		{ "EdgeDetect_PostProcess _PS", ShaderStage::Pixel } };
	for (const auto& [name, stage] : cases)
	{
		EXPECT_EQ(GetShaderStageFromName(name), stage) << name;
	}
	EXPECT_EQ(GetShaderProfile(ShaderStage::Vertex), "vs_5_0");
	EXPECT_EQ(GetShaderProfile(ShaderStage::Pixel), "ps_5_0");
	EXPECT_EQ(GetShaderProfile(ShaderStage::Geometry), "gs_5_0");
	EXPECT_FALSE(GetShaderProfile(ShaderStage::Compute).has_value());
	EXPECT_FALSE(GetShaderProfile(ShaderStage::None).has_value());
}

TEST_F(ShaderFiles, CompileFillsTheShaderAndAFailureLeavesItAsItWas)
{
	Write("Materials/Rock/Rock_PS.hlsl", "float4 main(float4 c : COLOR) : SV_Target { return c; }\n");
	Shader shader;
	ASSERT_TRUE(CompileShaderFromFile("Rock_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Rock_PS.hlsl"), shader));
	EXPECT_EQ(shader.myName, "Rock_PS");
	EXPECT_EQ(shader.myStage, ShaderStage::Pixel);
	ASSERT_GT(shader.GetBytecodeSize(), 0u);
	const auto before = shader.myBytecode;

	Write("Materials/Rock/Empty_PS.hlsl", "");
	Write("Materials/Rock/Broken_PS.hlsl", "float4 main() : SV_Target\n{\n  return missing;\n}\n");
	struct Case
	{
		const char* myName;
		ShaderStage myStage;
		std::string myPath;
	};
	const Case failures[] = {
		{ "empty source", ShaderStage::Pixel, PathOf("Materials/Rock/Empty_PS.hlsl") },
		{ "unreadable file", ShaderStage::Pixel, PathOf("Materials/Rock/Missing_PS.hlsl") },
		{ "stage None", ShaderStage::None, PathOf("Materials/Rock/Rock_PS.hlsl") },
		{ "Compute has no profile", ShaderStage::Compute, PathOf("Materials/Rock/Rock_PS.hlsl") },
		{ "compile error", ShaderStage::Pixel, PathOf("Materials/Rock/Broken_PS.hlsl") },
	};
	for (const Case& c : failures)
	{
		SCOPED_TRACE(c.myName);
		::testing::internal::CaptureStdout();
		EXPECT_FALSE(CompileShaderFromFile("Other_PS", c.myStage, c.myPath, shader));
		const std::string printed = ::testing::internal::GetCapturedStdout();
		EXPECT_EQ(shader.myName, "Rock_PS");
		EXPECT_EQ(shader.myStage, ShaderStage::Pixel);
		EXPECT_EQ(shader.myBytecode, before);
		if (std::string(c.myName) == "compile error")
		{
			EXPECT_NE(printed.find("Broken_PS.hlsl:3"), std::string::npos) << printed;
		}
	}
}

TEST_F(ShaderFiles, IncludesPreferTheShadersOwnFolderOverTheSharedOnes)
{
	Write("Shaders/HLSLI/Common.hlsli", "cbuffer Probe { float Which = 1; };\n");
	Write("Materials/Rock/Common.hlsli", "cbuffer Probe { float Which = 2; };\n");
	Write("Materials/Rock/Rock_PS.hlsl", ProbeShader("Common.hlsli"));
	Shader shader;
	ASSERT_TRUE(CompileShaderFromFile("Rock_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Rock_PS.hlsl"), shader));
	EXPECT_EQ(WhichCopy(shader), 2.0f);

	// Without the local copy the shared folder's is found.
	fs::remove(myRoot / "Materials/Rock/Common.hlsli");
	ASSERT_TRUE(CompileShaderFromFile("Rock_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Rock_PS.hlsl"), shader));
	EXPECT_EQ(WhichCopy(shader), 1.0f);
}

TEST_F(ShaderFiles, NestedIncludesResolveNextToTheFileThatIncludesThem)
{
	// Buffers/Frame.hlsli includes "Sibling.hlsli": the copy beside it wins
	// over the one in the shader's own folder.
	Write("Shaders/Buffers/Frame.hlsli", "#include \"Sibling.hlsli\"\n");
	Write("Shaders/Buffers/Sibling.hlsli", "cbuffer Probe { float Which = 3; };\n");
	Write("Materials/Rock/Sibling.hlsli", "cbuffer Probe { float Which = 4; };\n");
	Write("Materials/Rock/Rock_PS.hlsl", ProbeShader("Frame.hlsli"));
	Shader shader;
	ASSERT_TRUE(CompileShaderFromFile("Rock_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Rock_PS.hlsl"), shader));
	EXPECT_EQ(WhichCopy(shader), 3.0f);

	// A relative path with backslashes, as shaders written on Windows have it.
	Write("Shaders/Shaders/Deep/Probe.hlsli", "cbuffer Probe { float Which = 5; };\n");
	Write("Materials/Rock/Deep_PS.hlsl", ProbeShader("Deep\\Probe.hlsli"));
	ASSERT_TRUE(CompileShaderFromFile("Deep_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Deep_PS.hlsl"), shader));
	EXPECT_EQ(WhichCopy(shader), 5.0f);

	Write("Materials/Rock/Missing_PS.hlsl", ProbeShader("Nowhere.hlsli"));
	::testing::internal::CaptureStdout();
	EXPECT_FALSE(CompileShaderFromFile("Missing_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Missing_PS.hlsl"), shader));
	EXPECT_NE(::testing::internal::GetCapturedStdout().find("Nowhere.hlsli"), std::string::npos);
}

// Sources written on a case-insensitive file system name files in another
// case than they have: an include not found as written is matched without
// regard to case (an exact name anywhere still wins), with a line saying so.
TEST_F(ShaderFiles, IncludesNotFoundAsWrittenMatchWithoutRegardToCase)
{
	struct Case
	{
		const char* myName;
		const char* myInclude;
		float myWhich;
		bool myReported;
	};
	Write("Shaders/HLSLI/Common.hlsli", "cbuffer Probe { float Which = 6; };\n");
	Write("Shaders/Buffers/Deep/Nested.hlsli", "cbuffer Probe { float Which = 7; };\n");
	Write("Shaders/Shaders/common.HLSLI", "cbuffer Probe { float Which = 8; };\n");
	const Case cases[] = {
		{ "exact name in a later folder wins", "common.HLSLI", 8.0f, false },
		{ "another case, shared folder", "COMMON.hlsli", 6.0f, true },
		{ "folder and file in another case", "deep/NESTED.hlsli", 7.0f, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myName);
		Write("Materials/Rock/Case_PS.hlsl", ProbeShader(c.myInclude));
		Shader shader;
		::testing::internal::CaptureStdout();
		const bool compiled = CompileShaderFromFile("Case_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Case_PS.hlsl"), shader);
		const std::string output = ::testing::internal::GetCapturedStdout();
		ASSERT_TRUE(compiled) << output;
		EXPECT_EQ(WhichCopy(shader), c.myWhich);
		EXPECT_EQ(output.find("differs in case") != std::string::npos, c.myReported) << output;
	}
}

// Include trees as a preprocessor takes them: finite trees compile (files
// with the same text are still different files; a file may include itself
// while a macro counts the levels), a cycle is refused at once in one line
// naming it, and so is a tree whose text multiplies; a refused shader keeps
// the one compiled before.
TEST_F(ShaderFiles, IncludeTreesCompileOrAreRefusedInOneLine)
{
	const std::string main = "float4 main() : SV_Target { return Value(); }\n";
	Write("Materials/Rock/Rock_PS.hlsl", "float4 main() : SV_Target { return 1; }\n");
	Shader shader;
	ASSERT_TRUE(CompileShaderFromFile("Rock_PS", ShaderStage::Pixel, PathOf("Materials/Rock/Rock_PS.hlsl"), shader));

	// A forwarding header in each folder of a chain, each naming the one
	// above it; the function sits at the top.
	Write("Materials/Rock/Deep/Fwd.hlsli", "float4 Value() { return 1; }\n");
	std::string folder = "Materials/Rock/Deep";
	for (int level = 0; level < 4; ++level)
	{
		folder += "/L" + std::to_string(level);
		Write(folder + "/Fwd.hlsli", "#include \"../Fwd.hlsli\"\n");
	}
	// Includes itself three times, counting with macros.
	Write("Shaders/HLSLI/Rec.hlsli", "#if !defined(L1)\n#define L1\n#include \"Rec.hlsli\"\n#elif !defined(L2)\n#define L2\n#include \"Rec.hlsli\"\n"
		"#elif !defined(L3)\n#define L3\n#include \"Rec.hlsli\"\n#else\nfloat4 Value() { return 1; }\n#endif\n");
	Write("Shaders/HLSLI/Loop.hlsli", "#include \"Loop_PS.hlsl\"\n");
	// Ten files each including the next twice, the last a guarded megabyte:
	// read out in full that is a gigabyte of text.
	for (int level = 0; level < 10; ++level)
	{
		const std::string next = "#include \"M" + std::to_string(level + 1) + ".hlsli\"\n";
		Write("Shaders/HLSLI/M" + std::to_string(level) + ".hlsli", next + next);
	}
	std::string big = "#ifndef BIG\n#define BIG\nfloat4 Value() { return 1; }\n";
	while (big.size() < (1u << 20))
	{
		big += "// a line of a large header that only the first include reads\n";
	}
	Write("Shaders/HLSLI/M10.hlsli", big + "#endif\n");

	struct Case
	{
		const char* myFile; // under Materials/Rock
		std::string myText;
		const char* myRefusal; // after ": error: "; empty: compiles
	};
	const Case cases[] = {
		{ "Deep/L0/L1/Two_PS.hlsl", "#include \"Fwd.hlsli\"\n" + main, "" },
		{ "Deep/L0/L1/L2/Three_PS.hlsl", "#include \"Fwd.hlsli\"\n" + main, "" },
		{ "Deep/L0/L1/L2/L3/Four_PS.hlsl", "#include \"Fwd.hlsli\"\n" + main, "" },
		{ "Counted_PS.hlsl", "#include \"Rec.hlsli\"\n" + main, "" },
		{ "Self_PS.hlsl", "#include \"Self_PS.hlsl\"\n" + main, "include cycle: Self_PS.hlsl -> Self_PS.hlsl" },
		{ "Loop_PS.hlsl", "#include \"Loop.hlsli\"\n" + main, "include cycle: Loop_PS.hlsl -> Loop.hlsli -> Loop_PS.hlsl" },
		{ "Many_PS.hlsl", "#include \"M0.hlsli\"\n" + main, "the includes bring in more than 16 MB of text in all (a file included over and over)" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.myFile);
		const std::string relative = std::string("Materials/Rock/") + c.myFile;
		Write(relative, c.myText);
		const auto kept = shader.myBytecode;
		::testing::internal::CaptureStdout();
		const bool compiled = CompileShaderFromFile("Rock_PS", ShaderStage::Pixel, PathOf(relative), shader);
		const std::string printed = ::testing::internal::GetCapturedStdout();
		if (std::string(c.myRefusal).empty())
		{
			EXPECT_TRUE(compiled) << printed;
			continue;
		}
		EXPECT_FALSE(compiled);
		EXPECT_NE(printed.find(PathOf(relative) + ": error: " + c.myRefusal + "\n"), std::string::npos) << printed;
		EXPECT_EQ(shader.myBytecode, kept);
	}
}

TEST_F(ShaderFiles, HandlerClosesOnlyBuffersItOpened)
{
	Write("Shaders/HLSLI/A.hlsli", "// A\n");
	ShaderIncludeHandler handler((myRoot / "Materials/Rock").string(), ShaderIncludeHandler::GetIncludeFolders(myRoot));
	const void* data = nullptr;
	uint32_t size = 0;
	ASSERT_TRUE(handler.Open(Platform::ShaderCompiler::IncludeType::Local, "A.hlsli", nullptr, &data, &size));
	EXPECT_EQ(size, 5u);
	EXPECT_EQ(std::string(static_cast<const char*>(data), size), "// A\n");
	int unknown = 0;
	handler.Close(&unknown); // not ours: ignored, not freed
	handler.Close(data);
	EXPECT_FALSE(handler.Open(Platform::ShaderCompiler::IncludeType::Local, "B.hlsli", nullptr, &data, &size));
}
