#include <Korvel/core/Application.h>

#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/assets/CursorAsset.h>
#include <Korvel/core/DebugKeys.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/core/RandomEngine.h>
#include <Korvel/core/Utilities.h>
#include <Korvel/input/Window.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>
#include <Korvel/video/Video.h>

#include <SDL.h>
#include <fmt/format.h>

namespace Korvel
{
    namespace
    {
        Application* sInstance = nullptr;
        Application* sEngineApplication = nullptr;

        std::mutex sMainCameraMutex;
        Actor sMainCameraActor;
    }

    Application::Application()
    {
        sInstance = this;
        LoadConfig(GetExecutableDirectory() / "config.json");

        // Nothing runs without the asset folder: one line with its reason,
        // rather than a line from every system that finds a file missing.
        SetAssetRoot(myConfig.relativeAssets);
        if (const std::string problem = DescribeAssetRootProblem(); !problem.empty())
        {
            myStartupError = fmt::format("Korvel: cannot start: the asset folder {} {}.", GetAssetRootPath().string(), problem);
            return;
        }

        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        {
            myStartupError = fmt::format("Korvel: cannot start: SDL video is unavailable ({}).", SDL_GetError());
            return;
        }
        mySdlStarted = true;

        WindowSettings settings;
        settings.title = myConfig.windowTitle;
        settings.resolution = myConfig.resolution;
        settings.size = myConfig.size;
        settings.windowMode = myWindowMode;
        settings.vsync = myConfig.vsync;
        myWindow = std::make_unique<Window>(settings);
        myWindow->SetEventCallback([this](Event& aEvent) { OnEvent(aEvent); });
        if (!myWindow->Create())
        {
            // Without a window there is nothing to render into or take input
            // from: start-up stops here and the caller reports it.
            myStartupError = fmt::format("Korvel: cannot open the game window, no display is available ({}).", SDL_GetError());
            return;
        }

        AudioManager& audio = AudioManager::Get();
        audio.Init();
        audio.SetMasterVolume(myConfig.masterVolume);
        audio.SetMusicVolume(myConfig.musicVolume);
        audio.SetSFXVolume(myConfig.sfxVolume);

        AssetManager::Get()->Init();

        ReseedRandomEngine();

        Renderer::Create();
        if (!Renderer::Get()->Init(myWindow->GetSdlWindow()))
        {
            // The renderer has printed its reason (no device, a shader missing
            // or broken); frames could be neither recorded nor shown.
            myStartupError = "Korvel: cannot start the renderer (see the line above).";
            return;
        }

        Renderer* renderer = Renderer::Get();
        DebugKeyActions actions;
        actions.cycleDebugView = [renderer](bool aForward) { renderer->CycleDebugView(aForward); };
        actions.toggleBloom = [renderer]() { renderer->ToggleBloom(); };
        actions.toggleSSAO = [renderer]() { renderer->ToggleSSAO(); };
        actions.cycleTonemapper = [renderer](bool aForward) { renderer->CycleTonemapper(aForward); };
        actions.toggleFXAA = [renderer]() { renderer->ToggleFXAA(); };
        myDebugKeys = std::make_unique<DebugKeys>(std::move(actions));

        // Each list is made only when the one before it was.
        for (int32_t i = 0; i < SlotCount; ++i)
        {
            auto list = std::make_unique<GraphicsCommandList>();
            if (!Renderer::Get()->CreateCommandList(fmt::format("CommandList_{}", i), *list))
            {
                fmt::print("Korvel: command list {} could not be created; its frames are not drawn.\n", i);
                break;
            }
            myCommandLists[static_cast<size_t>(i)] = std::move(list);
        }
        Renderer::Get()->SetVsync(myConfig.vsync);

        SetEngineGlobals(this);

        PhysicsEngine::Create();
        PhysicsEngine::Get()->Init(0);

        myWindow->Show();
        myWindow->EndFrame();

        VFXManager::Get().Init();

        // Fullscreen only for a configured size that covers the display: a
        // smaller one keeps its window, which the back buffer was made for
        // (without a window manager a fullscreen switch left SDL drawing a
        // display-sized frame into the smaller window).
        myWindow->SetFullscreen(myWindow->CoversDisplay());
    }

    Application::~Application()
    {
        // Normally Run has shut down already; an application destroyed
        // without running still stops its render thread and asset watcher.
        if (!myShutDown && myStartupError.empty())
        {
            Shutdown();
        }
        if (sInstance == this)
        {
            sInstance = nullptr;
        }
        if (sEngineApplication == this)
        {
            sEngineApplication = nullptr;
        }
        if (Korvel::GetActorRegistry() == &myActorRegistry)
        {
            SetActorRegistry(nullptr);
        }
        // A start-up that stopped after the renderer was made never shuts
        // down; the renderer goes here.
        if (!myShutDown)
        {
            myCommandLists = {};
            Renderer::Destroy();
        }
        // Members go in reverse order: the layers before the window, whose
        // destruction shuts SDL down. Without a window SDL is shut down here.
        if (!myWindow && mySdlStarted)
        {
            SDL_Quit();
        }
    }

    void Application::Init()
    {
        myRunning = true;

        RegisterScriptGraphBuiltins();
        RegisterEngineScriptNodes();

        myLayerStack.ProcessPending();

        const auto cursor = AssetManager::Get()->GetAsset<CursorAsset>("T_S_Cursor_C");
        myWindow->SetCursor(cursor, InputSource::Keyboard);
        myWindow->SetCursor(cursor, InputSource::MouseButton);
        const auto gamepadCursor = AssetManager::Get()->GetAsset<CursorAsset>("T_S_GamepadCursor_C");
        myWindow->SetCursor(gamepadCursor, InputSource::GamepadAxis);
        myWindow->SetCursor(gamepadCursor, InputSource::GamepadButton);

        myTimer.Reset();

        myQuit = false;
        myRenderThread = std::thread(&Application::RenderThread, this);
    }

    void Application::Run()
    {
        while (RunFrame())
        {
        }
        Shutdown();
    }

    bool Application::RunFrame()
    {
        if (!myRunning || myShutDown)
        {
            return false;
        }
        if (!myWindow->PollEvents())
        {
            // The window was closed: the rest of this frame is skipped.
            myRunning = false;
            return false;
        }
        myTimer.Update();
        const float deltaTime = myTimer.GetDeltaTime();
        myDebugKeys->Update();
        myLayerStack.Update(deltaTime);
        AudioManager::Get().Update();
        VFXManager::Get().Update(deltaTime);
        myLayerStack.LateUpdate(deltaTime);
        Render();
        myLayerStack.ProcessPending();
        myWindow->EndFrame();
        // Assets whose files changed are reloaded between frames, so their
        // content never changes while a frame reads it.
        AssetManager::Get()->ProcessPendingReloads();
        return myRunning;
    }

    void Application::OnEvent(Event& aEvent)
    {
        myLayerStack.OnEvent(aEvent);
    }

    Camera* Application::GetActiveCamera()
    {
        GetCameraEvent event(&myCamera);
        myLayerStack.OnEvent(event);
        return &myCamera;
    }

    void Application::Render()
    {
        myFreeSlots.Acquire();
        GraphicsCommandList* list = myCommandLists[static_cast<size_t>(myWriteIndex)].get();

        myRenderQueue.Clear();
        myLayerStack.Render(myRenderQueue);
        // After the layers: the effects the VFX manager plays.
        VFXManager::Get().Submit(myRenderQueue);

        GetCameraEvent cameraQuery(&myCamera);
        myLayerStack.OnEvent(cameraQuery);
        const auto& transform = myCamera.GetTransform();
        myRenderQueue.Prepare({ transform(3, 0), transform(3, 1), transform(3, 2) });

        if (list)
        {
            list->Begin();
            const float deltaTime = myTimer.GetDeltaTime();
            const float totalTime = static_cast<float>(myTimer.GetTotalTime());
            GetCameraEvent recordQuery(&myCamera);
            myLayerStack.OnEvent(recordQuery);
            // Each submitted video writes its newest picture through this
            // frame's list while the overlays draw it. Splash, menus and
            // loading screens have nothing 3D: no scene pass runs for them.
            if (myRenderQueue.HasSceneContent())
            {
                Renderer::Get()->BeginFrame(*list);
                Renderer::Get()->RenderFrame(*list, myCamera, myRenderQueue, totalTime, deltaTime);
            }
            else
            {
                Renderer::Get()->RenderOverlayFrame(*list, myCamera, myRenderQueue, totalTime, deltaTime);
            }
            list->Finish();
        }
        else
        {
            GetCameraEvent recordQuery(&myCamera);
            myLayerStack.OnEvent(recordQuery);
        }

        myWriteIndex = (myWriteIndex + 1) % SlotCount;
        myRecordedSlots.Release();
    }

    void Application::RenderThread()
    {
        while (true)
        {
            myRecordedSlots.Acquire();
            if (myQuit)
            {
                return;
            }
            const int32_t slot = myReadIndex;
            {
                std::lock_guard lock(myRenderMutex);
                if (GraphicsCommandList* list = myCommandLists[static_cast<size_t>(slot)].get())
                {
                    Renderer::Get()->ExecuteCommandList(*list);
                }
                Renderer::Get()->Present();
                if (myFrameExecuted)
                {
                    myFrameExecuted(slot);
                }
            }
            myReadIndex = (myReadIndex + 1) % SlotCount;
            myFreeSlots.Release();
        }
    }

    void Application::StopRenderThread()
    {
        if (!myRenderThread.joinable())
        {
            return;
        }
        myQuit = true;
        // Wakes a render thread waiting for a recorded slot. With every slot
        // recorded it is not waiting, and the release is refused rather than
        // pushing the count past its maximum; it then sees the flag at once.
        myRecordedSlots.Release();
        myRenderThread.join();
    }

    void Application::Shutdown()
    {
        if (myShutDown)
        {
            return;
        }
        myShutDown = true;
        StopRenderThread();
        myLayerStack.DetachAll();
        AssetManager::Destroy();
        sInstance = nullptr;
        PhysicsEngine::Destroy();
        SaveConfig(GetExecutableDirectory() / "config.json");
        myCommandLists[0].reset();
        myCommandLists[1].reset();
        myCommandLists[2].reset();
        Renderer::Destroy();
    }

    void Application::LoadConfig(const std::filesystem::path& aPath)
    {
        LoadConfigFile(aPath, myConfig);
    }

    void Application::SaveConfig(const std::filesystem::path& aPath)
    {
        const AudioManager& audio = AudioManager::Get();
        ConfigWriteBack values;
        values.masterVolume = audio.GetMasterVolume();
        values.musicVolume = audio.GetMusicVolume();
        values.sfxVolume = audio.GetSFXVolume();
        values.vsync = Renderer::Get() ? Renderer::Get()->IsVsyncEnabled() : myConfig.vsync;
        SaveConfigFile(aPath, values);
    }

    Application* Application::Get() { return sInstance; }
    float Application::GetDeltaTime() { return sInstance->myTimer.GetDeltaTime(); }
    double Application::GetTotalTime() { return sInstance->myTimer.GetTotalTime(); }

    float GetDeltaTime() { return Application::GetDeltaTime(); }
    double GetTotalTime() { return Application::GetTotalTime(); }
    Window* GetWindow() { return sEngineApplication ? sEngineApplication->GetWindow() : nullptr; }
    Camera* GetActiveCamera() { return sEngineApplication ? sEngineApplication->GetActiveCamera() : nullptr; }

    Actor GetActorByName(std::string_view aName)
    {
        GetActorEvent event{ std::string(aName) };
        if (sEngineApplication)
        {
            sEngineApplication->OnEvent(event);
        }
        return event.actor;
    }

    Actor GetMainCameraActor()
    {
        std::lock_guard lock(sMainCameraMutex);
        return sMainCameraActor;
    }

    void SetMainCameraActor(Actor aActor)
    {
        std::lock_guard lock(sMainCameraMutex);
        sMainCameraActor = aActor;
    }

    void SetEngineGlobals(Application* aApplication)
    {
        sEngineApplication = aApplication;
        SetActorRegistry(aApplication ? &aApplication->GetActorRegistry() : nullptr);
    }
}
