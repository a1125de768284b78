#pragma once
// The recording interface of every pass: one deferred context, a
// pipeline-state override and annotation regions. Recorded on the main
// thread, finished, then executed by the render thread.
#include "Korvel/rendering/Buffer.h"
#include "Korvel/rendering/GBuffer.h"
#include "Korvel/rendering/PipelineState.h"
#include "Korvel/rendering/Sampler.h"
#include "Korvel/rendering/Texture.h"

#include <Platform/Graphics/Context.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	// Which pieces of the override record replace those of a set pipeline state.
	namespace PSOOverrideFlags
	{
		constexpr uint32_t VertexShader = 0x01;
		constexpr uint32_t PixelShader = 0x02;
		constexpr uint32_t GeometryShader = 0x04;
		constexpr uint32_t RasterizerState = 0x08;
		constexpr uint32_t BlendState = 0x10;
		constexpr uint32_t DepthStencilState = 0x20;
	}

	namespace ShaderStageMask
	{
		constexpr uint32_t Vertex = 0x02;
		constexpr uint32_t Geometry = 0x04;
		constexpr uint32_t Compute = 0x08;
		constexpr uint32_t Pixel = 0x20;
	}

	class RHICommandList
	{
	public:
		RHICommandList() = default;
		virtual ~RHICommandList();
		RHICommandList(const RHICommandList&) = delete;
		RHICommandList& operator=(const RHICommandList&) = delete;

		// Lifecycle. Begin records a reset of the context's state, so a list
		// never depends on what the previous recording left bound, and drops
		// any pipeline-state override.
		void Begin();
		// Returns whether a finished list is now held; without one the frame
		// cannot be executed (the render thread skips it).
		bool Finish();
		bool IsFinished() const { return myFinishedList != nullptr; }

		// Pipeline state.
		void SetPSO(const PipelineState& aState);
		void SetPSOOverride(const PipelineState& aState, uint32_t aFlags);
		void SetPSOOverrideFlags(uint32_t aFlags);
		void ClearPSOOverride();

		// Targets and clears.
		void SetRenderTarget(const Texture* aColor, const Texture* aDepth);
		// aTargets: a bit per G-buffer slot; a slot without its bit is bound
		// as no target, so draws leave it as it was.
		void SetGBufferTargets(const GBuffer* aGBuffer, const Texture* aDepth, uint32_t aTargets = ~0u);
		void ClearRenderTarget(const Texture& aTexture);
		void ClearDepthStencil(const Texture& aTexture);
		// Depth and stencil of aArea alone (pixels, row 0 at the top, right
		// and bottom exclusive): one map of several in a texture.
		void ClearDepthStencil(const Texture& aTexture, const Gfx::Rect& aArea);
		// aDepth as the only target, drawn into aArea alone (the viewport).
		void SetDepthTargetArea(const Texture& aDepth, const Gfx::Rect& aArea);
		// States with the scissor on draw only within aArea (pixels, row 0
		// at the top, right and bottom exclusive).
		void SetScissor(const Gfx::Rect& aArea);
		// To zeros: the targets whose slot bits aTargets has.
		void ClearGBuffer(const GBuffer& aGBuffer, uint32_t aTargets = ~0u);
		// Bounds of the full-screen passes that follow onto aTarget (set after
		// its SetRenderTarget, which puts the full depth range back): they are
		// drawn at depth aDepth (the viewport's depth range pinned there), and
		// states with the scissor on draw only within aScissor (pixels, row 0
		// at the top, right and bottom exclusive).
		void SetPassBounds(const Texture& aTarget, const Gfx::Rect& aScissor, float aDepth);

		// Resources.
		void BindShaderResources(const Texture* const* aTextures, uint32_t aCount, uint32_t aFirstRegister, uint32_t aStages);
		void BindShaderResource(const Texture* aTexture, uint32_t aRegister, uint32_t aStages);
		void BindGBufferResources(const GBuffer& aGBuffer, uint32_t aFirstRegister, uint32_t aStages);
		void BindSamplers(const Sampler* aSamplers, uint32_t aCount, uint32_t aFirstSlot, uint32_t aStages);
		void BindConstantBuffer(const Buffer& aBuffer, uint32_t aRegister, uint32_t aStages);
		bool UpdateBuffer(Buffer& aBuffer, const void* aData, size_t aSize);
		void SetVertexBuffers(const Buffer* aVertexBuffer, const Buffer* aInstanceBuffer);
		void SetIndexBuffer(const Buffer& aBuffer);
		void CopyTexture(const Texture& aSource, Texture& aDestination);
		void CopyTextureRegion(const Texture& aSource, Texture& aDestination, uint32_t aX, uint32_t aY, uint32_t aWidth,
			uint32_t aHeight);

		// Draws (base vertex 0).
		void Draw(uint32_t aVertexCount, uint32_t aFirstVertex);
		void DrawIndexed(uint32_t aIndexCount, uint32_t aFirstIndex);
		void DrawIndexedInstanced(uint32_t aIndexCount, uint32_t aFirstIndex, uint32_t aInstanceCount, uint32_t aFirstInstance);

		// GPU-side conditions: whether any sample of the draws between
		// BeginQuery and EndQuery of a slot (0 to 3) passed; after
		// SetPredication, draws and clears happen only while that answer is
		// aDrawWhenPassed, until ClearPredication (or the list's end).
		void BeginQuery(uint32_t aSlot);
		void EndQuery(uint32_t aSlot);
		void SetPredication(uint32_t aSlot, bool aDrawWhenPassed);
		void ClearPredication();

		// Annotations.
		void BeginEvent(const char* aName);
		void EndEvent();
		void SetMarker(const char* aText);
		// While set, every region name, "end" for each region closed, and
		// every marker text are appended to aLog as they are recorded, with
		// "Set PSO: <name>" for every SetPSO, also one the list elides because
		// that binding is already set (tests and debugging tools read a
		// frame's structure from it).
		void SetAnnotationLog(std::vector<std::string>* aLog) { myAnnotationLog = aLog; }

		const std::string& GetName() const { return myName; }
		const PipelineState& GetOverride() const { return myOverride; }
		uint32_t GetOverrideFlags() const { return myOverrideFlags; }
		const std::shared_ptr<Gfx::CommandList>& GetFinishedList() const { return myFinishedList; }
		const std::shared_ptr<Gfx::Context>& GetContext() const { return myContext; }

	private:
		friend class GraphicsDevice;
		void RequireRecording(const char* aOperation) const;

		std::shared_ptr<Gfx::Context> myContext;
		PipelineState myOverride;
		uint32_t myOverrideFlags = 0;
		std::string myName;
		std::shared_ptr<Gfx::CommandList> myFinishedList;
		std::vector<std::string>* myAnnotationLog = nullptr;
		// The bytes this recording last wrote to each small buffer: a write of
		// the same bytes again is left out (each one is a driver upload).
		std::unordered_map<std::shared_ptr<Gfx::Buffer>, std::vector<uint8_t>> myLastWrites;
	};

	class GraphicsCommandList : public RHICommandList
	{
	};
}
