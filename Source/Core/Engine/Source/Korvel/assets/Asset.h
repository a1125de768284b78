#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Korvel
{
	// Base of everything loaded by name from the asset folder. The registry
	// names an asset just before its first Load, with the name exactly as
	// the requesting caller spelled it.
	class Asset
	{
	public:
		virtual ~Asset() = default;

		// Reads the asset from aPath; true when the asset is usable. A type
		// with a naming rule tests it first and refuses without opening the
		// file. A failed load on a live asset must leave it as it was.
		virtual bool Load(const std::filesystem::path& aPath) = 0;

		std::string_view GetName() const { return myName; }
		void SetName(std::string_view aName) { myName = aName; }

	protected:
		friend class AssetRegistry;

		std::string myName;
	};
}
