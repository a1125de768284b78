// Event nodes: the exits keys, input actions and run arguments choose, and
// the engine code that fires them with their arguments.
#include "EngineNodeTestSupport.h"

#include <Korvel/input/Input.h>
#include <Korvel/input/Window.h>
#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/physics/CharacterControllerComponent.h>

#include <SDL.h>

using namespace EngineNodeTest;
using Korvel::Actor;
using Korvel::PlatformEvent;
using KorvelTest::Lines;
using KorvelTest::ScriptLog;

namespace
{
	// Builds a key event for Input::ProcessEvent: aDown picks KeyDown or KeyUp, and aSdlKey is an
	// SDL keycode such as SDLK_w. Every other field keeps its default.
	PlatformEvent Key(int32_t aSdlKey, bool aDown)
	{
		PlatformEvent event;
		event.type = aDown ? PlatformEvent::Type::KeyDown : PlatformEvent::Type::KeyUp;
		event.keycode = aSdlKey;
		return event;
	}

	// Builds a gamepad event on the left stick's vertical axis. The raw SDL value is passed
	// through as given, so the tests below choose the fractions the direction actions read by
	// picking raw values.
	PlatformEvent StickY(int16_t aRaw)
	{
		PlatformEvent event;
		event.type = PlatformEvent::Type::GamepadAxisMotion;
		event.axis = SDL_CONTROLLER_AXIS_LEFTY;
		event.axisValue = aRaw;
		return event;
	}

	// An input state with the window's two maps, read by the static queries.
	class InputEvents : public testing::Test
	{
	protected:
		// Registers the nodes first, then installs both maps and points the static Input instance
		// at this member. The event nodes query Input statically, so they only see the events this
		// test feeds once the instance is set. TearDown clears it so no later test reads a
		// destroyed object.
		void SetUp() override
		{
			KorvelTest::RegisterComponentTestNodes();
			myInput.AddInputMap(Korvel::MakeGameplayInputMap());
			myInput.AddInputMap(Korvel::MakeUIInputMap());
			Korvel::Input::SetInstance(&myInput);
		}
		void TearDown() override { Korvel::Input::SetInstance(nullptr); }

		// Each node's exit this frame, then the end of the frame.
		std::vector<std::string> Frame(const std::vector<ScriptGraphNode*>& aNodes)
		{
			std::vector<std::string> exits;
			for (ScriptGraphNode* node : aNodes)
			{
				const Outcome outcome = RunNode(*node);
				// An empty string means the node took no exit. A failed node reports its error
				// text in place of an exit, so one vector of strings compares both outcomes.
				exits.push_back(outcome.error.empty() ? outcome.exit : outcome.error);
			}
			// EndFrame runs only after every node has run, so all nodes in one call see the same
			// frame. Ending the frame is what turns Pressed into Held and Released into no exit.
			myInput.EndFrame();
			return exits;
		}

		Korvel::Input myInput;
	};

	TEST_F(InputEvents, KeysLeaveOncePressedThenHeldThenReleasedOnce)
	{
		auto w = Make("SGNode_EventInputW");
		auto escape = Make("SGNode_EventInputESCAPE");
		auto back = Make("SGNode_EventUI_Back");
		auto pause = Make("SGNode_EventUI_Pause");
		auto confirm = Make("SGNode_EventUI_Confirm");
		const std::vector<ScriptGraphNode*> nodes{ w.get(), escape.get(), back.get(), pause.get(), confirm.get() };
		using Exits = std::vector<std::string>;

		myInput.ProcessEvent(Key(SDLK_w, true));
		myInput.ProcessEvent(Key(SDLK_ESCAPE, true));
		// Confirm leaves no exit here because neither W nor Escape is mapped to it. It only reacts
		// once Return goes down.
		EXPECT_EQ(Frame(nodes), (Exits{ "Pressed", "Pressed", "Pressed", "Pressed", "" }));
		EXPECT_EQ(Frame(nodes), (Exits{ "Held", "Held", "Held", "Held", "" }));
		myInput.ProcessEvent(Key(SDLK_w, true)); // the system's key repeat
		// A repeated KeyDown for a key that is already held does not restart it as Pressed.
		EXPECT_EQ(Frame(nodes), (Exits{ "Held", "Held", "Held", "Held", "" }));
		myInput.ProcessEvent(Key(SDLK_w, false));
		myInput.ProcessEvent(Key(SDLK_ESCAPE, false));
		myInput.ProcessEvent(Key(SDLK_RETURN, true));
		EXPECT_EQ(Frame(nodes), (Exits{ "Released", "Released", "Released", "Released", "Pressed" }));
		// A key released in the previous frame now leaves no exit at all. Return, pressed one
		// frame earlier, has moved on to Held.
		EXPECT_EQ(Frame(nodes), (Exits{ "", "", "", "", "Held" }));
	}

	TEST_F(InputEvents, DirectionsCountOnlyTheirOwnSideAboveTheirThreshold)
	{
		auto up = Make("SGNode_EventUI_Up");
		auto down = Make("SGNode_EventUI_Down");
		using Exits = std::vector<std::string>;

		// W makes "UI Up" +1 and "UI Down" -1: only up leaves.
		myInput.ProcessEvent(Key(SDLK_w, true));
		EXPECT_EQ(Frame({ up.get(), down.get() }), (Exits{ "Pressed", "" }));
		myInput.ProcessEvent(Key(SDLK_w, false));
		// An empty frame closes the release frame, so the stick cases start with nothing pressed.
		Frame({});

		struct Case
		{
			float threshold;
			int16_t stick; // the left stick's raw vertical value; up is negative
			const char* exit;
		};
		const Case cases[] = {
			{ -1.0f, 0, "" },            // raised to 0.1: a stick at rest is not above it
			{ 0.05f, -6554, "Pressed" }, // 0.2
			{ 0.5f, -13107, "" },        // 0.4 is below 0.5
			{ 0.5f, -19661, "Pressed" }, // 0.6
		};
		for (const Case& c : cases)
		{
			// The threshold pin is read on every run, so each case can change it without making a
			// new node.
			up->SetPinValue("Threshold", c.threshold);
			myInput.ProcessEvent(StickY(c.stick));
			EXPECT_EQ(RunNode(*up), Exit(c.exit)) << c.threshold << " " << c.stick;
			// The stick is returned to rest and two frames are ended. This way the next case
			// starts from a released, then idle, state rather than from Held.
			myInput.ProcessEvent(StickY(0));
			myInput.EndFrame();
			myInput.EndFrame();
		}

		// Retype and RemovePin give two distinct failures: a pin whose data cannot be read, and no
		// pin at all. Each message ends with the node's title.
		Retype(*up, "Threshold");
		EXPECT_EQ(RunNode(*up), Failed("Failed to get 'Threshold' pin data! | UI Up"));
		RemovePin(*down, "Threshold");
		EXPECT_EQ(RunNode(*down), Failed("Failed to get 'Threshold' pin! That pin does not exist! | UI Down"));
	}

	TEST(EventNodes, HoverAndTriggerExitsFollowTheirRunArgument)
	{
		// This test has no fixture, so it registers the nodes itself.
		KorvelTest::RegisterComponentTestNodes();
		struct Case
		{
			const char* node;
			const char* argument;
			const char* whenTrue;
			const char* whenFalse;
			const char* missing;
		};
		const Case cases[] = {
			{ "SGNode_EventUIButtonHovered", "UI Button Enter", "On Enter", "On Exit",
				"Failed to get 'UI Button Enter' execute argument! | UI Button Hovered" },
			{ "SGNode_EventOnTrigger", "TriggerEnter", "Enter", "Exit", "Failed to get 'TriggerEnter' execute argument! | On Trigger" },
		};
		for (const Case& c : cases)
		{
			auto node = Make(c.node);
			// The node must be a ScriptGraphEventNode. A dynamic_cast on a reference throws
			// std::bad_cast otherwise, which fails the test.
			auto& event = dynamic_cast<ScriptGraphEventNode&>(*node);
			EXPECT_EQ(RunNode(*node), Failed(c.missing)) << "no run has given the argument yet";
			event.GetExecuteArguments().Set<float>(c.argument, 1.0f);
			// A float stored under the argument's name is not taken as the bool the node reads, so
			// the failure message is the same as with no argument.
			EXPECT_EQ(RunNode(*node), Failed(c.missing)) << "an argument of another type";

			// A fresh node is used because the first one already holds a float under that name.
			// This one only ever gets bools.
			auto fresh = Make(c.node);
			auto& freshEvent = dynamic_cast<ScriptGraphEventNode&>(*fresh);
			freshEvent.GetExecuteArguments().Set<bool>(c.argument, true);
			EXPECT_EQ(RunNode(*fresh), Exit(c.whenTrue));
			freshEvent.GetExecuteArguments().Set<bool>(c.argument, false);
			EXPECT_EQ(RunNode(*fresh), Exit(c.whenFalse));
		}
		// Each of these nodes has a single exit named Output and takes it without any run
		// argument.
		for (const char* single : { "SGNode_EventTick", "SGNode_EventStart", "SGNode_EventUIButtonPress", "SGNode_EventOnShapeHit",
				 "SGNode_EventOnCutsceneBegin", "SGNode_EventOnCutsceneEnd" })
			EXPECT_EQ(RunNode(*Make(single)), Exit("Output")) << single;
	}

	// Takes all its setup from EngineNodeFixture.
	class FiredEvents : public EngineNodeFixture
	{
	};

	// A trigger's and a shape hit's graph: the exits and arguments it saw.
	Doc ContactLogger(const std::string& aTag)
	{
		// Both scripts use this same graph and differ only by tag, so the log shows whose graph
		// saw each event. Every log line takes its actor from the event's Hit By pin.
		Doc doc;
		const int trigger = doc.Node("SGNode_EventOnTrigger");
		doc.Link(trigger, "Hit By", doc.Log(trigger, aTag + " enter", "Enter"), "Actor");
		doc.Link(trigger, "Hit By", doc.Log(trigger, aTag + " exit", "Exit"), "Actor");
		const int hit = doc.Node("SGNode_EventOnShapeHit");
		doc.Link(hit, "Hit By", doc.Log(hit, aTag + " hit"), "Actor");
		return doc;
	}

	TEST_F(FiredEvents, ControllerTriggersAndShapeHitsChooseTheExitsAndFillThePins)
	{
		WriteScript("VS_Trigger", ContactLogger("trigger"));
		WriteScript("VS_Player", ContactLogger("player"));
		Korvel::Scene& scene = NewScene();
		const Actor trigger = scene.CreateActor("Trigger");
		const Actor player = scene.CreateActor("Player");
		const Actor wall = scene.CreateActor("Wall");
		trigger.AddComponent<Korvel::ScriptComponent>()->AddScript(Script("VS_Trigger"));
		player.AddComponent<Korvel::ScriptComponent>()->AddScript(Script("VS_Player"));
		Korvel::CharacterControllerComponent* controller = player.AddComponent<Korvel::CharacterControllerComponent>();

		// The player's controller enters and leaves the trigger, as physics
		// reports it: the trigger's graphs first, then the player's.
		controller->SendTriggerScriptEvents(trigger.GetID(), true);
		// One call per direction fires both sides. In the expected log, each actor's graph sees
		// the other actor as Hit By.
		controller->SendTriggerScriptEvents(trigger.GetID(), false);
		// The ids are turned into text to build the expected a= fields.
		const std::string t = std::to_string(trigger.GetID());
		const std::string p = std::to_string(player.GetID());
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "trigger enter a=" + p + " #1", "player enter a=" + t + " #1", "trigger exit a=" + p + " #1",
										  "player exit a=" + t + " #1" }));

		// A shape hit: its pins carry the run's arguments.
		ScriptLog::Clear();
		Korvel::ScriptComponent* script = player.GetComponent<Korvel::ScriptComponent>();
		// The arguments are set by name. Their names match the On Shape Hit node's output pins,
		// and that match is how the node's pins get filled.
		ScriptGraphArguments& arguments = script->GetArguments();
		arguments.Set<Actor>("Hit By", wall);
		arguments.Set<CommonUtilities::Vector3<float>>("World Normal", { 0, 1, 0 });
		arguments.Set<CommonUtilities::Vector3<float>>("Local Normal", { 0, 0, 1 });
		script->TriggerEvent("OnShapeHit", arguments);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "player hit a=" + std::to_string(wall.GetID()) + " #1" }));
		// The node is found by title because the test holds no pointer to the node built from the
		// script file. If no title matches, the two checks never run.
		for (const auto& [id, node] : script->GetGraph(0).GetNodes())
		{
			if (node->GetTitle() == "On Shape Hit")
			{
				EXPECT_EQ(node->GetPin("World Normal").GetValue().Get<CommonUtilities::Vector3<float>>().y, 1.0f);
				EXPECT_EQ(node->GetPin("Local Normal").GetValue().Get<CommonUtilities::Vector3<float>>().z, 1.0f);
			}
		}
	}

	TEST_F(FiredEvents, StartAndTickCarryTheComponentsArguments)
	{
		Doc doc;
		const int start = doc.Node("SGNode_EventStart");
		// Self carries the actor that owns the component, and Delta Time carries the value passed
		// to Update, which shows up in the log as 0.25.
		doc.Link(start, "Self", doc.Log(start, "start"), "Actor");
		const int tick = doc.Node("SGNode_EventTick");
		doc.Link(tick, "Delta Time", doc.Log(tick, "tick"), "Float");
		WriteScript("VS_Life", doc);
		Korvel::Scene& scene = NewScene();
		const Actor actor = scene.CreateActor("Alive");
		actor.AddComponent<Korvel::ScriptComponent>()->AddScript(Script("VS_Life"));
		// Start runs before Update, so the start line is logged before the tick line.
		scene.Start();
		scene.Update(0.25f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "start a=" + std::to_string(actor.GetID()) + " #1", "tick f=0.25 #1" }));
	}

	TEST_F(FiredEvents, CutsceneBeginNamesTheCutsceneLayer)
	{
		Doc doc;
		const int begin = doc.Node("SGNode_EventOnCutsceneBegin");
		const int block = doc.Then(begin, "SGNode_LayerPopLayer");
		// The begin event's Cutscene Layer output feeds Pop Layer, so the cutscene asks to be
		// popped as soon as it begins.
		doc.Link(begin, "Cutscene Layer", block, "Layer");
		doc.Log(block, "popped");
		WriteScript("VS_Cutscene", doc);
		// Attaching the layer with this script fires On Cutscene Begin right away, because
		// "popped" is logged before any pending work is processed.
		Korvel::CutsceneLayer* cutscene = Attach<Korvel::CutsceneLayer>(nullptr, Script("VS_Cutscene"));
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "popped #1" }));
		EXPECT_EQ(LayerNames(), (Names{ "Cutscene Layer" }));
		// The pop is only queued. The layer stays listed until ProcessPending, and after that the
		// stack no longer treats the pointer as live.
		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), Names{});
		EXPECT_FALSE(myStack->IsLive(cutscene));
	}
}
