/*
 * Tests that run ScriptComponent inside a Scene, each writing graph documents as ".script" assets,
 * adding them to components, then driving Start, Update, TriggerEvent or moves and comparing the
 * lines TestLog nodes left in ScriptLog. Order in those lines is the real assertion: it shows
 * which graph ran which event, and when. The " #n" suffix shows whether a graph's node state
 * survived. A final test reads the script graph registry's type and display records without any
 * fixture.
 */
#include "ScriptComponentTestSupport.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
	using namespace KorvelTest;
	using Korvel::ScriptComponent;

	// A graph that logs "<aTag> <event>" on each of aEvents.
	GraphDoc Logging(std::string_view aTag, std::initializer_list<std::string_view> aEvents)
	{
		// Each event gets its own event node and TestLog, so Logging("g2", { "TickEvent",
		// "StartEvent" }) logs "g2 TickEvent #1" on a tick and "g2 StartEvent #1" on start.
		GraphDoc doc;
		for (const std::string_view event : aEvents)
			doc.On(event, fmt::format("{} {}", aTag, event));
		return doc;
	}

	// "<aTag> start" with the "Self" it was given.
	GraphDoc StartWithSelf(std::string_view aTag)
	{
		GraphDoc doc;
		const int start = doc.Event("StartEvent");
		const int log = doc.Log(start, fmt::format("{} start", aTag));
		// Wiring the event's "Self" output into the log's "Actor" input makes the line end in "
		// a=<actor id> #n", which shows which actor the start event was given.
		doc.Link(start, "Self", log, "Actor");
		return doc;
	}

	// Registers the ".script" type in SetUp, after the base SetUp, so every WriteScript and Script
	// call in a test finds script assets.
	class ScriptComponentRun : public ScriptComponentTest
	{
	protected:
		void SetUp() override
		{
			ScriptComponentTest::SetUp();
			UseScriptAssets();
		}
	};

	TEST_F(ScriptComponentRun, EveryFrameFiresTickThenKeyThenUIEventsEventByEventAcrossGraphs)
	{
		GraphDoc all;
		// Indices 1 to 15 are TickEvent through UI_Pause; index 0 (StartEvent) and the two hit and
		// trigger events are left out, so one Update reaches every node of VS_All.
		for (std::size_t i = 1; i < 16; ++i)
			all.On(theTestEvents[i], std::string(theTestEvents[i]));
		WriteScript("VS_All", all);
		WriteScript("VS_Second", Logging("g2", { "TickEvent", "InputEventW", "UI_Pause", "StartEvent" }));
		// Tick also shows the frame's delta time.
		GraphDoc tick;
		const int event = tick.Event("TickEvent");
		tick.Link(event, "Delta Time", tick.Log(event, "dt"), "Float");
		WriteScript("VS_Tick", tick);

		Korvel::Scene& scene = NewScene();
		Korvel::Actor actor = scene.CreateActor("Scripted");
		ScriptComponent* component = actor.AddComponent<ScriptComponent>();
		component->AddScript(Script("VS_All"));
		component->AddScript(Script("VS_Second"));
		component->AddScript(Script("VS_Tick"));
		ASSERT_EQ(component->GetGraphCount(), 3u);
		scene.Start();
		// VS_Second logs on StartEvent; clearing here keeps only the frame's lines for the check
		// below.
		ScriptLog::Clear();

		// VS_Second and VS_Tick lack most entry points, and the check expects that nothing is
		// printed for those missing entries.
		CaptureStdout();
		scene.Update(0.25f);
		EXPECT_EQ(GetCapturedStdout(), "") << "missing entry points are skipped without a message";
		// Within each event the graphs run in the order they were added (VS_All, VS_Second,
		// VS_Tick), and events run tick first, then the key events, then the UI events in
		// theTestEvents order. "dt f=0.25" is the frame's 0.25 formatted by fmt.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "TickEvent #1", "g2 TickEvent #1", "dt f=0.25 #1",
			"InputEventW #1", "g2 InputEventW #1", "InputEventA #1", "InputEventS #1", "InputEventD #1",
			"InputEventSPACE #1", "InputEventRETURN #1", "InputEventESCAPE #1",
			"UI_Up #1", "UI_Down #1", "UI_Right #1", "UI_Left #1", "UI_Confirm #1", "UI_Back #1", "UI_Pause #1", "g2 UI_Pause #1" }));

		// An inactive component is not updated; the next frame goes on with the graphs' own state.
		component->Deactivate();
		scene.Update(0.5f);
		// 19 is the count from the first frame; the deactivated frame must add nothing.
		EXPECT_EQ(ScriptLog::Lines().size(), 19u);
		component->Activate();
		scene.Update(0.5f);
		EXPECT_EQ(ScriptLog::Lines().at(19), "TickEvent #2");
		EXPECT_EQ(ScriptLog::Lines().at(21), "dt f=0.5 #2");
	}

	TEST_F(ScriptComponentRun, ScriptsAddedBeforeTheSceneStartsWaitScriptsAddedAfterStartAtOnce)
	{
		WriteScript("VS_First", StartWithSelf("first"));
		WriteScript("VS_Later", StartWithSelf("later"));
		Korvel::Scene& scene = NewScene();
		Korvel::Actor actor = scene.CreateActor("Early");
		ScriptComponent* component = actor.AddComponent<ScriptComponent>();
		component->AddScript(Script("VS_First"));
		// Adding a script before Start runs nothing.
		EXPECT_TRUE(ScriptLog::Lines().empty());
		EXPECT_FALSE(component->HasStarted());

		scene.Start();
		const std::string id = std::to_string(actor.GetID());
		EXPECT_TRUE(component->HasStarted());
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "first start a=" + id + " #1" }));

		// Added after the start: only the new graph starts, at once.
		component->AddScript(Script("VS_Later"));
		// VS_First is not started again: the log still holds a single "first start" line.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "first start a=" + id + " #1", "later start a=" + id + " #1" }));

		// An actor that joins the started scene: the reader adds its scripts
		// after AddComponent has already started the component.
		ScriptLog::Clear();
		Korvel::Actor late = scene.CreateActor("Late");
		ScriptComponent* lateComponent = late.AddComponent<ScriptComponent>();
		EXPECT_TRUE(lateComponent->HasStarted());
		// Right after AddComponent the component's "Self" argument already holds the new actor.
		EXPECT_EQ(lateComponent->GetArguments().Find("Self")->Get<Korvel::Actor>(), late);
		lateComponent->AddScript(Script("VS_First"));
		// The same asset in a second component builds separate node state, so the count starts
		// again at "#1", and "Self" is the late actor.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "first start a=" + std::to_string(late.GetID()) + " #1" }));
	}

	TEST_F(ScriptComponentRun, AScriptAddedByARunningChainGetsItsStartEventOnce)
	{
		// VS_Spawner's start chain adds VS_Child, then VS_Grandchild during the
		// first tick; the list of graphs grows while the component walks it.
		GraphDoc spawner;
		const int start = spawner.Event("StartEvent");
		const int add = spawner.Then(start, "TestAddScript", { GraphDoc::Pin("Script", TextBytes("VS_Child")) });
		spawner.Link(start, "Self", add, "Self");
		spawner.Log(add, "spawner start");
		const int tick = spawner.Event("TickEvent");
		const int addOnTick = spawner.Then(tick, "TestAddScript", { GraphDoc::Pin("Script", TextBytes("VS_Grandchild")) });
		spawner.Link(tick, "Self", addOnTick, "Self");
		WriteScript("VS_Spawner", spawner);
		WriteScript("VS_Child", Logging("child", { "StartEvent", "TickEvent" }));
		WriteScript("VS_Grandchild", Logging("grandchild", { "StartEvent", "TickEvent" }));

		Korvel::Scene& scene = NewScene();
		ScriptComponent* component = scene.CreateActor("Spawner").AddComponent<ScriptComponent>();
		// "VS_Nothing" is never written, so seven of the eight lookups give no asset.
		for (int i = 0; i < 8; ++i)
			component->AddScript(Script(i == 0 ? "VS_Spawner" : "VS_Nothing"));
		EXPECT_EQ(component->GetGraphCount(), 1u) << "a missing asset adds no graph";
		scene.Start();
		// The spawner's start chain finishes logging before VS_Child, added inside that chain,
		// gets its own start event.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "spawner start #1", "child StartEvent #1" }));

		ScriptLog::Clear();
		scene.Update(0.1f);
		EXPECT_EQ(component->GetGraphCount(), 3u);
		// VS_Grandchild, added during the spawner's tick, gets its start event and then its tick
		// in the same frame; the spawner's tick chain logs nothing.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "grandchild StartEvent #1", "child TickEvent #1", "grandchild TickEvent #1" }));
	}

	TEST_F(ScriptComponentRun, ArgumentsPersistKeepTheirFirstTypeAndReachLaterEvents)
	{
		GraphDoc doc;
		const int tick = doc.Event("TickEvent");
		doc.Link(tick, "Hit By", doc.Log(tick, "tick"), "Actor");
		doc.On("OnShapeHit", "hit");
		WriteScript("VS_Hit", doc);

		Korvel::Scene& scene = NewScene();
		Korvel::Actor actor = scene.CreateActor("Target");
		Korvel::Actor other = scene.CreateActor("Bullet");
		ScriptComponent* component = actor.AddComponent<ScriptComponent>();
		// No graph yet: the component still writes its own arguments.
		scene.Start();
		// No graph is loaded, yet Update still writes "Self" and "Delta Time" into the argument
		// map.
		scene.Update(0.125f);
		EXPECT_EQ(component->GetArguments().Find("Self")->Get<Korvel::Actor>(), actor);
		EXPECT_EQ(component->GetArguments().Find("Delta Time")->Get<float>(), 0.125f);

		component->AddScript(Script("VS_Hit"));
		component->GetArguments().Set<Korvel::Actor>("Hit By", other);
		// OnShapeHit logs "hit #1" at once; "NoSuchEvent" matches no entry point and adds no line.
		component->TriggerEvent("OnShapeHit", component->GetArguments());
		component->TriggerEvent("NoSuchEvent", component->GetArguments());
		// "Hit By" set before the trigger is still in the map at the next tick, so the tick line
		// carries the other actor's id.
		scene.Update(0.1f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "hit #1", "tick a=" + std::to_string(other.GetID()) + " #1" }));

		// A float under a name first written as a bool leaves the bool.
		ScriptComponent fresh;
		// A component outside any scene; "Delta Time" is created as a bool before Update tries to
		// write a float under that name.
		fresh.GetArguments().Set<bool>("Delta Time", true);
		fresh.Update(0.5f);
		ASSERT_TRUE(fresh.GetArguments().Find("Delta Time")->Holds<bool>());
		EXPECT_TRUE(fresh.GetArguments().Find("Delta Time")->Get<bool>());
		EXPECT_STREQ(fresh.GetName(), "Script Component");
	}

	TEST_F(ScriptComponentRun, AnEventAGraphFiresOnItsOwnComponentWaitsForItsChainOtherGraphsRunItAtOnce)
	{
		GraphDoc caller;
		const int tick = caller.Event("TickEvent");
		const int trigger = caller.Then(tick, "TestTrigger", { GraphDoc::Pin("Event", TextBytes("OnTrigger")) });
		caller.Link(tick, "Self", trigger, "Self");
		caller.Log(trigger, "caller after trigger");
		caller.On("OnTrigger", "caller OnTrigger");
		WriteScript("VS_Caller", caller);
		WriteScript("VS_Listener", Logging("listener", { "OnTrigger" }));

		Korvel::Scene& scene = NewScene();
		ScriptComponent* component = scene.CreateActor("Bell").AddComponent<ScriptComponent>();
		component->AddScript(Script("VS_Caller"));
		component->AddScript(Script("VS_Listener"));
		scene.Start();
		scene.Update(0.1f);
		// The listener runs inside the caller's chain, before "caller after trigger", while the
		// caller's own OnTrigger handler runs only after the chain has ended.
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "listener OnTrigger #1", "caller after trigger #1", "caller OnTrigger #1" }));
	}

	TEST(EngineScriptRegistration, EngineTypesAreRegisteredWithTheirDisplayRecords)
	{
		RegisterComponentTestNodes();
		const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
		const ScriptGraphTypeEntry* actor = registry.FindTypeEntry(typeid(Korvel::Actor));
		const ScriptGraphTypeEntry* layer = registry.FindTypeEntry(typeid(Korvel::Layer*));
		ASSERT_NE(actor, nullptr);
		ASSERT_NE(layer, nullptr);
		EXPECT_EQ(registry.FindTypeByName("Actor"), actor);
		EXPECT_EQ(registry.FindTypeByName("Layer"), layer);
		// The checks fix the byte sizes these two type entries record.
		EXPECT_EQ(actor->mySize, 16u);
		EXPECT_EQ(layer->mySize, 8u);
		EXPECT_EQ(registry.FindDisplayByName("Actor")->myColour, (std::array<float, 4>{ 0, 172, 247, 255 }));
		EXPECT_EQ(registry.FindDisplayByName("Layer")->myColour, (std::array<float, 4>{ 163, 207, 57, 255 }));
		EXPECT_EQ(registry.FindDisplayByName("Actor")->myInternal, 0);
		// FindTypeByName is also used here to look up a built-in node by name.
		EXPECT_NE(registry.FindTypeByName("BooleanAND"), nullptr);
		// The key events' base class is never registered, and the actor nodes
		// are registered under "SGNode_Layer..." names only.
		for (const char* name : { "SGNode_EventInput", "SGNode_ActorGetLocalActor" })
			EXPECT_EQ(registry.FindTypeByName(name), nullptr) << name;
	}

	TEST_F(ScriptComponentRun, MovedComponentsKeepTheirGraphsAndStateAndShellsFreeNothing)
	{
		WriteScript("VS_A", Logging("a", { "TickEvent" }));
		WriteScript("VS_B", Logging("b", { "TickEvent", "OnShapeHit" }));
		Korvel::Scene& scene = NewScene();
		Korvel::Actor first = scene.CreateActor("First");
		Korvel::Actor second = scene.CreateActor("Second");
		first.AddComponent<ScriptComponent>()->AddScript(Script("VS_A"));
		second.AddComponent<ScriptComponent>()->AddScript(Script("VS_B"));
		scene.Start();
		scene.Update(0.1f);

		// Swap-removal moves the second component into the first's place.
		scene.GetPool<ScriptComponent>().Remove(first.GetID());
		scene.Update(0.1f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "a TickEvent #1", "b TickEvent #1", "b TickEvent #2" }));

		// Growth past the pool's reserve relocates every component by move;
		// the argument map a caller holds stays valid.
		ScriptLog::Clear();
		ScriptGraphArguments& held = second.GetComponent<ScriptComponent>()->GetArguments();
		// Adding ReservedCount + 4 more components forces the pool past its reserve, so existing
		// components are moved.
		for (std::size_t i = 0; i < Korvel::ComponentPool<ScriptComponent>::ReservedCount + 4; ++i)
			scene.CreateActor("Filler").AddComponent<ScriptComponent>();
		// `held` was taken before the growth and is used after it; the test expects it to still
		// reach the second component's arguments.
		held.Set<Korvel::Actor>("Hit By", first);
		second.GetComponent<ScriptComponent>()->TriggerEvent("OnShapeHit", held);
		scene.Update(0.1f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "b OnShapeHit #1", "b TickEvent #3" }));

		ScriptComponent moved(std::move(*second.GetComponent<ScriptComponent>()));
		// The moved-from shell is left with no graphs, so updating it below adds no line.
		EXPECT_EQ(second.GetComponent<ScriptComponent>()->GetGraphCount(), 0u);
		moved.Update(0.1f);
		second.GetComponent<ScriptComponent>()->Update(0.1f);
		ScriptComponent assigned;
		assigned.AddScript(Script("VS_A"));
		// Move-assigning over a component that holds VS_A leaves only VS_B's graph; the "#5" on
		// the next tick shows VS_B's count carried across both moves.
		assigned = std::move(moved);
		assigned.Update(0.1f);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "b OnShapeHit #1", "b TickEvent #3", "b TickEvent #4", "b TickEvent #5" }));
	}

	TEST_F(ScriptComponentRun, BrokenDocumentsStayAsEmptyGraphsAndRunNothing)
	{
		// These eight bytes are not a BSON document.
		WriteScript("VS_Garbage", std::vector<std::uint8_t>{ 'n', 'o', 't', ' ', 'b', 's', 'o', 'n' });
		GraphDoc unknownNode;
		unknownNode.Log(unknownNode.Event("TickEvent"), "never");
		// Links node 1, the TickEvent node, to a node type the registry does not know; the
		// expected lines show that the "never" log in that graph does not run.
		unknownNode.Then(1, "SGNode_EventNoSuchThing", Json::array());
		WriteScript("VS_UnknownNode", unknownNode);
		WriteScript("VS_Good", Logging("good", { "TickEvent" }));

		Korvel::Scene& scene = NewScene();
		ScriptComponent* component = scene.CreateActor("Broken").AddComponent<ScriptComponent>();
		CaptureStdout();
		component->AddScript(Script("VS_Garbage"));
		component->AddScript(Script("VS_UnknownNode"));
		component->AddScript(Script("VS_Good"));
		scene.Start();
		scene.Update(0.1f);
		EXPECT_EQ(GetCapturedStdout(), "");
		// Both broken documents still count as graphs, and the good one sits third.
		EXPECT_EQ(component->GetGraphCount(), 3u);
		// The garbage document's graph, at index 0, has no TickEvent entry point.
		EXPECT_FALSE(component->GetGraph(0).HasEntryPoint("TickEvent"));
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "good TickEvent #1" }));
	}

	TEST_F(ScriptComponentRun, ScriptAssetsNeedTheirPrefixAndAFailedReloadKeepsTheBytes)
	{
		const GraphDoc doc = Logging("x", { "TickEvent" });
		WriteScript("VS_Door", doc);
		// The same document saved under a name without the "VS_" prefix, which the lookup below
		// does not return as an asset.
		WriteScript("Door", doc);
		// An empty file gives no script asset.
		WriteScript("VS_Empty", std::vector<std::uint8_t>{});
		EXPECT_EQ(Script("Door"), nullptr);
		EXPECT_EQ(Script("vs_door"), nullptr) << "the prefix is checked as spelled";
		EXPECT_EQ(Script("VS_Empty"), nullptr);
		EXPECT_EQ(Script("VS_Missing"), nullptr);

		const auto asset = Script("VS_Door");
		ASSERT_NE(asset, nullptr);
		EXPECT_EQ(asset->GetBytes(), doc.ToBson());
		// A graph keeps the asset alive through its GraphData part.
		ScriptComponent component;
		component.AddScript(asset);
		// The graph's source data is the asset itself, seen through its GraphData base.
		EXPECT_EQ(component.GetGraph(0).GetSourceData().get(), static_cast<GraphData*>(asset.get()));
		// One reference belongs to `asset`, the other to the component's graph.
		EXPECT_EQ(asset.use_count(), 2);

		// An empty file, or bytes that are no graph document (a file saved
		// half-way), leave the last good bytes; another document replaces them.
		for (const std::vector<std::uint8_t>& bad : { std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{ 1, 2, 3 } })
		{
			// WriteScript overwrites the file and registers it again; Reload returns false and the
			// asset keeps its old bytes.
			WriteScript("VS_Door", bad);
			EXPECT_FALSE(Korvel::AssetManager::Get()->GetRegistry().Reload("VS_Door"));
			EXPECT_EQ(asset->GetBytes(), doc.ToBson());
		}
		const GraphDoc other = Logging("y", { "TickEvent" });
		WriteScript("VS_Door", other);
		// A valid document reloads, and the same asset object now holds the new bytes.
		EXPECT_TRUE(Korvel::AssetManager::Get()->GetRegistry().Reload("VS_Door"));
		EXPECT_EQ(asset->GetBytes(), other.ToBson());
	}
}
