#include "Korvel/assets/VideoAsset.h"

#include <Korvel/assets/LoadFault.h>

namespace Korvel
{
	bool VideoAsset::Load(const std::filesystem::path& aPath)
	{
		if (IsLoaded())
		{
			NoteLoadFault("a loaded video is not read again; it plays on as it was");
			return false;
		}
		return Video::Load(aPath, false);
	}
}
