// Layer nodes: what they queue on the layer stack, what they change on the
// layers, and how a "Layer" value that outlived its layer is refused.
#include "EngineNodeTestSupport.h"

#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/layers/UILayer.h>

using namespace EngineNodeTest;
using Korvel::Layer;
using KorvelTest::Lines;
using KorvelTest::ScriptLog;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
	// A layer that logs its attach and detach.
	class LoggedLayer : public Layer
	{
	public:
		// A minimal Layer whose GetName returns the given name. Its attach and detach calls are
		// appended to a shared log so tests can check their order.
		explicit LoggedLayer(std::string aName) : myName(std::move(aName)) {}
		std::string_view GetName() const override { return myName; }
		void OnAttach() override { ourLog.push_back("attach " + myName); }
		void OnDetach() override { ourLog.push_back("detach " + myName); }
		// Static, so the log outlives the layers that write to it. SetUp clears it before each
		// test.
		static inline std::vector<std::string> ourLog;

	private:
		std::string myName;
	};

	class LayerNodes : public EngineNodeFixture
	{
	protected:
		void SetUp() override
		{
			// Base setup runs first. Then the canvas and the two levels are written so nodes can
			// find them by name; the canvas holds one actor named Title.
			EngineNodeFixture::SetUp();
			LoggedLayer::ourLog.clear();
			WriteCanvas("Menu_Canvas", { { "Title", "[]" } });
			WriteLevel("L_First_Level");
			WriteLevel("L_Second_Level");
		}

		// Reads the node's Layer output pin after a run.
		static Layer* LayerOutput(ScriptGraphNode& aNode) { return Output<Layer*>(aNode, "Layer"); }
	};

	TEST_F(LayerNodes, AddCanvasQueuesAUILayerOrGivesNullForAMissingCanvas)
	{
		auto add = Make("SGNode_LayerAddCanvas");
		add->SetPinValue("Canvas Name", std::string("Menu_Canvas"));
		EXPECT_EQ(RunNode(*add), Exit("Output"));
		Layer* menu = LayerOutput(*add);
		ASSERT_NE(dynamic_cast<Korvel::UILayer*>(menu), nullptr);
		EXPECT_TRUE(myStack->IsLive(menu)) << "queued, not yet attached";
		EXPECT_EQ(LayerNames(), Names{});
		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), (Names{ "Menu_Canvas" }));

		// A canvas name with no asset still takes Output but writes null to Layer, and Pop Layer
		// then refuses that null.
		add->SetPinValue("Canvas Name", std::string("Missing_Canvas"));
		EXPECT_EQ(RunNode(*add), Exit("Output"));
		EXPECT_EQ(LayerOutput(*add), nullptr);
		auto pop = Make("SGNode_LayerPopLayer");
		pop->SetPinValue("Layer", LayerOutput(*add));
		EXPECT_EQ(RunNode(*pop), Failed("Invalid Layer! | Pop Layer"));

		// A missing video also yields null and queues nothing, as the unchanged list after
		// ProcessPending shows.
		auto cutscene = Make("SGNode_LayerAddCutscene");
		cutscene->SetPinValue("Video Name", std::string("Missing_Video"));
		EXPECT_EQ(RunNode(*cutscene), Exit("Output"));
		EXPECT_EQ(LayerOutput(*cutscene), nullptr);
		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), (Names{ "Menu_Canvas" }));

		Retype(*add, "Canvas Name");
		EXPECT_EQ(RunNode(*add), Failed("Failed to get 'Canvas Name' pin data! | Add Canvas"));
		auto unwritable = Make("SGNode_LayerAddCanvas");
		unwritable->SetPinValue("Canvas Name", std::string("Menu_Canvas"));
		// With Layer retyped, the node fails only after it has already pushed the canvas.
		Retype(*unwritable, "Layer");
		EXPECT_EQ(RunNode(*unwritable), Failed("Failed to set 'Layer' pin data! | Add Canvas"));
		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), (Names{ "Menu_Canvas", "Menu_Canvas" })) << "the push stays when the write fails";
	}

	TEST_F(LayerNodes, SetGameLevelReplacesTheGameLayerThroughTheGamesFactory)
	{
		auto set = Make("SGNode_LayerSetGameLevel");
		set->SetPinValue("Level Name", std::string("L_Missing_Level"));
		// Stdout is captured so the single line printed for the missing file can be checked.
		CaptureStdout();
		EXPECT_EQ(RunNode(*set), Exit("Output"));
		const std::string missing = GetCapturedStdout();
		EXPECT_EQ(LayerOutput(*set), nullptr);
		// One line naming the file that is not there.
		EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 1) << missing;
		EXPECT_NE(missing.find("L_Missing_Level.json"), std::string::npos) << missing;

		set->SetPinValue("Level Name", std::string("L_First_Level"));
		// A level file that exists still fails until the game services have been set.
		EXPECT_EQ(RunNode(*set), Failed("The game has not given the engine a game layer to play levels in! | Set Game Level"));

		// StandInGame supplies the layer factory. With Menu already attached below, the new game
		// layer is placed above it.
		Korvel::SetScriptGameServices(StandInGame());
		Attach<LoggedLayer>("Menu");
		EXPECT_EQ(RunNode(*set), Exit("Output"));
		EXPECT_NE(dynamic_cast<StandInGameLayer*>(LayerOutput(*set)), nullptr);
		myStack->ProcessPending();
		// A second level replaces the first game layer. The static attach and detach lists record
		// the order.
		set->SetPinValue("Level Name", std::string("L_Second_Level"));
		EXPECT_EQ(RunNode(*set), Exit("Output"));
		myStack->ProcessPending();
		// The old game layer leaves before the new one arrives; the menu stays.
		EXPECT_EQ(StandInGameLayer::ourAttached, (Names{ "L_First_Level", "L_Second_Level" }));
		EXPECT_EQ(StandInGameLayer::ourDetached, (Names{ "L_First_Level" }));
		EXPECT_EQ(LayerNames(), (Names{ "Menu", "Stand-in Game Layer" }));

		// A missing level hands the stack to the game, which puts its menu back.
		Korvel::ScriptGameServices game = StandInGame();
		// levelMissing receives the stack so the game can queue its own layer. The node still
		// takes Output with a null Layer.
		game.levelMissing = [](Korvel::LayerStack& aStack) { aStack.PushLayer<LoggedLayer>("Menu again"); };
		Korvel::SetScriptGameServices(std::move(game));
		set->SetPinValue("Level Name", std::string("L_Missing_Level"));
		CaptureStdout();
		EXPECT_EQ(RunNode(*set), Exit("Output"));
		// The printed text is thrown away here; only the change to the stack matters.
		GetCapturedStdout();
		EXPECT_EQ(LayerOutput(*set), nullptr);
		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), (Names{ "Menu", "Stand-in Game Layer", "Menu again" }));
	}

	TEST_F(LayerNodes, CanvasFlagsAndSkipVideoTakeOnlyTheirKindOfLayer)
	{
		Korvel::UILayer* menu = Attach<Korvel::UILayer>(Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("Menu_Canvas"));
		Layer* plain = Attach<LoggedLayer>("Plain");
		Layer* cutscene = Attach<Korvel::CutsceneLayer>(nullptr, nullptr);

		auto block = Make("SGNode_LayerSetCanvasUpdateBlock");
		auto render = Make("SGNode_LayerSetCanvasRenderWhenBlocked");
		auto skip = Make("SGNode_LayerSkipVideo");
		// The two canvas nodes accept only a UILayer, and Skip Video accepts only a CutsceneLayer.
		// Null or any other kind fails with the node's title.
		struct Case
		{
			ScriptGraphNode* node;
			const char* pin;
			Layer* layer;
			const char* error;
		};
		const Case cases[] = {
			{ block.get(), "Layer", nullptr, "Invalid Layer! | Make Canvas Blocks Underling Update" },
			{ block.get(), "Layer", plain, "Invalid Layer! | Make Canvas Blocks Underling Update" },
			{ block.get(), "Layer", cutscene, "Invalid Layer! | Make Canvas Blocks Underling Update" },
			{ block.get(), "Layer", menu, "" },
			{ render.get(), "Layer", cutscene, "Invalid Layer! | Make Canvas Renders When Blocked" },
			{ render.get(), "Layer", menu, "" },
			{ skip.get(), "Video Layer", menu, "Invalid Layer! | Skip Video" },
			{ skip.get(), "Video Layer", nullptr, "Invalid Layer! | Skip Video" },
			{ skip.get(), "Video Layer", cutscene, "" }, // a video layer without a video has nothing to stop
		};
		// These pins are set once before the loop, so every successful run on the menu applies
		// Blocking true and Render When Blocked false.
		block->SetPinValue("Blocking", true);
		render->SetPinValue("Render When Blocked", false);
		for (const Case& c : cases)
		{
			c.node->SetPinValue(c.pin, c.layer);
			// An empty error string marks a case that should succeed.
			EXPECT_EQ(RunNode(*c.node), *c.error ? Failed(c.error) : Exit("Output")) << c.node->GetTitle();
		}
		EXPECT_TRUE(menu->GetBlockUpdatesBelow());
		EXPECT_TRUE(menu->GetHideWhenBlocked()) << "hidden when it does not render while blocked";
		block->SetPinValue("Blocking", false);
		render->SetPinValue("Render When Blocked", true);
		EXPECT_EQ(RunNode(*block), Exit("Output"));
		EXPECT_EQ(RunNode(*render), Exit("Output"));
		EXPECT_FALSE(menu->GetBlockUpdatesBelow());
		EXPECT_FALSE(menu->GetHideWhenBlocked());
	}

	TEST_F(LayerNodes, ClearLayersPopsTheLayersOnTheStackTopmostFirst)
	{
		Attach<LoggedLayer>("Bottom");
		Attach<LoggedLayer>("Top");
		// Queued is pushed before Clear runs but is still pending, so Clear does not pop it.
		// ProcessPending then attaches it and detaches the two attached layers, topmost first.
		myStack->PushLayer<LoggedLayer>("Queued");
		auto clear = Make("SGNode_LayerClearLayers");
		EXPECT_EQ(RunNode(*clear), Exit("Output"));
		myStack->ProcessPending();
		EXPECT_EQ(LoggedLayer::ourLog, (Names{ "attach Bottom", "attach Top", "attach Queued", "detach Top", "detach Bottom" }))
			<< "a layer pushed earlier in the frame survives";
		EXPECT_EQ(LayerNames(), (Names{ "Queued" }));
	}

	TEST_F(LayerNodes, GetLayerByActorGivesTheActorsSceneLayer)
	{
		Korvel::UILayer* menu = Attach<Korvel::UILayer>(Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("Menu_Canvas"));
		auto get = Make("SGNode_LayerGetActorLayer");
		const Korvel::Actor title = menu->GetScene()->FindActor("Title");
		ASSERT_TRUE(title.IsValid());
		const Korvel::Actor loose = NewScene().CreateActor("Loose"); // a scene no layer owns
		// An actor in the menu's scene gives the menu. A default Actor gives null, and so does an
		// actor in a scene that no layer owns.
		const std::pair<Korvel::Actor, Layer*> cases[] = { { title, menu }, { Korvel::Actor(), nullptr }, { loose, nullptr } };
		for (const auto& [actor, layer] : cases)
		{
			get->SetPinValue("Actor", actor);
			// This node takes no exit, so an empty exit is expected.
			EXPECT_EQ(RunNode(*get), Exit(""));
			EXPECT_EQ(LayerOutput(*get), layer);
		}
	}

	// A menu graph that keeps its canvas in a variable: "Open" adds it and
	// makes it block, "Close" pops it, "Block" and "Find" use it again.
	Doc MenuKeeper()
	{
		Doc doc;
		doc.Variable("Menu", "Layer");
		// The custom events Open, Close, Block and Find are the entry points. Each path reads the
		// Menu variable afresh, so after Close every path sees the stale pointer.
		const int add = doc.Then(doc.Custom("Open"), "SGNode_LayerAddCanvas", { Doc::Text("Canvas Name", "Menu_Canvas") });
		const int keep = doc.SetVariable(add, "Menu");
		doc.Link(add, "Layer", keep, "Set Menu");
		// Blocking is given in the document as a one-element JSON array.
		const int blockNow = doc.Then(keep, "SGNode_LayerSetCanvasUpdateBlock", { Doc::Pin("Blocking", Json::array({ 1 })) });
		doc.Link(doc.GetVariable("Menu"), "Get Menu", blockNow, "Layer");
		doc.Log(blockNow, "opened");
		const int pop = doc.Then(doc.Custom("Close"), "SGNode_LayerPopLayer");
		doc.Link(doc.GetVariable("Menu"), "Get Menu", pop, "Layer");
		doc.Log(pop, "closed");
		const int block = doc.Then(doc.Custom("Block"), "SGNode_LayerSetCanvasUpdateBlock", { Doc::Pin("Blocking", Json::array({ 1 })) });
		doc.Link(doc.GetVariable("Menu"), "Get Menu", block, "Layer");
		doc.Log(block, "blocked");
		// Get Local Actor has no exec input. Find's log pulls its Actor output, which looks up
		// Title in the Menu layer's scene.
		const int find = doc.Node("SGNode_LayerGetLocalActor", { Doc::Text("Name", "Title") });
		doc.Link(doc.GetVariable("Menu"), "Get Menu", find, "Layer");
		const int found = doc.Log(doc.Custom("Find"), "found");
		doc.Link(find, "Actor", found, "Actor");
		return doc;
	}

	TEST_F(LayerNodes, ALayerKeptInAVariableIsRefusedOnceItHasBeenPopped)
	{
		WriteScript("VS_Menu", MenuKeeper());
		// A scene layer hosts the keeper so its script runs with a live stack. That layer sits at
		// index 0, so the menu added later lands at index 1.
		const Korvel::Actor keeper = Attach<TestSceneLayer>()->GetScene()->CreateActor("Keeper");
		Korvel::ScriptComponent* script = keeper.AddComponent<Korvel::ScriptComponent>();
		script->AddScript(Script("VS_Menu"));
		// Each fire captures stdout so errors printed by nodes can be compared as text.
		const auto fire = [&](std::string_view aEvent) {
			CaptureStdout();
			keeper.GetComponent<Korvel::ScriptComponent>()->TriggerEvent(aEvent, script->GetArguments());
			return GetCapturedStdout();
		};

		EXPECT_EQ(fire("Open"), "");
		// The flag was set while the canvas still waited in the queue.
		myStack->ProcessPending();
		auto* menu = dynamic_cast<Korvel::UILayer*>(myStack->GetLayer(1));
		ASSERT_NE(menu, nullptr);
		EXPECT_TRUE(menu->GetBlockUpdatesBelow());
		EXPECT_EQ(fire("Find"), "");
		// Close queues the pop; the variable itself is left holding the pointer.
		EXPECT_EQ(fire("Close"), "");
		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), (Names{ "Test Scene" }));

		// The variable still holds the popped layer's pointer. Each node checks it against the
		// stack and prints an ERROR line instead of using it.
		EXPECT_EQ(fire("Block"), "ERROR: Invalid Layer! | Make Canvas Blocks Underling Update\n");
		EXPECT_EQ(fire("Close"), "ERROR: Invalid Layer! | Pop Layer\n");
		// The log node does without an actor it cannot read.
		EXPECT_EQ(fire("Find"), "ERROR: Invalid layer in pin data! | Get Local Actor\n");
		// Four lines: opened, found with the Title actor, closed, and a final found that has no a=
		// field because its actor could not be read.
		ASSERT_EQ(ScriptLog::Lines().size(), 4u);
		EXPECT_EQ(ScriptLog::Lines()[0], "opened #1");
		EXPECT_TRUE(ScriptLog::Lines()[1].starts_with("found a=")) << ScriptLog::Lines()[1];
		EXPECT_EQ(ScriptLog::Lines()[2], "closed #1");
		EXPECT_EQ(ScriptLog::Lines()[3], "found #2");
	}
}
