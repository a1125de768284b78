// Audio banks: the bank reader, then the studio layer building its buses
// and events from what it read.
#include "../FuzzTarget.h"

#include <Platform/Audio/Studio.h>

#include <vector>

KORVEL_FUZZ_TARGET(AudioBank, .bytesPerInputByte = 64)
{
	using namespace FMOD;
	// loadBankFile takes a path, so the input is written to a scratch file first.
	const std::filesystem::path path = KorvelFuzz::WriteScratch("Master.bank", aInput);
	// Set before create, so the system uses manual output and mixing happens only through the
	// mixOutput call below.
	SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
	Studio::System* studio = nullptr;
	if (Studio::System::create(&studio) != FMOD_OK)
	{
		return;
	}
	Studio::Bank* bank = nullptr;
	if (studio->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr) == FMOD_OK &&
		studio->loadBankFile(path.c_str(), 0, &bank) == FMOD_OK)
	{
		int count = 0;
		bank->getEventCount(&count);
		// A negative count is clamped to zero so the size cannot wrap to a huge value.
		std::vector<Studio::EventDescription*> events(static_cast<size_t>(count > 0 ? count : 0));
		int written = 0;
		bank->getEventList(events.data(), count, &written);
		// Only the entries actually written are visited, which may be fewer than count.
		for (int i = 0; i < written; ++i)
		{
			char text[512];
			int length = 0;
			events[i]->getPath(text, sizeof(text), &length);
			Studio::Bus* bus = nullptr;
			bool is3D = false;
			events[i]->is3D(&is3D);
			(void)studio->getBus("bus:/", &bus);
		}
		FMOD::System* core = nullptr;
		// Sized as 2 * 64 floats for the 64 passed to mixOutput.
		float mix[2 * 64];
		if (studio->getCoreSystem(&core) == FMOD_OK)
		{
			core->mixOutput(mix, 64);
		}
	}
	// Reached on every path after a successful create, including a failed initialize or bank load.
	studio->release();
}
