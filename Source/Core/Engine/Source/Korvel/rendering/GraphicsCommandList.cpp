/*
 * Records draw work into a deferred context that GraphicsDevice::CreateCommandList attaches to a
 * list. Begin resets the list for recording, the Set, Bind, Clear and Draw calls record into it,
 * and Finish closes it into myFinishedList. Every recording call goes through RequireRecording, so
 * it needs a context and no finished list; after Finish, only Begin makes the list recordable
 * again. The list also holds a PSO override that SetPSO mixes into each state, the last bytes
 * written to each small buffer, and an optional annotation log.
 */
#include "Korvel/rendering/GraphicsCommandList.h"

#include "Korvel/rendering/GraphicsDevice.h"

#include <fmt/format.h>

#include <cstring>

namespace Korvel
{
	namespace
	{
		// Compute is left out, so most bind calls ignore a compute bit; BindGBufferResources lists
		// its own stages and includes compute.
		constexpr Gfx::ShaderStage DrawStages[] = {Gfx::ShaderStage::Vertex, Gfx::ShaderStage::Geometry, Gfx::ShaderStage::Pixel};

		// Maps one stage to its bit in a ShaderStageMask value; a stage outside the four yields
		// false.
		bool HasStage(uint32_t aMask, Gfx::ShaderStage aStage)
		{
			switch (aStage)
			{
			case Gfx::ShaderStage::Vertex: return (aMask & ShaderStageMask::Vertex) != 0;
			case Gfx::ShaderStage::Geometry: return (aMask & ShaderStageMask::Geometry) != 0;
			case Gfx::ShaderStage::Pixel: return (aMask & ShaderStageMask::Pixel) != 0;
			case Gfx::ShaderStage::Compute: return (aMask & ShaderStageMask::Compute) != 0;
			}
			return false;
		}
	}

	RHICommandList::~RHICommandList() = default;

	bool GraphicsDevice::CreateCommandList(std::string_view aName, GraphicsCommandList& aList)
	{
		// A second call on the same list is a broken precondition instead of a silent replacement
		// of the context.
		if (aList.myContext)
			BrokenPrecondition("CreateCommandList on a list that already has a context");
		aList.myContext = myDevice->CreateDeferredContext();
		if (!aList.myContext)
			return false;
		aList.myContext->SetDebugName(fmt::format("{}_GCTX", aName));
		aList.myName = aName;
		return true;
	}

	// Called first by every recording method, so a misuse is reported under the caller's own
	// operation name.
	void RHICommandList::RequireRecording(const char* aOperation) const
	{
		if (!myContext)
			BrokenPrecondition(fmt::format("{} on a command list without a context", aOperation));
		if (myFinishedList)
			BrokenPrecondition(fmt::format("{} on the finished command list '{}'", aOperation, myName));
	}

	void RHICommandList::Begin()
	{
		// Dropping the finished list is what lets RequireRecording pass again. The write cache is
		// cleared because the next recording starts with no uploads made.
		myFinishedList.reset();
		myLastWrites.clear();
		ClearPSOOverride();
		if (myContext)
			myContext->ClearState();
	}

	bool RHICommandList::Finish()
	{
		if (!myContext)
			return false;
		// The old list is dropped before finishing, so a failed finish leaves no finished list and
		// returns false.
		myFinishedList.reset();
		myLastWrites.clear();
		std::shared_ptr<Gfx::CommandList> list;
		if (myContext->FinishCommandList(false, list) && list)
		{
			list->SetDebugName(fmt::format("{}_CMD", myName));
			myFinishedList = std::move(list);
		}
		return myFinishedList != nullptr;
	}

	void RHICommandList::SetPSO(const PipelineState& aState)
	{
		RequireRecording("SetPSO");
		if (aState.myName.empty())
			BrokenPrecondition("SetPSO with a pipeline state that has no name");
		// Returns a reference to the override's member when its bit is set and to the state's own
		// member otherwise, so no shared_ptr is copied.
		auto pick = [this](uint32_t aBit, const auto& aOwn, const auto& aOverride) -> const auto& {
			return (myOverrideFlags & aBit) ? aOverride : aOwn;
		};
		const std::shared_ptr<Gfx::Shader>& vertexShader = pick(PSOOverrideFlags::VertexShader, aState.myVertexShader, myOverride.myVertexShader);
		const std::shared_ptr<Gfx::Shader>& pixelShader = pick(PSOOverrideFlags::PixelShader, aState.myPixelShader, myOverride.myPixelShader);
		const std::shared_ptr<Gfx::Shader>& geometryShader = pick(PSOOverrideFlags::GeometryShader, aState.myGeometryShader, myOverride.myGeometryShader);
		const std::shared_ptr<Gfx::RasterizerState>& rasterizer = pick(PSOOverrideFlags::RasterizerState, aState.myRasterizerState, myOverride.myRasterizerState);
		const std::shared_ptr<Gfx::BlendState>& blend = pick(PSOOverrideFlags::BlendState, aState.myBlendState, myOverride.myBlendState);
		// One flag covers the depth-stencil state and the stencil reference together. The input
		// layout and topology always come from aState.
		const bool depthOverride = (myOverrideFlags & PSOOverrideFlags::DepthStencilState) != 0;
		const std::shared_ptr<Gfx::DepthStencilState>& depthStencil = depthOverride ? myOverride.myDepthStencilState : aState.myDepthStencilState;
		const uint32_t stencilReference = depthOverride ? myOverride.myStencilReference : aState.myStencilReference;
		const auto topology = static_cast<Gfx::PrimitiveTopology>(aState.myTopology);

		Gfx::PipelineBinding binding;
		binding.vertexShader = vertexShader.get();
		binding.pixelShader = pixelShader.get();
		binding.geometryShader = geometryShader.get();
		binding.rasterizer = rasterizer.get();
		binding.blend = blend.get();
		// The blend factor is fixed at 1, 0, 0, 0 and the sample mask at all bits, so
		// IsPipelineBound compares the same values that are set below.
		binding.blendFactor[0] = 1.0f;
		binding.blendFactor[1] = binding.blendFactor[2] = binding.blendFactor[3] = 0.0f;
		binding.sampleMask = 0xFFFFFFFFu;
		binding.depthStencil = depthStencil.get();
		binding.stencilRef = stencilReference;
		binding.layout = aState.myInputLayout.get();
		binding.topology = topology;
		// Setting what the list already binds would record nothing but the
		// marker; the marker goes with it, so repeated binds cost nothing.
		// The log keeps every set the frame asks for, also the elided ones, so
		// it shows the frame's structure rather than what reaches the GPU.
		if (myAnnotationLog)
			myAnnotationLog->push_back("Set PSO: " + aState.myName);
		Gfx::Context& c = *myContext;
		if (c.IsPipelineBound(binding))
			return;

		c.SetMarker("Set PSO: ", aState.myName);
		c.SetShader(Gfx::ShaderStage::Vertex, vertexShader);
		c.SetShader(Gfx::ShaderStage::Pixel, pixelShader);
		c.SetShader(Gfx::ShaderStage::Geometry, geometryShader);
		c.SetRasterizerState(rasterizer);
		c.SetBlendState(blend, binding.blendFactor, binding.sampleMask);
		c.SetDepthStencilState(depthStencil, stencilReference);
		c.SetInputLayout(aState.myInputLayout);
		c.SetPrimitiveTopology(topology);
	}

	void RHICommandList::SetPSOOverride(const PipelineState& aState, uint32_t aFlags)
	{
		// The whole state is copied, so later changes to aState do not reach the override.
		myOverride = aState;
		myOverrideFlags = aFlags;
	}

	// Only the flags change; the state kept by the last SetPSOOverride is reused, so parts of it
	// can be switched on and off without copying it again.
	void RHICommandList::SetPSOOverrideFlags(uint32_t aFlags) { myOverrideFlags = aFlags; }

	void RHICommandList::ClearPSOOverride()
	{
		myOverride = PipelineState{};
		myOverrideFlags = 0;
	}

	void RHICommandList::SetRenderTarget(const Texture* aColor, const Texture* aDepth)
	{
		RequireRecording("SetRenderTarget");
		std::shared_ptr<Gfx::RenderTargetView> color = aColor ? aColor->myRenderTargetView : nullptr;
		myContext->SetRenderTargets(1, &color, aDepth ? aDepth->myDepthStencilView : nullptr);
		// The viewport follows the colour target, then the depth target. With neither, it is empty
		// with a depth range of 0 to 1.
		const Gfx::Viewport viewport = aColor ? aColor->myViewport
			: aDepth ? aDepth->myViewport : Gfx::Viewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
		myContext->SetViewports(1, &viewport);
	}

	void RHICommandList::SetGBufferTargets(const GBuffer* aGBuffer, const Texture* aDepth, uint32_t aTargets)
	{
		RequireRecording("SetGBufferTargets");
		std::shared_ptr<Gfx::RenderTargetView> views[GBuffer::TargetCount];
		// All seven slots are always set, and an unselected slot gets a null view. Example:
		// aTargets 0b101 binds slots 0 and 2 and unbinds the other five.
		if (aGBuffer)
			for (uint32_t i = 0; i < GBuffer::TargetCount; ++i)
				if (aTargets & (1u << i))
					views[i] = aGBuffer->myTargets[i].myRenderTargetView;
		myContext->SetRenderTargets(GBuffer::TargetCount, views, aDepth ? aDepth->myDepthStencilView : nullptr);
		const Gfx::Viewport viewport = aGBuffer ? aGBuffer->myViewport
			: aDepth ? aDepth->myViewport : Gfx::Viewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
		myContext->SetViewports(1, &viewport);
	}

	void RHICommandList::SetPassBounds(const Texture& aTarget, const Gfx::Rect& aScissor, float aDepth)
	{
		RequireRecording("SetPassBounds");
		Gfx::Viewport viewport = aTarget.myViewport;
		// With min and max depth equal, the viewport maps every fragment of the pass to aDepth.
		viewport.minDepth = viewport.maxDepth = aDepth;
		myContext->SetViewports(1, &viewport);
		myContext->SetScissorRects(1, &aScissor);
	}

	void RHICommandList::ClearRenderTarget(const Texture& aTexture)
	{
		RequireRecording("ClearRenderTarget");
		myContext->ClearRenderTargetView(aTexture.myRenderTargetView, aTexture.myClearColor);
	}

	void RHICommandList::ClearDepthStencil(const Texture& aTexture)
	{
		RequireRecording("ClearDepthStencil");
		// Depth is cleared to 1 and stencil to 0.
		myContext->ClearDepthStencilView(aTexture.myDepthStencilView, Gfx::ClearDepth | Gfx::ClearStencil, 1.0f, 0);
	}

	void RHICommandList::ClearDepthStencil(const Texture& aTexture, const Gfx::Rect& aArea)
	{
		RequireRecording("ClearDepthStencil");
		myContext->ClearDepthStencilView(aTexture.myDepthStencilView, Gfx::ClearDepth | Gfx::ClearStencil, 1.0f, 0, aArea);
	}

	void RHICommandList::SetDepthTargetArea(const Texture& aDepth, const Gfx::Rect& aArea)
	{
		RequireRecording("SetDepthTargetArea");
		// The null colour view unbinds any colour target, so only depth is written.
		std::shared_ptr<Gfx::RenderTargetView> color;
		myContext->SetRenderTargets(1, &color, aDepth.myDepthStencilView);
		const Gfx::Viewport viewport{float(aArea.left), float(aArea.top), float(aArea.right - aArea.left), float(aArea.bottom - aArea.top),
			0.0f, 1.0f};
		myContext->SetViewports(1, &viewport);
	}

	void RHICommandList::SetScissor(const Gfx::Rect& aArea)
	{
		RequireRecording("SetScissor");
		myContext->SetScissorRects(1, &aArea);
	}

	void RHICommandList::ClearGBuffer(const GBuffer& aGBuffer, uint32_t aTargets)
	{
		RequireRecording("ClearGBuffer");
		// G-buffer targets are always cleared to zero and do not use a texture's clear colour.
		const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		for (uint32_t i = 0; i < GBuffer::TargetCount; ++i)
			if (aTargets & (1u << i))
				myContext->ClearRenderTargetView(aGBuffer.myTargets[i].myRenderTargetView, zero);
	}

	void RHICommandList::BindShaderResources(const Texture* const* aTextures, uint32_t aCount, uint32_t aFirstRegister,
		uint32_t aStages)
	{
		RequireRecording("BindShaderResources");
		// Texture i goes to register aFirstRegister + i, and a null entry unbinds that register.
		for (uint32_t i = 0; i < aCount; ++i)
			BindShaderResource(aTextures[i], aFirstRegister + i, aStages);
	}

	void RHICommandList::BindShaderResource(const Texture* aTexture, uint32_t aRegister, uint32_t aStages)
	{
		RequireRecording("BindShaderResource");
		const std::shared_ptr<Gfx::ShaderResourceView> view = aTexture ? aTexture->myShaderResourceView : nullptr;
		for (Gfx::ShaderStage stage : DrawStages)
			if (HasStage(aStages, stage))
				myContext->SetShaderResources(stage, aRegister, 1, &view);
	}

	void RHICommandList::BindGBufferResources(const GBuffer& aGBuffer, uint32_t aFirstRegister, uint32_t aStages)
	{
		RequireRecording("BindGBufferResources");
		std::shared_ptr<Gfx::ShaderResourceView> views[GBuffer::TargetCount];
		for (uint32_t i = 0; i < GBuffer::TargetCount; ++i)
			views[i] = aGBuffer.myTargets[i].myShaderResourceView;
		for (Gfx::ShaderStage stage : {Gfx::ShaderStage::Vertex, Gfx::ShaderStage::Geometry, Gfx::ShaderStage::Pixel, Gfx::ShaderStage::Compute})
			if (HasStage(aStages, stage))
				myContext->SetShaderResources(stage, aFirstRegister, GBuffer::TargetCount, views);
	}

	void RHICommandList::BindSamplers(const Sampler* aSamplers, uint32_t aCount, uint32_t aFirstSlot, uint32_t aStages)
	{
		RequireRecording("BindSamplers");
		std::vector<std::shared_ptr<Gfx::SamplerState>> states(aCount);
		for (uint32_t i = 0; i < aCount; ++i)
			states[i] = aSamplers[i].myState;
		for (Gfx::ShaderStage stage : DrawStages)
			if (HasStage(aStages, stage))
				myContext->SetSamplers(stage, aFirstSlot, aCount, states.data());
	}

	void RHICommandList::BindConstantBuffer(const Buffer& aBuffer, uint32_t aRegister, uint32_t aStages)
	{
		RequireRecording("BindConstantBuffer");
		for (Gfx::ShaderStage stage : DrawStages)
			if (HasStage(aStages, stage))
				myContext->SetConstantBuffers(stage, aRegister, 1, &aBuffer.myBuffer);
	}

	bool RHICommandList::UpdateBuffer(Buffer& aBuffer, const void* aData, size_t aSize)
	{
		RequireRecording("UpdateBuffer");
		// Fails on a missing or kind-None buffer, or on more bytes than the buffer holds; nothing
		// is written in those cases.
		if (!aBuffer.myBuffer || aBuffer.myKind == BufferKind::None || aBuffer.mySize < aSize)
			return false;
		// Within one list the buffer holds what the list last wrote to it
		// (lists run whole, one after another), so the same bytes again need
		// no upload; a larger buffer is not worth comparing.
		constexpr size_t ComparedBytes = 16384;
		const uint8_t* bytes = static_cast<const uint8_t*>(aData);
		// Example: 64 identical bytes written twice in one recording return true the second time
		// without a Map. A 20000-byte write is never cached, and an empty one is never compared.
		const bool compared = aSize > 0 && aSize <= ComparedBytes;
		if (compared)
		{
			const auto found = myLastWrites.find(aBuffer.myBuffer);
			if (found != myLastWrites.end() && found->second.size() == aSize && std::memcmp(found->second.data(), bytes, aSize) == 0)
				return true;
		}
		// The entry is erased before mapping, so a failed Map leaves no stale bytes that could
		// skip a later upload.
		myLastWrites.erase(aBuffer.myBuffer);
		Gfx::MappedSubresource mapped;
		if (!myContext->Map(aBuffer.myBuffer, 0, Gfx::MapType::WriteDiscard, mapped))
			return false;
		if (aSize > 0)
			std::memcpy(mapped.data, aData, aSize);
		if (compared)
			myLastWrites[aBuffer.myBuffer].assign(bytes, bytes + aSize);
		myContext->Unmap(aBuffer.myBuffer, 0);
		return true;
	}

	void RHICommandList::SetVertexBuffers(const Buffer* aVertexBuffer, const Buffer* aInstanceBuffer)
	{
		RequireRecording("SetVertexBuffers");
		std::shared_ptr<Gfx::Buffer> buffers[2];
		uint32_t strides[2] = {0, 0};
		const uint32_t offsets[2] = {0, 0};
		// The instance buffer is bound only together with a vertex buffer. Both slots are always
		// set, so a null argument clears what was bound before.
		if (aVertexBuffer)
		{
			buffers[0] = aVertexBuffer->myBuffer;
			strides[0] = uint32_t(aVertexBuffer->myStride);
			if (aInstanceBuffer)
			{
				buffers[1] = aInstanceBuffer->myBuffer;
				strides[1] = 64; // one instance world matrix
			}
		}
		myContext->SetVertexBuffers(0, 2, buffers, strides, offsets);
	}

	void RHICommandList::SetIndexBuffer(const Buffer& aBuffer)
	{
		RequireRecording("SetIndexBuffer");
		// Indices are always read as 32-bit unsigned, starting at byte 0.
		myContext->SetIndexBuffer(aBuffer.myBuffer, Gfx::Format::R32_Uint, 0);
	}

	void RHICommandList::CopyTexture(const Texture& aSource, Texture& aDestination)
	{
		RequireRecording("CopyTexture");
		myContext->CopyResource(aDestination.myTexture, aSource.myTexture);
	}

	void RHICommandList::CopyTextureRegion(const Texture& aSource, Texture& aDestination, uint32_t aX, uint32_t aY,
		uint32_t aWidth, uint32_t aHeight)
	{
		RequireRecording("CopyTextureRegion");
		// The box is half-open: x 10 with width 5 copies columns 10 to 14 of mip 0. They land at
		// the destination's origin, not at (aX, aY).
		const Gfx::Box box{aX, aY, 0, aX + aWidth, aY + aHeight, 1};
		myContext->CopySubresourceRegion(aDestination.myTexture, 0, 0, 0, 0, aSource.myTexture, 0, &box);
	}

	void RHICommandList::Draw(uint32_t aVertexCount, uint32_t aFirstVertex)
	{
		RequireRecording("Draw");
		myContext->Draw(aVertexCount, aFirstVertex);
	}

	void RHICommandList::DrawIndexed(uint32_t aIndexCount, uint32_t aFirstIndex)
	{
		RequireRecording("DrawIndexed");
		// The base vertex is always 0.
		myContext->DrawIndexed(aIndexCount, aFirstIndex, 0);
	}

	void RHICommandList::DrawIndexedInstanced(uint32_t aIndexCount, uint32_t aFirstIndex, uint32_t aInstanceCount,
		uint32_t aFirstInstance)
	{
		RequireRecording("DrawIndexedInstanced");
		// The context takes the instance count before the first index, so the arguments are
		// reordered here.
		myContext->DrawIndexedInstanced(aIndexCount, aInstanceCount, aFirstIndex, 0, aFirstInstance);
	}

	// GL debug groups take UTF-8 as it is, so the texts need no conversion.
	void RHICommandList::BeginQuery(uint32_t aSlot)
	{
		RequireRecording("BeginQuery");
		myContext->BeginQuery(aSlot);
	}

	void RHICommandList::EndQuery(uint32_t aSlot)
	{
		RequireRecording("EndQuery");
		myContext->EndQuery(aSlot);
	}

	void RHICommandList::SetPredication(uint32_t aSlot, bool aDrawWhenPassed)
	{
		RequireRecording("SetPredication");
		myContext->SetPredication(aSlot, aDrawWhenPassed);
	}

	void RHICommandList::ClearPredication()
	{
		RequireRecording("ClearPredication");
		myContext->ClearPredication();
	}

	void RHICommandList::BeginEvent(const char* aName)
	{
		RequireRecording("BeginEvent");
		// A null name is recorded and logged as an empty string; each BeginEvent needs a matching
		// EndEvent, which logs "end".
		myContext->BeginEvent(aName ? aName : "");
		if (myAnnotationLog)
			myAnnotationLog->push_back(aName ? aName : "");
	}

	void RHICommandList::EndEvent()
	{
		RequireRecording("EndEvent");
		myContext->EndEvent();
		if (myAnnotationLog)
			myAnnotationLog->push_back("end");
	}

	void RHICommandList::SetMarker(const char* aText)
	{
		RequireRecording("SetMarker");
		myContext->SetMarker(aText ? aText : "");
		if (myAnnotationLog)
			myAnnotationLog->push_back(aText ? aText : "");
	}
}
