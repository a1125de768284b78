#include "Korvel/assets/VideoAsset.h"

namespace Korvel
{
	bool VideoAsset::Load(const std::filesystem::path& aPath) { return Video::Load(aPath, false); }
}
