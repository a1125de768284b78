#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/assets/AssetNames.h>

#include <CommonUtilities/Hash.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	// Every usable file under the asset root by lower-cased stem, and for
	// every extension the asset types that can be made from such a file.
	// Holds assets weakly: only callers keep an asset alive.
	//
	// The file-watcher thread registers files while the main and level-loader
	// threads look names up, so the entry map and each entry's cached
	// reference are guarded by one reader-writer lock. No lock is held while
	// a file is read.
	class AssetRegistry
	{
	public:
		using AssetFactory = std::function<std::shared_ptr<Asset>()>;

		struct AssetEntry
		{
			// The file's path as text: a path object (which splits itself
			// into parts) is only made when the file is read.
			std::string path;
			std::weak_ptr<Asset> asset;
		};

		// Appends a factory of T to the list of each extension, in order.
		// Only called during start-up, before other threads exist.
		template <class T>
		void RegisterAssetType(const std::vector<std::string>& aExtensions)
		{
			std::unique_lock lock(myMutex);
			for (const std::string& extension : aExtensions)
			{
				myFactories[ToLowerAscii(extension)].push_back([]() -> std::shared_ptr<Asset> { return std::make_shared<T>(); });
			}
		}

		// Records every file under the asset root; the first file met for a
		// name, in sorted walk order, is the asset of that name.
		void ScanAssetRoot();

		// Adds one file that appeared while the program runs, unless its name
		// is taken. File-system errors leave the registry unchanged.
		void RegisterFile(const std::filesystem::path& aPath);

		bool IsRegisteredExtension(std::string_view aExtension) const;
		bool IsFileRegistered(const std::filesystem::path& aPath) const;

		// The asset of that name as a T: the live object when something holds
		// it, otherwise a newly loaded one. Empty when the name is unknown,
		// belongs to another type, or no type accepts the file.
		template <class T>
		std::shared_ptr<T> GetAsset(std::string_view aName)
		{
			return std::dynamic_pointer_cast<T>(GetAssetAnyType(aName));
		}

		// Loads the live asset of that name again from its file, in place.
		// False when the name is unknown, nobody holds it, or the load fails.
		bool Reload(std::string_view aName);
		// How many in-place reloads have been started: anything that kept a
		// picture of assets' contents redraws it when this moves.
		uint64_t GetReloadCount() const { return myReloadCount.load(std::memory_order_acquire); }

		// The registered file of a name, if any.
		std::optional<std::filesystem::path> FindPath(std::string_view aName) const;
		std::size_t GetEntryCount() const;

	private:
		std::shared_ptr<Asset> GetAssetAnyType(std::string_view aName);
		void AddEntryLocked(const std::filesystem::path& aPath);

		mutable std::shared_mutex myMutex;
		std::atomic<uint64_t> myReloadCount{ 0 };
		std::unordered_map<std::string, AssetEntry, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myAssets;
		std::unordered_map<std::string, std::vector<AssetFactory>, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myFactories;
	};
}
