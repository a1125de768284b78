#pragma once

#include <string>
#include <string_view>

namespace Korvel
{
	// The sky and environment map chosen by the last level settings file.
	// They outlive scenes: a level without a settings file keeps what the
	// previous level chose. Level loader threads write them while the main
	// thread reads them to record frames, so every access is guarded.
	struct SkySettings
	{
		// Empty: the renderer's default cube map.
		std::string environmentTexture;
		std::string skyboxModel = "SM_Skybox";
		std::string skyboxMaterial = "M_Default_Skybox";
	};

	namespace LevelSky
	{
		void SetEnvironmentTexture(std::string_view aName);
		void SetSkybox(std::string_view aModel, std::string_view aMaterial);
		// Back to the default skybox mesh and material; the environment map stays.
		void ResetSkybox();
		// A copy taken under the guard.
		SkySettings Get();
		// Everything back to the start-up state.
		void Reset();
	}
}
