/*
 * Scopes stack per thread via theScope. The innermost Collect scope keeps the first fault noted;
 * ReportLoadFault prints only when no Collect scope is innermost.
 */
#include <Korvel/assets/LoadFault.h>

#include <fmt/core.h>

namespace Korvel
{
	namespace
	{
		// The innermost scope of this thread; null outside any.
		thread_local LoadFaultScope* theScope = nullptr;
	}

	LoadFaultScope::LoadFaultScope(Mode aMode)
		: myMode(aMode)
		, myOuter(theScope)
	{
		// Scopes must end in reverse order of creation, or theScope is restored wrongly.
		theScope = this;
	}

	LoadFaultScope::~LoadFaultScope()
	{
		theScope = myOuter;
	}

	void NoteLoadFault(std::string_view aFault)
	{
		LoadFaultScope* scope = theScope;
		// Later faults are dropped, and an outer Collect scope hidden by an inner scope receives
		// nothing.
		if (scope != nullptr && scope->myMode == LoadFaultScope::Mode::Collect && scope->myFault.empty())
		{
			scope->myFault = aFault;
		}
	}

	void ReportLoadFault(std::string_view aFault, std::string_view aLine)
	{
		LoadFaultScope* scope = theScope;
		if (scope != nullptr && scope->myMode == LoadFaultScope::Mode::Collect)
		{
			NoteLoadFault(aFault);
			return;
		}
		fmt::print("{}\n", aLine);
	}
}
