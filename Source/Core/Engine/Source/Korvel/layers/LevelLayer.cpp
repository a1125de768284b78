/*
 * Loads a level into the layer's scene on a jthread started at attach, and lets update, late
 * update, render and events through only once the loader has set the loaded flag, which it sets
 * last. OnAttach resets both flags, joins any earlier loader and starts LoadLevel. LoadLevel
 * records its thread id so that its own actor look-ups pass OnEvent, builds the physics scene,
 * instantiates the level, fetches the navigation mesh and runs the start hooks. OnDetach and the
 * destructor stop and join the loader before the scene is destroyed, so no loader is still filling
 * a scene that is gone.
 */
#include <Korvel/layers/LevelLayer.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/NavmeshAsset.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/particles/VFXManager.h>

#include <fmt/core.h>

#include <exception>
#include <string>

namespace Korvel
{
    LevelLayer::LevelLayer(std::shared_ptr<LevelAsset> aLevel)
        : myLevel(std::move(aLevel))
    {
    }

    LevelLayer::~LevelLayer()
    {
        StopLoader();
    }

    void LevelLayer::StopLoader()
    {
        if (myLoaderThread.joinable())
        {
            myLoaderThread.request_stop();
            myLoaderThread.join();
        }
    }

    void LevelLayer::OnAttach()
    {
        myLoaded.store(false, std::memory_order_release);
        myLoadFailed.store(false, std::memory_order_release);
        // Joins a loader left from an earlier attach before the new one starts.
        StopLoader();
        if (!myScene || !myLevel)
        {
            // With a scene present, the missing piece is the level, so only that one is named. The
            // failed flag is set so that callers polling HasLoadFailed see that the attach ended.
            fmt::print("Level layer attached without a {}: nothing is loaded\n", myScene ? "level" : "scene");
            myLoadFailed.store(true, std::memory_order_release);
            return;
        }
        myLoaderThread = std::jthread([this](std::stop_token aStop) { LoadLevel(aStop); });
    }

    void LevelLayer::LoadLevel(std::stop_token aStop)
    {
        // Stored before anything touches the scene, so OnEvent already lets this thread's look-ups
        // through while the start hooks run.
        myLoaderThreadID.store(std::this_thread::get_id(), std::memory_order_release);
        // Components copy what assets hold (materials, meshes, particle
        // systems...) on this thread until the hooks have run.
        auto reloadsHeldOff = AssetManager::Get()->HoldOffReloads();
        try
        {
            myScene->CreatePhysicsScene();
            myLevel->Instantiate(*myScene, aStop);
            // A stop requested during instantiation returns with neither flag set, which leaves
            // the layer unloaded but not failed.
            if (aStop.stop_requested())
            {
                return;
            }
            const std::string_view levelName = myLevel->GetName();
            // Drops the last six characters of the level name and appends "_NavMesh". For example,
            // a 10-character name keeps its first 4 characters, and a name shorter than 6
            // characters gives just "_NavMesh".
            const std::string navMeshName = std::string(levelName.substr(0, levelName.size() >= 6 ? levelName.size() - 6 : 0)) + "_NavMesh";
            myNavMesh = AssetManager::Get()->GetAsset<NavmeshAsset>(navMeshName);
            if (aStop.stop_requested())
            {
                return;
            }
            myScene->SetLayer(this);
            OnPreSceneStart();
            myScene->Start();
            OnPostSceneStart();
            OnLevelLoaded();
            // A frame that sees the level loaded may reload at once.
            reloadsHeldOff.unlock();
            // Stored last, with release order, so a thread that reads true through IsLoaded also
            // sees the scene, navigation mesh and hook effects written above.
            myLoaded.store(true, std::memory_order_release);
        }
        catch (const std::exception& exception)
        {
            fmt::print("Level \"{}\" failed to load: {}\n", myLevel->GetName(), exception.what());
            myLoadFailed.store(true, std::memory_order_release);
        }
        catch (...)
        {
            fmt::print("Level \"{}\" failed to load: unknown exception\n", myLevel->GetName());
            myLoadFailed.store(true, std::memory_order_release);
        }
    }

    void LevelLayer::OnEvent(Event& aEvent)
    {
        // While loading, only the loader's own look-ups may read the scene it is filling.
        if (IsLoaded() || myLoaderThreadID.load(std::memory_order_acquire) == std::this_thread::get_id())
        {
            SceneLayer::OnEvent(aEvent);
        }
    }

    void LevelLayer::OnUpdate(float aDeltaTime)
    {
        if (IsLoaded())
        {
            SceneLayer::OnUpdate(aDeltaTime);
        }
    }

    void LevelLayer::OnLateUpdate(float aDeltaTime)
    {
        if (IsLoaded())
        {
            SceneLayer::OnLateUpdate(aDeltaTime);
        }
    }

    void LevelLayer::OnRender(RenderQueue& aQueue)
    {
        if (IsLoaded())
        {
            SceneLayer::OnRender(aQueue);
        }
    }

    void LevelLayer::OnDetach()
    {
        // Joins before DestroyScene, so the loader is no longer writing the scene that it deletes.
        StopLoader();
        myLoaded.store(false, std::memory_order_release);
        // Cleared after the join, because the id of a finished thread may be handed to a new
        // thread, which would otherwise pass OnEvent's check.
        myLoaderThreadID.store(std::thread::id(), std::memory_order_release);
        DestroyScene();
        myNavMesh.reset();
        myLevel.reset();
        // Effects may follow actors of the scene that just went.
        VFXManager::Get().Clear();
    }
}
