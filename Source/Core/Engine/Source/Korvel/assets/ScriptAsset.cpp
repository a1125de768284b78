#include <Korvel/assets/ScriptAsset.h>

#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/LoadFault.h>

#include <mutex>
#include <string>
#include <system_error>

namespace Korvel
{
	bool ScriptAsset::Load(const std::filesystem::path& aPath)
	{
		if (!StartsWith(myName, "VS_"))
		{
			return false;
		}
		GraphData read;
		if (!read.ReadFile(aPath))
		{
			std::error_code error;
			NoteLoadFault(std::filesystem::exists(aPath, error) ? "the file is empty" : "the file cannot be read");
			return false;
		}
		// A reload of a half-written or foreign file keeps the bytes of the
		// last good one for the graphs built afterwards. (A first load takes
		// any bytes: a graph built from broken ones stays empty.) Only this
		// thread writes the bytes, so reading their size needs no lock.
		if (!GetBytes().empty())
		{
			if (const std::string fault = DescribeGraphDocumentFault(read.GetBytes()); !fault.empty())
			{
				NoteLoadFault(fault);
				return false;
			}
		}
		std::unique_lock lock(myBytesMutex);
		GetBytes().swap(read.GetBytes());
		return true;
	}
}
