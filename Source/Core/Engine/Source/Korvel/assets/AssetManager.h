#pragma once

#include <Korvel/assets/AssetRegistry.h>
#include <Korvel/assets/CustomComponentLoader.h>
#include <Korvel/assets/FileWatcher.h>

#include <CommonUtilities/Hash.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	class MaterialAsset;
	class MaterialInstanceAsset;
	class MeshAsset;
	class TextureAsset;

	// The process-wide source of assets: finds them by name, loads a file when
	// its name is first asked for, never keeps an asset alive by itself, and
	// follows the asset folder for changes.
	//
	// Hot reload: the watcher thread only registers new files (under the
	// registry's lock) and queues the names of modified files. The reloads
	// themselves run on the main thread in ProcessPendingReloads, which the
	// application calls once per frame between frames, so an asset's content
	// never changes while the main thread reads it.
	class AssetManager
	{
	public:
		static AssetManager* Get();

		// Registers the asset types, scans the asset folder and starts the
		// watcher thread.
		void Init();

		// Stops the watcher and deletes the manager; held assets stay alive.
		static void Destroy();

		template <class T>
		std::shared_ptr<T> GetAsset(std::string_view aName)
		{
			return myAssetRegistry.GetAsset<T>(aName);
		}

		std::shared_ptr<MaterialAsset> GetDefaultMaterial();
		std::shared_ptr<MaterialAsset> GetDefaultSkyboxMaterial();
		std::shared_ptr<MeshAsset> GetDefaultSkyboxMesh();
		std::shared_ptr<TextureAsset> GetDefaultAlbedoTexture();
		std::shared_ptr<TextureAsset> GetDefaultEffectsTexture();
		std::shared_ptr<TextureAsset> GetDefaultMaterialTexture();
		std::shared_ptr<TextureAsset> GetDefaultNormalTexture();
		std::shared_ptr<TextureAsset> GetDefaultCubeMap();

		// Material instances cached weakly by exact name. A live instance of
		// that name is returned whatever parent is asked for; otherwise a new
		// copy of the material asset aParentName is made and cached (empty
		// when there is no such material, and nothing is cached). aCreated,
		// when given, tells whether this call made the instance. Safe from the
		// main and level loader threads.
		std::shared_ptr<MaterialInstanceAsset> GetMaterialInstance(std::string_view aName, std::string_view aParentName, bool* aCreated = nullptr);
		// The live instance cached under that exact name, else empty.
		std::shared_ptr<MaterialInstanceAsset> FindMaterialInstance(std::string_view aName);

		// The watcher's callback (watcher thread). A modified file, or a
		// registered file that comes back after it was deleted, queues a
		// reload of its name; a new file is registered.
		void OnFileChanged(FileWatcher::ChangeType aType, const std::filesystem::path& aPath);

		// Reloads, in place, the live assets whose files changed since the
		// last call. Main thread, between frames. Returns how many reloads
		// were attempted: none while a level loader holds reloads off (the
		// names stay queued for a later call).
		std::size_t ProcessPendingReloads();

		// A level loader reads assets' contents off the main thread for the
		// whole load; while any holds this, reloads wait for a later frame
		// rather than change an asset under it.
		[[nodiscard]] std::shared_lock<std::shared_mutex> HoldOffReloads() { return std::shared_lock(myReloadGate); }
		// The main thread's way to change an asset's content outside a reload
		// (a material following its reloaded shaders): owns nothing while a
		// level loader holds reloads off, and then the change waits too.
		[[nodiscard]] std::unique_lock<std::shared_mutex> TryHoldOffLoaders() { return std::unique_lock(myReloadGate, std::try_to_lock); }

		AssetRegistry& GetRegistry() { return myAssetRegistry; }

		// Level component loaders by exact editor class name. Filled at
		// start-up before levels load; level loader threads look them up.
		void RegisterCustomComponentLoader(std::string_view aClassName, CustomComponentLoader aLoader);
		// A loader that adds one T and lets it read its own entry.
		template <class T>
		void RegisterCustomComponent(std::string_view aClassName)
		{
			RegisterCustomComponentLoader(aClassName, [](const JsonValue&, const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform, auto& aActor)
				{
					aActor.template AddComponent<T>()->Deserialize(aEntry, aTransform);
				});
		}
		// Null when no loader has that name. A registered name keeps its first
		// loader and is never removed, so the result stays valid.
		const CustomComponentLoader* FindCustomComponentLoader(std::string_view aClassName) const;

		// The watcher of the asset folder. Its Poll may be run from any thread
		// (it takes the watcher's lock): a test waits on the reports it makes.
		FileWatcher& GetFileWatcher() { return myFileWatcher; }

	private:
		AssetManager();
		~AssetManager();

		// Queues a reload of the live asset of that name for the next
		// ProcessPendingReloads, once however often it is asked.
		void QueueReload(std::string aName);

		AssetRegistry myAssetRegistry;
		std::mutex myMaterialInstancesMutex;
		std::unordered_map<std::string, std::weak_ptr<MaterialInstanceAsset>, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myMaterialInstances;
		std::mutex myPendingMutex;
		std::vector<std::string> myPendingReloads;
		std::shared_mutex myReloadGate;
		FileWatcher myFileWatcher;
		mutable std::shared_mutex myLoadersMutex;
		std::unordered_map<std::string, CustomComponentLoader, CommonUtilities::FnvHash<std::string>, std::equal_to<>> myCustomComponentLoaders;
	};
}
