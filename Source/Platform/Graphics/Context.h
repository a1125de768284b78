#pragma once
// A device context, immediate or deferred, shaped like the D3D11 one. The
// immediate context executes on the GL thread; a deferred context records
// into a command list (copying the data of map-discard writes at record
// time) that the immediate context executes later.
#include "Platform/Graphics/Commands.h"

#include <array>
#include <atomic>
#include <memory>
#include <string_view>

namespace Gfx
{
	class GLExecutor;

	// Everything a pipeline state binds, as SetPSO-style code sets it.
	struct PipelineBinding
	{
		Shader* vertexShader = nullptr;
		Shader* pixelShader = nullptr;
		Shader* geometryShader = nullptr;
		RasterizerState* rasterizer = nullptr;
		BlendState* blend = nullptr;
		float blendFactor[4] = {1, 1, 1, 1};
		uint32_t sampleMask = 0xFFFFFFFFu;
		DepthStencilState* depthStencil = nullptr;
		uint32_t stencilRef = 0;
		InputLayout* layout = nullptr;
		PrimitiveTopology topology = PrimitiveTopology::Undefined;
	};

	class Context final : public Object
	{
	public:
		Context(std::shared_ptr<DeviceShared> aDevice, bool aDeferred);
		~Context() override;

		bool IsDeferred() const { return myDeferred; }

		void ClearState();

		void SetInputLayout(const std::shared_ptr<InputLayout>& aLayout);
		void SetPrimitiveTopology(PrimitiveTopology aTopology);
		void SetVertexBuffers(uint32_t aStartSlot, uint32_t aCount, const std::shared_ptr<Buffer>* aBuffers,
			const uint32_t* aStrides, const uint32_t* aOffsets);
		void SetIndexBuffer(const std::shared_ptr<Buffer>& aBuffer, Format aFormat, uint32_t aOffset);

		void SetShader(ShaderStage aStage, const std::shared_ptr<Shader>& aShader);
		void SetShaderResources(ShaderStage aStage, uint32_t aStartSlot, uint32_t aCount,
			const std::shared_ptr<ShaderResourceView>* aViews);
		void SetSamplers(ShaderStage aStage, uint32_t aStartSlot, uint32_t aCount,
			const std::shared_ptr<SamplerState>* aSamplers);
		void SetConstantBuffers(ShaderStage aStage, uint32_t aStartSlot, uint32_t aCount,
			const std::shared_ptr<Buffer>* aBuffers);

		void SetRasterizerState(const std::shared_ptr<RasterizerState>& aState);
		void SetViewports(uint32_t aCount, const Viewport* aViewports);
		void SetScissorRects(uint32_t aCount, const Rect* aRects);
		void SetBlendState(const std::shared_ptr<BlendState>& aState, const float aFactor[4], uint32_t aSampleMask);
		void SetDepthStencilState(const std::shared_ptr<DepthStencilState>& aState, uint32_t aStencilRef);
		void SetRenderTargets(uint32_t aCount, const std::shared_ptr<RenderTargetView>* aViews,
			const std::shared_ptr<DepthStencilView>& aDepth);

		void ClearRenderTargetView(const std::shared_ptr<RenderTargetView>& aView, const float aColor[4]);
		void ClearDepthStencilView(const std::shared_ptr<DepthStencilView>& aView, uint32_t aFlags, float aDepth,
			uint8_t aStencil);
		// Only aRect of the view (pixels, row 0 at the top, right and bottom
		// exclusive); the rest keeps its depth and stencil.
		void ClearDepthStencilView(const std::shared_ptr<DepthStencilView>& aView, uint32_t aFlags, float aDepth,
			uint8_t aStencil, const Rect& aRect);

		// Deferred contexts accept WriteDiscard only (on dynamic buffers and mip 0
		// of dynamic textures); the immediate context also maps staging
		// resources for Read and dynamic ones for WriteDiscard. Returns false,
		// touching nothing, when the resource cannot be mapped that way.
		bool Map(const std::shared_ptr<Resource>& aResource, uint32_t aSubresource, MapType aType,
			MappedSubresource& aMapped);
		void Unmap(const std::shared_ptr<Resource>& aResource, uint32_t aSubresource);

		void CopyResource(const std::shared_ptr<Resource>& aDest, const std::shared_ptr<Resource>& aSource);
		void CopySubresourceRegion(const std::shared_ptr<Resource>& aDest, uint32_t aDestSubresource, uint32_t aX,
			uint32_t aY, uint32_t aZ, const std::shared_ptr<Resource>& aSource, uint32_t aSourceSubresource,
			const Box* aBox);

		void Draw(uint32_t aVertexCount, uint32_t aStartVertex);
		void DrawInstanced(uint32_t aVertexCount, uint32_t aInstanceCount, uint32_t aStartVertex,
			uint32_t aStartInstance);
		void DrawIndexed(uint32_t aIndexCount, uint32_t aStartIndex, int32_t aBaseVertex);
		void DrawIndexedInstanced(uint32_t aIndexCount, uint32_t aInstanceCount, uint32_t aStartIndex,
			int32_t aBaseVertex, uint32_t aStartInstance);

		// Annotations (GL debug groups and markers).
		// Occlusion answers kept on the GPU (slots 0 to QuerySlots - 1): the
		// draws after SetPredication happen only while the slot's answer (any
		// sample passed) is aDrawWhenPassed, until ClearPredication or the
		// end of the list. A slot never queried predicates nothing.
		void BeginQuery(uint32_t aSlot);
		void EndQuery(uint32_t aSlot);
		void SetPredication(uint32_t aSlot, bool aDrawWhenPassed);
		void ClearPredication();

		void BeginEvent(std::string_view aName);
		void EndEvent();
		void SetMarker(std::string_view aText);
		// A marker whose text is aPrefix followed by aText.
		void SetMarker(std::string_view aPrefix, std::string_view aText);

		// Deferred only: whether the recording already binds exactly this
		// (setting it again would record nothing). Shaders of another stage
		// count as none, as SetShader binds them.
		bool IsPipelineBound(const PipelineBinding& aBinding) const;

		// Deferred only. The context starts a fresh recording afterwards, with
		// default state (restoring the deferred state is not supported: false).
		bool FinishCommandList(bool aRestoreDeferredContextState, std::shared_ptr<CommandList>& aList);
		// Immediate only: replays the list. Without aRestoreContextState the
		// state is cleared before and after, as D3D does.
		void ExecuteCommandList(const std::shared_ptr<CommandList>& aList, bool aRestoreContextState);
		void Flush();

		// Commands recorded so far into the open list (deferred).
		size_t GetRecordedCount() const;
		// The immediate context's GL side (null for deferred contexts).
		GLExecutor* GetExecutor();

	private:
		template <class T>
		void Submit(const T& aCommand);
		void Keep(const std::shared_ptr<Object>& aObject);
		bool RequireGLThread();

		// What the open recording has bound so far, slot by slot. A deferred
		// context records a state change only when the recording already set
		// that slot to something else (or never set it): setting the value
		// it holds would change nothing on replay.
		template <class T>
		struct Recorded
		{
			T value{};
			bool known = false;
			bool Holds(const T& aValue) const { return known && value == aValue; }
			// False when the slot already holds the value.
			bool Record(const T& aValue)
			{
				if (Holds(aValue))
					return false;
				value = aValue;
				known = true;
				return true;
			}
		};
		struct VertexInput
		{
			Buffer* buffer;
			uint32_t stride;
			uint32_t offset;
			bool operator==(const VertexInput&) const = default;
		};
		struct IndexInput
		{
			Buffer* buffer;
			Format format;
			uint32_t offset;
			bool operator==(const IndexInput&) const = default;
		};
		struct BlendInput
		{
			BlendState* state;
			std::array<float, 4> factor;
			uint32_t sampleMask;
			bool operator==(const BlendInput&) const = default;
		};
		struct DepthInput
		{
			DepthStencilState* state;
			uint32_t stencilRef;
			bool operator==(const DepthInput&) const = default;
		};
		struct RecordedState
		{
			Recorded<InputLayout*> layout;
			Recorded<PrimitiveTopology> topology;
			std::array<Recorded<VertexInput>, VertexInputSlots> vertexBuffers;
			Recorded<IndexInput> indexBuffer;
			std::array<Recorded<Shader*>, ShaderStageCount> shaders;
			std::array<std::array<Recorded<Buffer*>, ConstantBufferSlots>, ShaderStageCount> constantBuffers;
			std::array<std::array<Recorded<SamplerState*>, SamplerSlots>, ShaderStageCount> samplers;
			Recorded<RasterizerState*> rasterizer;
			// Compared byte for byte, as the executor compares viewports.
			Recorded<std::array<unsigned char, sizeof(Viewport)>> viewport;
			Recorded<BlendInput> blend;
			Recorded<DepthInput> depthStencil;
		};

		bool myDeferred;
		RecordedState myRecorded;
		std::atomic<bool> myWarnedThread{false};
		std::shared_ptr<CommandList> myRecording;   // deferred
		std::unique_ptr<GLExecutor> myExecutor;     // immediate
		// Objects bound through direct immediate calls stay alive until ClearState.
		std::vector<std::shared_ptr<Object>> myDirectReferences;
		struct PendingMap
		{
			Resource* resource = nullptr;
			uint32_t subresource = 0;
			uint8_t* data = nullptr;
			uint32_t size = 0;
			uint32_t rowPitch = 0;
			std::unique_ptr<uint8_t[]> owned;
		};
		std::vector<PendingMap> myPendingMaps;
	};
}
