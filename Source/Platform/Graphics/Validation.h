#pragma once
// CPU-side checks and translations of descriptions, shared by the device's
// creation calls. Each returns false with the reason in aWhy.
#include "Platform/Graphics/Objects.h"

#include <string>
#include <vector>

namespace Gfx
{
	bool ValidateBufferDesc(const BufferDesc& aDesc, bool aHasInitialData, std::string& aWhy);
	// Fills in a full mip chain for mipLevels 0.
	bool ValidateTextureDesc(TextureDesc& aDesc, bool aHasInitialData, std::string& aWhy);
	bool ValidateBlendDesc(const BlendDesc& aDesc, std::string& aWhy);
	bool ValidateDepthStencilDesc(const DepthStencilDesc& aDesc, std::string& aWhy);
	bool ValidateRasterizerDesc(const RasterizerDesc& aDesc, std::string& aWhy);
	bool ValidateSamplerDesc(const SamplerDesc& aDesc, std::string& aWhy);

	// Resolves a view description against its texture into aView's range fields.
	bool ResolveShaderResourceView(const Texture& aTexture, const ShaderResourceViewDesc* aDesc, View& aView,
		std::string& aWhy);
	bool ResolveRenderTargetView(const Texture& aTexture, const RenderTargetViewDesc* aDesc, View& aView,
		std::string& aWhy);
	bool ResolveDepthStencilView(const Texture& aTexture, const DepthStencilViewDesc* aDesc, View& aView,
		std::string& aWhy);

	// Matches the elements against the vertex shader's inputs: every input
	// needs an element of the same semantic (case-insensitive) and index.
	// Appended offsets follow each other per slot in element order.
	bool ResolveInputLayout(const InputElement* aElements, size_t aCount, const ShaderCode& aVertexShader,
		std::vector<LayoutAttribute>& aAttributes, std::string& aWhy);

	// Byte size of one tightly packed subresource of a texture.
	uint64_t SubresourceBytes(const TextureDesc& aDesc, uint32_t aMip, uint32_t& aRowPitch, uint32_t& aRows);
}
