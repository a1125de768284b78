/*
 * Creates an SDL GL 4.5 core context and owns it, together with the immediate context and a
 * back-buffer texture. It turns descriptions into graphics objects after validation, and records
 * the reason for each refusal in a per-thread error string. DeviceShared is shared with every
 * object made here: it records which thread has the context current, and collects GL names and
 * view ids of released objects from any thread. DeleteQueued then frees those names on the GL
 * thread, and Shutdown stops any further queuing. Objects made on the GL thread are realized at
 * once, so a GL refusal returns null. Present blits the back buffer to the window, swaps, and then
 * flushes the immediate context.
 */
#include "Platform/Graphics/Device.h"

#include "Platform/Graphics/GLExecutor.h"
#include "Platform/Graphics/Validation.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstring>

namespace Gfx
{
	namespace
	{
		// Per thread, so each thread reads only the failure of its own last refused call.
		// LastError returns a reference to it.
		thread_local std::string theLastError;

		// Atomic because the debug callback may run on a driver thread.
		std::atomic<uint32_t> theGLErrors{0};

		// Drops compiler messages that are not errors. It counts and prints every error, prints
		// other messages only at high severity, and drops the rest.
		void GLAPIENTRY OnDebugMessage(GLenum aSource, GLenum aType, GLuint, GLenum aSeverity, GLsizei,
			const GLchar* aMessage, const void*)
		{
			// The driver's compiler warns about the GLSL we generate (values it
			// thinks uninitialised, for one); a shader that fails is reported with
			// its log by the compile check. Warnings would only show when the
			// driver's shader cache is cold, so they are not printed at all.
			if (aSource == GL_DEBUG_SOURCE_SHADER_COMPILER && aType != GL_DEBUG_TYPE_ERROR)
			{
				return;
			}
			if (aType == GL_DEBUG_TYPE_ERROR)
			{
				theGLErrors.fetch_add(1);
				fmt::print("GL error: {}\n", aMessage);
			}
			else if (aSeverity == GL_DEBUG_SEVERITY_HIGH)
			{
				fmt::print("GL: {}\n", aMessage);
			}
		}

		// Records the reason and returns an empty pointer of the caller's type, so each create
		// function refuses in one line.
		template <class T>
		std::shared_ptr<T> Refuse(std::string aWhy)
		{
			SetLastError(std::move(aWhy));
			return nullptr;
		}
	}

	const std::string& LastError() { return theLastError; }
	void SetLastError(std::string aText) { theLastError = std::move(aText); }

	// After ReleaseCurrent stores a default thread id, which matches no running thread, every
	// thread answers false.
	bool DeviceShared::IsGLThread() const { return myGLThread.load() == std::this_thread::get_id(); }

	void DeviceShared::SetGLThread(std::thread::id aThread) { myGLThread.store(aThread); }

	// Callable from any thread. A zero name or a zero view id queues nothing for that part, so one
	// call can queue a GL name, a view, or both.
	void DeviceShared::QueueDelete(uint32_t aType, uint32_t aName, uint64_t aViewId)
	{
		if (!myAlive.load())
			return; // the context is gone and its objects with it
		std::lock_guard lock(myMutex);
		if (aName != 0)
			myPending.push_back({aType, aName});
		if (aViewId != 0)
			myDeadViews.push_back(aViewId);
	}

	// Takes the list under the lock and deletes without holding it. Names queued meanwhile wait
	// for the next call. This must run with the context current, and types not listed are dropped.
	void DeviceShared::DeleteQueued()
	{
		std::vector<Pending> pending;
		{
			std::lock_guard lock(myMutex);
			pending.swap(myPending);
		}
		for (const Pending& p : pending)
		{
			switch (p.type)
			{
			case GL_BUFFER: glDeleteBuffers(1, &p.name); break;
			case GL_TEXTURE: glDeleteTextures(1, &p.name); break;
			case GL_SAMPLER: glDeleteSamplers(1, &p.name); break;
			case GL_PROGRAM: glDeleteProgram(p.name); break;
			case GL_VERTEX_ARRAY: glDeleteVertexArrays(1, &p.name); break;
			default: break;
			}
		}
	}

	// Hands over every dead view id queued so far and leaves the list empty.
	std::vector<uint64_t> DeviceShared::TakeDeadViews()
	{
		std::lock_guard lock(myMutex);
		std::vector<uint64_t> dead;
		dead.swap(myDeadViews);
		return dead;
	}

	// Clears the flag before taking the lock, so later QueueDelete calls return early. Queued
	// names are discarded, not deleted, because the context goes with them.
	void DeviceShared::Shutdown()
	{
		myAlive.store(false);
		std::lock_guard lock(myMutex);
		myPending.clear();
		myDeadViews.clear();
	}

	std::unique_ptr<Device> Device::Create(SDL_Window* aWindow)
	{
		if (aWindow == nullptr)
		{
			SetLastError("no window");
			return nullptr;
		}
		// Requests a 4.5 core context. The version actually given is checked once the context
		// exists.
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#ifndef NDEBUG
		// Debug builds ask for a debug context: the driver checks and reports
		// more, at a cost per call that release builds do not pay.
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#else
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
#endif
		SDL_GLContext context = SDL_GL_CreateContext(aWindow);
		if (context == nullptr)
		{
			SetLastError(fmt::format("GL 4.5 context not created: {}", SDL_GetError()));
			return nullptr;
		}
		// epoxy reports major times ten plus minor, so a 4.6 context gives 46 and passes.
		if (epoxy_gl_version() < 45)
		{
			SetLastError(fmt::format("GL 4.5 needed, the context gives {}", epoxy_gl_version()));
			SDL_GL_DeleteContext(context);
			return nullptr;
		}
		std::unique_ptr<Device> device(new Device());
		device->myWindow = aWindow;
		device->myGLContext = context;
		device->myShared = std::make_shared<DeviceShared>();
		// SDL_GL_CreateContext makes the new context current on the calling thread, so that thread
		// becomes the GL thread.
		device->myShared->SetGLThread(std::this_thread::get_id());
		const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
		device->myAdapterName = renderer ? renderer : "";

		// Errors are reported in every build; the callback may run on a
		// driver thread, so it only counts and prints.
		glEnable(GL_DEBUG_OUTPUT);
#ifndef NDEBUG
		// Synchronous output makes the callback run inside the failing GL call, which helps when a
		// debugger stops there.
		glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
#endif
		glDebugMessageCallback(OnDebugMessage, nullptr);
		// D3D conventions: row 0 at the top, depth 0..1.
		glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
		glEnable(GL_FRAMEBUFFER_SRGB);

		// Made before the back buffer because RealizeIfOnGLThread realizes nothing while
		// myImmediate is empty; the back-buffer texture would otherwise not be created in GL here.
		device->myImmediate = std::make_shared<Context>(device->myShared, false);

		int width = 0, height = 0;
		// Sized in drawable pixels, which can exceed the window's size on high-DPI displays.
		SDL_GL_GetDrawableSize(aWindow, &width, &height);
		TextureDesc back;
		back.width = static_cast<uint32_t>(width);
		back.height = static_cast<uint32_t>(height);
		back.format = Format::R8G8B8A8_Unorm;
		back.bindFlags = BindRenderTarget;
		device->myBackBuffer = device->CreateTexture(back, nullptr);
		// Returning drops the device, whose destructor deletes the context. LastError keeps the
		// reason that CreateTexture gave.
		if (!device->myBackBuffer)
			return nullptr;
		device->myBackBufferView = device->CreateRenderTargetView(device->myBackBuffer, nullptr);
		if (!device->myBackBufferView)
			return nullptr;
		return device;
	}

	// Releases the back buffer and the immediate context first, so their GL names are queued while
	// the device is still alive. Those names are freed only if the context could be made current;
	// then queuing stops and the context is deleted.
	Device::~Device()
	{
		if (myGLContext != nullptr)
		{
			if (!myShared->IsGLThread())
				MakeCurrent();
			myBackBufferView.reset();
			myBackBuffer.reset();
			myImmediate.reset();
			// Without the context (its window already gone) GL frees nothing
			// more than the context itself does.
			if (myShared->IsGLThread())
				myShared->DeleteQueued();
			myShared->Shutdown();
			SDL_GL_MakeCurrent(myWindow, nullptr);
			SDL_GL_DeleteContext(static_cast<SDL_GLContext>(myGLContext));
		}
	}

	bool Device::MakeCurrent()
	{
		// On failure the GL thread stays as it was, and SDL's error becomes the last error.
		if (SDL_GL_MakeCurrent(myWindow, static_cast<SDL_GLContext>(myGLContext)) != 0)
		{
			SetLastError(SDL_GetError());
			return false;
		}
		myShared->SetGLThread(std::this_thread::get_id());
		return true;
	}

	// Only the GL thread can release the context; afterwards no thread counts as the GL thread
	// until MakeCurrent.
	void Device::ReleaseCurrent()
	{
		if (!myShared->IsGLThread())
			return;
		SDL_GL_MakeCurrent(myWindow, nullptr);
		myShared->SetGLThread(std::thread::id());
	}

	uint32_t Device::GetGLErrorCount() const { return theGLErrors.load(); }

	void Device::RealizeIfOnGLThread(Object& aObject)
	{
		if (myShared->IsGLThread() && myImmediate)
			GLExecutor::Realize(aObject);
	}

	std::shared_ptr<Buffer> Device::CreateBuffer(const BufferDesc& aDesc, const SubresourceData* aInitialData)
	{
		std::string why;
		// Initial data counts only when both the struct and its data pointer are non-null.
		const bool hasData = aInitialData != nullptr && aInitialData->data != nullptr;
		if (!ValidateBufferDesc(aDesc, hasData, why))
			return Refuse<Buffer>(std::move(why));
		auto buffer = std::make_shared<Buffer>(myShared, aDesc);
		if (aDesc.usage == Usage::Staging)
			buffer->myCpuData.assign(aDesc.byteWidth, 0);
		if (hasData)
		{
			const auto* bytes = static_cast<const uint8_t*>(aInitialData->data);
			if (aDesc.usage == Usage::Staging)
				std::memcpy(buffer->myCpuData.data(), bytes, aDesc.byteWidth);
			else
				buffer->myInitialData.assign(bytes, bytes + aDesc.byteWidth);
		}
		RealizeIfOnGLThread(*buffer);
		// When realization has failed, the buffer is dropped and the last error text is passed on
		// as the reason.
		if (buffer->myRealizeFailed)
			return Refuse<Buffer>(LastError());
		return buffer;
	}

	std::shared_ptr<Texture> Device::CreateTexture(const TextureDesc& aDescIn, const SubresourceData* aInitialData)
	{
		TextureDesc desc = aDescIn;
		std::string why;
		if (!ValidateTextureDesc(desc, aInitialData != nullptr, why))
			return Refuse<Texture>(std::move(why));
		auto texture = std::make_shared<Texture>(myShared, desc);
		const uint32_t count = texture->GetSubresourceCount();
		// A Staging texture keeps one CPU copy per subresource; other textures keep initial data
		// for upload. Storage is allocated only when there is data or the texture is Staging.
		auto& store = desc.usage == Usage::Staging ? texture->myCpuData : texture->myInitialData;
		if (aInitialData != nullptr || desc.usage == Usage::Staging)
			store.resize(count);
		for (uint32_t i = 0; i < count; ++i)
		{
			// For example, with 3 mips, subresource 4 is mip 1 of slice 1.
			const uint32_t mip = i % desc.mipLevels;
			uint32_t rowPitch = 0, rows = 0;
			const uint64_t bytes = SubresourceBytes(desc, mip, rowPitch, rows);
			if (desc.usage == Usage::Staging)
				store[i].assign(bytes, 0);
			if (aInitialData == nullptr)
				continue;
			const SubresourceData& source = aInitialData[i];
			// One missing subresource refuses the whole texture.
			if (source.data == nullptr)
				return Refuse<Texture>(fmt::format("subresource {} has no initial data", i));
			// For example, a source pitch of 12 against a tight pitch of 16 is refused, while a
			// pitch of 20 is copied 16 bytes per row.
			const uint32_t sourcePitch = source.rowPitch != 0 ? source.rowPitch : rowPitch;
			if (sourcePitch < rowPitch)
				return Refuse<Texture>(fmt::format("row pitch {} of subresource {} is below {}", sourcePitch, i, rowPitch));
			// Repack into tight rows: uploads and staging reads assume them.
			store[i].resize(bytes);
			const uint32_t depth = texture->MipDepth(mip);
			const uint32_t slicePitch = source.slicePitch != 0 ? source.slicePitch : sourcePitch * rows;
			const auto* from = static_cast<const uint8_t*>(source.data);
			// Offsets are computed in 64 bits so that large textures do not wrap. For example,
			// with 4 rows and pitch 16, slice 1 row 2 lands at (4 + 2) * 16 = 96.
			for (uint32_t z = 0; z < depth; ++z)
				for (uint32_t r = 0; r < rows; ++r)
					std::memcpy(store[i].data() + (uint64_t(z) * rows + r) * rowPitch,
						from + uint64_t(z) * slicePitch + uint64_t(r) * sourcePitch, rowPitch);
		}
		// Made now on the GL thread: a texture GL refuses is no texture. (Made
		// elsewhere it is created at its first use, which reports a refusal.)
		RealizeIfOnGLThread(*texture);
		if (texture->myRealizeFailed)
			return Refuse<Texture>(LastError());
		return texture;
	}

	std::shared_ptr<ShaderResourceView> Device::CreateShaderResourceView(const std::shared_ptr<Texture>& aTexture,
		const ShaderResourceViewDesc* aDesc)
	{
		if (!aTexture)
			return Refuse<ShaderResourceView>("no texture");
		// Views are resolved against the texture and made without any GL work here.
		auto view = std::make_shared<ShaderResourceView>(myShared, aTexture);
		std::string why;
		if (!ResolveShaderResourceView(*aTexture, aDesc, *view, why))
			return Refuse<ShaderResourceView>(std::move(why));
		return view;
	}

	std::shared_ptr<RenderTargetView> Device::CreateRenderTargetView(const std::shared_ptr<Texture>& aTexture,
		const RenderTargetViewDesc* aDesc)
	{
		if (!aTexture)
			return Refuse<RenderTargetView>("no texture");
		auto view = std::make_shared<RenderTargetView>(myShared, aTexture);
		std::string why;
		if (!ResolveRenderTargetView(*aTexture, aDesc, *view, why))
			return Refuse<RenderTargetView>(std::move(why));
		return view;
	}

	std::shared_ptr<DepthStencilView> Device::CreateDepthStencilView(const std::shared_ptr<Texture>& aTexture,
		const DepthStencilViewDesc* aDesc)
	{
		if (!aTexture)
			return Refuse<DepthStencilView>("no texture");
		auto view = std::make_shared<DepthStencilView>(myShared, aTexture);
		std::string why;
		if (!ResolveDepthStencilView(*aTexture, aDesc, *view, why))
			return Refuse<DepthStencilView>(std::move(why));
		return view;
	}

	// State objects are only validated here; no GL object is made for them.
	std::shared_ptr<BlendState> Device::CreateBlendState(const BlendDesc& aDesc)
	{
		std::string why;
		if (!ValidateBlendDesc(aDesc, why))
			return Refuse<BlendState>(std::move(why));
		return std::make_shared<BlendState>(myShared, aDesc);
	}

	std::shared_ptr<DepthStencilState> Device::CreateDepthStencilState(const DepthStencilDesc& aDesc)
	{
		std::string why;
		if (!ValidateDepthStencilDesc(aDesc, why))
			return Refuse<DepthStencilState>(std::move(why));
		return std::make_shared<DepthStencilState>(myShared, aDesc);
	}

	std::shared_ptr<RasterizerState> Device::CreateRasterizerState(const RasterizerDesc& aDesc)
	{
		std::string why;
		if (!ValidateRasterizerDesc(aDesc, why))
			return Refuse<RasterizerState>(std::move(why));
		return std::make_shared<RasterizerState>(myShared, aDesc);
	}

	std::shared_ptr<SamplerState> Device::CreateSamplerState(const SamplerDesc& aDesc)
	{
		std::string why;
		if (!ValidateSamplerDesc(aDesc, why))
			return Refuse<SamplerState>(std::move(why));
		auto sampler = std::make_shared<SamplerState>(myShared, aDesc);
		RealizeIfOnGLThread(*sampler);
		// Checks the GL name because samplers report failure through it. The check applies only
		// where realization ran, on the GL thread once the immediate context exists.
		if (myShared->IsGLThread() && myImmediate && sampler->myGL == 0)
			return Refuse<SamplerState>(LastError());
		return sampler;
	}

	std::shared_ptr<Shader> Device::CreateShader(ShaderStage aStage, const void* aBytecode, size_t aSize)
	{
		ShaderCode code;
		if (!ReadShaderCode(aBytecode, aSize, code))
			return Refuse<Shader>("bytecode is not shader code");
		// The bytecode's own stage must match the one asked for, and it must carry GLSL.
		if (code.stage != aStage)
			return Refuse<Shader>("bytecode is for another stage");
		if (code.glsl.empty())
			return Refuse<Shader>("shader code without GLSL");
		auto shader = std::make_shared<Shader>(myShared, std::move(code));
		RealizeIfOnGLThread(*shader);
		if (shader->myRealizeFailed)
			return Refuse<Shader>(LastError());
		return shader;
	}

	std::shared_ptr<InputLayout> Device::CreateInputLayout(const InputElement* aElements, size_t aCount,
		const void* aVertexBytecode, size_t aSize)
	{
		ShaderCode code;
		if (!ReadShaderCode(aVertexBytecode, aSize, code))
			return Refuse<InputLayout>("bytecode is not shader code");
		std::vector<LayoutAttribute> attributes;
		std::string why;
		// The vertex bytecode is read only to match the elements against its inputs.
		if (!ResolveInputLayout(aElements, aCount, code, attributes, why))
			return Refuse<InputLayout>(std::move(why));
		return std::make_shared<InputLayout>(myShared, std::move(attributes));
	}

	std::shared_ptr<Context> Device::CreateDeferredContext()
	{
		// A deferred context shares DeviceShared and does no GL work when made.
		return std::make_shared<Context>(myShared, true);
	}

	void Device::Present(uint32_t aSyncInterval)
	{
		// Does nothing off the GL thread.
		if (!myShared->IsGLThread())
			return;
		// Any nonzero interval becomes 1; for example, 2 turns vsync on. SDL is called only when
		// the value changes.
		const int interval = aSyncInterval > 0 ? 1 : 0;
		if (interval != mySwapInterval)
		{
			SDL_GL_SetSwapInterval(interval);
			mySwapInterval = interval;
		}
		int width = 0, height = 0;
		// The drawable size is measured at each present rather than taken from creation.
		SDL_GL_GetDrawableSize(myWindow, &width, &height);
		myImmediate->GetExecutor()->BlitToWindow(*myBackBufferView, width, height);
		SDL_GL_SwapWindow(myWindow);
		myImmediate->Flush();
	}
}
