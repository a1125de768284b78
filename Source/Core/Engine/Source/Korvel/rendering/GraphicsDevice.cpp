/*
 * Brings the device up on an SDL window, fills the back buffer and the main depth buffer,
 * presents, moves the GL context between threads, builds samplers and stops the program on broken
 * preconditions. Init must succeed before CreateSampler or the other creation calls, because they
 * dereference myDevice without checking it. Present, MakeCurrent and ReleaseCurrent only test for
 * a device: without one they do nothing, or return false.
 */
#include "Korvel/rendering/GraphicsDevice.h"

#include "Korvel/rendering/GraphicsCommandList.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdlib>

namespace Korvel
{
	void BrokenPrecondition(std::string_view aWhat)
	{
		// stdout carries the engine's diagnostics; stderr survives a dying process's buffers.
		fmt::print("Broken precondition: {}\n", aWhat);
		// std::abort does not flush stdio buffers, so the stdout copy is flushed here before the
		// stderr copy is written and the process aborts.
		std::fflush(stdout);
		fmt::print(stderr, "Broken precondition: {}\n", aWhat);
		std::abort();
	}

	GraphicsDevice::~GraphicsDevice()
	{
		// The destructor body runs before myDevice is destroyed, so a device torn down from a
		// thread other than its GL thread first makes its context current here.
		if (myDevice && !myDevice->IsGLThread())
			myDevice->MakeCurrent();
	}

	bool GraphicsDevice::Init(SDL_Window* aWindow, Texture& aBackBuffer, Texture& aDepthBuffer)
	{
		// There are no adapters to choose between in GL: the window's context
		// decides, and its renderer string names the device.
		myDevice.reset();
		// The old device is released before the new one is created, so a failed re-init leaves no
		// device and IsInitialized returns false.
		myDevice = Gfx::Device::Create(aWindow);
		if (!myDevice)
			return false;
		myDeviceName = "Device";
		myDevice->GetImmediateContext().SetDebugName("Context");
		mySwapChainName = "Swap chain";

		// The back buffer's texture comes from the device, and only a render target view is made
		// for it, with no shader resource view.
		aBackBuffer.myTexture = myDevice->GetBackBuffer();
		aBackBuffer.myRenderTargetView = myDevice->CreateRenderTargetView(aBackBuffer.myTexture, nullptr);
		if (!aBackBuffer.myRenderTargetView)
			return false;
		aBackBuffer.myRenderTargetView->SetDebugName("Backbuffer RTV");

		int width = 0, height = 0;
		// SDL_GL_GetDrawableSize reports the size in pixels, which on high-DPI displays can exceed
		// the window size. For example, a 1920 x 1080 drawable gives a 1920 x 1080 viewport with
		// depth 0 to 1, shared by both buffers.
		SDL_GL_GetDrawableSize(aWindow, &width, &height);
		const Gfx::Viewport viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
		aBackBuffer.myViewport = viewport;

		Gfx::TextureDesc depth;
		depth.width = uint32_t(viewport.width);
		depth.height = uint32_t(viewport.height);
		// A typeless 32-bit format lets one texture be viewed as D32_Float depth through the DSV
		// and as R32_Float through the SRV. On any failure below, the fields set before it stay in
		// the outputs.
		depth.format = Gfx::Format::R32_Typeless;
		depth.bindFlags = Gfx::BindDepthStencil | Gfx::BindShaderResource;
		aDepthBuffer.myTexture = myDevice->CreateTexture(depth, nullptr);
		if (!aDepthBuffer.myTexture)
			return false;
		aDepthBuffer.myTexture->SetDebugName("DepthBuffer_2D");
		Gfx::DepthStencilViewDesc dsv;
		dsv.format = Gfx::Format::D32_Float;
		dsv.dimension = Gfx::ViewDimension::Texture2D;
		aDepthBuffer.myDepthStencilView = myDevice->CreateDepthStencilView(aDepthBuffer.myTexture, &dsv);
		if (!aDepthBuffer.myDepthStencilView)
			return false;
		aDepthBuffer.myDepthStencilView->SetDebugName("DepthBuffer_DSV");
		Gfx::ShaderResourceViewDesc srv;
		srv.format = Gfx::Format::R32_Float;
		srv.dimension = Gfx::ViewDimension::Texture2D;
		srv.mipLevels = 1;
		aDepthBuffer.myShaderResourceView = myDevice->CreateShaderResourceView(aDepthBuffer.myTexture, &srv);
		if (!aDepthBuffer.myShaderResourceView)
			return false;
		aDepthBuffer.myShaderResourceView->SetDebugName("DepthBuffer_SRV");
		aDepthBuffer.myViewport = viewport;
		return true;
	}

	void GraphicsDevice::Present(bool aVsync)
	{
		if (myDevice)
			myDevice->Present(aVsync ? 1 : 0);
	}

	bool GraphicsDevice::MakeCurrent() { return myDevice && myDevice->MakeCurrent(); }

	void GraphicsDevice::ReleaseCurrent()
	{
		if (myDevice)
			myDevice->ReleaseCurrent();
	}

	bool GraphicsDevice::CreateSampler(const SamplerDesc& aDesc, Sampler& aSampler)
	{
		if (aDesc.myName.empty())
			BrokenPrecondition("a sampler needs a name");
		Gfx::SamplerDesc desc;
		desc.filter = aDesc.myFilter;
		// One address mode covers U, V and W. Anisotropy is off and the LOD range is unbounded, so
		// every mip level can be sampled.
		desc.addressU = desc.addressV = desc.addressW = static_cast<Gfx::AddressMode>(aDesc.myAddressMode);
		desc.mipLodBias = 0.0f;
		desc.maxAnisotropy = 1;
		desc.comparisonFunc = static_cast<Gfx::ComparisonFunc>(aDesc.myComparison);
		std::copy(aDesc.myBorderColor, aDesc.myBorderColor + 4, desc.borderColor);
		desc.minLod = -FLT_MAX;
		desc.maxLod = FLT_MAX;
		// The old state is released before the new one is made. If creation fails, myState stays
		// empty while the name, filter and other fields keep their previous values.
		aSampler.myState.reset();
		aSampler.myState = myDevice->CreateSamplerState(desc);
		if (!aSampler.myState)
			return false;
		aSampler.myState->SetDebugName(aDesc.myName);
		aSampler.myName = aDesc.myName;
		aSampler.myFilter = aDesc.myFilter;
		aSampler.myAddressMode = aDesc.myAddressMode;
		aSampler.myComparison = aDesc.myComparison;
		std::copy(aDesc.myBorderColor, aDesc.myBorderColor + 4, aSampler.myBorderColor);
		return true;
	}
}
