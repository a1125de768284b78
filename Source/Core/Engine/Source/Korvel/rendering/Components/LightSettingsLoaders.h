#pragma once

namespace Korvel
{
	class AssetManager;

	// The level loaders of the three light-settings editor classes
	// ("UBP_DirectionalLightSettingsComponent_C", "UBP_PointLightSettingsComponent_C",
	// "UBP_SpotLightSettingsComponent_C"): the shadow flag and shadow-map
	// resolutions, rounded up to powers of two, for the actor's light.
	void RegisterLightSettingsLoaders(AssetManager& aAssets);
}
