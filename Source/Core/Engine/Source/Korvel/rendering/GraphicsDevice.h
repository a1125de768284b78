#pragma once
// The engine's graphics device: the graphics layer's device, its immediate
// context and the window's swap chain, and the operations that make every
// GPU object of the engine. Creation operations return bool and print
// nothing; they may be called from any thread.
#include "Korvel/rendering/Buffer.h"
#include "Korvel/rendering/GBuffer.h"
#include "Korvel/rendering/MeshVertex.h"
#include "Korvel/rendering/PipelineState.h"
#include "Korvel/rendering/Sampler.h"
#include "Korvel/rendering/Shader.h"
#include "Korvel/rendering/Texture.h"

#include <Platform/Graphics/Device.h>

#include <memory>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace Korvel
{
	class GraphicsCommandList;

	class GraphicsDevice
	{
	public:
		GraphicsDevice() = default;
		~GraphicsDevice();
		GraphicsDevice(const GraphicsDevice&) = delete;
		GraphicsDevice& operator=(const GraphicsDevice&) = delete;

		// Creates the device on the window (the window must have been made with
		// SDL_WINDOW_OPENGL), fills the back buffer and the main depth buffer.
		bool Init(SDL_Window* aWindow, Texture& aBackBuffer, Texture& aDepthBuffer);
		// Vsync presents with sync interval 1, otherwise at once (tearing allowed).
		void Present(bool aVsync);
		// Before the render thread takes the device over, and after it is joined.
		bool MakeCurrent();
		void ReleaseCurrent();

		// Buffers.
		bool CreateDynamicVertexBuffer(std::string_view aName, uint32_t aStride, uint32_t aCount, Buffer& aBuffer);
		bool CreateVertexBuffer(std::string_view aName, const std::vector<MeshVertex>& aVertices, Buffer& aBuffer);
		bool CreateIndexBuffer(std::string_view aName, const std::vector<uint32_t>& aIndices, Buffer& aBuffer);
		bool CreateConstantBuffer(std::string_view aName, uint32_t aSize, Buffer& aBuffer);

		// Textures and targets.
		bool CreateTexture(std::string_view aName, float aWidth, float aHeight, uint32_t aFormat, uint8_t aFlags,
			Texture& aTexture, const float aClearColor[4]);
		bool CreateDepthResource(std::string_view aName, Texture& aTexture, uint32_t aHeight, uint32_t aWidth);
		bool CreateGBuffer(std::string_view aName, uint32_t aWidth, uint32_t aHeight, GBuffer& aGBuffer);
		bool CreateShadowMap(std::string_view aName, uint32_t aSize, Texture& aTexture, bool aCube);
		// A stack of aLayers flat depth maps of aSize x aSize, sampled as one
		// array (aArray) and drawn one layer at a time (aLayerTargets[i],
		// each sharing aArray's texture).
		bool CreateShadowMapArray(std::string_view aName, uint32_t aSize, uint32_t aLayers, Texture& aArray, Texture* aLayerTargets);
		// A DDS file's bytes into a sampled texture named aName (not empty).
		bool CreateTextureFromDDS(std::string_view aName, const uint8_t* aData, size_t aSize, Texture& aTexture);

		// Shaders: HLSL source read from aPath, compiled for aStage.
		bool CompileShader(std::string_view aName, ShaderStage aStage, std::string_view aSource, std::string_view aPath, Shader& aShader);

		// States and command lists.
		bool CreatePipelineState(const PipelineStateDesc& aDesc, PipelineState& aState);
		bool CreateSampler(const SamplerDesc& aDesc, Sampler& aSampler);
		bool CreateCommandList(std::string_view aName, GraphicsCommandList& aList);

		// The graphics layer underneath, for the texture and shader code.
		Gfx::Device* GetGfxDevice() { return myDevice.get(); }
		Gfx::Context* GetImmediateContext() { return myDevice ? &myDevice->GetImmediateContext() : nullptr; }
		bool IsInitialized() const { return myDevice != nullptr; }

		// Debug names of the device and the swap chain ("Device", "Swap chain").
		const std::string& GetDeviceName() const { return myDeviceName; }
		const std::string& GetSwapChainName() const { return mySwapChainName; }

	private:
		std::unique_ptr<Gfx::Device> myDevice;
		std::string myDeviceName;
		std::string mySwapChainName;
	};

	// Stops the program on a broken precondition, naming it.
	[[noreturn]] void BrokenPrecondition(std::string_view aWhat);
}
