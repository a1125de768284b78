#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>

namespace Korvel
{
	namespace
	{
		// Set on the main thread at start-up, before any graph runs, and only
		// read afterwards.
		ScriptGameServices ourServices;
	}

	void SetScriptGameServices(ScriptGameServices aServices)
	{
		ourServices = std::move(aServices);
	}

	const ScriptGameServices& GetScriptGameServices()
	{
		return ourServices;
	}
}
