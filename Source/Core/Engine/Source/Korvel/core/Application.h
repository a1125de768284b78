#pragma once
#include <Korvel/core/ApplicationConfig.h>
#include <Korvel/core/CountingSemaphore.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/core/Event.h>
#include <Korvel/core/Timer.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/rendering/GraphicsCommandList.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/RenderQueue.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Korvel
{
    class DebugKeys;
    class Window;

    // The one object that owns the running engine: configuration, window,
    // frame timer, layer stack, and the three command-list slots with the
    // render thread that executes them.
    class Application
    {
    public:
        static constexpr int32_t SlotCount = 3;

        Application();
        ~Application();
        Application(const Application&) = delete;
        Application& operator=(const Application&) = delete;

        // Empty when start-up went through; otherwise one line saying what
        // failed (for example that no window could be opened). The
        // application must then not be initialised or run.
        const std::string& GetStartupError() const { return myStartupError; }

        void Init();
        // The main loop; returns after Shutdown has run.
        void Run();
        // One pass of the main loop: events, updates, the frame recorded and
        // handed to the render thread, the layer stack's queue, reloads.
        // False once the loop is over (the window was closed or Quit was
        // called), which Run then ends with Shutdown. A caller that drives
        // the frames itself (a scripted test) shuts down by destroying the
        // application.
        bool RunFrame();
        // Every frame advances the clock by aSeconds instead of the time that
        // passed (0 goes back to the clock): scripted runs see the same
        // frames however fast the machine is.
        void SetFixedDeltaTime(float aSeconds) { myTimer.SetFixedStep(aSeconds); }
        // Ends the loop after the frame in progress.
        void Quit() { myRunning = false; }
        bool IsRunning() const { return myRunning; }
        void OnEvent(Event& aEvent);
        // Asks the layers for the active camera and returns the application's
        // camera, which holds the last camera a layer copied into it.
        Camera* GetActiveCamera();

        void LoadConfig(const std::filesystem::path& aPath);
        void SaveConfig(const std::filesystem::path& aPath);

        static Application* Get();
        static float GetDeltaTime();
        static double GetTotalTime();

        template <typename T, typename... Args>
        T* PushLayer(Args&&... aArgs)
        {
            return myLayerStack.PushLayer<T>(std::forward<Args>(aArgs)...);
        }
        LayerStack& GetLayerStack() { return myLayerStack; }
        Window* GetWindow() const { return myWindow.get(); }
        const Timer& GetTimer() const { return myTimer; }
        const ApplicationConfig& GetConfig() const { return myConfig; }
        ActorRegistry& GetActorRegistry() { return myActorRegistry; }

        // Observes the render thread: called on it after each frame it has
        // executed and presented, with the slot number, while it still holds
        // the slot. Set before Init.
        void SetFrameExecutedCallback(std::function<void(int32_t aSlot)> aCallback) { myFrameExecuted = std::move(aCallback); }
        // Set once Shutdown has asked the render thread to stop.
        bool IsRenderThreadStopping() const { return myQuit.load(); }
        int32_t GetFreeSlotCount() const { return myFreeSlots.GetCount(); }
        int32_t GetRecordedSlotCount() const { return myRecordedSlots.GetCount(); }

    private:
        void Render();
        void RenderThread();
        void Shutdown();
        void StopRenderThread();

        std::atomic<bool> myRunning{ false };
        ApplicationConfig myConfig;
        int32_t myWindowMode = 0;
        std::unique_ptr<Window> myWindow;
        std::unique_ptr<DebugKeys> myDebugKeys;
        Timer myTimer;
        RenderQueue myRenderQueue;
        Camera myCamera;
        // Declared before the layer stack so that it outlives the layers:
        // scene layers destroy their actors through it.
        ActorRegistry myActorRegistry;
        LayerStack myLayerStack;
        std::array<std::unique_ptr<GraphicsCommandList>, SlotCount> myCommandLists;
        std::thread myRenderThread;

        // Frame hand-off: the main thread records into a free slot and hands
        // it to the render thread through the recorded count.
        CountingSemaphore myFreeSlots{ SlotCount, SlotCount };
        CountingSemaphore myRecordedSlots{ 0, SlotCount };
        int32_t myWriteIndex = 0;
        int32_t myReadIndex = 0;
        std::atomic<bool> myQuit{ false };
        std::mutex myRenderMutex;
        std::function<void(int32_t)> myFrameExecuted;

        std::string myStartupError;
        bool mySdlStarted = false;
        bool myShutDown = false;
    };

}
