#pragma once
// The fixed state descriptions behind a PipelineStateDesc's settings.
#include "Korvel/rendering/PipelineState.h"

#include <Platform/Graphics/Descs.h>

#include <vector>

namespace Korvel
{
	// False for a mode that is none of the four rasterizer modes.
	bool MakeRasterizerDesc(uint8_t aMode, Gfx::RasterizerDesc& aDesc);
	// Modes other than ReadOnly and Disabled keep the read-write start.
	Gfx::DepthStencilDesc MakeDepthStencilDesc(uint8_t aMode);
	// False when the mode makes no blend state (Opaque and unknown modes).
	bool MakeBlendDesc(uint8_t aMode, Gfx::BlendDesc& aDesc);
	// Per-instance elements go to slot 1 with step rate 1, others to slot 0;
	// offsets are appended.
	std::vector<Gfx::InputElement> MakeInputElements(const std::vector<InputElementDesc>& aElements);
}
