// The post-processing chain, from the lit scene in "HDRBuffer" to the output
// target: luminance, bloom (blurred at quarter size and mixed with the last
// frame's bloom), tone mapping, FXAA, the transition pass and the final copy.
// A debug view replaces the end of the chain with one G-buffer channel or the
// ambient occlusion, named on screen.
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/PassRegion.h"
#include "Korvel/rendering/TextMesh.h"

namespace Korvel
{
	namespace
	{
		constexpr FixedPipelineState TonemapStates[3] = {FixedPipelineState::TonemapLottes, FixedPipelineState::TonemapACES,
			FixedPipelineState::TonemapUnreal};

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

	// Draws aSource through the tone mapper of the current mode into aTarget:
	// "Tonemap_Linear_PSO" with its pixel shader replaced by the mode's.
	void Renderer::DrawTonemapped(const Texture* aSource, const Texture* aTarget, GraphicsCommandList& aList)
	{
		if (myTonemapMode < 3)
			if (const PipelineState* tonemap = GetPipelineState(TonemapStates[myTonemapMode]))
				aList.SetPSOOverride(*tonemap, PSOOverrideFlags::PixelShader);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(aTarget, nullptr);
		SetFixedPSO(FixedPipelineState::TonemapLinear, aList);
		aList.BindShaderResource(aSource, 0, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.ClearPSOOverride();
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
	}

	void Renderer::RenderBloom(GraphicsCommandList& aList)
	{
		Texture* hdr = GetTarget("HDRBuffer");
		Texture* luminance = GetTarget("LuminanceBuffer");
		Texture* half = GetTarget("HalfScreenBuffer");
		Texture* quarter = GetTarget("QuarterScreenBuffer");
		Texture* quarter2 = GetTarget("QuarterScreenBuffer2");
		Texture* lastBloom = GetTarget("LastFrameBloomBuffer");

		// Down to a quarter, blurred along x then y (the blur adds onto
		// cleared targets), and back up to half size.
		Resample(luminance, half, aList);
		Resample(half, quarter, aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(quarter2, nullptr);
		SetFixedPSO(FixedPipelineState::GaussianBlurHorizontal, aList);
		aList.BindShaderResource(quarter, 0, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.ClearRenderTarget(*quarter);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(quarter, nullptr);
		SetFixedPSO(FixedPipelineState::GaussianBlurVertical, aList);
		aList.BindShaderResource(quarter2, 0, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.ClearRenderTarget(*half);
		aList.ClearRenderTarget(*quarter2);
		Resample(quarter, half, aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);

		// This frame's bloom mixed with the last one's, added onto the scene.
		// The bloom pass reads the half-size bloom through the same bilinear
		// sampler a copy up to full size would use, so that copy (a
		// full-screen pass) is left out.
		aList.SetRenderTarget(hdr, nullptr);
		SetFixedPSO(FixedPipelineState::Bloom, aList);
		aList.BindShaderResource(half, 0, ShaderStageMask::Pixel);
		aList.BindShaderResource(lastBloom, 1, ShaderStageMask::Pixel);
		FullScreenDraw(aList);
		aList.BindShaderResource(nullptr, 1, ShaderStageMask::Pixel);

		// Kept for the next frame at full size; never cleared.
		Resample(half, lastBloom, aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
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
		if (myDebugView == 1)
		{
			Resample(debug, full, aList);
			DrawTonemapped(full, debug, aList);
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

		{
			PassRegion luminance(aList, "Luminance");
			aList.SetRenderTarget(GetTarget("LuminanceBuffer"), nullptr);
			SetFixedPSO(FixedPipelineState::Luminance, aList);
			aList.BindShaderResource(hdr, 0, ShaderStageMask::Pixel);
			FullScreenDraw(aList);
		}

		if (myBloom)
		{
			PassRegion bloom(aList, "Bloom");
			RenderBloom(aList);
		}

		if (myDebugView != 0)
		{
			PassRegion debug(aList, "Debug view");
			RenderDebugView(aList);
			return false;
		}

		// With both on, the tone mapper writes straight into the scratch copy
		// the anti-aliasing reads, and the anti-aliasing brings the scene back:
		// two full-screen copies fewer for the same picture.
		const bool tonemapIntoScratch = myTonemapMode != 3 && myFXAA;
		if (myTonemapMode != 3)
		{
			PassRegion tonemap(aList, "Tone mapping");
			if (tonemapIntoScratch)
				DrawTonemapped(hdr, full, aList);
			else
			{
				Resample(hdr, full, aList);
				DrawTonemapped(full, hdr, aList);
			}
		}

		if (myFXAA)
		{
			PassRegion fxaa(aList, "FXAA");
			if (!tonemapIntoScratch)
				Resample(hdr, full, aList);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			aList.SetRenderTarget(hdr, nullptr);
			SetFixedPSO(FixedPipelineState::FXAA, aList);
			aList.BindShaderResource(full, 0, ShaderStageMask::Pixel);
			FullScreenDraw(aList);
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		}

		{
			// Works from the Game Buffer alone, blended over the scene.
			PassRegion transition(aList, "Transition");
			aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
			aList.SetRenderTarget(hdr, nullptr);
			SetFixedPSO(FixedPipelineState::Transition, aList);
			FullScreenDraw(aList);
		}

		Resample(hdr, &myBackBuffer, aList);
		aList.BindShaderResource(nullptr, 0, ShaderStageMask::Pixel);
		aList.SetRenderTarget(&myBackBuffer, nullptr);
		return true;
	}
}
