#pragma once
// The recorded form of a deferred context's calls. Commands hold plain
// pointers; the command list that holds them also holds a reference to every
// object they name, so the objects live until the list is destroyed.
#include "Platform/Graphics/Objects.h"

#include <memory>
#include <variant>
#include <vector>

namespace Gfx
{
	namespace Cmd
	{
		struct ClearState {};
		struct SetInputLayout { InputLayout* layout; };
		struct SetTopology { PrimitiveTopology topology; };
		struct SetVertexBuffer { uint32_t slot; Buffer* buffer; uint32_t stride; uint32_t offset; };
		struct SetIndexBuffer { Buffer* buffer; Format format; uint32_t offset; };
		struct SetShader { ShaderStage stage; Shader* shader; };
		struct SetShaderResource { ShaderStage stage; uint32_t slot; ShaderResourceView* view; };
		struct SetSampler { ShaderStage stage; uint32_t slot; SamplerState* sampler; };
		struct SetConstantBuffer { ShaderStage stage; uint32_t slot; Buffer* buffer; };
		struct SetRasterizer { RasterizerState* state; };
		struct SetViewport { Viewport viewport; };
		struct SetScissor { Rect rect; };
		struct SetBlend { BlendState* state; float factor[4]; uint32_t sampleMask; };
		struct SetDepthStencil { DepthStencilState* state; uint32_t stencilRef; };
		// Render target views are taken from the list's view pool.
		struct SetRenderTargets { uint32_t count; uint32_t firstPooled; DepthStencilView* depth; };
		struct ClearRenderTarget { RenderTargetView* view; float color[4]; };
		// With hasRect only the rectangle (pixels, right and bottom exclusive) is cleared.
		struct ClearDepthStencil { DepthStencilView* view; uint32_t flags; float depth; uint8_t stencil; Rect rect; bool hasRect; };
		// Data copied at record time into the list's arena.
		struct Update { Resource* resource; uint32_t subresource; const uint8_t* data; uint32_t size; uint32_t rowPitch; };
		struct CopyResource { Resource* dest; Resource* source; };
		struct CopyRegion { Resource* dest; uint32_t destSub; uint32_t x, y, z; Resource* source; uint32_t sourceSub; Box box; bool hasBox; };
		struct Draw { uint32_t vertexCount; uint32_t startVertex; uint32_t instanceCount; uint32_t startInstance; };
		struct DrawIndexed { uint32_t indexCount; uint32_t startIndex; int32_t baseVertex; uint32_t instanceCount; uint32_t startInstance; };
		// Whether any sample passed the draws between BeginQuery and EndQuery
		// of a slot; while a predication is on, draws and clears happen only
		// when the slot's last answer is drawWhenPassed.
		struct BeginQuery { uint32_t slot; };
		struct EndQuery { uint32_t slot; };
		struct SetPredication { uint32_t slot; bool on; bool drawWhenPassed; };
		struct BeginEvent { const char* text; };
		struct EndEvent {};
		struct Marker { const char* text; };
	}

	using Command = std::variant<Cmd::ClearState, Cmd::SetInputLayout, Cmd::SetTopology, Cmd::SetVertexBuffer,
		Cmd::SetIndexBuffer, Cmd::SetShader, Cmd::SetShaderResource, Cmd::SetSampler, Cmd::SetConstantBuffer,
		Cmd::SetRasterizer, Cmd::SetViewport, Cmd::SetScissor, Cmd::SetBlend, Cmd::SetDepthStencil,
		Cmd::SetRenderTargets, Cmd::ClearRenderTarget, Cmd::ClearDepthStencil, Cmd::Update, Cmd::CopyResource,
		Cmd::CopyRegion, Cmd::Draw, Cmd::DrawIndexed, Cmd::BeginQuery, Cmd::EndQuery, Cmd::SetPredication, Cmd::BeginEvent, Cmd::EndEvent, Cmd::Marker>;

	// Bump allocator for the bytes a recording copies (map-discard writes,
	// annotation texts). Blocks never move, so pointers stay valid.
	class Arena
	{
	public:
		uint8_t* Allocate(size_t aBytes);
		void Clear();
		size_t GetBytesUsed() const { return myUsed; }

	private:
		std::vector<std::unique_ptr<uint8_t[]>> myBlocks;
		size_t myBlockSize = 0;
		size_t myOffset = 0;
		size_t myUsed = 0;
	};

	// A finished recording, executed by the immediate context.
	class CommandList final : public Object
	{
	public:
		explicit CommandList(std::shared_ptr<DeviceShared> aDevice);
		size_t GetCommandCount() const { return myCommands.size(); }

		std::vector<Command> myCommands;
		std::vector<RenderTargetView*> myViewPool;
		std::vector<std::shared_ptr<Object>> myReferences;
		Arena myArena;
	};
}
