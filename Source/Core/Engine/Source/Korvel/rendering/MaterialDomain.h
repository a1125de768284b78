#pragma once
#include <cstdint>

namespace Korvel
{
	// Chosen by a material's file; selects the input layout, the queue list
	// and the pass that draws the material.
	enum class MaterialDomain : uint8_t
	{
		Forward = 0,
		Deferred = 1,
		Particle = 2,
		Sprite = 3,
	};
}
