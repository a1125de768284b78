// The renderer's start-up on the repository's asset folder (Mesa offscreen):
// the 43 built-in shaders are fetched and compiled, and the 28 fixed pipeline
// states are made with their names, shaders and states, each one's stages
// linking into a valid GL program pipeline.
#include "../Support/RendererStartup.h"

#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/rendering/Renderer.h>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

using namespace Korvel;

namespace
{
	const char* const ExpectedPreloadOrder[] = {"Forward_Default_Lit_PS", "Deferred_Default_PS", "Shadow_GS", "Skybox_PS",
		"FullTexture_VS", "BRDF_LUT_PS", "Deferred_AmbientLight_PS", "Deferred_DirectionalLight_PS", "Deferred_PointLight_PS",
		"Deferred_SpotLight_PS", "Tonemap_Lottes_PS", "Tonemap_ACES_PS", "Tonemap_Unreal_PS", "Tonemap_Linear_PS",
		"FontMaterial_VS", "FontMaterial_PS", "Video_PS", "RenderPassDebug_PS", "Effects_PS", "Luminance_PS", "Bloom_PS",
		"GaussianBlur_Horizontal_PS", "GaussianBlur_Vertical_PS", "SSAOBlur_Horizontal_PS", "SSAOBlur_Vertical_PS", "SSAO_PS",
		"FXAA_PS", "Resample_PS", "DrawModel_VS", "ID_PS", "Grid_PS", "Grid_VS", "EdgeDetect_PostProcess _PS",
		"ColorGrading_PS", "DepthFog_PostProcess _PS", "DeathTransition_PostProcess_PS", "Vignette_PS", "CompositeOutline_PS",
		"BloomPresence_PS", "Tonemap_Lottes_NoBloom_PS", "Tonemap_ACES_NoBloom_PS", "Tonemap_Unreal_NoBloom_PS",
		"Tonemap_Linear_NoBloom_PS"};

	enum class Blend
	{
		Opaque,
		Alpha,
		Additive
	};

	struct ExpectedState
	{
		FixedPipelineState member;
		const char* name;
		const char* pixelShader; // null: none
		Blend blend;
	};

	// Every row but the shadow override: "FullTexture_VS", back culling, solid
	// fill, triangle strip.
	const ExpectedState FullScreenStates[] = {
		{FixedPipelineState::DeferredAmbientLight, "DeferredAmbientLightPSO", "Deferred_AmbientLight_PS", Blend::Opaque},
		{FixedPipelineState::DeferredDirectionalLight, "DeferredDirectionalLightPSO", "Deferred_DirectionalLight_PS", Blend::Additive},
		{FixedPipelineState::DeferredPointLight, "DeferredPointLightPSO", "Deferred_PointLight_PS", Blend::Additive},
		{FixedPipelineState::DeferredSpotLight, "DeferredSpotLightPSO", "Deferred_SpotLight_PS", Blend::Additive},
		{FixedPipelineState::Effects, "EffectsPSO", "Effects_PS", Blend::Additive},
		{FixedPipelineState::Luminance, "LuminancePSO", "Luminance_PS", Blend::Opaque},
		{FixedPipelineState::Resample, "ResamplePSO", "Resample_PS", Blend::Opaque},
		{FixedPipelineState::ResampleAdditive, "ResampleAdditivePSO", "Resample_PS", Blend::Additive},
		{FixedPipelineState::Bloom, "BloomPSO", "Bloom_PS", Blend::Opaque},
		{FixedPipelineState::GaussianBlurHorizontal, "GaussianBlurHorizontalPSO", "GaussianBlur_Horizontal_PS", Blend::Opaque},
		{FixedPipelineState::GaussianBlurVertical, "GaussianBlurVerticalPSO", "GaussianBlur_Vertical_PS", Blend::Opaque},
		{FixedPipelineState::TonemapLottes, "Tonemap_Lottes_PSO", "Tonemap_Lottes_PS", Blend::Opaque},
		{FixedPipelineState::TonemapACES, "Tonemap_ACES_PSO", "Tonemap_ACES_PS", Blend::Opaque},
		{FixedPipelineState::TonemapUnreal, "Tonemap_Unreal_PSO", "Tonemap_Unreal_PS", Blend::Opaque},
		{FixedPipelineState::TonemapLinear, "Tonemap_Linear_PSO", "Tonemap_Linear_PS", Blend::Opaque},
		{FixedPipelineState::Video, "Video_PSO", "Video_PS", Blend::Opaque},
		{FixedPipelineState::SSAO, "SSAO_PSO", "SSAO_PS", Blend::Additive},
		{FixedPipelineState::FXAA, "FXAA_PSO", "FXAA_PS", Blend::Opaque},
		{FixedPipelineState::SSAOBlurHorizontal, "SSAOBlurHorizontalPSO", "SSAOBlur_Horizontal_PS", Blend::Additive},
		{FixedPipelineState::SSAOBlurVertical, "SSAOBlurVerticalPSO", "SSAOBlur_Vertical_PS", Blend::Additive},
		{FixedPipelineState::RenderPassDebug, "RenderPassDebug_PSO", "RenderPassDebug_PS", Blend::Opaque},
		{FixedPipelineState::Transition, "Transition_PSO", "DeathTransition_PostProcess_PS", Blend::Alpha},
		{FixedPipelineState::BloomPresence, "BloomPresencePSO", "BloomPresence_PS", Blend::Opaque},
		{FixedPipelineState::TonemapLottesNoBloom, "Tonemap_Lottes_NoBloom_PSO", "Tonemap_Lottes_NoBloom_PS", Blend::Opaque},
		{FixedPipelineState::TonemapACESNoBloom, "Tonemap_ACES_NoBloom_PSO", "Tonemap_ACES_NoBloom_PS", Blend::Opaque},
		{FixedPipelineState::TonemapUnrealNoBloom, "Tonemap_Unreal_NoBloom_PSO", "Tonemap_Unreal_NoBloom_PS", Blend::Opaque},
		{FixedPipelineState::TonemapLinearNoBloom, "Tonemap_Linear_NoBloom_PSO", "Tonemap_Linear_NoBloom_PS", Blend::Opaque},
	};

	// The passes that shade the scene from the G-buffer test against the
	// scene's depth without writing it (drawn at a depth, they pass where the
	// scene is nearer) and obey the scissor; the others read and write depth.
	bool IsScenePass(FixedPipelineState aState)
	{
		for (FixedPipelineState scene : {FixedPipelineState::DeferredAmbientLight, FixedPipelineState::DeferredDirectionalLight,
				 FixedPipelineState::DeferredPointLight, FixedPipelineState::DeferredSpotLight, FixedPipelineState::Effects})
			if (aState == scene)
				return true;
		return false;
	}

	class FixedPipelineStateTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// If window creation failed, this fatal assertion ends SetUp with SDL's error text;
			// gtest then skips the test body but still runs TearDown.
			ASSERT_NE(myWindow.Get(), nullptr) << SDL_GetError();
			KorvelTest::StartAssetManager();
			Renderer::Create();
			// Every test below reads shaders and pipeline states that exist only after Init has
			// succeeded on this window, so a failed Init stops the test here.
			ASSERT_TRUE(Renderer::Get()->Init(myWindow.Get()));
		}

		void TearDown() override
		{
			// Teardown runs in the reverse order of SetUp: the renderer goes before the asset
			// manager it was started on.
			Renderer::Destroy();
			KorvelTest::StopAssetManager();
		}

		// Built as a member before SetUp runs, which is why SetUp only checks the window rather
		// than creating it.
		KorvelTest::RendererWindow myWindow{320, 180};
	};

	// Reference GLSL for a named shader asset, obtained by decoding the asset's stored bytecode
	// with Gfx::ReadShaderCode; a missing asset or unreadable bytecode yields the text "no code"
	// instead of an empty string.
	std::string GlslOf(const char* aShader)
	{
		const auto asset = AssetManager::Get()->GetAsset<ShaderAsset>(aShader);
		Gfx::ShaderCode code;
		if (!asset || !Gfx::ReadShaderCode(asset->GetShader().GetBytecode(), asset->GetShader().GetBytecodeSize(), code))
			return "no code";
		return code.glsl;
	}

	// Empty when the stages link into a program pipeline that GL validates.
	std::string ValidatePipeline(std::initializer_list<const Gfx::Shader*> aStages)
	{
		// A temporary GL program pipeline object that exists only for this check; it is deleted
		// before returning on every path.
		GLuint pipeline = 0;
		glCreateProgramPipelines(1, &pipeline);
		std::string problems;
		for (const Gfx::Shader* shader : aStages)
		{
			// A stage with no GL program (null pointer, program id 0 or a failed realisation) is
			// reported and not attached; validation still runs on whatever stages were attached.
			if (shader == nullptr || shader->myProgram == 0 || shader->myRealizeFailed)
			{
				problems += "a stage has no linked program; ";
				continue;
			}
			// Vertex and Pixel map to their GL bits and any other stage is treated as geometry,
			// e.g. the Shadow state's geometry shader gets GL_GEOMETRY_SHADER_BIT.
			const GLbitfield bit = shader->GetStage() == Gfx::ShaderStage::Vertex ? GL_VERTEX_SHADER_BIT
				: shader->GetStage() == Gfx::ShaderStage::Pixel ? GL_FRAGMENT_SHADER_BIT : GL_GEOMETRY_SHADER_BIT;
			glUseProgramStages(pipeline, bit, shader->myProgram);
		}
		// These GL calls need a current context, which is why the last test makes the device
		// current before calling this.
		glValidateProgramPipeline(pipeline);
		GLint valid = 0;
		glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &valid);
		if (!valid)
		{
			// The zero fill keeps the buffer terminated even if GL writes no log; a longer log is
			// cut at 4095 characters.
			char log[4096] = {};
			glGetProgramPipelineInfoLog(pipeline, sizeof(log), nullptr, log);
			problems += log;
		}
		// In GL, deleting the pipeline object leaves the programs attached to it untouched.
		glDeleteProgramPipelines(1, &pipeline);
		return problems;
	}
}

TEST_F(FixedPipelineStateTest, TheBuiltInShadersAreFetchedInOrderAndCompiled)
{
	const auto& shaders = Renderer::Get()->GetPreloadedShaders();
	// Fatal on a size mismatch so the index loop below never reads past either the vector or the
	// expected table.
	ASSERT_EQ(shaders.size(), std::size(ExpectedPreloadOrder));
	// Capacity is checked apart from size: the vector must be reserved for at least 50 entries
	// even though only the expected count is filled.
	EXPECT_GE(shaders.capacity(), 50u);
	for (size_t i = 0; i < shaders.size(); ++i)
	{
		const std::string name = ExpectedPreloadOrder[i];
		// A null entry means that shader was not loaded; the loop stops before dereferencing it.
		ASSERT_TRUE(shaders[i]) << name;
		EXPECT_EQ(shaders[i]->GetShader().myName, name);
		// Each expected name is passed to GetShaderStageFromName, and the loaded shader's stage
		// must equal what it returns.
		EXPECT_EQ(shaders[i]->GetShader().myStage, GetShaderStageFromName(name)) << name;
		// Non-empty bytecode is the check that the shader actually compiled rather than merely
		// being found.
		EXPECT_GT(shaders[i]->GetShader().GetBytecodeSize(), 0u) << name;
	}
}

TEST_F(FixedPipelineStateTest, FullScreenStatesFollowTheirTable)
{
	const Renderer& renderer = *Renderer::Get();
	for (const ExpectedState& row : FullScreenStates)
	{
		// Every failure reported inside this loop iteration carries the row's state name.
		SCOPED_TRACE(row.name);
		const PipelineState* state = renderer.GetPipelineState(row.member);
		ASSERT_NE(state, nullptr);
		EXPECT_EQ(state->myName, row.name);
		ASSERT_NE(state->myVertexShader, nullptr);
		ASSERT_NE(state->myPixelShader, nullptr);
		EXPECT_EQ(state->myGeometryShader, nullptr);
		EXPECT_EQ(state->myInputLayout, nullptr);
		// Each part's debug name is the state name plus a fixed suffix, e.g. the Bloom row expects
		// "BloomPSO_VS", "BloomPSO_PS", "BloomPSO_RS" and "BloomPSO_DSS".
		EXPECT_EQ(state->myVertexShader->GetDebugName(), std::string(row.name) + "_VS");
		EXPECT_EQ(state->myPixelShader->GetDebugName(), std::string(row.name) + "_PS");
		EXPECT_EQ(state->myRasterizerState->GetDebugName(), std::string(row.name) + "_RS");
		EXPECT_EQ(state->myDepthStencilState->GetDebugName(), std::string(row.name) + "_DSS");

		// The shaders are the named assets' code.
		EXPECT_EQ(state->myVertexShader->GetCode().glsl, GlslOf("FullTexture_VS"));
		// GLSL text is compared rather than shader objects, so the check holds whether the state
		// shares the asset's shader or holds its own shader built from the same bytecode.
		EXPECT_EQ(state->myPixelShader->GetCode().glsl, GlslOf(row.pixelShader));

		EXPECT_EQ(state->myTopology, Topology::TriangleStrip);
		EXPECT_EQ(state->myStencilReference, 0u);
		const Gfx::RasterizerDesc& rasterizer = state->myRasterizerState->GetDesc();
		EXPECT_EQ(rasterizer.cullMode, Gfx::CullMode::Back);
		EXPECT_EQ(rasterizer.fillMode, Gfx::FillMode::Solid);
		// One flag drives three expectations: DeferredPointLight expects scissor on, no depth
		// write and Greater, while FXAA expects scissor off, depth write on and Less.
		const bool scene = IsScenePass(row.member);
		EXPECT_EQ(rasterizer.scissorEnable, scene);
		const Gfx::DepthStencilDesc& depth = state->myDepthStencilState->GetDesc();
		EXPECT_TRUE(depth.depthEnable);
		EXPECT_EQ(depth.depthWriteAll, !scene);
		EXPECT_EQ(depth.depthFunc, scene ? Gfx::ComparisonFunc::Greater : Gfx::ComparisonFunc::Less);
		EXPECT_FALSE(depth.stencilEnable);

		// Opaque rows must have no blend state at all; continue skips every blend check for them.
		if (row.blend == Blend::Opaque)
		{
			EXPECT_EQ(state->myBlendState, nullptr);
			continue;
		}
		ASSERT_NE(state->myBlendState, nullptr);
		const Gfx::RenderTargetBlendDesc& target = state->myBlendState->GetDesc().renderTarget[0];
		EXPECT_TRUE(target.blendEnable);
		// Transition (Alpha) expects SrcAlpha and InvSrcAlpha for colour, while SSAO (Additive)
		// expects One and One; the alpha factors are One and One in both modes.
		EXPECT_EQ(target.srcBlend, row.blend == Blend::Alpha ? Gfx::Blend::SrcAlpha : Gfx::Blend::One);
		EXPECT_EQ(target.destBlend, row.blend == Blend::Alpha ? Gfx::Blend::InvSrcAlpha : Gfx::Blend::One);
		EXPECT_EQ(target.srcBlendAlpha, Gfx::Blend::One);
		EXPECT_EQ(target.destBlendAlpha, Gfx::Blend::One);
		// Only render target 0 blends; target 1 must stay disabled.
		EXPECT_FALSE(state->myBlendState->GetDesc().renderTarget[1].blendEnable);
	}
}

TEST_F(FixedPipelineStateTest, TheShadowOverrideHasOnlyItsGeometryShaderAndCullsFrontFaces)
{
	const PipelineState* shadow = Renderer::Get()->GetPipelineState(FixedPipelineState::Shadow);
	ASSERT_NE(shadow, nullptr);
	EXPECT_EQ(shadow->myName, "ShadowPSO");
	// The shadow override carries no vertex or pixel stage; the last test pairs its geometry
	// shader with a vertex shader built from DrawModel_VS.
	EXPECT_EQ(shadow->myVertexShader, nullptr);
	EXPECT_EQ(shadow->myPixelShader, nullptr);
	ASSERT_NE(shadow->myGeometryShader, nullptr);
	EXPECT_EQ(shadow->myGeometryShader->GetDebugName(), "ShadowPSO_GS");
	EXPECT_EQ(shadow->myRasterizerState->GetDesc().cullMode, Gfx::CullMode::Front);
	// The override sets no topology, so it keeps Undefined.
	EXPECT_EQ(shadow->myTopology, Topology::Undefined);
	EXPECT_EQ(shadow->myBlendState, nullptr);
	// Count is one past the last member, and asking for it must return null instead of any state.
	EXPECT_EQ(Renderer::Get()->GetPipelineState(FixedPipelineState::Count), nullptr);
}

TEST_F(FixedPipelineStateTest, EveryFixedStateLinksIntoAValidProgramPipeline)
{
	Renderer& renderer = *Renderer::Get();
	// ValidatePipeline issues GL calls, so the device's context is made current here and released
	// at the end of the test.
	ASSERT_TRUE(renderer.GetGraphicsDevice().MakeCurrent());
	for (const ExpectedState& row : FullScreenStates)
	{
		const PipelineState* state = renderer.GetPipelineState(row.member);
		ASSERT_NE(state, nullptr) << row.name;
		// An empty string means GL validated the pipeline; otherwise the string holds the
		// collected stage problems followed by the GL log.
		EXPECT_EQ(ValidatePipeline({state->myVertexShader.get(), state->myPixelShader.get()}), "") << row.name;
	}
	// The shadow override's geometry shader runs behind the casters' vertex
	// shader with no pixel shader.
	const auto model = AssetManager::Get()->GetAsset<ShaderAsset>("DrawModel_VS");
	ASSERT_TRUE(model);
	// Shadow has no vertex shader of its own, so one is created from the DrawModel_VS asset's
	// bytecode to pair with its geometry shader.
	const auto modelShader = renderer.GetDevice()->CreateShader(Gfx::ShaderStage::Vertex, model->GetShader().GetBytecode(),
		model->GetShader().GetBytecodeSize());
	// Gfx::LastError gives the reason when shader creation returned null.
	ASSERT_NE(modelShader, nullptr) << Gfx::LastError();
	const PipelineState* shadow = renderer.GetPipelineState(FixedPipelineState::Shadow);
	EXPECT_EQ(ValidatePipeline({modelShader.get(), shadow->myGeometryShader.get()}), "");
	renderer.GetGraphicsDevice().ReleaseCurrent();
}
