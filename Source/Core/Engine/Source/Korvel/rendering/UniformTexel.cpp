/*
 * Finds whether a DDS texture's scanned surfaces all hold one texel value, and decodes that value
 * to four linear floats. FindOneTexel walks the surfaces slice by slice, then level by level,
 * checks each row against the data size and compares every texel's bytes with the first one it
 * finds. The two public functions differ only in whether the top level or every level is scanned.
 * Decode then turns the raw bytes into floats by format, using HalfToFloat and SrgbToLinear.
 */
#include "Korvel/rendering/UniformTexel.h"

#include <cmath>
#include <cstring>

namespace Korvel
{
	namespace
	{
		// DXGI_FORMAT values.
		constexpr uint32_t Rgba32Float = 2, Rgba16Float = 10, Rgba8Unorm = 28, Rgba8Srgb = 29, Bgra8Unorm = 87, Bgra8Srgb = 91;

		uint32_t TexelBytes(uint32_t aFormat)
		{
			switch (aFormat)
			{
			case Rgba32Float: return 16;
			case Rgba16Float: return 8;
			case Rgba8Unorm: case Rgba8Srgb: case Bgra8Unorm: case Bgra8Srgb: return 4;
			// Zero marks a format the scan does not handle, and FindOneTexel rejects it before
			// Decode runs, so Decode's default case only sees the four 8-bit formats.
			default: return 0;
			}
		}

		float HalfToFloat(uint16_t aHalf)
		{
			const uint32_t sign = uint32_t(aHalf >> 15) << 31;
			const uint32_t exponent = (aHalf >> 10) & 0x1f;
			const uint32_t mantissa = aHalf & 0x3ff;
			if (exponent == 0)
			{
				// A zero exponent is a subnormal or zero: the mantissa times 2^-24, so 0x0001
				// gives about 5.96e-8.
				const float value = std::ldexp(float(mantissa), -24);
				return sign != 0 ? -value : value;
			}
			// Exponent 31 becomes 255, which is infinity or NaN; other exponents move from bias 15
			// to bias 127, so 0x3C00 (exponent 15, mantissa 0) gives 127 << 23, which is 1.0f.
			uint32_t bits = sign | (exponent == 31 ? (0xffu << 23) | (mantissa << 13) : ((exponent + 112) << 23) | (mantissa << 13));
			float value;
			std::memcpy(&value, &bits, sizeof(value));
			return value;
		}

		float SrgbToLinear(float aValue)
		{
			return aValue <= 0.04045f ? aValue / 12.92f : std::pow((aValue + 0.055f) / 1.055f, 2.4f);
		}

		std::array<float, 4> Decode(const uint8_t* aTexel, uint32_t aFormat)
		{
			std::array<float, 4> value{};
			switch (aFormat)
			{
			case Rgba32Float:
				std::memcpy(value.data(), aTexel, 16);
				break;
			case Rgba16Float:
				for (int i = 0; i < 4; ++i)
				{
					uint16_t half;
					std::memcpy(&half, aTexel + 2 * i, 2);
					value[size_t(i)] = HalfToFloat(half);
				}
				break;
			default:
			{
				const bool bgra = aFormat == Bgra8Unorm || aFormat == Bgra8Srgb;
				const bool srgb = aFormat == Rgba8Srgb || aFormat == Bgra8Srgb;
				for (int i = 0; i < 4; ++i)
				{
					// In BGRA order red is byte 2 and blue is byte 0, so bytes {255, 0, 0, 255}
					// give {0, 0, 1, 1}; alpha stays byte 3 and is never sRGB-converted, so an
					// sRGB byte of 128 gives about 0.216 in a colour channel but 0.502 in alpha.
					const int from = bgra && i < 3 ? 2 - i : i;
					const float unorm = float(aTexel[from]) / 255.0f;
					value[size_t(i)] = srgb && i < 3 ? SrgbToLinear(unorm) : unorm;
				}
			}
			}
			return value;
		}
	}

	namespace
	{
		// The first texel when every texel of the scanned levels (the top
		// one, or all) of every slice equals it; null otherwise.
		const uint8_t* FindOneTexel(const uint8_t* aData, size_t aSize, const DDSTextureDesc& aDesc, bool aEveryLevel)
		{
			const uint32_t texelBytes = TexelBytes(aDesc.myFormat);
			if (texelBytes == 0 || aDesc.myMipCount == 0 || aDesc.myArraySize == 0 || aData == nullptr)
				return nullptr;
			const uint32_t levels = aEveryLevel ? aDesc.myMipCount : 1;
			const uint8_t* first = nullptr;
			for (uint32_t slice = 0; slice < aDesc.myArraySize; ++slice)
				for (uint32_t level = 0; level < levels; ++level)
				{
					// Surfaces are listed by slice, then level: with 3 levels, slice 1 level 0 is
					// entry 3.
					const size_t index = size_t(slice) * aDesc.myMipCount + level;
					if (index >= aDesc.mySurfaces.size())
						return nullptr;
					const DDSSurface& surface = aDesc.mySurfaces[index];
					const uint32_t depth = surface.myDepth == 0 ? 1 : surface.myDepth;
					const uint64_t rowBytes = uint64_t(surface.myWidth) * texelBytes;
					if (surface.myWidth == 0 || surface.myHeight == 0 || surface.myRowPitch < rowBytes)
						return nullptr;
					for (uint32_t z = 0; z < depth; ++z)
						for (uint32_t y = 0; y < surface.myHeight; ++y)
						{
							const uint64_t offset = surface.myOffset + uint64_t(z) * surface.mySlicePitch + uint64_t(y) * surface.myRowPitch;
							if (offset + rowBytes > aSize)
								return nullptr;
							const uint8_t* row = aData + offset;
							if (first == nullptr)
								first = row;
							// Only the first width times texel-size bytes of each row are
							// compared, so padding at the end of a row never breaks uniformity.
							for (uint32_t x = 0; x < surface.myWidth; ++x)
								if (std::memcmp(row + uint64_t(x) * texelBytes, first, texelBytes) != 0)
									return nullptr;
						}
				}
			return first;
		}
	}

	std::optional<std::array<float, 4>> FindUniformTexel(const uint8_t* aData, size_t aSize, const DDSTextureDesc& aDesc)
	{
		const uint8_t* texel = FindOneTexel(aData, aSize, aDesc, false);
		if (texel == nullptr)
			return std::nullopt;
		return Decode(texel, aDesc.myFormat);
	}

	bool IsUniformAtEveryLevel(const uint8_t* aData, size_t aSize, const DDSTextureDesc& aDesc)
	{
		return FindOneTexel(aData, aSize, aDesc, true) != nullptr;
	}
}
