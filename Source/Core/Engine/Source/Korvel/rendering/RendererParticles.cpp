// Particles: drawn after the forward pass into "HDRBuffer", testing against
// the main depth buffer (so opaque geometry hides them) while a copy of that
// depth at t21 lets soft particles fade where they meet a surface.
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"

#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/particles/ParticleSystem.h>

namespace Korvel
{
	namespace
	{
		EmitterBufferData MakeEmitterData(const Emitter& aEmitter)
		{
			EmitterBufferData data;
			data.mySheetTiles[0] = aEmitter.SheetTiles[0];
			data.mySheetTiles[1] = aEmitter.SheetTiles[1];
			data.mySoftness = aEmitter.SoftParticlesSoftness;
			data.myUseSoftParticles = aEmitter.UseSoftParticles ? 1u : 0u;
			data.myUseChannelMask = aEmitter.UseChannelMask ? 1u : 0u;
			data.myAdditive = aEmitter.BlendMode == EmitterBlendMode::Additive ? 1u : 0u;
			data.myUsePosterization = aEmitter.UsePosterization ? 1u : 0u;
			data.myPosterizationSteps = aEmitter.PosterizationSteps;
			data.myPosterizationFade = aEmitter.PosterizationFade;
			return data;
		}
	}

	void Renderer::RenderParticles(RenderQueue& aQueue, GraphicsCommandList& aList)
	{
		aList.BeginEvent("Particles");
		aList.SetRenderTarget(nullptr, nullptr);
		aList.CopyTexture(myDepthBuffer, myFullPassDepth);
		aList.BindShaderResource(&myFullPassDepth, 21, ShaderStageMask::Pixel);
		aList.SetRenderTarget(GetTarget("HDRBuffer"), &myDepthBuffer);
		// Farthest first, as the queue ordered them.
		for (ParticleSystem* system : aQueue.GetParticleSystems())
			DrawParticleSystem(*system, aList);
		aList.EndEvent();
	}

	void Renderer::DrawParticleSystem(ParticleSystem& aSystem, GraphicsCommandList& aList)
	{
		Buffer& vertices = aSystem.GetVertexBuffer();
		if (aSystem.GetEmitters().empty() || vertices.mySize == 0)
			return;
		// A buffer smaller than the vertices (its growth failed) refuses the write.
		if (!aList.UpdateBuffer(vertices, aSystem.GetVertexData().data(), size_t(aSystem.GetVertexCount()) * sizeof(ParticleVertex)))
			return;
		static const Buffer noIndices;
		aList.SetVertexBuffers(&vertices, nullptr);
		aList.SetIndexBuffer(noIndices);
		ObjectBufferData object;
		object.myObjectId = -1;
		object.myMaterialIndex = -1;
		WriteObjectBuffer(object, ShaderStageMask::Vertex | ShaderStageMask::Pixel, aList);

		uint32_t first = 0;
		for (const std::shared_ptr<Emitter>& emitter : aSystem.GetEmitters())
		{
			if (!emitter)
				continue;
			const uint32_t count = emitter->VertexCount;
			if (count == 0)
				continue;
			// Counts that overrun the vertices written would read past them.
			if (uint64_t(first) + count > aSystem.GetVertexCount())
				break;
			const EmitterBufferData data = MakeEmitterData(*emitter);
			UpdateConstantBuffer(aList, uint8_t(ConstantBufferSlot::Emitter), &data, sizeof(data), 10,
				ShaderStageMask::Geometry | ShaderStageMask::Pixel);
			// A material whose pipeline could not be built (its load said so)
			// draws nothing; its vertices are still skipped.
			if (emitter->Material && !emitter->Material->GetMaterial().GetPipelineState().myName.empty())
			{
				BindMaterial(emitter->Material->GetMaterial(), aList);
				aList.Draw(count, first);
			}
			first += count;
		}
	}
}
