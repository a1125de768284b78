// Call Custom, Call Event and Brodcast Event across graphs and actors.
#include "EngineNodeTestSupport.h"

#include <Korvel/layers/CutsceneLayer.h>

using namespace EngineNodeTest;
using Korvel::Actor;
using Korvel::ScriptComponent;
using KorvelTest::Lines;
using KorvelTest::ScriptLog;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
	// Gives "Count" new actors with a script component in the scene of
	// "Self": the pool of script components grows past its reserve and
	// moves every component.
	class TestSpawnScripted : public ScriptGraphNode
	{
	public:
		TestSpawnScripted()
		{
			// Pin names here are the ones the broadcast test links to: "Self" fed from Begin Play
			// and "Count" set as raw bytes by Doc::Pin.
			AddExecPin("Input", ScriptGraphPinDirection::Input, false);
			AddExecPin("Output", ScriptGraphPinDirection::Output, false);
			AddDataPin("Self", typeid(Actor), ScriptGraphPinDirection::Input, false);
			AddDataPin("Count", typeid(int), ScriptGraphPinDirection::Input, false);
		}
		std::string_view GetTitle() const override { return "Spawn Scripted"; }
		std::string_view GetCategory() const override { return "Test"; }
		// Fails with no exit if either data pin can't be read. Otherwise it creates Count actors
		// named "Spawned" in Self's scene, each with an empty ScriptComponent, and leaves through
		// Output; a Count of zero or less creates none.
		ScriptGraphNodeResult Execute() override
		{
			Actor self;
			int count = 0;
			if (!GetPinData("Self", self) || !GetPinData("Count", count))
				return ScriptGraphNodeResult::Failure();
			// With the broadcast test's Count of 1100 and five scripted actors already made, the
			// scene's pool ends at 1105 script components.
			for (int i = 0; i < count; ++i)
				self.GetScene()->CreateActor("Spawned").AddComponent<ScriptComponent>();
			return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
		}
	};

	// Encodes the int as four bytes, lowest first, the raw pin value form Doc::Pin takes. For
	// example 1100 (0x44C) gives [76, 4, 0, 0]. A negative value is encoded through its unsigned
	// two's-complement bits.
	Json IntBytes(int aValue)
	{
		Json bytes = Json::array();
		for (int i = 0; i < 4; ++i)
			bytes.push_back((static_cast<unsigned>(aValue) >> (8 * i)) & 0xFF);
		return bytes;
	}

	class CustomEvents : public EngineNodeFixture
	{
	protected:
		void SetUp() override
		{
			EngineNodeFixture::SetUp();
			// A function-local static runs the lambda only on the first SetUp in the process, so
			// TestSpawnScripted is registered once even though SetUp runs before every test of
			// this fixture.
			static const bool registered = [] {
				GetScriptGraphRegistry().RegisterNode<TestSpawnScripted>("TestSpawnScripted");
				return true;
			}();
			(void)registered;
		}

		// An actor of the scene with a script component running aScripts.
		Actor Scripted(Korvel::Scene& aScene, const std::string& aName, std::initializer_list<const char*> aScripts)
		{
			// The scripts are added in list order, and the tests expect the graphs to answer
			// events in that same order.
			const Actor actor = aScene.CreateActor(aName);
			ScriptComponent* component = actor.AddComponent<ScriptComponent>();
			for (const char* script : aScripts)
				component->AddScript(Script(script));
			return actor;
		}

		// The actor must carry a ScriptComponent: the pointer is used without a null check. The
		// event gets the component's own current arguments.
		static void Fire(const Actor& aActor, std::string_view aEvent)
		{
			ScriptComponent* component = aActor.GetComponent<ScriptComponent>();
			component->TriggerEvent(aEvent, component->GetArguments());
		}
	};

	// Logs "<aTag> <event>" on custom events of those names.
	Doc Listener(const std::string& aTag, std::initializer_list<const char*> aEvents)
	{
		// Each event gets one Custom node feeding one log node. With an empty tag the line starts
		// with a space, as in " Ping #1".
		Doc doc;
		for (const char* event : aEvents)
			doc.Log(doc.Custom(event), aTag + " " + event);
		return doc;
	}

	// Call Custom looks only in the calling graph, and the event it names runs after the current
	// chain finishes. So "after call" is logged before "later", a name only another graph of the
	// actor defines is an error, and Call Custom can re-run a built-in entry point such as
	// TickEvent.
	TEST_F(CustomEvents, CallCustomRunsItsOwnGraphsEventAfterTheChainOrFails)
	{
		Doc caller;
		const int go = caller.Custom("Go");
		const int call = caller.Then(go, "SGNode_FlowControlCallCustom", { Doc::Text("Event Name", "Later") });
		caller.Log(call, "after call");
		caller.Log(caller.Custom("Later"), "later");
		const int missing = caller.Then(caller.Custom("Missing"), "SGNode_FlowControlCallCustom", { Doc::Text("Event Name", "Elsewhere") });
		caller.Log(missing, "never");
		const int tickAgain = caller.Then(caller.Custom("Again"), "SGNode_FlowControlCallCustom", { Doc::Text("Event Name", "TickEvent") });
		caller.Log(tickAgain, "asked");
		const int tick = caller.Node("SGNode_EventTick");
		// The tick's "Delta Time" output feeds the log node's "Float" pin, so the line records the
		// delta, as in "tick f=0.5".
		caller.Link(tick, "Delta Time", caller.Log(tick, "tick"), "Float");
		WriteScript("VS_Caller", caller);
		WriteScript("VS_Other", Listener("other", { "Elsewhere" }));

		Korvel::Scene& scene = NewScene();
		// Both graphs sit on one component, so VS_Other's "Elsewhere" belongs to the same actor
		// but not to the calling graph.
		const Actor actor = Scripted(scene, "Caller", { "VS_Caller", "VS_Other" });
		scene.Start();
		Fire(actor, "Go");
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "after call #1", "later #1" }));

		ScriptLog::Clear();
		CaptureStdout();
		Fire(actor, "Missing");
		EXPECT_EQ(GetCapturedStdout(), "ERROR: No custom event exists with name Elsewhere! | Call Custom\n")
			<< "another graph of the actor having it does not count";
		EXPECT_EQ(ScriptLog::Lines(), Lines{});

		// The tick chain runs once more, with the last tick's delta time.
		ScriptLog::Clear();
		// This update gives the first tick line. Firing "Again" then logs "asked" before the
		// queued tick re-runs with the same 0.5 delta.
		scene.Update(0.5f);
		Fire(actor, "Again");
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "tick f=0.5 #1", "asked #1", "tick f=0.5 #2" }));
	}

	// Unlike Call Custom, Call Event runs the target's graphs at once, first to second, before the
	// caller's chain goes on to "called". The target is found by name through Get Global Actor.
	TEST_F(CustomEvents, CallEventRunsEveryGraphOfTheActorInOrder)
	{
		WriteScript("VS_First", Listener("first", { "Hello" }));
		WriteScript("VS_Second", Listener("second", { "Hello" }));
		Doc caller;
		const int go = caller.Custom("Go");
		const int find = caller.Node("SGNode_LayerGetGlobalActor", { Doc::Text("Name", "Target") });
		const int call = caller.Then(go, "SGNode_FlowControlCallEvent", { Doc::Text("Event Name", "Hello") });
		caller.Link(find, "Actor", call, "Actor");
		caller.Log(call, "called");
		WriteScript("VS_Caller", caller);

		// The scene belongs to a TestSceneLayer attached to myStack, unlike the bare NewScene of
		// the first test.
		Korvel::Scene& scene = *Attach<TestSceneLayer>()->GetScene();
		const Actor target = Scripted(scene, "Target", { "VS_First", "VS_Second" });
		const Actor caller0 = Scripted(scene, "Caller", { "VS_Caller" });
		// Inactive states are not looked at.
		target.Deactivate();
		Fire(caller0, "Go");
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "first Hello #1", "second Hello #1", "called #1" }));

		// The failures, with the node's pins fed directly.
		const Actor plain = scene.CreateActor("Plain");
		auto node = Make("SGNode_FlowControlCallEvent");
		node->SetPinValue("Event Name", std::string("Hello"));
		struct Case
		{
			Actor actor;
			const char* error;
		};
		// Four Actor values: a default Actor, one with a real id but a null scene, one without a
		// ScriptComponent, and the scripted target. An empty error text marks the one case
		// expected to exit through Output.
		const Case cases[] = {
			{ Actor(), "Invalid actor in pin data! | Call Event" },
			{ Actor(plain.GetID(), nullptr), "Invalid actor in pin data! | Call Event" },
			{ plain, "Actor 'Plain' dose not have a ScriptComponent! | Call Event" },
			{ target, "" },
		};
		for (const Case& c : cases)
		{
			node->SetPinValue("Actor", c.actor);
			// *c.error is the first character, so an empty string selects the success outcome.
			EXPECT_EQ(RunNode(*node), *c.error ? Failed(c.error) : Exit("Output"));
		}
		// After retyping, the Actor pin holds a nullptr_t, so its data read fails.
		Retype(*node, "Actor");
		EXPECT_EQ(RunNode(*node), Failed("Failed to get 'Actor' pin data! | Call Event"));
		// The Actor pin is still retyped here, yet the error names Event Name, so the node checks
		// its Event Name pin before the Actor pin.
		RemovePin(*node, "Event Name");
		EXPECT_EQ(RunNode(*node), Failed("Failed to get 'Event Name' pin! That pin does not exist! | Call Event"));
	}

	// One Ping broadcast must still reach every remaining listener after the first listener's
	// graph grows the script component pool by 1100 and moves its components.
	TEST_F(CustomEvents, BrodcastReachesActiveActorsOfTheLayerWhileThePoolMoves)
	{
		WriteScript("VS_Listener", Listener("", { "Ping" }));
		// The first actor's first graph adds more script components than the
		// pool holds.
		Doc grower;
		const int growPing = grower.Custom("Ping");
		const int getSelf = grower.Node("SGNode_EventStart");
		// Begin Play's Self wires in the Grower actor, so the spawned actors land in the same
		// scene and pool.
		const int spawn = grower.Then(growPing, "TestSpawnScripted", { Doc::Pin("Count", IntBytes(1100)) });
		grower.Link(getSelf, "Self", spawn, "Self");
		grower.Log(spawn, "grower Ping");
		WriteScript("VS_Grower", grower);
		Doc caller;
		const int go = caller.Custom("Go");
		const int start = caller.Node("SGNode_EventStart");
		const int layerOf = caller.Node("SGNode_LayerGetActorLayer");
		// The caller finds its own layer from its Begin Play Self, so the broadcast covers the
		// caller's scene.
		caller.Link(start, "Self", layerOf, "Actor");
		const int broadcast = caller.Then(go, "SGNode_FlowControlBrodcastEvent", { Doc::Text("Event Name", "Ping") });
		caller.Link(layerOf, "Layer", broadcast, "Layer");
		caller.Log(broadcast, "broadcast");
		caller.Log(caller.Custom("Ping"), "caller Ping");
		WriteScript("VS_Caller", caller);

		Korvel::Scene& scene = *Attach<TestSceneLayer>()->GetScene();
		Scripted(scene, "Grower", { "VS_Grower", "VS_Listener" });
		const Actor caller0 = Scripted(scene, "Caller", { "VS_Caller" });
		const Actor asleep = Scripted(scene, "Asleep", { "VS_Listener" });
		const Actor quiet = Scripted(scene, "Quiet", { "VS_Listener" });
		Scripted(scene, "Last", { "VS_Listener" });
		// Asleep is an inactive actor and Quiet keeps an active actor with an inactive component;
		// neither appears in the expected log. The spawned actors have no scripts, so they log
		// nothing either.
		asleep.Deactivate();
		quiet.GetComponent<ScriptComponent>()->Deactivate();
		ScriptLog::Clear();

		Fire(caller0, "Go");
		// The grower's second graph still hears it after the pool moved, and
		// so does the last actor; the caller's own run waits behind its chain.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "grower Ping #1", " Ping #1", " Ping #1", "broadcast #1", "caller Ping #1" }));
		// The 5 actors made by Scripted plus the 1100 spawned give 1105, so the spawn node ran
		// exactly once.
		EXPECT_EQ(scene.GetPool<ScriptComponent>().GetComponents().size(), 1105u);
	}

	// Every Layer value here fails with the same text: null, a CutsceneLayer, a popped scene layer
	// and a scene layer never pushed.
	TEST_F(CustomEvents, BrodcastNeedsALiveSceneLayer)
	{
		auto node = Make("SGNode_FlowControlBrodcastEvent");
		node->SetPinValue("Event Name", std::string("Ping"));
		Korvel::Layer* cutscene = Attach<Korvel::CutsceneLayer>(nullptr, nullptr);
		Korvel::Layer* popped = Attach<TestSceneLayer>();
		// PopLayer only queues the removal; ProcessPending applies it, so popped is off the stack
		// before the loop.
		myStack->PopLayer(popped);
		myStack->ProcessPending();
		TestSceneLayer outside; // never on the stack
		for (Korvel::Layer* layer : { static_cast<Korvel::Layer*>(nullptr), cutscene, popped, static_cast<Korvel::Layer*>(&outside) })
		{
			node->SetPinValue("Layer", layer);
			EXPECT_EQ(RunNode(*node), Failed("Invalid layer in pin data! | Brodcast Event"));
		}
		// A layer whose actors are all inactive fires nothing and goes on.
		TestSceneLayer* sleeping = Attach<TestSceneLayer>();
		WriteScript("VS_Listener", Listener("", { "Ping" }));
		Scripted(*sleeping->GetScene(), "Asleep", { "VS_Listener" }).Deactivate();
		node->SetPinValue("Layer", static_cast<Korvel::Layer*>(sleeping));
		EXPECT_EQ(RunNode(*node), Exit("Output"));
		EXPECT_EQ(ScriptLog::Lines(), Lines{});
	}
}
