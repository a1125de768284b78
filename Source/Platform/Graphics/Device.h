#pragma once
// The graphics device: GL 4.5 core context of one SDL window, object
// creation from any thread, the immediate context and the swap chain (an
// offscreen back buffer blitted, flipped, to the window on Present).
#include "Platform/Graphics/Context.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;

namespace Gfx
{
	// What objects share with their device: ids, the GL thread and the GL
	// names waiting to be deleted there. Outlives the Device while objects do.
	class DeviceShared
	{
	public:
		uint64_t NextId() { return myNextId.fetch_add(1, std::memory_order_relaxed); }
		bool IsGLThread() const;
		void SetGLThread(std::thread::id aThread);
		void QueueDelete(uint32_t aType, uint32_t aName, uint64_t aViewId = 0);
		// GL thread: deletes what other threads released.
		void DeleteQueued();
		void Shutdown();
		bool IsAlive() const { return myAlive.load(); }
		// Ids of views destroyed since the last call (their framebuffers go).
		std::vector<uint64_t> TakeDeadViews();

	private:
		std::atomic<uint64_t> myNextId{1};
		std::atomic<std::thread::id> myGLThread{};
		std::atomic<bool> myAlive{true};
		std::mutex myMutex;
		struct Pending { uint32_t type; uint32_t name; };
		std::vector<Pending> myPending;
		std::vector<uint64_t> myDeadViews;
	};

	// The last creation failure of the calling thread, for diagnostics and tests.
	const std::string& LastError();
	void SetLastError(std::string aText);

	class Device
	{
	public:
		// Creates the GL context on aWindow, makes it current on the calling
		// thread and makes a back buffer of the window's drawable size (format
		// R8G8B8A8_UNORM). Returns null (with LastError) on failure.
		static std::unique_ptr<Device> Create(SDL_Window* aWindow);
		~Device();

		// GL_RENDERER of the context: there are no adapters to choose between.
		const std::string& GetAdapterName() const { return myAdapterName; }

		// Creation, from any thread. Validation failures return null with
		// LastError set; nothing is printed unless the format has no GL form.
		std::shared_ptr<Buffer> CreateBuffer(const BufferDesc& aDesc, const SubresourceData* aInitialData);
		// aInitialData holds GetSubresourceCount() entries or is null.
		std::shared_ptr<Texture> CreateTexture(const TextureDesc& aDesc, const SubresourceData* aInitialData);
		std::shared_ptr<ShaderResourceView> CreateShaderResourceView(const std::shared_ptr<Texture>& aTexture,
			const ShaderResourceViewDesc* aDesc);
		std::shared_ptr<RenderTargetView> CreateRenderTargetView(const std::shared_ptr<Texture>& aTexture,
			const RenderTargetViewDesc* aDesc);
		std::shared_ptr<DepthStencilView> CreateDepthStencilView(const std::shared_ptr<Texture>& aTexture,
			const DepthStencilViewDesc* aDesc);
		std::shared_ptr<BlendState> CreateBlendState(const BlendDesc& aDesc);
		std::shared_ptr<DepthStencilState> CreateDepthStencilState(const DepthStencilDesc& aDesc);
		std::shared_ptr<RasterizerState> CreateRasterizerState(const RasterizerDesc& aDesc);
		std::shared_ptr<SamplerState> CreateSamplerState(const SamplerDesc& aDesc);
		// aBytecode is a serialised ShaderCode of the given stage.
		std::shared_ptr<Shader> CreateShader(ShaderStage aStage, const void* aBytecode, size_t aSize);
		std::shared_ptr<InputLayout> CreateInputLayout(const InputElement* aElements, size_t aCount,
			const void* aVertexBytecode, size_t aSize);
		std::shared_ptr<Context> CreateDeferredContext();

		Context& GetImmediateContext() { return *myImmediate; }

		// Swap chain.
		const std::shared_ptr<Texture>& GetBackBuffer() const { return myBackBuffer; }
		// Sync interval 1 waits for vertical blank; 0 presents at once.
		void Present(uint32_t aSyncInterval);

		// Moves the GL context between threads (start-up on the main thread,
		// then the render thread; back at shutdown).
		bool MakeCurrent();
		void ReleaseCurrent();
		bool IsGLThread() const { return myShared->IsGLThread(); }

		// GL errors reported by the driver's debug output so far.
		uint32_t GetGLErrorCount() const;

		const std::shared_ptr<DeviceShared>& GetShared() const { return myShared; }

	private:
		Device() = default;
		// Realises objects made on the GL thread at once so that failures
		// (a GLSL compile error) are reported to the creator.
		void RealizeIfOnGLThread(Object& aObject);

		SDL_Window* myWindow = nullptr;
		void* myGLContext = nullptr;
		std::shared_ptr<DeviceShared> myShared;
		std::shared_ptr<Context> myImmediate;
		std::shared_ptr<Texture> myBackBuffer;
		std::shared_ptr<RenderTargetView> myBackBufferView;
		std::string myAdapterName;
		int mySwapInterval = -2;
	};
}
