#pragma once
// The record of one screen sprite: what the sprite overlay draws.
#include <Korvel/rendering/Buffer.h>

#include <CommonUtilities/Vector2.h>

#include <cstdint>
#include <memory>

namespace Korvel
{
	class MaterialInstanceAsset;

	// Positions and sizes are normalised screen units (0 to 1 across the
	// client area, origin at the bottom left). The z-order word keeps the
	// element's own order in its low 16 bits and the UI layer's depth in the
	// high 16 bits. Copies share the material instance and the GPU buffer.
	struct Sprite
	{
		std::shared_ptr<MaterialInstanceAsset> myMaterial;
		CommonUtilities::Vector2<float> myPosition{ 0.5f, 0.5f };
		uint32_t myZOrder = 0;
		CommonUtilities::Vector2<float> mySize{ 0.01f, 0.01f };
		float myRotation = 0.0f;
		CommonUtilities::Vector2<float> myPivot{ 0.5f, 0.5f };
		// Min x, min y, max x, max y.
		float myTextureRect[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
		// Made by the renderer on the sprite's first draw.
		Buffer myInstanceBuffer;
	};
}
