#pragma once
// The three fixed vertex input layouts of material pipelines.
#include "Korvel/rendering/MaterialDomain.h"
#include "Korvel/rendering/PipelineState.h"

#include <vector>

namespace Korvel
{
	// Slot 0: MeshVertex (104 bytes); slot 1: the instance world matrix (64 bytes).
	extern const std::vector<InputElementDesc> MeshInputLayout;
	// One 80-byte particle vertex.
	extern const std::vector<InputElementDesc> ParticleInputLayout;
	// One 48-byte sprite record.
	extern const std::vector<InputElementDesc> SpriteInputLayout;

	// Forward and Deferred: mesh; Particle: particle; Sprite: sprite; any other
	// domain: null.
	const std::vector<InputElementDesc>* GetInputLayout(MaterialDomain aDomain);

	// Bytes one vertex (or instance) of the layout takes in its slot.
	uint32_t GetInputLayoutStride(const std::vector<InputElementDesc>& aLayout, bool aPerInstance);
}
