#include <Korvel/assets/GameDataAsset.h>

#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/core/JsonDocument.h>

namespace Korvel
{
	bool GameDataAsset::Load(const std::filesystem::path& aPath)
	{
		if (!EndsWith(myName, "_GameSettings"))
		{
			return false;
		}
		// The whole file parses before anything is merged, so a broken file
		// leaves the values of an earlier load as they were.
		JsonDocument document;
		if (!document.LoadFromFile(aPath.string()))
		{
			NoteLoadFault(document.DescribeLoadFailure());
			return false;
		}
		myData.Load(document);
		return true;
	}
}
