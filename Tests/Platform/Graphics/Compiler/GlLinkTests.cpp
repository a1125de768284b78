// Links the GLSL of compiled HLSL stages into real GL programs (Mesa
// offscreen) and draws with them: the binding tables and the varying
// locations must hold up in an actual driver, not only in a validator.
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace Platform::ShaderCompiler;

namespace
{
	class GlContext : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
			myWindow = SDL_CreateWindow("GlLinkTests", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			myContext = SDL_GL_CreateContext(myWindow);
			ASSERT_NE(myContext, nullptr) << SDL_GetError();
		}

		void TearDown() override
		{
			if (myContext != nullptr)
			{
				SDL_GL_DeleteContext(myContext);
			}
			if (myWindow != nullptr)
			{
				SDL_DestroyWindow(myWindow);
			}
			SDL_Quit();
		}

		static CompiledShader CompileStage(const char* aSource, const char* aProfile)
		{
			const CompileResult result = Compile(aSource, "gl.hlsl", nullptr, "main", aProfile, CompileWarningsAreErrors);
			EXPECT_TRUE(result.mySucceeded) << result.myMessages;
			return ReadShaderBytecode(result.myBytecode.data(), result.myBytecode.size()).value_or(CompiledShader {});
		}

		// Compiles and links; empty string on success, else the GL log.
		static std::string Link(const std::vector<CompiledShader>& aStages, GLuint& outProgram)
		{
			outProgram = glCreateProgram();
			std::string log;
			for (const CompiledShader& stage : aStages)
			{
				const GLenum type = stage.myStage == Stage::Vertex ? GL_VERTEX_SHADER
					: stage.myStage == Stage::Pixel ? GL_FRAGMENT_SHADER : GL_GEOMETRY_SHADER;
				const GLuint shader = glCreateShader(type);
				const char* text = stage.myGlsl.c_str();
				glShaderSource(shader, 1, &text, nullptr);
				glCompileShader(shader);
				GLint ok = 0;
				glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
				if (!ok)
				{
					char buffer[4096] = {};
					glGetShaderInfoLog(shader, sizeof(buffer), nullptr, buffer);
					log += buffer + stage.myGlsl;
				}
				glAttachShader(outProgram, shader);
				glDeleteShader(shader);
			}
			glLinkProgram(outProgram);
			GLint ok = 0;
			glGetProgramiv(outProgram, GL_LINK_STATUS, &ok);
			if (!ok)
			{
				char buffer[4096] = {};
				glGetProgramInfoLog(outProgram, sizeof(buffer), nullptr, buffer);
				log += buffer;
			}
			return log;
		}

		// Draws one triangle with the program into a 4 x 4 float target and
		// reads back the texel at (1, 1).
		static std::array<float, 4> DrawAndReadTexel(GLuint aProgram)
		{
			GLuint target = 0;
			glCreateTextures(GL_TEXTURE_2D, 1, &target);
			glTextureStorage2D(target, 1, GL_RGBA32F, 4, 4);
			GLuint framebuffer = 0;
			glCreateFramebuffers(1, &framebuffer);
			glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
			glViewport(0, 0, 4, 4);
			GLuint vao = 0;
			glCreateVertexArrays(1, &vao);
			glBindVertexArray(vao);
			glUseProgram(aProgram);
			glDrawArrays(GL_TRIANGLES, 0, 3);
			std::array<float, 4> pixel = {};
			glReadPixels(1, 1, 1, 1, GL_RGBA, GL_FLOAT, pixel.data());
			glDeleteVertexArrays(1, &vao);
			glDeleteFramebuffers(1, &framebuffer);
			glDeleteTextures(1, &target);
			return pixel;
		}

		SDL_Window* myWindow = nullptr;
		SDL_GLContext myContext = nullptr;
	};
}

TEST_F(GlContext, StagesSharingAConstantBufferLinkAndDraw)
{
	// Both stages declare the same cbuffer at b0 (a per-stage binding each),
	// the pixel shader reads its inputs in another order than the vertex
	// shader writes them, and samples a texture at t3 with the sampler at s2.
	const char* common = R"(
		cbuffer FrameBuffer : register(b0) { float Time; float3 Tint; float4 Offset; };
	)";
	const std::string vsSource = std::string(common) + R"(
		struct VSOut { float4 Position : SV_Position; float4 Color : COLOR; float2 UV : TEXCOORD0; };
		VSOut main(uint id : SV_VertexID)
		{
			VSOut output;
			float2 uv = float2((id << 1) & 2, id & 2);
			output.Position = float4(uv * float2(2, -2) + float2(-1, 1), 0, 1) + Offset;
			output.Color = float4(Tint, Time);
			output.UV = uv;
			return output;
		}
	)";
	const std::string psSource = std::string(common) + R"(
		Texture2D Albedo : register(t3);
		SamplerState Point : register(s2);
		float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float4 color : COLOR) : SV_Target
		{
			return color * Albedo.Sample(Point, uv) + Offset;
		}
	)";
	const CompiledShader vs = CompileStage(vsSource.c_str(), "vs_5_0");
	const CompiledShader ps = CompileStage(psSource.c_str(), "ps_5_0");
	GLuint program = 0;
	ASSERT_EQ(Link({ vs, ps }, program), "");

	// The cbuffer: Time 0.5, Tint (1, 0.5, 0.25), Offset 0 — in D3D packing.
	float frame[8] = { 0.5f, 1.0f, 0.5f, 0.25f, 0, 0, 0, 0 };
	GLuint buffer = 0;
	glCreateBuffers(1, &buffer);
	glNamedBufferData(buffer, sizeof(frame), frame, GL_STATIC_DRAW);
	ASSERT_EQ(vs.myUniformBlocks.size(), 1u);
	ASSERT_EQ(ps.myUniformBlocks.size(), 1u);
	EXPECT_NE(vs.myUniformBlocks[0].myBinding, ps.myUniformBlocks[0].myBinding);
	glBindBufferBase(GL_UNIFORM_BUFFER, vs.myUniformBlocks[0].myBinding, buffer);
	glBindBufferBase(GL_UNIFORM_BUFFER, ps.myUniformBlocks[0].myBinding, buffer);

	// A 1x1 white texture at the unit the table gives.
	ASSERT_EQ(ps.myTextureSamplers.size(), 1u);
	EXPECT_EQ(ps.myTextureSamplers[0].myTextureRegister, 3u);
	EXPECT_EQ(ps.myTextureSamplers[0].mySamplerRegister, 2);
	GLuint texture = 0;
	glCreateTextures(GL_TEXTURE_2D, 1, &texture);
	glTextureStorage2D(texture, 1, GL_RGBA8, 1, 1);
	const uint8_t white[4] = { 255, 255, 255, 255 };
	glTextureSubImage2D(texture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
	glBindTextureUnit(ps.myTextureSamplers[0].myUnit, texture);
	GLuint sampler = 0;
	glCreateSamplers(1, &sampler);
	glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glBindSampler(ps.myTextureSamplers[0].myUnit, sampler);

	const std::array<float, 4> pixel = DrawAndReadTexel(program);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
	EXPECT_FLOAT_EQ(pixel[0], 1.0f);
	EXPECT_FLOAT_EQ(pixel[1], 0.5f);
	EXPECT_FLOAT_EQ(pixel[2], 0.25f);
	EXPECT_FLOAT_EQ(pixel[3], 0.5f);

	glDeleteTextures(1, &texture);
	glDeleteSamplers(1, &sampler);
	glDeleteBuffers(1, &buffer);
	glDeleteProgram(program);
}

TEST_F(GlContext, GeometryStageLinksBetweenVertexAndPixelStages)
{
	const CompiledShader vs = CompileStage(R"(
		struct VSOut { float4 Position : SV_Position; float2 UV : TEXCOORD0; float3 Normal : NORMAL; };
		VSOut main(float4 position : POSITION, float2 uv : TEXCOORD0, float3 normal : NORMAL)
		{
			VSOut output;
			output.Position = position;
			output.UV = uv;
			output.Normal = normal;
			return output;
		}
	)", "vs_5_0");
	const CompiledShader gs = CompileStage(R"(
		cbuffer FrameBuffer : register(b0) { float4x4 Faces[6]; };
		struct GSIn { float4 Position : SV_Position; float2 UV : TEXCOORD0; float3 Normal : NORMAL; };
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
					output.UV = input[v].UV + input[v].Normal.xy;
					output.Face = face;
					stream.Append(output);
				}
				stream.RestartStrip();
			}
		}
	)", "gs_5_0");
	const CompiledShader ps = CompileStage(R"(
		cbuffer FrameBuffer : register(b0) { float4 Color; };
		float4 main(float2 uv : TEXCOORD0) : SV_Target { return Color * uv.x; }
	)", "ps_5_0");
	GLuint program = 0;
	EXPECT_EQ(Link({ vs, gs, ps }, program), "");
	ASSERT_EQ(vs.myVertexInputs.size(), 3u);
	glDeleteProgram(program);
}

// What HLSL allows and GLSL does not, through to a real draw: a static
// constant inside a cbuffer, elements of a texture array held in a local,
// and texture offsets taken from loop counters.
TEST_F(GlContext, LegalisedPixelShaderLinksAndDraws)
{
	const CompiledShader vs = CompileStage(R"(
		float4 main(uint id : SV_VertexID) : SV_Position
		{
			float2 uv = float2((id << 1) & 2, id & 2);
			return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
		}
	)", "vs_5_0");
	const CompiledShader ps = CompileStage(R"(
		cbuffer Settings : register(b0) { static float Scale = 0.25; float4 Bias; };
		Texture2D Layers[2] : register(t0);
		SamplerState Point : register(s0);
		float4 main(float4 position : SV_Position) : SV_Target
		{
			float4 sum = 0;
			for (int i = 0; i < 2; ++i)
			{
				Texture2D layer = Layers[i];
				for (int x = -1; x <= 1; ++x)
					sum += layer.Sample(Point, float2(0.5, 0.5), int2(x, 0));
			}
			return sum * Scale / 3 + Bias;
		}
	)", "ps_5_0");
	GLuint program = 0;
	ASSERT_EQ(Link({ vs, ps }, program), "");

	// Settings holds Bias alone (16 bytes): zero.
	ASSERT_EQ(ps.myConstantBuffers.size(), 1u);
	EXPECT_EQ(ps.myConstantBuffers[0].mySize, 16u);
	const float bias[4] = { 0, 0, 0, 0 };
	GLuint buffer = 0;
	glCreateBuffers(1, &buffer);
	glNamedBufferData(buffer, sizeof(bias), bias, GL_STATIC_DRAW);
	ASSERT_EQ(ps.myUniformBlocks.size(), 1u);
	glBindBufferBase(GL_UNIFORM_BUFFER, ps.myUniformBlocks[0].myBinding, buffer);

	// Layer 0 is red, layer 1 green (alpha 1 each), at the units the table gives.
	GLuint textures[2] = {};
	const uint8_t colours[2][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } };
	GLuint sampler = 0;
	glCreateSamplers(1, &sampler);
	glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	ASSERT_EQ(ps.myTextureSamplers.size(), 2u);
	for (const TextureSamplerInfo& info : ps.myTextureSamplers)
	{
		ASSERT_LT(info.myTextureRegister, 2u);
		GLuint& texture = textures[info.myTextureRegister];
		glCreateTextures(GL_TEXTURE_2D, 1, &texture);
		glTextureStorage2D(texture, 1, GL_RGBA8, 4, 4);
		std::vector<uint8_t> texels;
		for (int i = 0; i < 16; ++i)
			texels.insert(texels.end(), colours[info.myTextureRegister], colours[info.myTextureRegister] + 4);
		glTextureSubImage2D(texture, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
		glBindTextureUnit(info.myUnit, texture);
		glBindSampler(info.myUnit, sampler);
	}

	// Three samples of each layer, times 0.25 / 3.
	const std::array<float, 4> pixel = DrawAndReadTexel(program);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
	EXPECT_NEAR(pixel[0], 0.25f, 1e-5f);
	EXPECT_NEAR(pixel[1], 0.25f, 1e-5f);
	EXPECT_NEAR(pixel[2], 0.0f, 1e-5f);
	EXPECT_NEAR(pixel[3], 0.5f, 1e-5f);

	glDeleteTextures(2, textures);
	glDeleteSamplers(1, &sampler);
	glDeleteBuffers(1, &buffer);
	glDeleteProgram(program);
}

// An input struct with no members carries nothing: GLSL has no empty
// structs, and the int member put in its place is no valid vertex or pixel
// input, so the link failed. Both stages take one and draw.
TEST_F(GlContext, EmptyInputStructsLinkAndDraw)
{
	const CompiledShader vs = CompileStage(R"(
		struct VSIn {};
		float4 main(VSIn input, uint id : SV_VertexID) : SV_Position
		{
			float2 uv = float2((id << 1) & 2, id & 2);
			return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
		}
	)", "vs_5_0");
	const CompiledShader ps = CompileStage(R"(
		struct PSIn {};
		float4 main(PSIn input) : SV_Target { return float4(1, 0.5, 0.25, 1); }
	)", "ps_5_0");
	EXPECT_TRUE(vs.myVertexInputs.empty());
	GLuint program = 0;
	ASSERT_EQ(Link({ vs, ps }, program), "");
	const std::array<float, 4> pixel = DrawAndReadTexel(program);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
	EXPECT_FLOAT_EQ(pixel[0], 1.0f);
	EXPECT_FLOAT_EQ(pixel[1], 0.5f);
	EXPECT_FLOAT_EQ(pixel[2], 0.25f);
	glDeleteProgram(program);
}

// Integer varyings in nested structs reach the pixel shader flat, its own
// coverage parameter reads the sample mask, and a geometry shader reads the
// clip distances the vertex shader wrote, as struct members or as an input
// array of its own: a distance read as 0 instead of 3 would clip the whole
// triangle away.
TEST_F(GlContext, IntegerVaryingsCoverageAndGeometryClipDistancesDraw)
{
	const CompiledShader vs = CompileStage(R"(
		struct Ids { uint id : TEXCOORD1; };
		struct VSOut { float4 Position : SV_Position; float2 Clip : SV_ClipDistance0; Ids ids; };
		VSOut main(uint vertex : SV_VertexID)
		{
			VSOut output;
			float2 uv = float2((vertex << 1) & 2, vertex & 2);
			output.Position = float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);
			output.Clip = float2(3, 3);
			output.ids.id = 7;
			return output;
		}
	)", "vs_5_0");
	const char* const geometryShaders[] = {
		R"(
			struct Ids { uint id : TEXCOORD1; };
			struct GSIn { float4 Position : SV_Position; float2 Clip : SV_ClipDistance0; Ids ids; };
			struct GSOut { float4 Position : SV_Position; float Clip : SV_ClipDistance0; Ids ids; };
			[maxvertexcount(3)]
			void main(triangle GSIn input[3], inout TriangleStream<GSOut> stream)
			{
				for (uint v = 0; v < 3; ++v)
				{
					GSOut output;
					output.Position = input[v].Position;
					output.Clip = input[v].Clip.y - 2;
					output.ids = input[v].ids;
					stream.Append(output);
				}
			}
		)",
		R"(
			struct Ids { uint id : TEXCOORD1; };
			struct GSOut { float4 Position : SV_Position; float Clip : SV_ClipDistance0; Ids ids; };
			[maxvertexcount(3)]
			void main(triangle float4 position[3] : SV_Position, triangle float2 clip[3] : SV_ClipDistance0, triangle Ids ids[3],
				inout TriangleStream<GSOut> stream)
			{
				for (uint v = 0; v < 3; ++v)
				{
					GSOut output;
					output.Position = position[v];
					output.Clip = clip[v].y - 2;
					output.ids = ids[v];
					stream.Append(output);
				}
			}
		)",
	};
	const CompiledShader ps = CompileStage(R"(
		struct Ids { uint id : TEXCOORD1; };
		struct PSIn { float4 Position : SV_Position; Ids ids; };
		float4 main(PSIn input, uint coverage : SV_Coverage) : SV_Target { return float4(input.ids.id, coverage, 0, 1); }
	)", "ps_5_0");
	for (const char* geometryShader : geometryShaders)
	{
		SCOPED_TRACE(geometryShader);
		const CompiledShader gs = CompileStage(geometryShader, "gs_5_0");
		GLuint program = 0;
		ASSERT_EQ(Link({ vs, gs, ps }, program), "");
		glEnable(GL_CLIP_DISTANCE0);
		const std::array<float, 4> pixel = DrawAndReadTexel(program);
		glDisable(GL_CLIP_DISTANCE0);
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		EXPECT_FLOAT_EQ(pixel[0], 7.0f);
		EXPECT_FLOAT_EQ(pixel[1], 1.0f);
		EXPECT_FLOAT_EQ(pixel[3], 1.0f);
		glDeleteProgram(program);
	}
}
