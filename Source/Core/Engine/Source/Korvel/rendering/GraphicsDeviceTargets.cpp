/*
 * Makes textures, depth buffers, the G-buffer and shadow maps. Each function creates one device
 * texture, then the views its use needs, names every object after aName with a suffix, and sets a
 * full-size viewport with depth 0 to 1. Every function returns false at the first failed creation,
 * leaving in the outputs whatever it made before that point. Depth textures use typeless formats,
 * so one texture can be a depth target through one view and be sampled through another.
 */
#include "Korvel/rendering/GraphicsDevice.h"

#include <fmt/format.h>

namespace Korvel
{
	namespace
	{
		struct GBufferTarget
		{
			const char* name;
			Gfx::Format format;
		};

		// One entry per G-buffer slot, in slot order. Slot i's texture takes its format from this
		// entry, and its debug names include the entry's name.
		constexpr GBufferTarget GBufferTargets[GBuffer::TargetCount] = {
			{"Albedo", Gfx::Format::R8G8B8A8_Unorm},
			{"PixelNormal", Gfx::Format::R16G16B16A16_Snorm},
			{"NormalMap", Gfx::Format::R16G16_Snorm},
			{"Material", Gfx::Format::R8G8B8A8_Unorm},
			{"Effects", Gfx::Format::R16G16B16A16_Float},
			{"VertexNormal", Gfx::Format::R16G16B16A16_Snorm},
			{"WorldPosition", Gfx::Format::R32G32B32A32_Float},
		};
	}

	// aSlot must be below GBuffer::TargetCount, because the table is indexed directly.
	const char* GBuffer::GetTargetName(uint32_t aSlot) { return GBufferTargets[aSlot].name; }
	Gfx::Format GBuffer::GetTargetFormat(uint32_t aSlot) { return GBufferTargets[aSlot].format; }

	bool GraphicsDevice::CreateTexture(std::string_view aName, float aWidth, float aHeight, uint32_t aFormat, uint8_t aFlags,
		Texture& aTexture, const float aClearColor[4])
	{
		// Only the texture itself is checked; views the Texture already holds are taken into
		// account below.
		if (aTexture.myTexture)
			BrokenPrecondition("CreateTexture into a Texture that already holds one");
		Gfx::TextureDesc desc;
		// Zero or negative sizes become 0 and fractions are truncated. For example, 640.5 gives a
		// 640-pixel texture, while the viewport set at the end keeps 640.5.
		desc.width = aWidth > 0.0f ? uint32_t(aWidth) : 0u;
		desc.height = aHeight > 0.0f ? uint32_t(aHeight) : 0u;
		desc.format = static_cast<Gfx::Format>(aFormat);
		const bool staging = (aFlags & TextureFlags::Staging) != 0;
		// A staging texture is for CPU reads, so it gets no bind flags and no views.
		if (staging)
		{
			desc.usage = Gfx::Usage::Staging;
			desc.cpuAccessFlags = Gfx::CpuAccessRead;
		}
		else
		{
			// A view bit adds its bind flag only while the Texture lacks that view.
			if ((aFlags & TextureFlags::ShaderResource) && !aTexture.myShaderResourceView)
				desc.bindFlags |= Gfx::BindShaderResource;
			if ((aFlags & TextureFlags::RenderTarget) && !aTexture.myRenderTargetView)
				desc.bindFlags |= Gfx::BindRenderTarget;
			if ((aFlags & TextureFlags::DepthStencil) && !aTexture.myDepthStencilView)
				desc.bindFlags |= Gfx::BindDepthStencil;
		}
		aTexture.myTexture = myDevice->CreateTexture(desc, nullptr);
		if (!aTexture.myTexture)
			return false;
		// The texture is named "T_<name>" and its views "<name>_SRV", "<name>_RTV" and
		// "<name>_DSV".
		aTexture.myTexture->SetDebugName(fmt::format("T_{}", aName));
		if (!staging)
		{
			if (aFlags & TextureFlags::ShaderResource)
			{
				aTexture.myShaderResourceView = myDevice->CreateShaderResourceView(aTexture.myTexture, nullptr);
				if (!aTexture.myShaderResourceView)
					return false;
				aTexture.myShaderResourceView->SetDebugName(fmt::format("{}_SRV", aName));
			}
			if (aFlags & TextureFlags::RenderTarget)
			{
				aTexture.myRenderTargetView = myDevice->CreateRenderTargetView(aTexture.myTexture, nullptr);
				if (!aTexture.myRenderTargetView)
					return false;
				aTexture.myRenderTargetView->SetDebugName(fmt::format("{}_RTV", aName));
			}
			if (aFlags & TextureFlags::DepthStencil)
			{
				aTexture.myDepthStencilView = myDevice->CreateDepthStencilView(aTexture.myTexture, nullptr);
				if (!aTexture.myDepthStencilView)
					return false;
				aTexture.myDepthStencilView->SetDebugName(fmt::format("{}_DSV", aName));
			}
		}
		// The viewport and clear color are set only after every requested view succeeded.
		// aClearColor must point to four floats.
		aTexture.myViewport = {0.0f, 0.0f, aWidth, aHeight, 0.0f, 1.0f};
		std::copy(aClearColor, aClearColor + 4, aTexture.myClearColor);
		return true;
	}

	bool GraphicsDevice::CreateDepthResource(std::string_view aName, Texture& aTexture, uint32_t aHeight, uint32_t aWidth)
	{
		Gfx::TextureDesc desc;
		// Height comes before width in the parameters, but each value is stored in its own field.
		desc.width = aWidth;
		desc.height = aHeight;
		desc.format = Gfx::Format::R32_Typeless;
		// The layout matches the main depth buffer from Init: R32 typeless, sampled as R32_Float
		// and drawn as D32_Float. Here the shader view is made before the depth view.
		desc.bindFlags = Gfx::BindDepthStencil | Gfx::BindShaderResource;
		aTexture.myTexture = myDevice->CreateTexture(desc, nullptr);
		if (!aTexture.myTexture)
			return false;
		aTexture.myTexture->SetDebugName(fmt::format("{}_DepthResource", aName));
		Gfx::ShaderResourceViewDesc srv;
		srv.format = Gfx::Format::R32_Float;
		srv.dimension = Gfx::ViewDimension::Texture2D;
		srv.mipLevels = 1;
		aTexture.myShaderResourceView = myDevice->CreateShaderResourceView(aTexture.myTexture, &srv);
		if (!aTexture.myShaderResourceView)
			return false;
		aTexture.myShaderResourceView->SetDebugName(fmt::format("{}_DepthSRV", aName));
		Gfx::DepthStencilViewDesc dsv;
		dsv.format = Gfx::Format::D32_Float;
		dsv.dimension = Gfx::ViewDimension::Texture2D;
		aTexture.myDepthStencilView = myDevice->CreateDepthStencilView(aTexture.myTexture, &dsv);
		if (!aTexture.myDepthStencilView)
			return false;
		aTexture.myDepthStencilView->SetDebugName(fmt::format("{}_DSV", aName));
		aTexture.myViewport = {0.0f, 0.0f, float(aWidth), float(aHeight), 0.0f, 1.0f};
		return true;
	}

	bool GraphicsDevice::CreateGBuffer(std::string_view aName, uint32_t aWidth, uint32_t aHeight, GBuffer& aGBuffer)
	{
		if (aName.empty())
			BrokenPrecondition("a G-buffer needs a name");
		// Each slot gets its own texture, render target view and shader resource view, with
		// default view descriptions, all at aWidth x aHeight.
		for (uint32_t slot = 0; slot < GBuffer::TargetCount; ++slot)
		{
			GBuffer::Target& target = aGBuffer.myTargets[slot];
			Gfx::TextureDesc desc;
			desc.width = aWidth;
			desc.height = aHeight;
			desc.format = GBufferTargets[slot].format;
			desc.bindFlags = Gfx::BindRenderTarget | Gfx::BindShaderResource;
			target.myTexture = myDevice->CreateTexture(desc, nullptr);
			if (!target.myTexture)
				return false;
			// For aName "Main", slot 0 is named "Main_Albedo_T2D", "Main_Albedo_RTV" and
			// "Main_Albedo_SRV".
			target.myTexture->SetDebugName(fmt::format("{}_{}_T2D", aName, GBufferTargets[slot].name));
			target.myRenderTargetView = myDevice->CreateRenderTargetView(target.myTexture, nullptr);
			if (!target.myRenderTargetView)
				return false;
			target.myRenderTargetView->SetDebugName(fmt::format("{}_{}_RTV", aName, GBufferTargets[slot].name));
			target.myShaderResourceView = myDevice->CreateShaderResourceView(target.myTexture, nullptr);
			if (!target.myShaderResourceView)
				return false;
			target.myShaderResourceView->SetDebugName(fmt::format("{}_{}_SRV", aName, GBufferTargets[slot].name));
		}
		// The shared name, size and viewport are written only once all slots have succeeded. A
		// failure partway leaves the earlier slots filled and these fields as they were.
		aGBuffer.myName = aName;
		aGBuffer.myWidth = aWidth;
		aGBuffer.myHeight = aHeight;
		aGBuffer.myViewport = {0.0f, 0.0f, float(aWidth), float(aHeight), 0.0f, 1.0f};
		return true;
	}

	bool GraphicsDevice::CreateShadowMapArray(std::string_view aName, uint32_t aSize, uint32_t aLayers, Texture& aArray, Texture* aLayerTargets)
	{
		Gfx::TextureDesc desc;
		desc.width = desc.height = aSize;
		// One texture holds all the layers; aLayerTargets must have room for aLayers entries.
		desc.arraySize = aLayers;
		desc.format = Gfx::Format::R24G8_Typeless;
		desc.bindFlags = Gfx::BindDepthStencil | Gfx::BindShaderResource;
		aArray.myTexture = myDevice->CreateTexture(desc, nullptr);
		if (!aArray.myTexture)
			return false;
		aArray.myTexture->SetDebugName(fmt::format("{}_SM", aName));
		Gfx::ShaderResourceViewDesc srv;
		srv.format = Gfx::Format::R24_Unorm_X8_Typeless;
		// The sampled view spans every layer as one array and reads the 24 depth bits, ignoring
		// the 8 stencil bits.
		srv.dimension = Gfx::ViewDimension::Texture2DArray;
		srv.mipLevels = 1;
		srv.firstArraySlice = 0;
		srv.arraySize = aLayers;
		aArray.myShaderResourceView = myDevice->CreateShaderResourceView(aArray.myTexture, &srv);
		if (!aArray.myShaderResourceView)
			return false;
		aArray.myShaderResourceView->SetDebugName(fmt::format("{}_SRV", aName));
		aArray.myViewport = {0.0f, 0.0f, float(aSize), float(aSize), 0.0f, 1.0f};
		for (uint32_t i = 0; i < aLayers; ++i)
		{
			Texture& layer = aLayerTargets[i];
			// Each layer target shares the array's texture and gets a depth view of slice i alone.
			// For aLayers 4, these views are named "<name>_DSV0" to "<name>_DSV3". Layer targets
			// get no shader view.
			layer.myTexture = aArray.myTexture;
			Gfx::DepthStencilViewDesc dsv;
			dsv.format = Gfx::Format::D24_Unorm_S8_Uint;
			dsv.dimension = Gfx::ViewDimension::Texture2DArray;
			dsv.firstArraySlice = i;
			dsv.arraySize = 1;
			layer.myDepthStencilView = myDevice->CreateDepthStencilView(aArray.myTexture, &dsv);
			if (!layer.myDepthStencilView)
				return false;
			layer.myDepthStencilView->SetDebugName(fmt::format("{}_DSV{}", aName, i));
			layer.myViewport = aArray.myViewport;
		}
		return true;
	}

	bool GraphicsDevice::CreateShadowMap(std::string_view aName, uint32_t aSize, Texture& aTexture, bool aCube)
	{
		Gfx::TextureDesc desc;
		desc.width = desc.height = aSize;
		// A cube map has six slices. Its depth view spans all six as an array, while its shader
		// view reads them as a cube.
		desc.arraySize = aCube ? 6 : 1;
		desc.cube = aCube;
		desc.format = Gfx::Format::R24G8_Typeless;
		desc.bindFlags = Gfx::BindDepthStencil | Gfx::BindShaderResource;
		aTexture.myTexture = myDevice->CreateTexture(desc, nullptr);
		if (!aTexture.myTexture)
			return false;
		aTexture.myTexture->SetDebugName(fmt::format("{}_SM", aName));
		Gfx::DepthStencilViewDesc dsv;
		dsv.format = Gfx::Format::D24_Unorm_S8_Uint;
		dsv.dimension = aCube ? Gfx::ViewDimension::Texture2DArray : Gfx::ViewDimension::Texture2D;
		dsv.firstArraySlice = 0;
		dsv.arraySize = aCube ? 6 : 1;
		aTexture.myDepthStencilView = myDevice->CreateDepthStencilView(aTexture.myTexture, &dsv);
		if (!aTexture.myDepthStencilView)
			return false;
		aTexture.myDepthStencilView->SetDebugName(fmt::format("{}_DSV", aName));
		Gfx::ShaderResourceViewDesc srv;
		// The R24G8 typeless texture is drawn as D24 depth with 8 stencil bits and sampled as the
		// 24 depth bits alone.
		srv.format = Gfx::Format::R24_Unorm_X8_Typeless;
		srv.dimension = aCube ? Gfx::ViewDimension::TextureCube : Gfx::ViewDimension::Texture2D;
		srv.mipLevels = 1;
		aTexture.myShaderResourceView = myDevice->CreateShaderResourceView(aTexture.myTexture, &srv);
		if (!aTexture.myShaderResourceView)
			return false;
		aTexture.myShaderResourceView->SetDebugName(fmt::format("{}_SRV", aName));
		aTexture.myViewport = {0.0f, 0.0f, float(aSize), float(aSize), 0.0f, 1.0f};
		return true;
	}
}
