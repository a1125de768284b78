#include <Korvel/assets/TextureAsset.h>

#include <Korvel/assets/AssetNames.h>
#include <Korvel/rendering/Renderer.h>

namespace Korvel
{
	bool TextureAsset::Load(const std::filesystem::path& aPath)
	{
		if (!StartsWith(myName, "T_"))
		{
			return false;
		}
		Renderer* renderer = Renderer::Get();
		if (!renderer)
		{
			return false;
		}
		// Read into a fresh texture and take it only once it loaded, so the
		// holders of a live asset never see it without a texture.
		Texture loaded;
		if (!renderer->LoadTexture(aPath, loaded))
		{
			return false;
		}
		myTexture = std::move(loaded);
		return true;
	}
}
