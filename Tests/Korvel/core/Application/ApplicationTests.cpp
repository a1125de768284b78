/*
 * Drives a real Application through its main loop, with probe layers that log every callback into
 * one mutex-guarded log. The render thread writes "executed<slot>" lines into the same log when it
 * runs a recorded frame. The tests cover the order of update, late update, render and input per
 * frame, how quitting ends a frame, how three frame slots rotate and block, and shutdown with
 * frames still pending. They also cover the global accessors: active camera, actor lookup by name,
 * main camera actor and the VFX manager. Tests steer the threads by pushing SDL events and by
 * spinning in the layer and executed callbacks.
 */
#include <Korvel/core/Application.h>
#include <Korvel/core/InputEvents.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/input/Window.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/rendering/TextMesh.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace Korvel;
using Strings = std::vector<std::string>;

namespace
{
    // A log written from the main thread and the render thread.
    struct SharedLog
    {
        // Both the main thread and the render thread append here, so every access takes the mutex.
        // Get returns a copy, so callers can read it while the other thread keeps writing.
        void Add(std::string aLine)
        {
            std::lock_guard lock(mutex);
            lines.push_back(std::move(aLine));
        }
        Strings Get()
        {
            std::lock_guard lock(mutex);
            return lines;
        }
        std::mutex mutex;
        Strings lines;
    };

    // A layer that logs each callback as "<name>.<callback><frame>" and can answer camera queries.
    // frame counts updates, so late and render lines carry the number of the update they follow.
    class ProbeLayer : public Layer
    {
    public:
        ProbeLayer(std::string aName, SharedLog& aLog) : myName(std::move(aName)), myLog(aLog) {}

        std::string_view GetName() const override { return myName; }
        void OnAttach() override { myLog.Add(myName + ".attach"); }
        void OnDetach() override { myLog.Add(myName + ".detach"); }
        void OnUpdate(float) override
        {
            // Incremented before logging, so the first update logs "update1", and onUpdate then
            // receives the frame number 1.
            ++frame;
            myLog.Add(myName + ".update" + std::to_string(frame));
            if (onUpdate)
            {
                onUpdate(frame);
            }
        }
        void OnLateUpdate(float) override { myLog.Add(myName + ".late" + std::to_string(frame)); }
        void OnRender(RenderQueue&) override
        {
            // Atomic because a test's executed callback reads it on the render thread while the
            // main thread increments it.
            ++renders;
            myLog.Add(myName + ".render" + std::to_string(frame));
        }
        void OnEvent(Event& aEvent) override
        {
            // A camera query is counted even when unanswered. Only with a camera set does the
            // layer copy it into the query and mark the event handled.
            if (aEvent.GetEventType() == EventBase<GetCameraEvent>::GetStaticType())
            {
                ++cameraQueries;
                if (camera)
                {
                    *static_cast<GetCameraEvent&>(aEvent).camera = *camera;
                    aEvent.handled = true;
                }
            }
            else if (aEvent.GetEventType() == EventBase<ActionEvent>::GetStaticType())
            {
                auto& action = static_cast<ActionEvent&>(aEvent);
                // Logs the action name and its phase, such as 0 for the press and 1 after it, so
                // the tests can see which frame each input phase reached.
                myLog.Add(myName + ".action " + action.action + " " + std::to_string(action.phase));
            }
            else if (aEvent.GetEventType() == EventBase<AxisEvent>::GetStaticType())
            {
                myLog.Add(myName + ".axis " + static_cast<AxisEvent&>(aEvent).action);
            }
        }

        std::function<void(int)> onUpdate;
        const Camera* camera = nullptr;
        int frame = 0;
        std::atomic<int> renders{ 0 };
        int cameraQueries = 0;

    private:
        std::string myName;
        SharedLog& myLog;
    };

    // Answers actor queries from its own scene, as scene layers do.
    class SceneProbeLayer : public Layer
    {
    public:
        std::string_view GetName() const override { return "scene"; }
        // Returning whether the actor is valid lets a hit end the query at this layer; a miss
        // passes it to the next layer down.
        void OnEvent(Event& aEvent) override
        {
            DispatchEvent<GetActorEvent>(aEvent, [this](GetActorEvent& aQuery) {
                ++queries;
                aQuery.actor = scene.FindActor(aQuery.name);
                return aQuery.actor.IsValid();
            });
        }
        Scene scene;
        int queries = 0;
    };

    void PushKey(SDL_Keycode aKey, bool aDown)
    {
        // Zero-initialised, so that only the event type and key symbol are set on the pushed
        // event.
        SDL_Event e{};
        e.type = aDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = aKey;
        SDL_PushEvent(&e);
    }

    void PushQuit()
    {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }

    class ApplicationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The application must start without error; every test depends on it, so ASSERT ends
            // the test here.
            myApplication = std::make_unique<Application>();
            ASSERT_EQ(myApplication->GetStartupError(), "");
            // This callback runs when the render thread executes a recorded frame. It logs the
            // slot and then calls the test's onExecuted hook, which tests use to hold or count
            // render-thread progress.
            myApplication->SetFrameExecutedCallback([this](int32_t aSlot) {
                myLog.Add("executed" + std::to_string(aSlot));
                if (onExecuted)
                {
                    onExecuted(aSlot);
                }
            });
            // Start-up's own window events (shown, fullscreen...) are not
            // what these tests look at.
            SDL_PumpEvents();
            // Pumping first moves pending window events into SDL's queue, so the flush really
            // removes them before a test pushes its own input.
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }

        void TearDown() override { myApplication.reset(); }

        ProbeLayer* AttachProbe(const std::string& aName)
        {
            ProbeLayer* layer = myApplication->PushLayer<ProbeLayer>(aName, myLog);
            // Processes the pending push at once, so the layer is attached, and has logged
            // ".attach", before Init and Run.
            myApplication->GetLayerStack().ProcessPending();
            return layer;
        }

        // Leaves out the render thread's "executed" lines, whose place among the main-thread lines
        // depends on thread timing.
        Strings MainThreadLines()
        {
            Strings result;
            for (const auto& line : myLog.Get())
            {
                if (line.rfind("executed", 0) != 0)
                {
                    result.push_back(line);
                }
            }
            return result;
        }

        // Only the render thread's lines, in the order it executed the frames.
        Strings ExecutedSlots()
        {
            Strings result;
            for (const auto& line : myLog.Get())
            {
                if (line.rfind("executed", 0) == 0)
                {
                    result.push_back(line);
                }
            }
            return result;
        }

        std::function<void(int32_t)> onExecuted;
        SharedLog myLog;
        // Declared after the log and the hook, so it is destroyed first, before either of them.
        std::unique_ptr<Application> myApplication;
    };
}

TEST_F(ApplicationTest, QuitDuringUpdateStillRendersAndAppliesThatFrame)
{
    ProbeLayer* probe = AttachProbe("a");
    // Drops "a.attach" so the expected lines start with the first frame. No lock is taken here,
    // because only the main thread touches the log at this point.
    myLog.lines.clear();
    probe->onUpdate = [&](int aFrame) {
        if (aFrame == 2)
        {
            // Quitting inside update still lets this frame finish. Layer "b" is pushed in the same
            // frame, so it attaches before shutdown and is detached first.
            myApplication->Quit();
            myApplication->PushLayer<ProbeLayer>("b", myLog);
        }
    };
    myApplication->Init();
    // Pushed after Init, so the Enter press is read in frame 1 as the "UI Confirm" action with
    // phase 0. Frame 2 sees it as an axis.
    PushKey(SDLK_RETURN, true);
    myApplication->Run();

    // Events go to the topmost layer first, which is why b logs before a in the final frame.
    EXPECT_EQ(MainThreadLines(), (Strings{
        "a.action UI Confirm 0", "a.update1", "a.late1", "a.render1", "a.axis UI Confirm",
        "a.update2", "a.late2", "a.render2", "b.attach",
        // The layer attached in the quitting frame already sees its end.
        "b.action UI Confirm 1", "a.action UI Confirm 1", "b.axis UI Confirm", "a.axis UI Confirm",
        "b.detach", "a.detach" }));
    EXPECT_EQ(probe->renders, 2);
    // Render asks for the camera twice a frame.
    EXPECT_EQ(probe->cameraQueries, 4);
    EXPECT_EQ(Application::Get(), nullptr);
}

TEST_F(ApplicationTest, WindowCloseCutsTheFrameShort)
{
    ProbeLayer* probe = AttachProbe("a");
    myLog.lines.clear();
    probe->onUpdate = [&](int aFrame) {
        if (aFrame == 1)
        {
            PushKey(SDLK_RETURN, true);
            // Both events are queued during frame 1, so frame 2 reads the key and then the quit.
            PushQuit();
        }
    };
    myApplication->Init();
    myApplication->Run();

    // The key before the quit still reaches the input (phase 0), but the
    // closing frame runs no update, render or end of frame.
    EXPECT_EQ(MainThreadLines(), (Strings{ "a.update1", "a.late1", "a.render1", "a.action UI Confirm 0", "a.detach" }));
    EXPECT_FALSE(myApplication->IsRunning());
}

TEST_F(ApplicationTest, SlotsRotateInRecordingOrder)
{
    ProbeLayer* probe = AttachProbe("a");
    // Counts the frames the render thread has executed; atomic because the main thread reads it
    // while spinning in onUpdate.
    std::atomic<int> executed{ 0 };
    onExecuted = [&](int32_t) { ++executed; };
    probe->onUpdate = [&](int aFrame) {
        // Keep the render thread in step so that frames 1 to 7 are executed
        // before shutdown.
        while (executed < aFrame - 1)
        {
            std::this_thread::yield();
        }
        if (aFrame == 8)
        {
            myApplication->Quit();
        }
    };
    myApplication->Init();
    myApplication->Run();
    const Strings slots = ExecutedSlots();
    ASSERT_GE(slots.size(), 7u);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // Three slots used in turn: the 5th executed frame (i = 4) uses slot 4 % 3 = 1.
        EXPECT_EQ(slots[i], "executed" + std::to_string(i % 3)) << i;
    }
}

TEST_F(ApplicationTest, FourthFrameWaitsForTheFirstToBePresented)
{
    ProbeLayer* probe = AttachProbe("a");
    std::atomic<int> updates{ 0 };
    std::atomic<int> rendersWhileBlocked{ -1 };
    // Only touched on the render thread, inside the executed callback.
    bool first = true;
    onExecuted = [&](int32_t) {
        if (!first)
        {
            return;
        }
        first = false;
        // A slow render thread: the main thread runs ahead until the fourth
        // frame has updated, and must then wait in Render.
        while (updates < 4)
        {
            std::this_thread::yield();
        }
        // Gives the main thread time to reach the fourth frame's Render. With all three slots
        // taken, that Render waits, so renders should still read 3 here.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rendersWhileBlocked = probe->renders.load();
    };
    probe->onUpdate = [&](int aFrame) {
        ++updates;
        if (aFrame == 5)
        {
            myApplication->Quit();
        }
    };
    myApplication->Init();
    myApplication->Run();
    EXPECT_EQ(rendersWhileBlocked.load(), 3);
    // After the hold is released every frame renders: 5 updates and 5 renders.
    EXPECT_EQ(probe->renders, 5);
}

TEST_F(ApplicationTest, ShutdownDropsFramesNotYetExecuted)
{
    ProbeLayer* probe = AttachProbe("a");
    std::atomic<bool> firstTaken{ false };
    // The first frame's execution is held until shutdown begins, so frames 2 and 3 are recorded
    // but never executed.
    onExecuted = [&](int32_t) {
        if (!firstTaken)
        {
            firstTaken = true;
            // Hold the first frame until shutdown has asked the render
            // thread to stop; frames 2 and 3 are recorded meanwhile.
            while (!myApplication->IsRenderThreadStopping())
            {
                std::this_thread::yield();
            }
        }
    };
    probe->onUpdate = [&](int aFrame) {
        // Frame 2 waits until the render thread has taken frame 1, so frame 1 is certainly
        // executing and is not among the dropped frames.
        while (aFrame == 2 && !firstTaken)
        {
            std::this_thread::yield();
        }
        if (aFrame == 3)
        {
            myApplication->Quit();
        }
    };
    myApplication->Init();
    myApplication->Run();
    EXPECT_EQ(probe->renders, 3);
    // Three frames were recorded, but only slot 0's frame ran; the other two were dropped at
    // shutdown.
    EXPECT_EQ(ExecutedSlots(), (Strings{ "executed0" }));
}

TEST_F(ApplicationTest, ShutdownWakesAnIdleRenderThread)
{
    ProbeLayer* probe = AttachProbe("a");
    std::atomic<int> executed{ 0 };
    onExecuted = [&](int32_t) { ++executed; };
    probe->onUpdate = [&](int) {
        // Let the render thread drain and wait on an empty queue.
        while (executed < probe->frame - 1)
        {
            std::this_thread::yield();
        }
        myApplication->Quit();
    };
    myApplication->Init();
    myApplication->Run();
    EXPECT_EQ(probe->renders, 1);
}

TEST_F(ApplicationTest, ActiveCameraIsTheLastOneALayerGave)
{
    ProbeLayer* probe = AttachProbe("a");
    Camera* camera = myApplication->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    // With no layer answering, the default camera has a zero translation and an identity first
    // row.
    EXPECT_EQ(camera->GetTransform()(3, 0), 0.0f);
    EXPECT_EQ(camera->GetTransform()(0, 0), 1.0f);

    Camera game(90.0f, 1.0f, 100.0f, 16, 9);
    CommonUtilities::Matrix4x4<float> placed;
    // Row 3, column 0 is set as the translation x, so 5 shows that the game camera replaced the
    // default one.
    placed(3, 0) = 5.0f;
    game.SetTransform(placed);
    probe->camera = &game;
    EXPECT_EQ(myApplication->GetActiveCamera()->GetTransform()(3, 0), 5.0f);

    // Without an answer the camera keeps the last copy.
    probe->camera = nullptr;
    // The free accessor is expected to return the copy kept from the last answer, which has the
    // far plane of 100 given to `game`.
    EXPECT_EQ(GetActiveCamera()->GetFar(), 100.0f);
}

TEST_F(ApplicationTest, AccessorsReachTheRunningApplication)
{
    EXPECT_EQ(Application::Get(), myApplication.get());
    EXPECT_EQ(GetWindow(), myApplication->GetWindow());
    EXPECT_TRUE(GetWindow()->IsFullscreen());
    // Without a config.json beside the test the defaults hold.
    EXPECT_EQ(myApplication->GetConfig().windowTitle, "Korvel");
    EXPECT_EQ(myApplication->GetConfig().relativeAssets, "../../Assets");
}

TEST_F(ApplicationTest, ActorByNameComesFromTheTopmostSceneThatKnowsIt)
{
    // Pushed in order, so `upper` is on top and receives queries first.
    auto* lower = myApplication->PushLayer<SceneProbeLayer>();
    auto* upper = myApplication->PushLayer<SceneProbeLayer>();
    myApplication->GetLayerStack().ProcessPending();
    const Actor lowerPlayer = lower->scene.CreateActor("Player");
    const Actor upperPlayer = upper->scene.CreateActor("Player");
    const Actor door = lower->scene.CreateActor("Door");

    // Each lookup of "Player" is answered by the upper scene alone, which is why lower->queries
    // stays 0.
    EXPECT_EQ(GetActorByName("Player").GetScene(), &upper->scene);
    EXPECT_EQ(GetActorByName("Player").GetID(), upperPlayer.GetID());
    EXPECT_EQ(lower->queries, 0);
    EXPECT_EQ(GetActorByName("Door").GetID(), door.GetID());
    EXPECT_NE(lowerPlayer.GetID(), upperPlayer.GetID());

    const Actor none = GetActorByName("Nobody");
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetScene(), nullptr);
    // Counting: the two "Player" lookups each ask upper only (2). "Door" and "Nobody" each ask
    // upper and then lower, giving upper 4 and lower 2.
    EXPECT_EQ(upper->queries, 4);
    EXPECT_EQ(lower->queries, 2);
}

TEST_F(ApplicationTest, MainCameraActorIsCopiedWhole)
{
    Scene scene;
    const Actor a = scene.CreateActor("A");
    const Actor b = scene.CreateActor("B");
    std::atomic<bool> stop{ false };
    // A level loader thread writes while the main thread reads: a read never
    // sees the id of one write with the scene of another.
    std::thread loader([&] {
        for (int i = 0; i < 2000; ++i)
        {
            SetMainCameraActor((i % 2) ? a : Actor{});
        }
        stop = true;
    });
    while (!stop)
    {
        const Actor seen = GetMainCameraActor();
        // A torn read would mix the id of one write with the scene of the other, and neither
        // allowed pair would match.
        EXPECT_TRUE((seen.GetID() == a.GetID() && seen.GetScene() == &scene) || (!seen.IsValid() && seen.GetScene() == nullptr));
    }
    loader.join();
    SetMainCameraActor(b);
    EXPECT_EQ(GetMainCameraActor().GetID(), b.GetID());
    // The main camera actor is global, so it is cleared to keep `b`, and this test's scene, from
    // outliving the test.
    SetMainCameraActor({});
}

// The application starts the VFX manager and updates it once a frame, after
// the layers' update.
TEST_F(ApplicationTest, TheVFXManagerStartsAndAdvancesEachFrame)
{
    Korvel::VFXManager& effects = Korvel::VFXManager::Get();
    // A capacity of at least 256 shows the manager was started and reserved its instance storage
    // when the application was built.
    EXPECT_GE(effects.GetInstances().capacity(), 256u);

    // The process id in the file name keeps runs that happen at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("P_ApplicationTestGlow_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"Emitters": [{"Modules": [{"Type": "Lifetime Module", "LifeTime": {"Min": 5, "Max": 5}}]}]})";
    effects.RegisterEffect("ApplicationTestGlow", file, true);
    // The file is removed right after registering, so playing the effect must not need it again.
    std::filesystem::remove(file);
    effects.PlayEffectAtPosition("ApplicationTestGlow", { 0.0f, 0.0f, 0.0f });
    ASSERT_EQ(effects.GetInstances().size(), 1u);

    std::vector<float> playTimes;
    ProbeLayer* probe = AttachProbe("a");
    probe->onUpdate = [&](int aFrame) {
        playTimes.push_back(effects.GetInstances().at(0).System.GetEmitters().at(0)->PlayTime);
        if (aFrame == 3)
        {
            myApplication->Quit();
        }
    };
    myApplication->Init();
    myApplication->Run();

    ASSERT_EQ(playTimes.size(), 3u);
    // Frame 1's update runs before the manager's first per-frame update, so the emitter has not
    // played yet. Later frames must show the play time rising.
    EXPECT_EQ(playTimes[0], 0.0f);
    EXPECT_GT(playTimes[1], 0.0f);
    EXPECT_GT(playTimes[2], playTimes[1]);
    effects.Clear();
}

// The debug keys switch the running renderer: F6 steps the debug view on
// (naming it on screen), F3 steps the tone mapper back, F1, F2 and F8 turn
// bloom, ambient occlusion and anti-aliasing off; the first frame already
// records with them.
TEST_F(ApplicationTest, DebugKeysSwitchTheRenderersViewsAndEffects)
{
    ProbeLayer* probe = AttachProbe("a");
    struct Switches
    {
        int view = -1;
        int tonemap = -1;
        bool bloom = true, ssao = true, fxaa = true;
        std::string text;
    } seen;
    probe->onUpdate = [&](int aFrame) {
        if (aFrame != 1)
        {
            return;
        }
        Renderer* renderer = Renderer::Get();
        ASSERT_NE(renderer, nullptr);
        // Reads the renderer's state in frame 1, after the keys pushed before Run have been
        // handled. The text is empty when there is no debug text.
        seen = {renderer->GetDebugView(), renderer->GetTonemapMode(), renderer->IsBloomEnabled(), renderer->IsSSAOEnabled(),
            renderer->IsFXAAEnabled(), renderer->GetDebugText() ? renderer->GetDebugText()->GetText() : ""};
        myApplication->Quit();
    };
    myApplication->Init();
    for (SDL_Keycode key : { SDLK_F6, SDLK_F3, SDLK_F1, SDLK_F2, SDLK_F8 })
    {
        // Only key presses are pushed; each switch acts on the press.
        PushKey(key, true);
    }
    myApplication->Run();

    EXPECT_EQ(seen.view, 1);
    EXPECT_EQ(seen.text, "Albedo");
    EXPECT_EQ(seen.tonemap, 3) << "back from Lottes wraps to no tone mapping";
    EXPECT_FALSE(seen.bloom);
    EXPECT_FALSE(seen.ssao);
    EXPECT_FALSE(seen.fxaa);
}
