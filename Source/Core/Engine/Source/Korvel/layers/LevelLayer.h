#pragma once
#include <Korvel/layers/SceneLayer.h>

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

namespace Korvel
{
    class LevelAsset;
    class NavmeshAsset;

    // A scene layer filled from a level on a loader thread of its own. Until
    // the loader has finished the layer updates and renders nothing, and it
    // answers actor look-ups only for the loader thread (the start hooks look
    // up their own actors). Detaching asks a running loader to stop and
    // waits for it. A loader that throws reports one line and leaves the
    // level unloaded; the rest of the game keeps running.
    class LevelLayer : public SceneLayer
    {
    public:
        explicit LevelLayer(std::shared_ptr<LevelAsset> aLevel);
        // Joins a loader still running. A derived layer must be detached (or
        // its loader finished) before its own part is destroyed, since the
        // loader calls its hooks.
        ~LevelLayer() override;

        void OnAttach() override;
        void OnEvent(Event& aEvent) override;
        void OnUpdate(float aDeltaTime) override;
        void OnLateUpdate(float aDeltaTime) override;
        void OnRender(RenderQueue& aQueue) override;
        void OnDetach() override;

        // Runs on the loader thread after the scene has started.
        virtual void OnLevelLoaded() {}

        bool IsLoaded() const { return myLoaded.load(std::memory_order_acquire); }
        // Set when the loader ended with an exception.
        bool HasLoadFailed() const { return myLoadFailed.load(std::memory_order_acquire); }
        // Empty until loaded, or when the level has no navigation mesh.
        const std::shared_ptr<NavmeshAsset>& GetNavMesh() const { return myNavMesh; }
        const std::shared_ptr<LevelAsset>& GetLevel() const { return myLevel; }

    protected:
        // The loader thread's body.
        void LoadLevel(std::stop_token aStop);

    private:
        void StopLoader();

        std::shared_ptr<LevelAsset> myLevel;
        std::shared_ptr<NavmeshAsset> myNavMesh;
        std::jthread myLoaderThread;
        std::atomic<bool> myLoaded{ false };
        std::atomic<bool> myLoadFailed{ false };
        std::atomic<std::thread::id> myLoaderThreadID{};
    };
}
