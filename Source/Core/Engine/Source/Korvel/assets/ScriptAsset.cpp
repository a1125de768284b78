#include <Korvel/assets/ScriptAsset.h>

#include <Korvel/assets/AssetNames.h>

#include <mutex>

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
			return false;
		}
		std::unique_lock lock(myBytesMutex);
		GetBytes().swap(read.GetBytes());
		return true;
	}
}
