#pragma once
// The renderer's fixed pipeline states (shadows, deferred lights,
// post-processing) and the built-in shaders it keeps loaded.
#include <cstddef>
#include <cstdint>

namespace Korvel
{
	// In the order the renderer holds them; creation follows its own table.
	enum class FixedPipelineState : uint8_t
	{
		Shadow,
		DeferredAmbientLight,
		DeferredDirectionalLight,
		DeferredPointLight,
		DeferredSpotLight,
		Effects,
		Luminance,
		Resample,
		ResampleAdditive,
		GaussianBlurHorizontal,
		GaussianBlurVertical,
		Bloom,
		SSAO,
		SSAOBlurHorizontal,
		SSAOBlurVertical,
		FXAA,
		Video,
		TonemapLottes,
		TonemapACES,
		TonemapUnreal,
		TonemapLinear,
		RenderPassDebug,
		Transition,
		BloomPresence,
		TonemapLottesNoBloom,
		TonemapACESNoBloom,
		TonemapUnrealNoBloom,
		TonemapLinearNoBloom,
		Count,
	};

	constexpr size_t FixedPipelineStateCount = static_cast<size_t>(FixedPipelineState::Count);

	// The forms of the merged first lighting pass (the ambient light with the
	// first batch's directional lights): the bits of an index into its
	// shaders and pipeline states.
	namespace AmbientDirectionalForm
	{
		constexpr size_t WithoutCascades = 1;
		// Also the batch's point lights, listed after the directional ones.
		constexpr size_t WithPointLights = 2;
		// One fixed lookup of an environment map of one colour.
		constexpr size_t FlatEnvironment = 4;
		constexpr size_t Count = 8;
	}

	// The shaders fetched (and so compiled) at start-up, in fetch order.
	constexpr size_t PreloadedShaderCount = 43;
	extern const char* const PreloadedShaderNames[PreloadedShaderCount];
}
