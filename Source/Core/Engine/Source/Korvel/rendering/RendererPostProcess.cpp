// The post-processing chain, from the lit scene in "HDRBuffer" to the output
// target: luminance, bloom (blurred at quarter size and mixed with the last
// frame's bloom), tone mapping, FXAA, the transition pass and, where the
// passes leave the scene in "HDRBuffer", the final copy.
// A debug view replaces the end of the chain with one G-buffer channel or the
// ambient occlusion, named on screen.
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/TextMesh.h"

#include <string_view>
#include <utility>

namespace Korvel
{
	namespace
	{
		constexpr FixedPipelineState TonemapStates[3] = {FixedPipelineState::TonemapLottes, FixedPipelineState::TonemapACES,
			FixedPipelineState::TonemapUnreal};
		constexpr FixedPipelineState TonemapNoBloomStates[3] = {FixedPipelineState::TonemapLottesNoBloom,
			FixedPipelineState::TonemapACESNoBloom, FixedPipelineState::TonemapUnrealNoBloom};

		// The GPU-side answer whether this frame has any bloom.
		constexpr uint32_t BloomQuerySlot = 0;

		// The debug views after the G-buffer targets and the SSAO copy: the
		// lit scene, where the directional light's shadows show.
		constexpr uint32_t DebugSceneRegister = 8;
	}

	void Renderer::Resample(const Texture* aSource, const Texture* aTarget, GraphicsCommandList& aList)
	{
		aList.SetRenderTarget(aTarget, nullptr);
		SetFixedPSO(FixedPipelineState::Resample, aList);
		aList.BindShaderResource(aSource, 0, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
	}

	// Draws aSource and aBloom through the tone mapper of the current mode
	// into aTarget: "Tonemap_Linear_PSO" with its pixel shader replaced by the
	// mode's. The bloom chain leaves a GPU-side answer whether its bloom has
	// any colour; without, the "_NoBloom" forms read the scene alone.
	void Renderer::DrawTonemapped(const Texture* aSource, const Texture* aBloom, const Texture* aTarget, GraphicsCommandList& aList)
	{
		auto draw = [&](bool aWithBloom) {
			const FixedPipelineState* modes = aWithBloom ? TonemapStates : TonemapNoBloomStates;
			if (myTonemapMode < 3)
				if (const PipelineState* tonemap = GetPipelineState(modes[myTonemapMode]))
					aList.SetPSOOverride(*tonemap, PSOOverrideFlags::PixelShader);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			aList.SetRenderTarget(aTarget, nullptr);
			SetFixedPSO(aWithBloom ? FixedPipelineState::TonemapLinear : FixedPipelineState::TonemapLinearNoBloom, aList);
			aList.BindShaderResource(aSource, 0, ShaderStageMask::Pixel);
			if (aWithBloom)
				aList.BindShaderResource(aBloom, 1, ShaderStageMask::Pixel);
			FullScreenDraw(aList);
			aList.ClearPSOOverride();
			aList.BindShaderResource(nullptr, 1, ShaderStageMask::Pixel);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		};
		if (aBloom == nullptr)
		{
			draw(false);
			return;
		}
		aList.SetPredication(BloomQuerySlot, true);
		draw(true);
		aList.SetPredication(BloomQuerySlot, false);
		draw(false);
		aList.ClearPredication();
	}

	void Renderer::RenderBloom(GraphicsCommandList& aList)
	{
		Texture* quarter = GetTarget("QuarterScreenBuffer");
		Texture* quarter2 = GetTarget("QuarterScreenBuffer2");
		Texture* bloom = GetTarget("BloomBuffer");
		Texture* lastBloom = GetTarget("LastFrameBloomBuffer");
		Texture* half = GetTarget("HalfScreenBuffer");

		// Whether this frame's bloom has any colour: this frame's bright parts
		// or the last frame's blurred ones anywhere. The passes after it run
		// only then (a GPU-side answer, waited for there), and read no bloom
		// otherwise; this frame's blur is then black, as the next frame reads it.
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(quarter2, nullptr);
		SetFixedPSO(FixedPipelineState::BloomPresence, aList);
		aList.BindShaderResource(quarter, 0, ShaderStageMask::Pixel);
		aList.BindShaderResource(lastBloom, 1, ShaderStageMask::Pixel);
		aList.BeginQuery(BloomQuerySlot);
		FullScreenDraw(aList);
		aList.EndQuery(BloomQuerySlot);
		aList.BindShaderResource(nullptr, 1, ShaderStageMask::Pixel);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.ClearRenderTarget(*bloom);
		aList.SetPredication(BloomQuerySlot, true);

		// The bright parts, at a quarter of the size, blurred along x then y;
		// each pass covers its whole target, so nothing is cleared first.
		aList.SetRenderTarget(quarter2, nullptr);
		SetFixedPSO(FixedPipelineState::GaussianBlurHorizontal, aList);
		aList.BindShaderResource(quarter, 0, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(bloom, nullptr);
		SetFixedPSO(FixedPipelineState::GaussianBlurVertical, aList);
		aList.BindShaderResource(quarter2, 0, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);

		// Mixed with the last frame's up at half size, where the scene reads
		// it through the bilinear filter: the bilinear reads and the mix are
		// both linear, so this is the mix of two full-size bloom pictures
		// without drawing them.
		aList.SetRenderTarget(half, nullptr);
		SetFixedPSO(FixedPipelineState::Bloom, aList);
		aList.BindShaderResource(bloom, 0, ShaderStageMask::Pixel);
		aList.BindShaderResource(lastBloom, 1, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.ClearPredication();
		aList.BindShaderResource(nullptr, 1, ShaderStageMask::Pixel);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);

		// This frame's blurred bloom is the next one's last; never cleared
		// but by overlay frames.
		NamedTarget* current = nullptr;
		NamedTarget* last = nullptr;
		for (NamedTarget& target : myTargets)
		{
			if (std::string_view(target.myName) == "BloomBuffer")
				current = &target;
			else if (std::string_view(target.myName) == "LastFrameBloomBuffer")
				last = &target;
		}
		if (current && last)
			std::swap(current->myTexture, last->myTexture);
	}

	bool Renderer::TransitionShows() const
	{
		// The shader's own terms at its inputs; a value that is not a number
		// keeps the pass.
		const GameBufferData& game = myGameBufferData;
		const float now = myFrameTotalTime;
		const bool hurt = !(game.myDamageTime <= 0.0f || 1.0f - (now - game.myDamageTime) <= 0.0f);
		const bool interaction = !(game.myInteractionTime <= 0.0f || 1.0f - (now - game.myInteractionTime) * 2.0f <= 0.0f);
		const bool alerted = !(game.myAlertState <= 0.0f);
		const bool fading = !(game.myFadeValue >= 1.0f);
		return hurt || interaction || alerted || fading;
	}

	void Renderer::RenderDebugView(GraphicsCommandList& aList)
	{
		const int32_t view[4] = {int32_t(myDebugView), 0, 0, 0};
		UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::RenderPassDebug), view, sizeof(view), 8, ShaderStageMask::Pixel);
		Texture* debug = GetTarget("RenderPassDebug");
		Texture* full = GetTarget("FullScreenBuffer");
		aList.SetRenderTarget(debug, nullptr);
		aList.BindGBufferResources(myGBuffer, 0, ShaderStageMask::Pixel);
		aList.BindShaderResource(GetTarget("Debug_SSAOBuffer"), 7, ShaderStageMask::Pixel);
		aList.BindShaderResource(GetTarget("HDRBuffer"), DebugSceneRegister, ShaderStageMask::Pixel);
		SetFixedPSO(FixedPipelineState::RenderPassDebug, aList);
		FullScreenDraw(aList);
		aList.BindShaderResource(nullptr, DebugSceneRegister, ShaderStageMask::Pixel);

		// Albedo is a colour: shown through the chosen tone mapper.
		if (myDebugView == DebugView::Albedo)
		{
			Resample(debug, full, aList);
			DrawTonemapped(full, nullptr, debug, aList);
		}

		Resample(debug, &myBackBuffer, aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		if (myDebugText)
			DrawText(*myDebugText, aList);
	}

	bool Renderer::RenderPostProcessing(GraphicsCommandList& aList)
	{
		PassRegion region(aList, "Post-processing");
		Texture* hdr = GetTarget("HDRBuffer");
		Texture* full = GetTarget("FullScreenBuffer");

		// The tone mapper adds the bloom as it reads the scene; without one
		// (or for the debug views, which show the lit scene) the bloom is
		// added onto the scene.
		const bool tonemap = myTonemapMode != 3;
		const bool bloomInTonemap = tonemap && myDebugView == DebugView::None;
		{
			// The bright parts at a quarter of the size, for the bloom alone.
			PassRegion luminance(aList, "Luminance");
			if (myBloom)
			{
				aList.SetRenderTarget(GetTarget("QuarterScreenBuffer"), nullptr);
				SetFixedPSO(FixedPipelineState::Luminance, aList);
				aList.BindShaderResource(hdr, 0, ShaderStageMask::Pixel);
				FullScreenDraw(aList);
			}
		}

		const Texture* bloom = nullptr;
		if (myBloom)
		{
			PassRegion bloomRegion(aList, "Bloom");
			RenderBloom(aList);
			bloom = GetTarget("HalfScreenBuffer");
			if (!bloomInTonemap)
			{
				aList.SetRenderTarget(hdr, nullptr);
				SetFixedPSO(FixedPipelineState::ResampleAdditive, aList);
				aList.BindShaderResource(bloom, 0, ShaderStageMask::Pixel);
				aList.SetPredication(BloomQuerySlot, true);
				FullScreenDraw(aList);
				aList.ClearPredication();
				aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			}
		}

		if (myDebugView != DebugView::None)
		{
			PassRegion debug(aList, "Debug view");
			RenderDebugView(aList);
			return false;
		}

		// With both on, the tone mapper writes the scene in 8 bits for the
		// anti-aliasing, which draws it straight into the output: no copies.
		// Otherwise the scene ends in "HDRBuffer" as each pass leaves it.
		const bool fxaaFromToneMapped = tonemap && myFXAA;
		Texture* picture = hdr;
		if (tonemap)
		{
			PassRegion tonemapRegion(aList, "Tone mapping");
			if (fxaaFromToneMapped)
				DrawTonemapped(hdr, bloom, GetTarget("ToneMappedBuffer"), aList);
			else
			{
				Resample(hdr, full, aList);
				DrawTonemapped(full, bloom, hdr, aList);
			}
		}

		if (myFXAA)
		{
			PassRegion fxaa(aList, "FXAA");
			const Texture* source = full;
			if (fxaaFromToneMapped)
			{
				source = GetTarget("ToneMappedBuffer");
				picture = &myBackBuffer;
			}
			else
				Resample(hdr, full, aList);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			aList.SetRenderTarget(picture, nullptr);
			SetFixedPSO(FixedPipelineState::FXAA, aList);
			aList.BindShaderResource(source, 0, ShaderStageMask::Pixel);
			FullScreenDraw(aList);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		}

		{
			// Works from the Game Buffer alone, blended over the scene; left
			// out while it would blend nothing.
			PassRegion transition(aList, "Transition");
			if (TransitionShows())
			{
				aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
				aList.SetRenderTarget(picture, nullptr);
				SetFixedPSO(FixedPipelineState::Transition, aList);
				FullScreenDraw(aList);
			}
		}

		if (picture != &myBackBuffer)
			Resample(hdr, &myBackBuffer, aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(&myBackBuffer, nullptr);
		return true;
	}
}
