#pragma once
// Sampler descriptions and records bound at the frame's sampler registers.
#include <Platform/Graphics/Objects.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel
{
	struct SamplerDesc
	{
		std::string myName;
		uint8_t myFilter = Gfx::Filter::MinMagMipLinear;      // D3D11_FILTER
		uint8_t myAddressMode = uint8_t(Gfx::AddressMode::Wrap); // U, V and W
		uint8_t myComparison = uint8_t(Gfx::ComparisonFunc::Never);
		float myBorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	};

	struct Sampler
	{
		std::shared_ptr<Gfx::SamplerState> myState;
		std::string myName;
		uint8_t myFilter = Gfx::Filter::MinMagMipLinear;
		uint8_t myAddressMode = uint8_t(Gfx::AddressMode::Wrap);
		uint8_t myComparison = uint8_t(Gfx::ComparisonFunc::Never);
		float myBorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	};
}
