// Buttons tell their actor's script graphs about hover and press and play
// the menu sounds, only when the actor has a script component.
#include "../components/ScriptComponentTestSupport.h"
#include "../../Platform/Audio/AudioTestFiles.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/audio/AudioEngine.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/ui/UIElements.h>

using namespace Korvel;
using KorvelTest::GraphDoc;
using KorvelTest::Lines;
using KorvelTest::ScriptLog;

namespace
{
    // An event node whose event name is the button's hovered or press event, chosen by the
    // template flag; the hovered variant also has a bool output pin named EnterArgument, which the
    // test script links to its log.
    template <bool Hovered>
    class ButtonEvent : public ScriptGraphEventNode
    {
    public:
        ButtonEvent()
            : ScriptGraphEventNode(true)
        {
            if (Hovered)
                AddDataPin(UIButtonComponent::EnterArgument, typeid(bool), ScriptGraphPinDirection::Output, false);
        }
        // The title is the same as the event name.
        std::string_view GetTitle() const override { return GetEventName(); }
        std::string_view GetEventName() const override
        {
            return Hovered ? UIButtonComponent::HoveredEvent : UIButtonComponent::PressEvent;
        }
    };

    // The menu sounds in a bank of their own, loaded once for the process.
    void StartMenuSounds()
    {
        // Both statics are set up once per process, however many tests call this, so the sound
        // files are written and AudioManager is initialised only once.
        static AudioTest::TempFolder folder;
        static const bool started = [] {
            FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
            AudioTest::WriteConstantWav(folder / "Sounds/click.wav", 0.5f, 4800);
            // The hover and select events both point at the same click file, on bus:/SFX.
            AudioTest::WriteText(folder / "Desktop/Master.bank",
                                 AudioTest::BankText({}, AudioTest::EventLine(UIButtonComponent::HoverSound, "../Sounds/click.wav", false, "bus:/SFX") +
                                                             AudioTest::EventLine(UIButtonComponent::SelectSound, "../Sounds/click.wav", false, "bus:/SFX")));
            AudioTest::WriteText(folder / "Desktop/Master.strings.bank", AudioTest::BankText({"bus:/SFX"}, ""));
            AudioTest::WriteText(folder / "JSONS/Buses.json", R"({"SFXBus": ["bus:/SFX"], "MasterBus": ["bus:/"]})");
            AudioTest::WriteText(folder / "JSONS/Events.json", R"({"Menu": ["event:/MenuHover", "event:/MenuSelect"]})");
            AudioManager::Get().Init((folder / "Desktop").string(), folder / "JSONS/Buses.json", folder / "JSONS/Events.json");
            return true;
        }();
        (void)started;
    }

    // Counts live event instances in the studio system; tests compare it before and after a
    // pointer step to find how many sounds that step started.
    int LiveSounds() { return AudioEngine::GetStudioSystem()->GetLiveInstanceCount(); }

    // Uses a 1000 by 1000 client area, which the tests treat as the 0–1 space of the hitbox: (500,
    // 500) lies inside (0.4, 0.45)-(0.6, 0.55), and (100, 100) lies outside.
    UIPointerState Pointer(int aX, int aY, bool aPressed = false)
    {
        UIPointerState pointer;
        pointer.clientWidth = 1000;
        pointer.clientHeight = 1000;
        pointer.mouse = {aX, aY};
        pointer.leftPressed = aPressed;
        return pointer;
    }

    class UIButtonScriptTest : public KorvelTest::ScriptComponentTest
    {
    protected:
        void SetUp() override
        {
            ScriptComponentTest::SetUp();
            // The static makes the two test event nodes register only once per process, even
            // though SetUp runs for every test.
            static const bool registered = [] {
                GetScriptGraphRegistry().RegisterNode<ButtonEvent<true>>("TestUIButtonHovered");
                GetScriptGraphRegistry().RegisterNode<ButtonEvent<false>>("TestUIButtonPress");
                return true;
            }();
            (void)registered;
            StartMenuSounds();
            UseScriptAssets();
            // The script logs "hover" with the bool from the hovered event, and "press" on the
            // press event; the expected lines in the tests come from these two logs.
            GraphDoc doc;
            const int hovered = doc.Event("UIButtonHovered");
            const int log = doc.Log(hovered, "hover");
            doc.Link(hovered, UIButtonComponent::EnterArgument, log, "Bool");
            doc.On("UIButtonPress", "press");
            WriteScript("VS_Button", doc);
        }

        // A button on (0.4, 0.45)-(0.6, 0.55), with a script component when asked.
        UIButtonComponent* MakeButton(bool aWithScript)
        {
            Scene& scene = NewScene();
            const Actor actor = CreateUIElementActor(scene, "Play");
            if (aWithScript)
                actor.AddComponent<ScriptComponent>()->AddScript(Script("VS_Button"));
            scene.Start();
            UIButtonComponent* button = actor.AddUIButton();
            // Sets the hitbox after AddUIButton, replacing whatever box the button started with.
            button->SetHitbox({0.4f, 0.45f}, {0.6f, 0.55f});
            return button;
        }
    };
}

TEST_F(UIButtonScriptTest, EnterLeaveAndPressReachTheScriptWithTheirSounds)
{
    UIButtonComponent* button = MakeButton(true);
    struct Step
    {
        UIPointerState pointer;
        Lines newLines;
        int newSounds;
    };
    // Each step checks only the log lines and live sounds added by that step, so the steps depend
    // on their order: the leave in step 4 needs the enter in step 1.
    const Step steps[] = {
        {Pointer(100, 100), {}, 0},
        {Pointer(500, 500), {"hover b=1 #1"}, 1},             // enter: event and hover sound
        {Pointer(510, 500), {}, 0},                           // staying inside fires nothing
        {Pointer(520, 500, true), {"press #1"}, 1},           // press: event and select sound
        {Pointer(100, 100), {"hover b=0 #2"}, 0},             // leave: event, no sound
        {Pointer(100, 100, true), {}, 0},                     // press outside: nothing
        {Pointer(500, 500, true), {"hover b=1 #3", "press #2"}, 2},  // arriving with a press: enter first
    };
    size_t seen = 0;
    int step = 0;
    for (const Step& s : steps)
    {
        const int soundsBefore = LiveSounds();
        button->HandlePointer(s.pointer);
        const Lines lines = ScriptLog::Lines();
        // Only the lines past seen, the count after the previous step, belong to this step.
        EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end()), s.newLines) << "step " << step;
        EXPECT_EQ(LiveSounds() - soundsBefore, s.newSounds) << "step " << step;
        seen = lines.size();
        ++step;
    }
    // The argument stays in the component's map with the last value.
    const ScriptGraphValue* enter = button->GetActor().GetComponent<ScriptComponent>()->GetArguments().Find(UIButtonComponent::EnterArgument);
    ASSERT_NE(enter, nullptr);
    EXPECT_TRUE(enter->Get<bool>());
}

TEST_F(UIButtonScriptTest, WithoutAScriptComponentOnlyTheHoveredFlagChanges)
{
    UIButtonComponent* button = MakeButton(false);
    const int soundsBefore = LiveSounds();
    // HandlePointer returns a bit mask; arriving with the button down reports Entered and Pressed
    // together even when there is no script to notify.
    EXPECT_EQ(button->HandlePointer(Pointer(500, 500, true)), UIButtonComponent::Entered | UIButtonComponent::Pressed);
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(button->HandlePointer(Pointer(100, 100)), UIButtonComponent::Left);
    EXPECT_FALSE(button->IsHovered());
    EXPECT_TRUE(ScriptLog::Lines().empty());
    EXPECT_EQ(LiveSounds(), soundsBefore);
}

TEST_F(UIButtonScriptTest, CanvasScriptRecordsGiveButtonsTheirGraphs)
{
    // The third Script record has no ScriptAssets, so it is reported as component 2 and skipped,
    // and the missing VS_Missing asset adds no graph.
    JsonDocument canvasFile;
    ASSERT_TRUE(canvasFile.Parse(R"({"Elements": [{"DisplayName": "Play", "Components": [
        {"Type": "Script", "ScriptAssets": ["VS_Button", "VS_Missing"]},
        {"Type": "Button", "Hitbox": {"Min": {"x": 0.4, "y": 0.45}, "Max": {"x": 0.6, "y": 0.55}}},
        {"Type": "Script"}
    ]}]})"));
    CanvasAsset canvas;
    canvas.SetName("Menu_Canvas");
    Scene& scene = NewScene();
    testing::internal::CaptureStdout();
    // BuildElements is called on an already parsed root instead of loading a file.
    canvas.BuildElements(scene, canvasFile.GetRoot());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("component 2 (\"Script\") has no array \"ScriptAssets\"; it is skipped."), std::string::npos) << output;
    // Start runs after the build, so the script component exists before the scene starts, as in
    // MakeButton.
    scene.Start();

    const Actor play = scene.FindActor("Play");
    // A missing script asset adds no graph.
    ASSERT_EQ(play.GetComponent<ScriptComponent>()->GetGraphCount(), 1u);
    play.GetComponent<UIButtonComponent>()->HandlePointer(Pointer(500, 500, true));
    // One hover line and one press line are expected: only the VS_Button graph runs.
    EXPECT_EQ(ScriptLog::Lines(), (Lines{"hover b=1 #1", "press #1"}));
}
