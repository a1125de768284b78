// Texture files and shader compiles of GraphicsDevice, and the renderer's
// file-level entry points for both.
#include "Korvel/rendering/DDSTexture.h"
#include "Korvel/rendering/GraphicsDevice.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/Shader.h"
#include "Korvel/rendering/UniformTexel.h"

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/LoadFault.h>

#include <fmt/core.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Korvel
{
	namespace
	{
		// Creates the resource and its view from a laid-out file.
		bool CreateFromDesc(Gfx::Device& aDevice, const uint8_t* aData, const DDSTextureDesc& aDesc, std::shared_ptr<Gfx::Texture>& outTexture,
			std::shared_ptr<Gfx::ShaderResourceView>& outView)
		{
			Gfx::TextureDesc desc;
			// The static_casts keep the numeric value, so the parsed dimension and format must use
			// Gfx's numbering.
			desc.dimension = static_cast<Gfx::TextureDimension>(aDesc.myDimension);
			desc.width = aDesc.myWidth;
			desc.height = aDesc.myHeight;
			desc.depth = aDesc.myDepth;
			desc.mipLevels = aDesc.myMipCount;
			desc.arraySize = aDesc.myArraySize;
			desc.format = static_cast<Gfx::Format>(aDesc.myFormat);
			desc.usage = Gfx::Usage::Default;
			desc.bindFlags = Gfx::BindShaderResource;
			desc.cube = aDesc.myIsCube;
			std::vector<Gfx::SubresourceData> initial;
			initial.reserve(aDesc.mySurfaces.size());
			for (const DDSSurface& surface : aDesc.mySurfaces)
			{
				// Each surface becomes one initial-data entry that points into aData at its offset
				// with its row and slice pitches. aData must therefore stay valid at least until
				// CreateTexture returns.
				initial.push_back({ aData + surface.myOffset, surface.myRowPitch, surface.mySlicePitch });
			}
			std::shared_ptr<Gfx::Texture> texture = aDevice.CreateTexture(desc, initial.data());
			if (!texture)
			{
				return false;
			}
			Gfx::ShaderResourceViewDesc view;
			view.format = desc.format;
			view.mostDetailedMip = 0;
			view.mipLevels = aDesc.myMipCount;
			view.firstArraySlice = 0;
			// For a cube, myArraySize counts faces and the view counts cubes. Example: 6 faces
			// give a TextureCube of 1, and 12 faces give a TextureCubeArray of 2.
			switch (aDesc.myDimension)
			{
			case DDSDimension::Texture1D:
				view.dimension = aDesc.myArraySize > 1 ? Gfx::ViewDimension::Texture1DArray : Gfx::ViewDimension::Texture1D;
				view.arraySize = aDesc.myArraySize;
				break;
			case DDSDimension::Texture2D:
				if (aDesc.myIsCube)
				{
					view.dimension = aDesc.myArraySize > 6 ? Gfx::ViewDimension::TextureCubeArray : Gfx::ViewDimension::TextureCube;
					view.arraySize = aDesc.myArraySize / 6;
				}
				else
				{
					view.dimension = aDesc.myArraySize > 1 ? Gfx::ViewDimension::Texture2DArray : Gfx::ViewDimension::Texture2D;
					view.arraySize = aDesc.myArraySize;
				}
				break;
			case DDSDimension::Texture3D:
				view.dimension = Gfx::ViewDimension::Texture3D;
				view.arraySize = 1;
				break;
			}
			std::shared_ptr<Gfx::ShaderResourceView> srv = aDevice.CreateShaderResourceView(texture, &view);
			if (!srv)
			{
				return false;
			}
			// The outputs are assigned only after both objects exist, so a failure leaves the
			// caller's pointers untouched.
			outTexture = std::move(texture);
			outView = std::move(srv);
			return true;
		}
	}

	bool ReadDDSTexture(Gfx::Device& aDevice, const uint8_t* aData, size_t aSize, std::shared_ptr<Gfx::Texture>& outTexture,
		std::shared_ptr<Gfx::ShaderResourceView>& outView, DDSTextureDesc* outDesc)
	{
		DDSTextureDesc desc;
		if (const DDSResult parsed = ParseDDSTexture(aData, aSize, desc); parsed != DDSResult::Ok)
		{
			// A parse fault is described from the raw bytes and noted before returning, so the
			// caller only sees false.
			NoteLoadFault(DescribeDDSFault(parsed, aData, aSize));
			return false;
		}
		bool created = CreateFromDesc(aDevice, aData, desc, outTexture, outView);
		// The retry happens only after a failed create of a texture with more than one mip. A
		// single-mip texture fails straight away.
		if (!created && desc.myMipCount > 1)
		{
			// Retry with the mips that fit the device's limits (GL 4.5 as
			// feature level 11: 2048 for volumes, 8192 otherwise).
			const uint32_t maxSize = desc.myDimension == DDSDimension::Texture3D ? 2048 : 8192;
			// The reparse overwrites desc. If it does not return Ok, created stays false and the
			// generic fault below is noted.
			if (ParseDDSTexture(aData, aSize, desc, maxSize) == DDSResult::Ok)
			{
				created = CreateFromDesc(aDevice, aData, desc, outTexture, outView);
			}
		}
		if (!created)
		{
			NoteLoadFault("the graphics device cannot create the texture");
		}
		// outDesc is optional and written only on success. It then holds the desc actually used,
		// which may be the reparsed one.
		if (created && outDesc != nullptr)
		{
			*outDesc = desc;
		}
		return created;
	}

	bool GraphicsDevice::CreateTextureFromDDS(std::string_view aName, const uint8_t* aData, size_t aSize, Texture& aTexture)
	{
		// An empty name and a Texture that already holds a resource both break the precondition.
		if (aName.empty())
		{
			BrokenPrecondition("CreateTextureFromDDS without a name");
		}
		if (aTexture.myTexture)
		{
			BrokenPrecondition("CreateTextureFromDDS into a Texture that already holds one");
		}
		// Without a device the call fails and notes no load fault.
		if (!myDevice)
		{
			return false;
		}
		std::shared_ptr<Gfx::Texture> texture;
		std::shared_ptr<Gfx::ShaderResourceView> view;
		DDSTextureDesc desc;
		if (!ReadDDSTexture(*myDevice, aData, aSize, texture, view, &desc))
		{
			return false;
		}
		texture->SetDebugName(aName);
		// For the name "rock" the view is named "rock_SRV".
		view->SetDebugName(fmt::format("{}_SRV", aName));
		// Only 2D textures keep the resource and set the viewport from the width and height. Other
		// dimensions keep only the view, and myTexture stays empty.
		if (desc.myDimension == DDSDimension::Texture2D)
		{
			aTexture.myViewport.width = static_cast<float>(desc.myWidth);
			aTexture.myViewport.height = static_cast<float>(desc.myHeight);
			aTexture.myTexture = std::move(texture);
		}
		aTexture.myShaderResourceView = std::move(view);
		aTexture.myUniformTexel = FindUniformTexel(aData, aSize, desc);
		// The every-level check runs only when a uniform texel was found; otherwise the flag is
		// false.
		aTexture.myUniformAtEveryLevel = aTexture.myUniformTexel && IsUniformAtEveryLevel(aData, aSize, desc);
		return true;
	}

	bool GraphicsDevice::CompileShader(std::string_view aName, ShaderStage aStage, std::string_view aSource, std::string_view aPath, Shader& aShader)
	{
		// Forwards unchanged to CompileShaderSource.
		return CompileShaderSource(aName, aStage, aSource, aPath, aShader);
	}

	bool Renderer::LoadTexture(const std::filesystem::path& aPath, Texture& aTexture)
	{
		// The path is resolved through GetAssetPath, whereas CompileShaderFile opens its path as
		// given.
		const std::filesystem::path path = GetAssetPath(aPath);
		std::ifstream file(path, std::ios::binary);
		if (!file)
		{
			NoteLoadFault("the file cannot be read");
			return false;
		}
		// The extra parentheses stop the declaration from parsing as a function, and the whole
		// file is read into memory.
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		// The file's stem names the texture, so "Textures/rock_c.dds" becomes "rock_c". Without a
		// graphics device the call returns false and notes no fault.
		return myGraphicsDevice && myGraphicsDevice->CreateTextureFromDDS(path.stem().string(), bytes.data(), bytes.size(), aTexture);
	}

	bool Renderer::CompileShaderFile(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader)
	{
		std::string source;
		std::ifstream file{ std::filesystem::path(aPath), std::ios::binary };
		// An unreadable shader file is not reported here. The empty source still goes to the
		// compiler, which decides the outcome.
		if (file)
		{
			source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
		}
		return myGraphicsDevice && myGraphicsDevice->CompileShader(aName, aStage, source, aPath, aShader);
	}

	bool Renderer::CreateShadowMap(std::string_view aName, uint32_t aSize, Texture& aTexture, bool aCube)
	{
		// Each of these forwards to the graphics device and returns false when there is none.
		return myGraphicsDevice && myGraphicsDevice->CreateShadowMap(aName, aSize, aTexture, aCube);
	}

	bool Renderer::CreateShadowMapArray(std::string_view aName, uint32_t aSize, uint32_t aLayers, Texture& aArray, Texture* aLayerTargets)
	{
		return myGraphicsDevice && myGraphicsDevice->CreateShadowMapArray(aName, aSize, aLayers, aArray, aLayerTargets);
	}
}
