#pragma once
// DDS files into graphics-layer textures: the parsed layout uploaded as one
// resource with a shader view over all its mips and slices.
#include "Korvel/rendering/DDSFormat.h"

#include <Platform/Graphics/Device.h>

#include <memory>

namespace Korvel
{
	// False for any file ParseDDSTexture refuses or the device cannot create.
	// When the device refuses a file with several mips, the mips within its
	// size limits are tried once more, the first kept one becoming mip 0.
	bool ReadDDSTexture(Gfx::Device& aDevice, const uint8_t* aData, size_t aSize, std::shared_ptr<Gfx::Texture>& outTexture,
		std::shared_ptr<Gfx::ShaderResourceView>& outView, DDSTextureDesc* outDesc = nullptr);
}
