#pragma once
// Whether a DDS texture's top level holds one value everywhere (every face
// and slice), and that value as a sampler returns it: a flat environment map
// draws a sky of one colour, which a clear gives for a fraction of the cost.
#include "Korvel/rendering/DDSFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Korvel
{
	// Known for 8-bit RGBA/BGRA (plain and sRGB) and 16- and 32-bit float
	// RGBA texels; any other format gives nothing.
	std::optional<std::array<float, 4>> FindUniformTexel(const uint8_t* aData, size_t aSize, const DDSTextureDesc& aDesc);

	// Whether every level of every face and slice holds that one value: any
	// lookup of such a texture, at any place, level or filter, returns it.
	bool IsUniformAtEveryLevel(const uint8_t* aData, size_t aSize, const DDSTextureDesc& aDesc);
}
