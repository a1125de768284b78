#include <Korvel/assets/AssetManager.h>

#include <Korvel/physics/PhysicsLoaders.h>
#include <Korvel/assets/AnimationAsset.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/assets/CursorAsset.h>
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/rendering/Components/LightSettingsLoaders.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/assets/GameplayJsonDirectory.h>
#include <Korvel/assets/LevelAsset.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
#include <Korvel/ai/BehaviourTreeComponent.h>
#include <Korvel/animation/StateMachineAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/components/GameplayLoaders.h>
#include <Korvel/components/ScriptComponent.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/particles/ParticleSystemComponent.h>

#include <fmt/core.h>

#include <algorithm>
#include <exception>

namespace Korvel
{
	namespace
	{
		// Created by the first Get on the main thread before other threads
		// exist; cleared by Destroy after they have ended.
		AssetManager* theInstance = nullptr;
	}

	AssetManager* AssetManager::Get()
	{
		if (!theInstance)
		{
			theInstance = new AssetManager();
		}
		return theInstance;
	}

	AssetManager::AssetManager()
		: myFileWatcher(GetRawAssetRootPath(), [this](FileWatcher::ChangeType aType, const std::filesystem::path& aPath) { OnFileChanged(aType, aPath); })
	{
	}

	AssetManager::~AssetManager() = default;

	void AssetManager::Init()
	{
		// The order of each extension's factory list is the order here.
		myAssetRegistry.RegisterAssetType<MeshAsset>({".fbx"});
		myAssetRegistry.RegisterAssetType<AnimationAsset>({".fbx"});
		myAssetRegistry.RegisterAssetType<SkeletonMeshAsset>({".fbx"});
		myAssetRegistry.RegisterAssetType<NavmeshAsset>({".fbx"});
		myAssetRegistry.RegisterAssetType<TextureAsset>({".dds"});
		myAssetRegistry.RegisterAssetType<MaterialAsset>({".json"});
		myAssetRegistry.RegisterAssetType<LevelAsset>({".json"});
		myAssetRegistry.RegisterAssetType<ShaderAsset>({".hlsl"});
		myAssetRegistry.RegisterAssetType<StateMachineAsset>({".json"});
		myAssetRegistry.RegisterAssetType<ParticleSystemAsset>({".json"});
		myAssetRegistry.RegisterAssetType<CanvasAsset>({".json"});
		myAssetRegistry.RegisterAssetType<VideoAsset>({".mp4", ".mov"});
		myAssetRegistry.RegisterAssetType<ScriptAsset>({".script"});
		myAssetRegistry.RegisterAssetType<GameDataAsset>({".json"});
		myAssetRegistry.RegisterAssetType<CursorAsset>({".bmp"});

		// Level component loaders by editor class name.
		RegisterCustomComponentLoader("UBP_ScriptComponent_C", [](const JsonValue& aActorEntry, const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>&, Actor& aActor)
			{
				aActor.AddComponent<ScriptComponent>()->LoadFromLevel(aActorEntry, aEntry);
			});
		RegisterPhysicsComponentLoaders(*this);
		RegisterAIComponentLoaders(*this);
		RegisterCustomComponent<ParticleSystemComponent>("BP_Particlecomponent_C");
		RegisterGameplayComponentLoaders(*this);

		RegisterLightSettingsLoaders(*this);

		myFileWatcher.AddIgnoredExtension(".ini");
		IgnoreGameplayJsonDirectory(myFileWatcher);
		myAssetRegistry.ScanAssetRoot();
		FbxLoader::Get();
		myFileWatcher.Start();
	}

	void AssetManager::Destroy()
	{
		if (!theInstance)
		{
			return;
		}
		// A reload may import an FBX file: the watcher's thread must have
		// ended before the importer goes.
		theInstance->myFileWatcher.Stop();
		FbxLoader::Shutdown();
		delete theInstance;
		theInstance = nullptr;
	}

	std::shared_ptr<MaterialAsset> AssetManager::GetDefaultMaterial() { return GetAsset<MaterialAsset>("M_Deferred_Default"); }
	std::shared_ptr<MaterialAsset> AssetManager::GetDefaultSkyboxMaterial() { return GetAsset<MaterialAsset>("M_Default_Skybox"); }
	std::shared_ptr<MeshAsset> AssetManager::GetDefaultSkyboxMesh() { return GetAsset<MeshAsset>("SM_Skybox"); }
	std::shared_ptr<TextureAsset> AssetManager::GetDefaultAlbedoTexture() { return GetAsset<TextureAsset>("T_Default_C"); }
	std::shared_ptr<TextureAsset> AssetManager::GetDefaultEffectsTexture() { return GetAsset<TextureAsset>("T_Default_FX"); }
	std::shared_ptr<TextureAsset> AssetManager::GetDefaultMaterialTexture() { return GetAsset<TextureAsset>("T_Default_M"); }
	std::shared_ptr<TextureAsset> AssetManager::GetDefaultNormalTexture() { return GetAsset<TextureAsset>("T_Default_N"); }
	std::shared_ptr<TextureAsset> AssetManager::GetDefaultCubeMap() { return GetAsset<TextureAsset>("T_CM_Default"); }

	std::shared_ptr<MaterialInstanceAsset> AssetManager::GetMaterialInstance(std::string_view aName, std::string_view aParentName, bool* aCreated)
	{
		if (aCreated)
		{
			*aCreated = false;
		}
		if (std::shared_ptr<MaterialInstanceAsset> cached = FindMaterialInstance(aName))
		{
			return cached;
		}
		// The parent loads outside the cache's lock; a material load never
		// asks for instances.
		std::shared_ptr<MaterialAsset> parent = GetAsset<MaterialAsset>(aParentName);
		if (!parent)
		{
			return {};
		}
		std::lock_guard lock(myMaterialInstancesMutex);
		const auto found = myMaterialInstances.find(aName);
		if (found != myMaterialInstances.end())
		{
			if (std::shared_ptr<MaterialInstanceAsset> live = found->second.lock())
			{
				return live;
			}
		}
		auto instance = std::make_shared<MaterialInstanceAsset>();
		instance->SetParent(aName, std::move(parent));
		myMaterialInstances.insert_or_assign(std::string(aName), instance);
		if (aCreated)
		{
			*aCreated = true;
		}
		return instance;
	}

	std::shared_ptr<MaterialInstanceAsset> AssetManager::FindMaterialInstance(std::string_view aName)
	{
		std::lock_guard lock(myMaterialInstancesMutex);
		const auto found = myMaterialInstances.find(aName);
		return found == myMaterialInstances.end() ? nullptr : found->second.lock();
	}

	void AssetManager::OnFileChanged(FileWatcher::ChangeType aType, const std::filesystem::path& aPath)
	{
		switch (aType)
		{
		case FileWatcher::ChangeType::Modified:
			// Only the stem counts: any watched file named like a live asset
			// reloads that asset from its own registered file.
			QueueReload(aPath.stem().string());
			break;
		case FileWatcher::ChangeType::Added:
			if (!myAssetRegistry.IsRegisteredExtension(aPath.extension().string()))
			{
				break;
			}
			// A registered file that comes back (editors save by deleting the
			// file and writing it anew) is a changed file: its live asset
			// reloads. A newcomer whose name is taken stays out.
			if (myAssetRegistry.IsFileRegistered(aPath))
			{
				QueueReload(aPath.stem().string());
			}
			else
			{
				myAssetRegistry.RegisterFile(aPath);
			}
			break;
		case FileWatcher::ChangeType::Removed:
			break;
		}
	}

	void AssetManager::QueueReload(std::string aName)
	{
		std::lock_guard lock(myPendingMutex);
		const std::string key = ToLowerAscii(aName);
		const bool queued = std::any_of(myPendingReloads.begin(), myPendingReloads.end(),
			[&](const std::string& aQueued) { return ToLowerAscii(aQueued) == key; });
		if (!queued)
		{
			myPendingReloads.push_back(std::move(aName));
		}
	}

	std::size_t AssetManager::ProcessPendingReloads()
	{
		// The main thread never waits for a loader here: a running load
		// defers the reloads to a frame after it.
		std::unique_lock gate(myReloadGate, std::try_to_lock);
		if (!gate.owns_lock())
		{
			return 0;
		}
		std::vector<std::string> pending;
		{
			std::lock_guard lock(myPendingMutex);
			pending.swap(myPendingReloads);
		}
		for (const std::string& name : pending)
		{
			myAssetRegistry.Reload(name);
		}
		return pending.size();
	}

	void AssetManager::RegisterCustomComponentLoader(std::string_view aClassName, CustomComponentLoader aLoader)
	{
		std::unique_lock lock(myLoadersMutex);
		// The first loader of a name stays: a found loader is never replaced under its caller.
		myCustomComponentLoaders.try_emplace(std::string(aClassName), std::move(aLoader));
	}

	const CustomComponentLoader* AssetManager::FindCustomComponentLoader(std::string_view aClassName) const
	{
		std::shared_lock lock(myLoadersMutex);
		const auto found = myCustomComponentLoaders.find(aClassName);
		return found == myCustomComponentLoaders.end() ? nullptr : &found->second;
	}
}
