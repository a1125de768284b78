#include <Korvel/assets/AssetRegistry.h>

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/DirectoryWalk.h>
#include <Korvel/assets/LoadFault.h>

#include <fmt/core.h>
#include <fmt/std.h>

#include <exception>

namespace Korvel
{
	namespace
	{
		void AssignLowerAscii(std::string& aOut, std::string_view aText)
		{
			aOut.assign(aText);
			for (char& c : aOut)
			{
				if (c >= 'A' && c <= 'Z')
				{
					c = static_cast<char>(c - 'A' + 'a');
				}
			}
		}

		// A type's Load that throws counts as a refusal; the request or the
		// reload goes on as if the file were not of that type.
		// One line per reload: what was reloaded, or which file was refused and
		// why. Every type keeps its last good content when a reload fails.
		void PrintReloadLine(std::string_view aName, const std::filesystem::path& aPath, bool aLoaded, std::string_view aFault)
		{
			if (aLoaded)
			{
				fmt::print("Reloaded \"{}\" from {}\n", aName, aPath.string());
				return;
			}
			fmt::print("Could not reload \"{}\" from {}: {}; the last good content stays\n", aName, aPath.string(),
				aFault.empty() ? std::string_view("its type refused the file") : aFault);
		}

		bool LoadGuarded(Asset& aAsset, const std::filesystem::path& aPath)
		{
			try
			{
				return aAsset.Load(aPath);
			}
			catch (const std::exception& e)
			{
				ReportLoadFault(e.what(), fmt::format("Asset '{}' could not be loaded from {}: {}", aAsset.GetName(), aPath, e.what()));
				return false;
			}
		}
	}

	void AssetRegistry::ScanAssetRoot()
	{
		const std::filesystem::path root = GetAssetRootPath();
		std::unique_lock lock(myMutex);
		std::string key;
		WalkDirectorySorted(root,
			[this, &key](const DirectoryWalkEntry& aEntry) {
				// Only the name is looked at until the extension is known to
				// be registered: most trees hold files of other kinds too.
				const std::string_view name = aEntry.GetName();
				const std::size_t dot = name.rfind('.');
				// As path::extension: none for names without a dot or whose only dot leads.
				if (dot == std::string_view::npos || dot == 0)
				{
					return;
				}
				AssignLowerAscii(key, name.substr(dot));
				if (!myFactories.contains(key) || !aEntry.IsRegularFile())
				{
					return;
				}
				AssignLowerAscii(key, name.substr(0, dot));
				// try_emplace keeps the first file met for a name.
				if (!myAssets.contains(key))
				{
					myAssets.emplace(key, AssetEntry{aEntry.GetPathText(), {}});
				}
			},
			[](const std::filesystem::path& aFolder, const std::error_code& aError) {
				fmt::print("Asset folder {} could not be read: {}\n", aFolder, aError.message());
			});
	}

	void AssetRegistry::AddEntryLocked(const std::filesystem::path& aPath)
	{
		if (!aPath.has_extension())
		{
			return;
		}
		if (!myFactories.contains(ToLowerAscii(aPath.extension().string())))
		{
			return;
		}
		// try_emplace keeps the first file met for a name.
		myAssets.try_emplace(ToLowerAscii(aPath.stem().string()), AssetEntry{aPath.native(), {}});
	}

	void AssetRegistry::RegisterFile(const std::filesystem::path& aPath)
	{
		std::error_code error;
		if (!std::filesystem::exists(aPath, error) || error)
		{
			return;
		}
		std::unique_lock lock(myMutex);
		AddEntryLocked(aPath);
	}

	bool AssetRegistry::IsRegisteredExtension(std::string_view aExtension) const
	{
		std::shared_lock lock(myMutex);
		return myFactories.contains(ToLowerAscii(aExtension));
	}

	bool AssetRegistry::IsFileRegistered(const std::filesystem::path& aPath) const
	{
		std::filesystem::path registered;
		{
			std::shared_lock lock(myMutex);
			if (!myFactories.contains(ToLowerAscii(aPath.extension().string())))
			{
				return false;
			}
			const auto it = myAssets.find(ToLowerAscii(aPath.stem().string()));
			if (it == myAssets.end())
			{
				return false;
			}
			registered = it->second.path;
		}
		// By identity, not text: the watcher and the scan spell the root
		// differently. A file that no longer exists is not the same file.
		std::error_code error;
		const bool same = std::filesystem::equivalent(registered, aPath, error);
		return !error && same;
	}

	std::shared_ptr<Asset> AssetRegistry::GetAssetAnyType(std::string_view aName)
	{
		const std::string key = ToLowerAscii(aName);
		std::filesystem::path path;
		std::vector<AssetFactory> const* factories = nullptr;
		{
			std::shared_lock lock(myMutex);
			const auto it = myAssets.find(key);
			if (it == myAssets.end())
			{
				return nullptr;
			}
			if (std::shared_ptr<Asset> live = it->second.asset.lock())
			{
				return live;
			}
			path = it->second.path;
			const auto factoryIt = myFactories.find(ToLowerAscii(path.extension().string()));
			if (factoryIt == myFactories.end())
			{
				return nullptr;
			}
			// Factory lists are complete before any other thread starts and
			// never change afterwards.
			factories = &factoryIt->second;
		}

		// A reload running on this thread may have set this load off (a
		// material's texture): its faults are its own, said as on any first load.
		const LoadFaultScope ownFaults(LoadFaultScope::Mode::PassThrough);
		for (const AssetFactory& factory : *factories)
		{
			std::shared_ptr<Asset> asset = factory();
			asset->myName = aName;
			if (!LoadGuarded(*asset, path))
			{
				continue;
			}
			// The object is published only once it is fully loaded. When
			// another thread published one meanwhile, both callers share it.
			std::unique_lock lock(myMutex);
			AssetEntry& entry = myAssets[key];
			if (std::shared_ptr<Asset> live = entry.asset.lock())
			{
				return live;
			}
			entry.asset = asset;
			return asset;
		}
		return nullptr;
	}

	bool AssetRegistry::Reload(std::string_view aName)
	{
		std::shared_ptr<Asset> live;
		std::filesystem::path path;
		{
			std::shared_lock lock(myMutex);
			const auto it = myAssets.find(ToLowerAscii(aName));
			if (it == myAssets.end())
			{
				return false;
			}
			live = it->second.asset.lock();
			path = it->second.path;
		}
		if (!live)
		{
			return false;
		}
		// Counted before and after the load: a frame recorded while the load
		// runs sees the first step, and the next one the second.
		myReloadCount.fetch_add(1, std::memory_order_acq_rel);
		bool loaded = false;
		{
			// The reader's fault goes into the one line this reload prints.
			const LoadFaultScope faults(LoadFaultScope::Mode::Collect);
			loaded = LoadGuarded(*live, path);
			PrintReloadLine(live->GetName(), path, loaded, faults.GetFault());
		}
		myReloadCount.fetch_add(1, std::memory_order_acq_rel);
		return loaded;
	}

	std::optional<std::filesystem::path> AssetRegistry::FindPath(std::string_view aName) const
	{
		std::shared_lock lock(myMutex);
		const auto it = myAssets.find(ToLowerAscii(aName));
		if (it == myAssets.end())
		{
			return std::nullopt;
		}
		return std::filesystem::path(it->second.path);
	}

	std::size_t AssetRegistry::GetEntryCount() const
	{
		std::shared_lock lock(myMutex);
		return myAssets.size();
	}
}
