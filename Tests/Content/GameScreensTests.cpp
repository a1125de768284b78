// The game's canvases and script graphs in the repository's asset folder:
// each canvas builds its elements in a UI layer without a word, its buttons
// carry their hit boxes and scripts, and each script graph is one strict BSON
// graph document whose nodes all name registered classes and load, and the
// splash and menu graphs lead from the splash into the first level.
#include "GameContentSupport.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/components/ScriptComponent.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/ui/UIButtonComponent.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	using KorvelTest::GameContent;

	class GameScreens : public GameContent
	{
	protected:
		void SetUp() override
		{
			GameContent::SetUp();
			// As the application registers them at start-up.
			RegisterScriptGraphBuiltins();
			RegisterEngineScriptNodes();
		}
	};

	TEST_F(GameScreens, EachCanvasBuildsItsElementsButtonsAndScriptsSilently)
	{
		struct Case
		{
			const char* canvas;
			std::vector<const char*> buttons;
		};
		const Case cases[] = {
			{ "MainMenu_Canvas", { "PlayButton", "GymButton", "QuitButton" } },
			{ "PauseMenu_Canvas", { "ResumeButton", "MainMenuButton", "QuitButton" } },
			{ "InGame_Canvas", {} },
			{ "Timer_Canvas", {} },
		};
		for (const Case& test : cases)
		{
			SCOPED_TRACE(test.canvas);
			auto canvas = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>(test.canvas);
			ASSERT_TRUE(canvas);
			Korvel::LayerStack stack;
			testing::internal::CaptureStdout();
			Korvel::UILayer* layer = stack.PushLayer<Korvel::UILayer>(canvas);
			stack.ProcessPending();
			const std::string output = testing::internal::GetCapturedStdout();
			EXPECT_EQ(output, "");
			Korvel::Scene* scene = layer->GetScene();
			ASSERT_NE(scene, nullptr);
			EXPECT_FALSE(scene->GetActors().empty());
			for (const char* name : test.buttons)
			{
				const Korvel::Actor button = scene->FindActor(name);
				ASSERT_TRUE(button.IsValid()) << name;
				ASSERT_TRUE(button.HasComponent<Korvel::UIButtonComponent>()) << name;
				const auto* box = button.GetComponent<Korvel::UIButtonComponent>();
				EXPECT_LT(box->GetHitboxMin().x, box->GetHitboxMax().x) << name;
				EXPECT_LT(box->GetHitboxMin().y, box->GetHitboxMax().y) << name;
				ASSERT_TRUE(button.HasComponent<Korvel::ScriptComponent>()) << name;

				// The hover look: the hovered sprite while the pointer is over
				// the button, the plain one again once it leaves.
				ASSERT_TRUE(button.HasComponent<Korvel::UIMultiSpriteComponent>()) << name;
				const auto* look = button.GetComponent<Korvel::UIMultiSpriteComponent>();
				ASSERT_EQ(look->GetSpriteCount(), 2u) << name;
				EXPECT_EQ(look->GetActiveIndex(), 0) << name;
				Korvel::UIPointerState pointer;
				pointer.clientWidth = 1000;
				pointer.clientHeight = 1000;
				pointer.mouse = { static_cast<int>(500.0f * (box->GetHitboxMin().x + box->GetHitboxMax().x)),
					static_cast<int>(1000.0f - 500.0f * (box->GetHitboxMin().y + box->GetHitboxMax().y)) };
				testing::internal::CaptureStdout();
				button.GetComponent<Korvel::UIButtonComponent>()->HandlePointer(pointer);
				EXPECT_EQ(look->GetActiveIndex(), 1) << name;
				pointer.mouse = { 0, 0 };
				button.GetComponent<Korvel::UIButtonComponent>()->HandlePointer(pointer);
				EXPECT_EQ(look->GetActiveIndex(), 0) << name;
				EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
			}
		}
	}

	TEST_F(GameScreens, EachScriptIsOneGraphDocumentWhoseNodesAreRegisteredAndLoad)
	{
		const ScriptGraphRegistry& registry = GetScriptGraphRegistry();
		int scripts = 0;
		for (const auto& entry : std::filesystem::directory_iterator(KorvelTest::theAssets / "Scripts"))
		{
			const std::string name = entry.path().stem().string();
			SCOPED_TRACE(name);
			++scripts;
			std::ifstream file(entry.path(), std::ios::binary);
			const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
			// Strict: one document, ending at the last byte.
			const nlohmann::json document = nlohmann::json::from_bson(bytes, true, false);
			ASSERT_FALSE(document.is_discarded());
			ASSERT_TRUE(document.contains("nodes"));

			// Every node names a registered class: the built-ins or the engine's.
			std::vector<std::string> missing;
			for (const nlohmann::json& node : document["nodes"])
			{
				const std::string type = node.at("type").get<std::string>();
				if (registry.FindTypeByName(type) == nullptr)
				{
					missing.push_back(type);
				}
			}
			EXPECT_EQ(missing, std::vector<std::string>());
			auto asset = Korvel::AssetManager::Get()->GetAsset<Korvel::ScriptAsset>(name);
			ASSERT_TRUE(asset);
			ScriptGraph graph;
			ScriptGraphBuilder builder(&graph);
			EXPECT_TRUE(builder.Load(asset));
			// The builder drops a link its rules refuse without a word: every
			// link of the document must have become an edge.
			EXPECT_EQ(graph.GetEdges().size(), document.value("edges", nlohmann::json::array()).size());
		}
		EXPECT_GE(scripts, 6);
	}

	// Stands in for the game's layer: it only remembers its level.
	class MarkerGameLayer : public Korvel::Layer
	{
	public:
		explicit MarkerGameLayer(std::shared_ptr<Korvel::LevelAsset> aLevel) : level(std::move(aLevel)) {}
		std::string_view GetName() const override { return "Marker Game Layer"; }
		std::shared_ptr<Korvel::LevelAsset> level;
	};

	// Stands in for the splash cutscene's own layer.
	class SplashStandIn : public Korvel::Layer
	{
	public:
		std::string_view GetName() const override { return "Splash"; }
	};

	TEST_F(GameScreens, TheSplashGraphShowsTheMainMenuWhosePlayButtonStartsTheFirstLevel)
	{
		Korvel::LayerStack stack;
		Korvel::SetScriptLayerStack(&stack);
		Korvel::ScriptGameServices game;
		game.makeGameLayer = [](std::shared_ptr<Korvel::LevelAsset> aLevel) { return std::make_unique<MarkerGameLayer>(std::move(aLevel)); };
		game.isGameLayer = [](const Korvel::Layer& aLayer) { return dynamic_cast<const MarkerGameLayer*>(&aLayer) != nullptr; };
		Korvel::SetScriptGameServices(game);
		// Handed back even when an assertion ends the test early.
		struct Restore
		{
			~Restore()
			{
				Korvel::SetScriptGameServices({});
				Korvel::SetScriptLayerStack(nullptr);
			}
		} restore;
		const auto names = [&stack] {
			std::vector<std::string> result;
			for (std::size_t i = 0; i < stack.GetLayerCount(); ++i)
				result.emplace_back(stack.GetLayer(i)->GetName());
			return result;
		};

		// The splash cutscene's end: the stack is cleared and the menu comes.
		stack.PushLayer<SplashStandIn>();
		stack.ProcessPending();
		ScriptGraph splash;
		ScriptGraphBuilder builder(&splash);
		ASSERT_TRUE(builder.Load(Korvel::AssetManager::Get()->GetAsset<Korvel::ScriptAsset>("VS_SplashScreen")));
		testing::internal::CaptureStdout();
		EXPECT_TRUE(splash.RunEntryPoint("OnCutsceneEnd", nullptr));
		stack.ProcessPending();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		ASSERT_EQ(names(), (std::vector<std::string>{ "MainMenu_Canvas" }));

		// A click in the middle of the play button.
		auto* menu = static_cast<Korvel::UILayer*>(stack.GetLayer(0));
		const Korvel::Actor play = menu->GetScene()->FindActor("PlayButton");
		ASSERT_TRUE(play.HasComponent<Korvel::UIButtonComponent>());
		const auto* box = play.GetComponent<Korvel::UIButtonComponent>();
		Korvel::UIPointerState pointer;
		pointer.clientWidth = 1000;
		pointer.clientHeight = 1000;
		pointer.mouse = { static_cast<int>(500.0f * (box->GetHitboxMin().x + box->GetHitboxMax().x)),
			static_cast<int>(1000.0f - 500.0f * (box->GetHitboxMin().y + box->GetHitboxMax().y)) };
		pointer.leftPressed = true;
		testing::internal::CaptureStdout();
		play.GetComponent<Korvel::UIButtonComponent>()->HandlePointer(pointer);
		stack.ProcessPending();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		ASSERT_EQ(names(), (std::vector<std::string>{ "Marker Game Layer" }));
		const auto* level = static_cast<MarkerGameLayer*>(stack.GetLayer(0))->level.get();
		ASSERT_NE(level, nullptr);
		EXPECT_EQ(level, Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("L_Level_01_Level").get());
	}
}
