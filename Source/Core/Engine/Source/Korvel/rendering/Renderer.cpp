/*
 * Keeps the one renderer behind Create, Get and Destroy, and builds its device objects. Init makes
 * the device with its back and depth buffers, InitResources makes the shaders, constant buffers,
 * pipeline states, fonts, materials, BRDF table, samplers and instance buffer in that order, and
 * CreateScreenTargets sizes the screen targets to the window. ExecuteCommandList and Present run
 * on the render thread and make the GL context current there first. ReleaseResources tears
 * everything down with the context current and resets the device last.
 */
#include "Korvel/rendering/Renderer.h"

#include "Korvel/rendering/Font.h"
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/RenderItem.h"
#include "Korvel/rendering/TextMesh.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/level/LevelSky.h>

#include <SDL.h>
#include <fmt/format.h>

namespace Korvel
{
	namespace
	{
		// Set by Create and cleared by Destroy; Get hands it out as is.
		Renderer* theRenderer = nullptr;

		// One screen-sized render target that CreateScreenTargets makes, in table order.
		struct ScreenTarget
		{
			// GetTarget finds the target by this name; NamedTarget keeps the pointer, so it must
			// outlive the renderer, as these literals do.
			const char* name;
			float scale; // of the client size; 0: one texel
			// Written to all four channels when the texture is made.
			float clear;
			// Rows that give no format get half-float RGBA.
			Gfx::Format format = Gfx::Format::R16G16B16A16_Float;
		};

		constexpr ScreenTarget ScreenTargets[] = {
			{"HDRBuffer", 1.0f, 0.0f},
			{"RenderPassDebug", 1.0f, 0.0f},
			{"HalfScreenBuffer", 0.5f, 0.0f},
			{"HalfScreenBuffer2", 0.5f, 0.0f},
			{"QuarterScreenBuffer", 0.25f, 0.0f},
			{"QuarterScreenBuffer2", 0.25f, 0.0f},
			{"FullScreenBuffer", 1.0f, 0.0f},
			// The ambient occlusion (computed and blurred at quarter size) and
			// its scratch targets: one value in [0, 1].
			{"SSAOBuffer", 0.25f, 1.0f, Gfx::Format::R16_Float},
			{"SSAOKernelBuffer", 0.25f, 0.0f, Gfx::Format::R16_Float},
			{"SSAOBlurBuffer", 0.25f, 0.0f, Gfx::Format::R16_Float},
			{"Debug_SSAOBuffer", 1.0f, 1.0f},
			// This frame's blurred bloom and the last one's; they trade names
			// every bloom frame.
			{"BloomBuffer", 0.25f, 0.0f},
			{"LastFrameBloomBuffer", 0.25f, 0.0f},
			// The tone-mapped scene the anti-aliasing reads: already in the
			// display's range, so 8 bits hold it as the output does.
			{"ToneMappedBuffer", 1.0f, 0.0f, Gfx::Format::R8G8B8A8_Unorm},
		};

		// One sampler that CreateSamplers makes, in table order, so mySamplers holds them at the
		// same indices as these rows.
		struct SamplerRow
		{
			const char* name;
			uint8_t filter;
			Gfx::AddressMode address;
			Gfx::ComparisonFunc comparison;
		};

		// Only "ShadowSampler" compares (LessEqual, border addressing); every other row uses
		// Never.
		constexpr SamplerRow SamplerRows[] = {
			{"TrilinearWrap", Gfx::Filter::MinMagMipLinear, Gfx::AddressMode::Wrap, Gfx::ComparisonFunc::Never},
			{"TrilinearClamp", Gfx::Filter::MinMagMipLinear, Gfx::AddressMode::Clamp, Gfx::ComparisonFunc::Never},
			{"PointWrap", Gfx::Filter::MinMagMipPoint, Gfx::AddressMode::Wrap, Gfx::ComparisonFunc::Never},
			{"PointClamp", Gfx::Filter::MinMagMipPoint, Gfx::AddressMode::Clamp, Gfx::ComparisonFunc::Never},
			{"LinearWrap", Gfx::Filter::MinMagMipLinear, Gfx::AddressMode::Wrap, Gfx::ComparisonFunc::Never},
			{"LinearClamp", Gfx::Filter::MinMagMipLinear, Gfx::AddressMode::Clamp, Gfx::ComparisonFunc::Never},
			{"ShadowSampler", Gfx::Filter::ComparisonMinMagLinearMipPoint, Gfx::AddressMode::Border, Gfx::ComparisonFunc::LessEqual},
			{"LinearPointWrap", Gfx::Filter::MinMagLinearMipPoint, Gfx::AddressMode::Wrap, Gfx::ComparisonFunc::Never},
			{"LinearPointClamp", Gfx::Filter::MinMagLinearMipPoint, Gfx::AddressMode::Clamp, Gfx::ComparisonFunc::Never},
		};
	}

	void Renderer::Create()
	{
		// A second Create keeps the existing renderer and makes no new one.
		if (theRenderer == nullptr)
			theRenderer = new Renderer();
	}

	Renderer* Renderer::Get() { return theRenderer; }

	void Renderer::Destroy()
	{
		// The pointer is cleared with the object, so nothing can reach a
		// destroyed renderer through it.
		Renderer* renderer = theRenderer;
		theRenderer = nullptr;
		// Deleting a null pointer does nothing, so Destroy without Create is allowed.
		delete renderer;
	}

	Renderer::Renderer() = default;

	Renderer::~Renderer()
	{
		// The debug text goes first, while the device that ReleaseResources resets still exists.
		myDebugText.reset();
		ReleaseResources();
	}

	void Renderer::ReleaseResources()
	{
		// False when Init never made the device or the device failed to initialise; the context
		// calls below are then skipped and only the C++ objects are emptied.
		const bool live = myGraphicsDevice && myGraphicsDevice->IsInitialized();
		if (live)
		{
			// Resources go before the device, on the thread that holds the context.
			myGraphicsDevice->MakeCurrent();
			if (Gfx::Context* context = myGraphicsDevice->GetImmediateContext())
			{
				context->ClearState();
				context->Flush();
			}
		}
		myPreloadedShaders.clear();
		myPassFormShaders.clear();
		myConstantBuffers.clear();
		myFonts.clear();
		mySamplers.clear();
		myGBuffer = GBuffer{};
		myGlobalInstanceBuffer = Buffer{};
		myTargets.clear();
		myBrdfLookupTable = {};
		mySkyboxItem.reset();
		for (std::unique_ptr<PipelineState>& state : myPipelineStates)
			state.reset();
		for (std::unique_ptr<PipelineState>& state : myUnshadowedLightStates)
			state.reset();
		for (std::unique_ptr<PipelineState>& state : myAmbientDirectionalStates)
			state.reset();
		myCascadeMinimaState.reset();
		myBlueNoise.reset();
		myEnvironmentTexture.reset();
		myDefaultForwardMaterial.reset();
		myDefaultDeferredMaterial.reset();
		myFontMaterial.reset();
		myDeferredDepth = {};
		myFullPassDepth = {};
		myBackBuffer = {};
		myDepthBuffer = {};
		myShownOverlayKept = false;
		myShownOverlayKey.Clear();
		myNextOverlayKey.Clear();
		// A second flush after every resource above is gone, so that their deletions reach the
		// driver before the device itself is reset.
		if (live)
			myGraphicsDevice->GetImmediateContext()->Flush();
		myGraphicsDevice.reset();
	}

	bool Renderer::Init(SDL_Window* aWindow)
	{
		myGraphicsDevice = std::make_unique<GraphicsDevice>();
		myBackBuffer = {};
		myDepthBuffer = {};
		// Reset before the device is made, so a failed Init also leaves cleared Game Buffer
		// values.
		myGameBufferData = GameBufferData{};
		// A new back buffer holds no overlay picture yet.
		myShownOverlayKept = false;
		myShownOverlayKey.Clear();
		if (!myGraphicsDevice->Init(aWindow, myBackBuffer, myDepthBuffer))
		{
			fmt::print("Renderer: no OpenGL 4.5 device on this display, or its back buffer could not be made: {}\n", Gfx::LastError());
			return false;
		}
		myWindow = aWindow;
		bool ready = InitResources();
		if (ready)
		{
			// The sky is set up only after every start-up resource was made; on failure there is
			// no skybox item.
			mySkyboxItem = std::make_unique<RenderItem>();
			SetSkybox(SkySettings().skyboxModel, SkySettings().skyboxMaterial);
			myEnvironmentTexture = AssetManager::Get()->GetDefaultCubeMap();
			if (!myEnvironmentTexture)
				fmt::print("Renderer: the default cube map \"T_CM_Default\" is missing; ambient light and the sky are black\n");
			// Recorded as applied, so ApplyLevelSky sees no change while the level keeps these
			// same settings.
			myAppliedSkyMesh = SkySettings().skyboxModel;
			myAppliedSkyMaterial = SkySettings().skyboxMaterial;
		}
		// The render thread takes the context over on its first use.
		myGraphicsDevice->ReleaseCurrent();
		// Made off the GL thread, the screen-sized targets take their memory
		// when the first scene frame uses them: filling some 130 MB at 720p
		// (far more at larger sizes) would otherwise delay the splash screen.
		ready = ready && CreateScreenTargets();
		return ready;
	}

	bool Renderer::InitResources()
	{
		// Fetching a shader compiles it: all of them are ready before the
		// pipeline states read their bytecode.
		PreloadShaders();
		if (!CreateResources())
		{
			fmt::print("Renderer: failed to create the render targets\n");
			return false;
		}
		// The renderer cannot run without its fixed pipeline states.
		if (!CreatePipelineStates())
			return false;
		InitFonts();
		if (!CreateDefaultMaterials())
			return false;
		if (!RenderBrdfLookupTable())
			return false;
		if (!CreateSamplers())
		{
			fmt::print("Renderer: failed to create the samplers\n");
			return false;
		}
		// Room for 100 elements of 64 bytes; a failure is reported but start-up still succeeds.
		if (!myGraphicsDevice->CreateDynamicVertexBuffer("GlobalInstanceBuffer", 64, 100, myGlobalInstanceBuffer))
			fmt::print("Renderer: failed to create the global instance buffer\n");
		return true;
	}

	bool Renderer::CreateSamplers()
	{
		// Cleared first, so calling this again does not add a second set.
		mySamplers.clear();
		for (const SamplerRow& row : SamplerRows)
		{
			SamplerDesc desc;
			desc.myName = row.name;
			desc.myFilter = row.filter;
			desc.myAddressMode = uint8_t(row.address);
			desc.myComparison = uint8_t(row.comparison);
			Sampler sampler;
			// Stops at the first failure; the samplers made before it stay in the list.
			if (!myGraphicsDevice->CreateSampler(desc, sampler))
				return false;
			mySamplers.push_back(std::move(sampler));
		}
		return true;
	}

	bool Renderer::CreateScreenTargets()
	{
		// The depth copies take the depth buffer's size from start-up, not the window's size now.
		const uint32_t depthWidth = uint32_t(myDepthBuffer.myViewport.width);
		const uint32_t depthHeight = uint32_t(myDepthBuffer.myViewport.height);
		myDeferredDepth = {};
		if (!myGraphicsDevice->CreateDepthResource("DeferredDepthResource", myDeferredDepth, depthHeight, depthWidth))
			return false;
		myFullPassDepth = {};
		if (!myGraphicsDevice->CreateDepthResource("FullPassDepthResource", myFullPassDepth, depthHeight, depthWidth))
			return false;

		const auto [clientWidth, clientHeight] = GetClientSize();
		// The old textures are destroyed here, so any Texture* GetTarget returned for these names
		// must be fetched again.
		myTargets.clear();
		for (const ScreenTarget& target : ScreenTargets)
		{
			auto texture = std::make_unique<Texture>();
			const float clear[4] = {target.clear, target.clear, target.clear, target.clear};
			// Example: a 1280 x 720 client and scale 0.25 give a 320 x 180 target; scale 0 gives 1
			// x 1.
			const float width = target.scale > 0.0f ? float(clientWidth) * target.scale : 1.0f;
			const float height = target.scale > 0.0f ? float(clientHeight) * target.scale : 1.0f;
			if (!myGraphicsDevice->CreateTexture(target.name, width, height, uint32_t(target.format),
					TextureFlags::ShaderResource | TextureFlags::RenderTarget,
					*texture, clear))
				return false;
			myTargets.push_back({target.name, std::move(texture)});
		}
		const auto [width, height] = GetBackBufferSize();
		// New targets hold whatever the allocation did.
		myEffectsTargetZero = false;
		// The G-buffer follows the back buffer's start-up size, unlike the screen targets, which
		// follow the client size.
		if (!myGraphicsDevice->CreateGBuffer("GBuffer", width, height, myGBuffer))
		{
			fmt::print("Renderer: failed to create the G-buffer\n");
			return false;
		}
		return true;
	}

	bool Renderer::CreateResources()
	{
		// Without an asset manager the blue noise is simply absent, as when the asset is missing.
		myBlueNoise = AssetManager::Get() ? AssetManager::Get()->GetAsset<TextureAsset>("T_BlueNoise128") : nullptr;
		if (!myBlueNoise)
			fmt::print("Renderer: the blue-noise texture \"T_BlueNoise128\" is missing; ambient occlusion samples without noise\n");

		myConstantBuffers.clear();
		for (const ConstantBufferTableEntry& info : ConstantBufferTable)
			CreateConstantBuffer(info.mySlot, info.myName, info.mySize);
		InitPostProcessData(myPostProcessData);
		// Always true; any failure above shows up only as a missing texture or buffer.
		return true;
	}

	bool Renderer::CreateConstantBuffer(ConstantBufferSlot aSlot, std::string_view aName, uint32_t aSize)
	{
		if (aSize % 16 != 0)
			BrokenPrecondition(fmt::format("constant buffer '{}' of {} bytes is not a multiple of 16", aName, aSize));
		// Checked after the multiple-of-16 rule, so an oversized size that is also misaligned
		// breaks the precondition first.
		if (aSize > 65536)
			return false;
		Buffer buffer;
		if (!myGraphicsDevice->CreateConstantBuffer(aName, aSize, buffer))
			return false;
		// When the slot already holds a buffer, that buffer stays and the new one is dropped; the
		// call still returns true.
		myConstantBuffers.try_emplace(uint8_t(aSlot), std::move(buffer));
		return true;
	}

	Buffer* Renderer::GetConstantBuffer(ConstantBufferSlot aSlot)
	{
		auto found = myConstantBuffers.find(uint8_t(aSlot));
		return found == myConstantBuffers.end() ? nullptr : &found->second;
	}

	Texture* Renderer::GetTarget(std::string_view aName)
	{
		// The four fixed names are tested before the table, so a table row of one of these names
		// could never be found.
		if (aName == "BackBuffer")
			return &myBackBuffer;
		if (aName == "DepthBuffer")
			return &myDepthBuffer;
		if (aName == "DeferredDepthResource")
			return &myDeferredDepth;
		if (aName == "FullPassDepthResource")
			return &myFullPassDepth;
		// A linear search in ScreenTargets order, comparing whole names.
		for (NamedTarget& target : myTargets)
			if (aName == target.myName)
				return target.myTexture.get();
		return nullptr;
	}

	bool Renderer::CreateCommandList(std::string_view aName, GraphicsCommandList& aList)
	{
		return myGraphicsDevice->CreateCommandList(aName, aList);
	}

	bool Renderer::CreateVertexBuffer(std::string_view aName, uint32_t aStride, uint32_t aCount, Buffer& aBuffer)
	{
		return myGraphicsDevice->CreateDynamicVertexBuffer(aName, aStride, aCount, aBuffer);
	}

	void Renderer::ExecuteCommandList(GraphicsCommandList& aList)
	{
		const std::shared_ptr<Gfx::CommandList>& finished = aList.GetFinishedList();
		// An unfinished list is skipped so that nothing half-recorded runs; the frame then shows
		// nothing new.
		if (!finished)
		{
			fmt::print("Renderer: command list '{}' holds no finished list; frame skipped\n", aList.GetName());
			return;
		}
		Gfx::Device* device = GetDevice();
		// The context is taken only when this thread does not already hold it; if it cannot be
		// taken, nothing runs.
		if (device == nullptr || (!device->IsGLThread() && !device->MakeCurrent()))
		{
			fmt::print("Renderer: the graphics context is not available on this thread: {}\n", Gfx::LastError());
			return;
		}
		device->GetImmediateContext().ExecuteCommandList(finished, false);
	}

	void Renderer::Present()
	{
		Gfx::Device* device = GetDevice();
		// Fails silently, unlike ExecuteCommandList, and then the back buffer is not presented.
		if (device == nullptr || (!device->IsGLThread() && !device->MakeCurrent()))
			return;
		myGraphicsDevice->Present(myVsync);
		// Free the context between frames, so that no thread holds it when it ends.
		device->ReleaseCurrent();
	}

	std::pair<uint32_t, uint32_t> Renderer::GetBackBufferSize() const
	{
		// The viewport Init recorded; a later window resize does not change it.
		return {uint32_t(myBackBuffer.myViewport.width), uint32_t(myBackBuffer.myViewport.height)};
	}

	std::pair<int32_t, int32_t> Renderer::GetClientSize() const
	{
		int width = 0, height = 0;
		// Before Init sets the window, the size stays 0 x 0.
		if (myWindow != nullptr)
			SDL_GL_GetDrawableSize(myWindow, &width, &height);
		return {width, height};
	}
}
