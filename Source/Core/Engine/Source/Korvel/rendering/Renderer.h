#pragma once
// The engine's one renderer: the graphics device and swap chain, the frame's
// render targets, G-buffer, constant buffers, samplers and the global
// instance buffer, and the render thread's execute and present.
//
// the built-in shaders it keeps loaded and its fixed pipeline states.
//
// Not built here yet: fonts, default materials, the BRDF lookup table and the
// skybox; they come with the text, material and sky parts of the renderer.
#include "Korvel/rendering/ConstantBuffers.h"
#include "Korvel/rendering/GraphicsCommandList.h"
#include "Korvel/rendering/GraphicsDevice.h"
#include "Korvel/rendering/RendererPipelineStates.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct SDL_Window;

namespace Korvel
{
	class ShaderAsset;
	class Material;
	struct MaterialPSO;

	class Renderer
	{
	public:
		// Makes the renderer when there is none; a second call does nothing.
		static void Create();
		static Renderer* Get();
		static void Destroy();

		Renderer();
		~Renderer();

		// Main thread, once, after the asset manager is up (the built-in
		// shaders come through it). False when the device cannot be made or a
		// start-up resource fails (a line on stdout names it). Leaves the GL
		// context free for the render thread.
		bool Init(SDL_Window* aWindow);

		// Render thread, under the application mutex. A list that holds no
		// finished command list (its Finish failed) is skipped with a line on stdout.
		void ExecuteCommandList(GraphicsCommandList& aList);
		void Present();

		bool IsVsyncEnabled() const { return myVsync.load(); }
		void SetVsync(bool aVsync) { myVsync.store(aVsync); }
		// The back buffer's size as measured at start-up.
		std::pair<uint32_t, uint32_t> GetBackBufferSize() const;
		// The window's client size now.
		std::pair<int32_t, int32_t> GetClientSize() const;

		bool CreateCommandList(std::string_view aName, GraphicsCommandList& aList);
		bool CreateVertexBuffer(std::string_view aName, uint32_t aStride, uint32_t aCount, Buffer& aBuffer);
		// Size: a multiple of 16 (else the program stops), at most 65536 bytes.
		bool CreateConstantBuffer(ConstantBufferSlot aSlot, std::string_view aName, uint32_t aSize);
		// The depth copies, screen targets, constant buffers and PostProcess data.
		bool CreateResources();
		// Fetches the built-in shaders through the asset manager and keeps
		// them (an empty place for each that is missing or fails to compile).
		void PreloadShaders();
		// The fixed pipeline states, in table order; false (with a line on
		// stdout) at the first that cannot be made.
		bool CreatePipelineStates();

		// A texture file (relative to the asset root, or absolute) into aTexture.
		bool LoadTexture(const std::filesystem::path& aPath, Texture& aTexture);
		// A shader file compiled for aStage into aShader (left as it was on failure).
		bool CompileShaderFile(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader);
		bool CreateShadowMap(std::string_view aName, uint32_t aSize, Texture& aTexture, bool aCube);

		// Materials: builds aPSO's pipeline into aMaterial with the parameter
		// layout and texture slots reflected from its shaders (replacing the
		// ones it had). False, with the material unchanged, when the domain is
		// unknown, the device refuses the pipeline or the layout does not fit.
		bool CreateMaterialPipeline(const MaterialPSO& aPSO, Material& aMaterial);
		// A copy of aParent under a new name with a pipeline of its own, its
		// parameter block and its texture references.
		bool CreateMaterialInstance(const Material& aParent, std::string_view aName, Material& aMaterial);

		GraphicsDevice& GetGraphicsDevice() { return *myGraphicsDevice; }
		Gfx::Device* GetDevice() { return myGraphicsDevice ? myGraphicsDevice->GetGfxDevice() : nullptr; }
		Buffer* GetConstantBuffer(ConstantBufferSlot aSlot);
		const std::unordered_map<uint8_t, Buffer>& GetConstantBuffers() const { return myConstantBuffers; }
		const PostProcessData& GetPostProcessData() const { return myPostProcessData; }
		const GameBufferData& GetGameBufferData() const { return myGameBufferData; }
		const std::vector<Sampler>& GetSamplers() const { return mySamplers; }
		const GBuffer& GetGBuffer() const { return myGBuffer; }
		Buffer& GetGlobalInstanceBuffer() { return myGlobalInstanceBuffer; }
		// Null until CreatePipelineStates has made it.
		const PipelineState* GetPipelineState(FixedPipelineState aState) const;
		const std::vector<std::shared_ptr<ShaderAsset>>& GetPreloadedShaders() const { return myPreloadedShaders; }

		// Render targets by their names ("HDRBuffer" ...), the back buffer as
		// "BackBuffer" and the main depth buffer as "DepthBuffer"; null if unknown.
		Texture* GetTarget(std::string_view aName);

	private:
		// Everything the renderer makes once the device is up, in start-up order.
		bool InitResources();
		bool CreateSamplers();

		SDL_Window* myWindow = nullptr;
		std::unique_ptr<GraphicsDevice> myGraphicsDevice;
		Texture myBackBuffer;
		Texture myDepthBuffer;
		Texture myDeferredDepth;
		Texture myFullPassDepth;
		struct NamedTarget
		{
			const char* myName;
			std::unique_ptr<Texture> myTexture;
		};
		std::vector<NamedTarget> myTargets;
		GBuffer myGBuffer;
		std::unordered_map<uint8_t, Buffer> myConstantBuffers;
		PostProcessData myPostProcessData;
		GameBufferData myGameBufferData;
		std::vector<Sampler> mySamplers;
		Buffer myGlobalInstanceBuffer;
		std::array<std::unique_ptr<PipelineState>, FixedPipelineStateCount> myPipelineStates;
		std::vector<std::shared_ptr<ShaderAsset>> myPreloadedShaders;
		// Set on the main thread, read by the render thread's present.
		std::atomic<bool> myVsync{ true };
	};
}
