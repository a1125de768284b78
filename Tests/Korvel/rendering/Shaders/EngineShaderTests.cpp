// The engine's own shaders under Assets/Shaders: every one compiles with its
// stage from its name, and the stage pairs the renderer builds pipeline
// states from link into GL programs (Mesa offscreen).
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/rendering/Shader.h>
#include <Korvel/rendering/ShaderInfo.h>
#include <Platform/Graphics/Compiler/ShaderBytecode.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

using namespace Korvel;
namespace fs = std::filesystem;

namespace
{
	// Built from the KORVEL_SOURCE_DIR macro, so the shaders are read from the source tree's
	// Assets folder.
	const fs::path AssetRoot = fs::path(KORVEL_SOURCE_DIR) / "Assets";

	// The shaders the renderer fetches at start-up, plus the default
	// materials' vertex shader.
	const char* const PreloadedShaders[] = { "Forward_Default_Lit_PS", "Deferred_Default_PS", "Shadow_GS", "Skybox_PS", "FullTexture_VS",
		"BRDF_LUT_PS", "Deferred_AmbientLight_PS", "Deferred_DirectionalLight_PS", "Deferred_PointLight_PS", "Deferred_SpotLight_PS",
		"Tonemap_Lottes_PS", "Tonemap_ACES_PS", "Tonemap_Unreal_PS", "Tonemap_Linear_PS", "FontMaterial_VS", "FontMaterial_PS", "Video_PS",
		"RenderPassDebug_PS", "Effects_PS", "Luminance_PS", "Bloom_PS", "GaussianBlur_Horizontal_PS", "GaussianBlur_Vertical_PS",
		"SSAOBlur_Horizontal_PS", "SSAOBlur_Vertical_PS", "SSAO_PS", "FXAA_PS", "Resample_PS", "DrawModel_VS", "ID_PS", "Grid_PS", "Grid_VS",
		"EdgeDetect_PostProcess _PS", "ColorGrading_PS", "DepthFog_PostProcess _PS", "DeathTransition_PostProcess_PS", "Vignette_PS",
		"CompositeOutline_PS", "Default_VS" };

	// Compiles every preloaded shader once, on the first call, through a function-local static
	// that the later tests share. A shader that fails is left out of the map, so a missing key
	// marks a failure. Names are used verbatim as file stems under Shaders/Engine, spaces
	// included, and each stage is taken from its name.
	std::map<std::string, Shader>& CompiledShaders()
	{
		static std::map<std::string, Shader> shaders = [] {
			// The asset root must be set before any compile.
			SetAssetRoot(AssetRoot.string());
			std::map<std::string, Shader> compiled;
			for (const char* name : PreloadedShaders)
			{
				Shader shader;
				const fs::path path = AssetRoot / "Shaders/Engine" / (std::string(name) + ".hlsl");
				if (CompileShaderFromFile(name, GetShaderStageFromName(name), path.string(), shader))
				{
					compiled.emplace(name, std::move(shader));
				}
			}
			return compiled;
		}();
		return shaders;
	}
}

TEST(EngineShaders, EveryPreloadedShaderCompiles)
{
	// Guards the list itself, so that a dropped or added name shows up as a count other than 39.
	EXPECT_EQ(std::size(PreloadedShaders), 39u);
	for (const char* name : PreloadedShaders)
	{
		// The count is 1 only when CompileShaderFromFile succeeded for that name.
		EXPECT_EQ(CompiledShaders().count(name), 1u) << name << " did not compile";
	}
}

TEST(EngineShaders, ConstantBuffersKeepTheRenderersLayouts)
{
	struct Case
	{
		const char* myShader;
		const char* myBuffer;
		uint32_t myRegister;
		uint32_t mySize;
	};
	// Each case pairs a shader with a buffer, the register and the byte size it must declare;
	// register 4 with 15360 bytes matches the renderer's Light buffer, and register 0 with 176
	// bytes matches its Frame buffer.
	const Case cases[] = {
		{ "Default_VS", "FrameBuffer", 0, 176 },
		{ "Default_VS", "ObjectBuffer", 1, 176 },
		{ "Default_VS", "AnimationBuffer", 2, 8192 },
		{ "Forward_Default_Lit_PS", "LightBuffer", 4, 15360 },
		{ "Forward_Default_Lit_PS", "LightBatchIndexBuffer", 11, 48 },
		{ "Forward_Default_Lit_PS", "MaterialBuffer", 3, 48 },
		{ "SSAO_PS", "PostProcessBuffer", 6, 304 },
		{ "RenderPassDebug_PS", "RenderPassDebugBuffer", 8, 16 },
		{ "DeathTransition_PostProcess_PS", "GameBuffer", 9, 32 },
	};
	for (const Case& c : cases)
	{
		// Names the case in any failure, since the loop checks every case in one test.
		SCOPED_TRACE(std::string(c.myShader) + " " + c.myBuffer);
		const auto found = CompiledShaders().find(c.myShader);
		ASSERT_NE(found, CompiledShaders().end());
		// Reflection reads the compiled bytecode, so the layout checked is the one compilation
		// produced.
		const ShaderInfo info = ReflectShader(found->second.GetBytecode(), found->second.GetBytecodeSize());
		ASSERT_TRUE(info.HasConstantBuffer(c.myBuffer));
		EXPECT_EQ(info.GetConstantBuffer(c.myBuffer).myRegister, c.myRegister);
		EXPECT_EQ(info.GetConstantBuffer(c.myBuffer).mySize, c.mySize);
	}
	const auto deferred = CompiledShaders().find("Deferred_Default_PS");
	ASSERT_NE(deferred, CompiledShaders().end());
	const ShaderInfo info = ReflectShader(deferred->second.GetBytecode(), deferred->second.GetBytecodeSize());
	// The deferred material must declare exactly three textures, in this order.
	ASSERT_EQ(info.myTextures.size(), 3u);
	EXPECT_EQ(info.myTextures[0].myName, "AlbedoTexture");
	EXPECT_EQ(info.myTextures[1].myName, "NormalTexture");
	EXPECT_EQ(info.myTextures[2].myName, "MaterialTexture");
	const ConstantBufferInfo& material = info.GetConstantBuffer("MaterialBuffer");
	float tint[4] = {};
	// The first MaterialBuffer variable is read as four floats, and its default fourth component
	// must be 1.
	std::memcpy(tint, material.myVariables.at(0).myDefaultValue.data(), sizeof(tint));
	EXPECT_FLOAT_EQ(tint[3], 1.0f);
}

TEST(EngineShaders, PipelineStagePairsLinkInGl)
{
	// A GL 4.5 core context on a hidden 16x16 window gives a place to compile the GLSL carried in
	// each bytecode.
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_Window* window = SDL_CreateWindow("EngineShaders", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	ASSERT_NE(window, nullptr) << SDL_GetError();
	SDL_GLContext context = SDL_GL_CreateContext(window);
	ASSERT_NE(context, nullptr) << SDL_GetError();

	// Returns an empty string when every stage compiles and the program links. Otherwise it
	// returns each stage's compile log and then the link log, or "<name> missing" when a stage
	// never compiled.
	auto link = [](const std::vector<std::string>& aNames) -> std::string {
		const GLuint program = glCreateProgram();
		std::string log;
		for (const std::string& name : aNames)
		{
			const auto found = CompiledShaders().find(name);
			if (found == CompiledShaders().end())
			{
				return name + " missing";
			}
			const auto code = Platform::ShaderCompiler::ReadShaderBytecode(found->second.GetBytecode(), found->second.GetBytecodeSize());
			// Vertex and pixel stages map to GL vertex and fragment shaders; any other stage is
			// taken as a geometry shader.
			const GLenum type = code->myStage == Platform::ShaderCompiler::Stage::Vertex ? GL_VERTEX_SHADER
				: code->myStage == Platform::ShaderCompiler::Stage::Pixel ? GL_FRAGMENT_SHADER : GL_GEOMETRY_SHADER;
			const GLuint shader = glCreateShader(type);
			const char* text = code->myGlsl.c_str();
			glShaderSource(shader, 1, &text, nullptr);
			glCompileShader(shader);
			GLint ok = 0;
			glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
			if (!ok)
			{
				char buffer[4096] = {};
				glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
				log += name + ": " + buffer;
			}
			glAttachShader(program, shader);
			// Deleting right after attaching is allowed, because GL keeps an attached shader until
			// it is detached or its program is deleted.
			glDeleteShader(shader);
		}
		glLinkProgram(program);
		GLint ok = 0;
		glGetProgramiv(program, GL_LINK_STATUS, &ok);
		if (!ok)
		{
			char buffer[4096] = {};
			glGetProgramInfoLog(program, sizeof(buffer), nullptr, buffer);
			log += buffer;
		}
		// The program only serves as a link check, so it is deleted whether or not the link
		// succeeded.
		glDeleteProgram(program);
		return log;
	};

	// Seven pairs that use their own vertex shaders; Shadow_GS links with Default_VS and no pixel
	// stage.
	std::vector<std::vector<std::string>> programs = {
		{ "Default_VS", "Forward_Default_Lit_PS" }, { "Default_VS", "Deferred_Default_PS" }, { "Default_VS", "Shadow_GS" },
		{ "Default_VS", "Skybox_PS" }, { "FontMaterial_VS", "FontMaterial_PS" }, { "DrawModel_VS", "ID_PS" }, { "Grid_VS", "Grid_PS" } };
	// The 27 full-screen pixel shaders each pair with FullTexture_VS, which makes 34 programs in
	// all.
	for (const char* pixel : { "BRDF_LUT_PS", "Deferred_AmbientLight_PS", "Deferred_DirectionalLight_PS", "Deferred_PointLight_PS",
			 "Deferred_SpotLight_PS", "Effects_PS", "Luminance_PS", "Resample_PS", "Bloom_PS", "GaussianBlur_Horizontal_PS",
			 "GaussianBlur_Vertical_PS", "Tonemap_Lottes_PS", "Tonemap_ACES_PS", "Tonemap_Unreal_PS", "Tonemap_Linear_PS", "Video_PS",
			 "SSAO_PS", "FXAA_PS", "SSAOBlur_Horizontal_PS", "SSAOBlur_Vertical_PS", "RenderPassDebug_PS", "DeathTransition_PostProcess_PS",
			 "EdgeDetect_PostProcess _PS", "ColorGrading_PS", "DepthFog_PostProcess _PS", "Vignette_PS", "CompositeOutline_PS" })
	{
		programs.push_back({ "FullTexture_VS", pixel });
	}
	for (const auto& stages : programs)
	{
		// The streamed stage names identify which pair failed.
		EXPECT_EQ(link(stages), "") << stages[0] << " + " << stages[1];
	}
	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
