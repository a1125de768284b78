// config.json: read at start-up, written back at exit.
#include "../FuzzTarget.h"

#include <Korvel/core/ApplicationConfig.h>

KORVEL_FUZZ_TARGET(Config, .bytesPerInputByte = 64)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("config.json", aInput);
	Korvel::ApplicationConfig config;
	Korvel::LoadConfigFile(path, config);
	Korvel::ConfigWriteBack values;
	values.masterVolume = config.masterVolume;
	// Flipping vsync makes the written values differ from those read; reading the saved file again
	// then exercises the writer's own output.
	values.vsync = !config.vsync;
	(void)Korvel::SaveConfigFile(path, values);
	Korvel::LoadConfigFile(path, config);
}
