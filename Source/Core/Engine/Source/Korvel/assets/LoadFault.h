#pragma once

#include <string>
#include <string_view>

namespace Korvel
{
	// Why a file could not be loaded, said once and in one line.
	//
	// A hot reload collects, on its thread, the first fault that its load
	// reports and prints one line with it (AssetRegistry::Reload). Anywhere
	// else (a first load, a tool) each reader says its faults as it always
	// did: ReportLoadFault prints the reader's own line, NoteLoadFault says
	// nothing, as the callers of a first load report what is missing.
	class LoadFaultScope
	{
	public:
		enum class Mode
		{
			// Keeps the first fault reported on this thread.
			Collect,
			// Faults are said as outside any reload: the loads of other assets
			// that a reload sets off keep their own reports.
			PassThrough,
		};

		explicit LoadFaultScope(Mode aMode);
		~LoadFaultScope();
		LoadFaultScope(const LoadFaultScope&) = delete;
		LoadFaultScope& operator=(const LoadFaultScope&) = delete;

		// The first fault reported while collecting; empty when none was.
		const std::string& GetFault() const { return myFault; }

	private:
		friend void NoteLoadFault(std::string_view aFault);
		friend void ReportLoadFault(std::string_view aFault, std::string_view aLine);

		Mode myMode;
		LoadFaultScope* myOuter;
		std::string myFault;
	};

	// A refusal's reason in the words of the file's reader ("not valid JSON at
	// byte 12: ..."), without the file's name: the reload line names it.
	// Kept by a collecting reload on this thread; otherwise nothing is said.
	void NoteLoadFault(std::string_view aFault);
	// The same for a reader that prints its own line (aLine, without the line
	// break) when no reload collects its fault.
	void ReportLoadFault(std::string_view aFault, std::string_view aLine);
}
