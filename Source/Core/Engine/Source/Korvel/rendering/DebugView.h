#pragma once
// What a frame shows in place of the lit picture, cycled by the debug keys.
// The numbers are the ones the debug pass's shader (RenderPassDebug_PS)
// switches on.
#include <cstdint>

namespace Korvel
{
	enum class DebugView : uint8_t
	{
		// The lit picture: no debug view.
		None,
		Albedo,
		Roughness,
		Metalness,
		AmbientOcclusionTexture,
		// The lit scene itself, with the directional light's shadows.
		DirectionalLightShadows,
		// The normal map's own G-buffer target.
		NormalTangent,
		NormalWorldSpace,
		Effects,
		// The unblurred ambient occlusion.
		SSAO,
		Count,
	};
}
