#include "Korvel/rendering/RendererPipelineStates.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ShaderAsset.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

namespace Korvel
{
	const char* const PreloadedShaderNames[PreloadedShaderCount] = {
		"Forward_Default_Lit_PS", "Deferred_Default_PS", "Shadow_GS", "Skybox_PS", "FullTexture_VS", "BRDF_LUT_PS",
		"Deferred_AmbientLight_PS", "Deferred_DirectionalLight_PS", "Deferred_PointLight_PS", "Deferred_SpotLight_PS",
		"Tonemap_Lottes_PS", "Tonemap_ACES_PS", "Tonemap_Unreal_PS", "Tonemap_Linear_PS", "FontMaterial_VS",
		"FontMaterial_PS", "Video_PS", "RenderPassDebug_PS", "Effects_PS", "Luminance_PS", "Bloom_PS",
		"GaussianBlur_Horizontal_PS", "GaussianBlur_Vertical_PS", "SSAOBlur_Horizontal_PS", "SSAOBlur_Vertical_PS",
		"SSAO_PS", "FXAA_PS", "Resample_PS", "DrawModel_VS", "ID_PS", "Grid_PS", "Grid_VS",
		// These two file names carry a space before the suffix.
		"EdgeDetect_PostProcess _PS", "ColorGrading_PS", "DepthFog_PostProcess _PS", "DeathTransition_PostProcess_PS",
		"Vignette_PS", "CompositeOutline_PS", "BloomPresence_PS", "Tonemap_Lottes_NoBloom_PS", "Tonemap_ACES_NoBloom_PS",
		"Tonemap_Unreal_NoBloom_PS", "Tonemap_Linear_NoBloom_PS",
	};

	namespace
	{
		// The merged first lighting pass by its form's bits: with and without
		// the cascades, then the same adding the batch's point lights; then
		// all four under a flat environment map.
		constexpr const char* AmbientDirectionalShaders[AmbientDirectionalForm::Count] = {"Deferred_AmbientDirectionalLight_PS",
			"Deferred_AmbientDirectionalLightUnshadowed_PS", "Deferred_AmbientDirectionalPointLight_PS",
			"Deferred_AmbientDirectionalPointLightUnshadowed_PS", "Deferred_AmbientDirectionalLight_FlatEnvironment_PS",
			"Deferred_AmbientDirectionalLightUnshadowed_FlatEnvironment_PS", "Deferred_AmbientDirectionalPointLight_FlatEnvironment_PS",
			"Deferred_AmbientDirectionalPointLightUnshadowed_FlatEnvironment_PS"};

		struct FixedPipelineRow
		{
			const char* name;
			FixedPipelineState member;
			const char* vertexShader; // null: none
			const char* pixelShader;
			const char* geometryShader;
			RasterizerMode rasterizer;
			uint8_t topology;
			BlendMode blend;
		};

		constexpr const char* FullScreen = "FullTexture_VS";
		constexpr RasterizerMode CullBack = RasterizerMode::FillSolidCullBack;
		constexpr uint8_t Strip = Topology::TriangleStrip;

		// Creation order. Every row reads and writes depth (but the scene
		// passes below), has no stencil and no input layout; all but the
		// shadow override draw a full-screen quad.
		constexpr FixedPipelineRow FixedPipelineRows[] = {
			{"ShadowPSO", FixedPipelineState::Shadow, nullptr, nullptr, "Shadow_GS", RasterizerMode::FillSolidCullFront, Topology::Undefined, BlendMode::Opaque},
			{"DeferredAmbientLightPSO", FixedPipelineState::DeferredAmbientLight, FullScreen, "Deferred_AmbientLight_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"DeferredDirectionalLightPSO", FixedPipelineState::DeferredDirectionalLight, FullScreen, "Deferred_DirectionalLight_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"DeferredPointLightPSO", FixedPipelineState::DeferredPointLight, FullScreen, "Deferred_PointLight_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"DeferredSpotLightPSO", FixedPipelineState::DeferredSpotLight, FullScreen, "Deferred_SpotLight_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"EffectsPSO", FixedPipelineState::Effects, FullScreen, "Effects_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"LuminancePSO", FixedPipelineState::Luminance, FullScreen, "Luminance_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"ResamplePSO", FixedPipelineState::Resample, FullScreen, "Resample_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"ResampleAdditivePSO", FixedPipelineState::ResampleAdditive, FullScreen, "Resample_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"BloomPSO", FixedPipelineState::Bloom, FullScreen, "Bloom_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"GaussianBlurHorizontalPSO", FixedPipelineState::GaussianBlurHorizontal, FullScreen, "GaussianBlur_Horizontal_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"GaussianBlurVerticalPSO", FixedPipelineState::GaussianBlurVertical, FullScreen, "GaussianBlur_Vertical_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_Lottes_PSO", FixedPipelineState::TonemapLottes, FullScreen, "Tonemap_Lottes_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_ACES_PSO", FixedPipelineState::TonemapACES, FullScreen, "Tonemap_ACES_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_Unreal_PSO", FixedPipelineState::TonemapUnreal, FullScreen, "Tonemap_Unreal_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_Linear_PSO", FixedPipelineState::TonemapLinear, FullScreen, "Tonemap_Linear_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Video_PSO", FixedPipelineState::Video, FullScreen, "Video_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"SSAO_PSO", FixedPipelineState::SSAO, FullScreen, "SSAO_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"FXAA_PSO", FixedPipelineState::FXAA, FullScreen, "FXAA_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"SSAOBlurHorizontalPSO", FixedPipelineState::SSAOBlurHorizontal, FullScreen, "SSAOBlur_Horizontal_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"SSAOBlurVerticalPSO", FixedPipelineState::SSAOBlurVertical, FullScreen, "SSAOBlur_Vertical_PS", nullptr, CullBack, Strip, BlendMode::Additive},
			{"RenderPassDebug_PSO", FixedPipelineState::RenderPassDebug, FullScreen, "RenderPassDebug_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Transition_PSO", FixedPipelineState::Transition, FullScreen, "DeathTransition_PostProcess_PS", nullptr, CullBack, Strip, BlendMode::Alpha},
			{"BloomPresencePSO", FixedPipelineState::BloomPresence, FullScreen, "BloomPresence_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_Lottes_NoBloom_PSO", FixedPipelineState::TonemapLottesNoBloom, FullScreen, "Tonemap_Lottes_NoBloom_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_ACES_NoBloom_PSO", FixedPipelineState::TonemapACESNoBloom, FullScreen, "Tonemap_ACES_NoBloom_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_Unreal_NoBloom_PSO", FixedPipelineState::TonemapUnrealNoBloom, FullScreen, "Tonemap_Unreal_NoBloom_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
			{"Tonemap_Linear_NoBloom_PSO", FixedPipelineState::TonemapLinearNoBloom, FullScreen, "Tonemap_Linear_NoBloom_PS", nullptr, CullBack, Strip, BlendMode::Opaque},
		};
		static_assert(std::size(FixedPipelineRows) == FixedPipelineStateCount);

		// The passes that shade the scene from the G-buffer: drawn at a depth
		// against the scene's depth buffer, which keeps them off the sky (and,
		// for a batch of lights, off what lies behind their reach), and within
		// a scissor rectangle (the lights' reach on screen). Nothing is lit
		// where they no longer draw, so the picture is the same.
		constexpr FixedPipelineState ScenePasses[] = {FixedPipelineState::DeferredAmbientLight, FixedPipelineState::DeferredDirectionalLight,
			FixedPipelineState::DeferredPointLight, FixedPipelineState::DeferredSpotLight, FixedPipelineState::Effects};

		bool IsScenePass(FixedPipelineState aState)
		{
			return std::find(std::begin(ScenePasses), std::end(ScenePasses), aState) != std::end(ScenePasses);
		}
	}

	void Renderer::PreloadShaders()
	{
		// The shader compiler and the asset manager serve several threads at
		// once: the shaders compile side by side, the largest part of start-up.
		myPreloadedShaders.clear();
		myPreloadedShaders.reserve(50);
		myPreloadedShaders.resize(std::size(PreloadedShaderNames));
		AssetManager* assets = AssetManager::Get();
		// The first compile sets up the compilers' process-wide tables before
		// any helper starts, so the helpers only ever read them.
		myPreloadedShaders[0] = assets->GetAsset<ShaderAsset>(PreloadedShaderNames[0]);
		// The merged lighting pass's forms compile alongside: they are made
		// into pipeline states right after, one after another otherwise.
		myPassFormShaders.assign(std::size(AmbientDirectionalShaders), nullptr);
		const size_t total = std::size(PreloadedShaderNames) + std::size(AmbientDirectionalShaders);
		std::atomic<size_t> next{1};
		auto fetch = [&]() {
			for (size_t i = next++; i < total; i = next++)
			{
				if (i < std::size(PreloadedShaderNames))
					myPreloadedShaders[i] = assets->GetAsset<ShaderAsset>(PreloadedShaderNames[i]);
				else
				{
					const size_t form = i - std::size(PreloadedShaderNames);
					myPassFormShaders[form] = assets->GetAsset<ShaderAsset>(AmbientDirectionalShaders[form]);
				}
			}
		};
		const size_t helpers = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8) - 1;
		std::vector<std::thread> threads;
		for (size_t i = 0; i < helpers; ++i)
			threads.emplace_back(fetch);
		fetch();
		for (std::thread& thread : threads)
			thread.join();
		// A failed fetch keeps its empty place; the pipeline states that need
		// the shader report it.
		for (size_t i = 0; i < myPreloadedShaders.size(); ++i)
			if (!myPreloadedShaders[i])
				fmt::print("Renderer: shader '{}' is missing or did not compile\n", PreloadedShaderNames[i]);
	}

	namespace
	{
		// The lighting passes' rows and the pixel shaders of their passes
		// without shadow lookups.
		constexpr std::pair<FixedPipelineState, const char*> UnshadowedLightShaders[3] = {
			{FixedPipelineState::DeferredDirectionalLight, "Deferred_DirectionalLightUnshadowed_PS"},
			{FixedPipelineState::DeferredPointLight, "Deferred_PointLightUnshadowed_PS"},
			{FixedPipelineState::DeferredSpotLight, "Deferred_SpotLightUnshadowed_PS"},
		};
	}

	bool Renderer::CreateFixedPipelineState(size_t aRow, const char* aPixelShader, std::unique_ptr<PipelineState>& aState, bool aScissor)
	{
		// Only a state that was made is followed.
		std::erase_if(myFixedStateSources, [&](const FixedStateSource& aKept) { return aKept.myState == &aState; });
		FixedStateSource source;
		source.myState = &aState;
		source.myRow = aRow;
		source.myPixelShader = aPixelShader;
		source.myScissor = aScissor;
		aState = std::make_unique<PipelineState>();
		if (!MakeFixedPipelineState(source, *aState))
			return false;
		myFixedStateSources.push_back(std::move(source));
		return true;
	}

	bool Renderer::MakeFixedPipelineState(FixedStateSource& aSource, PipelineState& aState)
	{
		const FixedPipelineRow& row = FixedPipelineRows[aSource.myRow];
		AssetManager* assets = AssetManager::Get();
		PipelineStateDesc desc;
		desc.myName = row.name;
		const char* const names[3] = {row.vertexShader, aSource.myPixelShader, row.geometryShader};
		ShaderBytecode* const codes[3] = {&desc.myVertexShader, &desc.myPixelShader, &desc.myGeometryShader};
		for (int i = 0; i < 3; ++i)
		{
			if (names[i] == nullptr)
				continue;
			// The source keeps the asset, so a reload finds it live, and the
			// blob, which also lives until the state is made.
			aSource.myShaders[i] = assets->GetAsset<ShaderAsset>(names[i]);
			aSource.myBuiltFrom[i] = aSource.myShaders[i] ? aSource.myShaders[i]->GetShader().myBytecode : nullptr;
			if (!aSource.myBuiltFrom[i] || aSource.myBuiltFrom[i]->empty())
			{
				fmt::print("Renderer: cannot create the pipeline state '{}': shader '{}' is missing or did not compile\n",
					row.name, names[i]);
				return false;
			}
			codes[i]->myData = aSource.myBuiltFrom[i]->data();
			codes[i]->mySize = aSource.myBuiltFrom[i]->size();
		}
		desc.myRasterizerMode = uint8_t(row.rasterizer);
		desc.myTopology = row.topology;
		desc.myBlendMode = uint8_t(row.blend);
		// The cascades are drawn, and redrawn in part, within rectangles.
		desc.myScissor = row.member == FixedPipelineState::Shadow;
		if (IsScenePass(row.member))
		{
			desc.myDepthMode = uint8_t(DepthStencilMode::ReadOnlyGreater);
			desc.myScissor = true;
		}
		desc.myScissor |= aSource.myScissor;

		// The graphics layer says why a part failed; an empty reason is a
		// setting the device refused by itself.
		Gfx::SetLastError({});
		if (!myGraphicsDevice->CreatePipelineState(desc, aState))
		{
			const std::string& why = Gfx::LastError();
			fmt::print("Renderer: cannot create the pipeline state '{}': {}\n", row.name, why.empty() ? "invalid settings" : why);
			return false;
		}
		return true;
	}

	void Renderer::FollowFixedShaderReloads()
	{
		const uint64_t reloads = AssetManager::Get()->GetRegistry().GetReloadCount();
		if (reloads == myFixedStatesCheckedAt)
			return;
		myFixedStatesCheckedAt = reloads;
		for (FixedStateSource& source : myFixedStateSources)
		{
			bool behind = false;
			for (size_t i = 0; i < 3; ++i)
				if (source.myShaders[i] && source.myShaders[i]->GetShader().myBytecode != source.myBuiltFrom[i])
					behind = true;
			if (!behind)
				continue;
			FixedStateSource fresh = source;
			PipelineState state;
			if (MakeFixedPipelineState(fresh, state))
			{
				// In place: the frame code holds the states by address.
				**source.myState = std::move(state);
				source = std::move(fresh);
				continue;
			}
			fmt::print("Renderer: the pipeline state '{}' keeps the shaders it had\n", FixedPipelineRows[source.myRow].name);
			// Tried again only when a shader changes again.
			for (size_t i = 0; i < 3; ++i)
				if (source.myShaders[i])
					source.myBuiltFrom[i] = source.myShaders[i]->GetShader().myBytecode;
		}
	}

	bool Renderer::CreatePipelineStates()
	{
		for (size_t row = 0; row < FixedPipelineStateCount; ++row)
			if (!CreateFixedPipelineState(row, FixedPipelineRows[row].pixelShader, myPipelineStates[size_t(FixedPipelineRows[row].member)]))
				return false;
		// Without them the passes with shadow lookups light every batch (the
		// same picture, at the cost of a lookup per pixel).
		for (size_t kind = 0; kind < std::size(UnshadowedLightShaders); ++kind)
		{
			const auto& [member, shader] = UnshadowedLightShaders[kind];
			size_t row = 0;
			while (FixedPipelineRows[row].member != member)
				++row;
			if (!CreateFixedPipelineState(row, shader, myUnshadowedLightStates[kind]))
				myUnshadowedLightStates[kind].reset();
		}
		// Made from the ambient pass's row: written, not added.
		size_t ambientRow = 0;
		while (FixedPipelineRows[ambientRow].member != FixedPipelineState::DeferredAmbientLight)
			++ambientRow;
		for (size_t i = 0; i < std::size(AmbientDirectionalShaders); ++i)
			if (!CreateFixedPipelineState(ambientRow, AmbientDirectionalShaders[i], myAmbientDirectionalStates[i]))
				myAmbientDirectionalStates[i].reset();
		// Made from the opaque copy's row, cut by scissor. Without it the
		// cascades' blocks are never current: every point is filtered.
		size_t copyRow = 0;
		while (FixedPipelineRows[copyRow].member != FixedPipelineState::Resample)
			++copyRow;
		if (!CreateFixedPipelineState(copyRow, "CascadeMinima_PS", myCascadeMinimaState, true))
			myCascadeMinimaState.reset();
		return true;
	}

	const PipelineState* Renderer::GetPipelineState(FixedPipelineState aState) const
	{
		return aState < FixedPipelineState::Count ? myPipelineStates[size_t(aState)].get() : nullptr;
	}
}
