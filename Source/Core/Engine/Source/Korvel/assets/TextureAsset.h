#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/rendering/Texture.h>

namespace Korvel
{
	// A DDS texture (name beginning "T_") created by the renderer.
	class TextureAsset : public Asset
	{
	public:
		// Refused without a renderer. A reload that fails keeps the texture
		// it had.
		bool Load(const std::filesystem::path& aPath) override;

		const Texture& GetTexture() const { return myTexture; }
		Texture& GetTexture() { return myTexture; }

	private:
		Texture myTexture;
	};
}
