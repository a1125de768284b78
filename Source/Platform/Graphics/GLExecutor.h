#pragma once
// The immediate context's GL side: D3D-style bound state, translated to GL
// when a draw, clear or copy needs it. GL thread only.
#include "Platform/Graphics/Commands.h"
#include "Platform/Graphics/PassTimer.h"

#include <array>
#include <map>
#include <vector>

namespace Gfx
{
	class GLExecutor
	{
	public:
		explicit GLExecutor(DeviceShared& aShared);
		~GLExecutor();

		// Makes the GL object of an object created on the CPU side. Returns
		// false when it cannot be made (the object then draws nothing).
		static bool Realize(Object& aObject);

		void Execute(const Command& aCommand, const std::vector<RenderTargetView*>& aViewPool);
		void ExecuteList(const CommandList& aList, bool aRestoreState);
		void ClearState();
		// Deletes what other threads released and forgets cached bindings.
		void Collect();
		void BlitToWindow(RenderTargetView& aBackBuffer, int aWidth, int aHeight);
		// Reads a subresource of a GPU texture into tight rows (tests, staging copies).
		bool ReadTexture(Texture& aTexture, uint32_t aSubresource, std::vector<uint8_t>& aBytes);
		// GL calls made so far to set rasterizer, blend, depth-stencil and
		// viewport state (tests: only values that change reach GL).
		uint64_t GetFixedStateCallCount() const { return myFixedStateCalls; }

		struct StageState
		{
			Shader* shader = nullptr;
			std::array<ShaderResourceView*, ShaderResourceSlots> views{};
			std::array<SamplerState*, SamplerSlots> samplers{};
			std::array<Buffer*, ConstantBufferSlots> constantBuffers{};
			uint32_t viewHighWater = 0; // one past the highest slot ever set
		};

		struct State
		{
			InputLayout* layout = nullptr;
			PrimitiveTopology topology = PrimitiveTopology::Undefined;
			std::array<Buffer*, VertexInputSlots> vertexBuffers{};
			std::array<uint32_t, VertexInputSlots> strides{};
			std::array<uint32_t, VertexInputSlots> offsets{};
			Buffer* indexBuffer = nullptr;
			Format indexFormat = Format::Unknown;
			uint32_t indexOffset = 0;
			std::array<StageState, ShaderStageCount> stages;
			RasterizerState* rasterizer = nullptr;
			Viewport viewport{0, 0, 0, 0, 0, 1};
			Rect scissor{};
			BlendState* blend = nullptr;
			float blendFactor[4] = {1, 1, 1, 1};
			uint32_t sampleMask = 0xFFFFFFFFu;
			DepthStencilState* depthStencil = nullptr;
			uint32_t stencilRef = 0;
			std::array<RenderTargetView*, RenderTargetSlots> renderTargets{};
			uint32_t renderTargetCount = 0;
			DepthStencilView* depthView = nullptr;
		};

	private:
		// A GL state value as this executor last set it; unknown until set,
		// and again whenever GL may have changed behind the executor's back.
		template <class T>
		struct GLValue
		{
			T value{};
			bool known = false;
		};
		using Floats2 = std::array<float, 2>;
		using Floats3 = std::array<float, 3>;
		using Floats4 = std::array<float, 4>;
		using Words2 = std::array<uint32_t, 2>;
		using Words3 = std::array<uint32_t, 3>;
		using Words4 = std::array<uint32_t, 4>;
		struct FixedState
		{
			GLValue<uint32_t> polygonMode, cullMode, frontFace;
			GLValue<bool> cullFace, polygonOffset, depthClamp, scissorTest;
			GLValue<Floats3> polygonOffsetValues;
			std::array<GLValue<bool>, RenderTargetSlots> blend;
			std::array<GLValue<Words4>, RenderTargetSlots> blendFunction;
			std::array<GLValue<Words2>, RenderTargetSlots> blendEquation;
			std::array<GLValue<uint8_t>, RenderTargetSlots> colorMask;
			GLValue<Floats4> blendColor;
			GLValue<bool> alphaToCoverage, sampleMaskEnabled;
			GLValue<uint32_t> sampleMask;
			GLValue<bool> depthTest, depthMask, stencilTest;
			GLValue<uint32_t> depthFunction, stencilWriteMask;
			std::array<GLValue<Words3>, 2> stencilFunction, stencilOperation; // front, back
			GLValue<Floats4> viewport;
			GLValue<Floats2> depthRange;
			GLValue<std::array<int32_t, 4>> scissor;
		};

		// Calls aEmit (which makes aCalls GL calls) only when the value differs
		// from what GL is known to hold.
		template <class T, class Emit>
		void Change(GLValue<T>& aCached, const T& aValue, Emit&& aEmit, uint32_t aCalls = 1)
		{
			if (aCached.known && aCached.value == aValue)
				return;
			aCached.value = aValue;
			aCached.known = true;
			aEmit();
			myFixedStateCalls += aCalls;
		}

		void MarkAllDirty();
		bool PrepareDraw();
		void ApplyFramebuffer();
		void ApplyRasterizer();
		void ApplyBlend();
		void ApplyDepthStencil();
		void ApplyViewport();
		bool ApplyProgram();
		void ApplyVertexInput();
		void ApplyResources();
		uint32_t GetFramebuffer(uint32_t aCount, RenderTargetView* const* aViews, DepthStencilView* aDepth);
		bool IsBoundAsOutput(const Texture* aTexture) const;
		void UnbindOutputsFromInputs();

		void Do(const Cmd::ClearState&);
		void Do(const Cmd::SetInputLayout&);
		void Do(const Cmd::SetTopology&);
		void Do(const Cmd::SetVertexBuffer&);
		void Do(const Cmd::SetIndexBuffer&);
		void Do(const Cmd::SetShader&);
		void Do(const Cmd::SetShaderResource&);
		void Do(const Cmd::SetSampler&);
		void Do(const Cmd::SetConstantBuffer&);
		void Do(const Cmd::SetRasterizer&);
		void Do(const Cmd::SetViewport&);
		void Do(const Cmd::SetScissor&);
		void Do(const Cmd::SetBlend&);
		void Do(const Cmd::SetDepthStencil&);
		void Do(const Cmd::SetRenderTargets&, const std::vector<RenderTargetView*>& aPool);
		void Do(const Cmd::ClearRenderTarget&);
		void Do(const Cmd::ClearDepthStencil&);
		// A rectangle's clear as a texture clear; false when the format or
		// parts cleared do not allow one.
		bool ClearDepthStencilTexels(const Cmd::ClearDepthStencil& aCmd);
		void Do(const Cmd::Update&);
		void Do(const Cmd::CopyResource&);
		void Do(const Cmd::CopyRegion&);
		void Do(const Cmd::Draw&);
		void Do(const Cmd::DrawIndexed&);
		void Do(const Cmd::BeginQuery&);
		void Do(const Cmd::EndQuery&);
		void Do(const Cmd::SetPredication&);
		void EndPredication();
		void Do(const Cmd::BeginEvent&);
		void Do(const Cmd::EndEvent&);
		void Do(const Cmd::Marker&);

		DeviceShared& myShared;
		State myState;
		uint64_t myGeneration = 1;

		bool myFramebufferDirty = true;
		bool myRasterizerDirty = true;
		bool myBlendDirty = true;
		bool myDepthDirty = true;
		bool myViewportDirty = true;
		bool myProgramDirty = true;
		bool myVertexDirty = true;
		// Bindings of buffers, textures and samplers; any bind or program change sets it.
		bool myResourcesDirty = true;
		// The last ApplyProgram's answer: whether the bound stages can draw.
		bool myProgramReady = false;

		uint32_t myPipeline = 0;
		uint32_t myEmptyVao = 0;
		uint32_t myBoundVao = 0;
		uint32_t myBoundFramebuffer = UINT32_MAX;
		std::array<uint32_t, ShaderStageCount> myStagePrograms{};
		std::array<uint32_t, MaxTextureUnits> myUnitTextures{};
		std::array<uint32_t, MaxTextureUnits> myUnitSamplers{};
		std::array<uint32_t, MaxUniformBindings> myUniformBuffers{};
		std::map<std::array<uint64_t, RenderTargetSlots + 1>, uint32_t> myFramebuffers;
		uint32_t myEventDepth = 0;
		// Any-samples-passed queries by slot (made on first use) and whether
		// a conditional render is on.
		std::array<uint32_t, QuerySlots> myQueries{};
		bool myPredicating = false;
		PassTimer myPassTimer;
		FixedState myFixed;
		uint64_t myFixedStateCalls = 0;
	};
}
