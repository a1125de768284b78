/*
 * Keeps one process-wide SkySettings behind a mutex. The setters overwrite fields, and Get returns
 * a copy, so callers never hold a reference into the shared state.
 */
#include <Korvel/level/LevelSky.h>

#include <mutex>

namespace Korvel::LevelSky
{
	namespace
	{
		std::mutex theMutex;
		SkySettings theSettings;
	}

	void SetEnvironmentTexture(std::string_view aName)
	{
		std::lock_guard lock(theMutex);
		theSettings.environmentTexture = aName;
	}

	void SetSkybox(std::string_view aModel, std::string_view aMaterial)
	{
		std::lock_guard lock(theMutex);
		theSettings.skyboxModel = aModel;
		theSettings.skyboxMaterial = aMaterial;
	}

	void ResetSkybox()
	{
		// The defaults are built before the lock is taken, so only the copies are made while the
		// lock is held.
		const SkySettings defaults;
		std::lock_guard lock(theMutex);
		theSettings.skyboxModel = defaults.skyboxModel;
		theSettings.skyboxMaterial = defaults.skyboxMaterial;
	}

	SkySettings Get()
	{
		std::lock_guard lock(theMutex);
		return theSettings;
	}

	void Reset()
	{
		std::lock_guard lock(theMutex);
		theSettings = SkySettings();
	}
}
