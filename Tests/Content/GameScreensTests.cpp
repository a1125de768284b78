// The game's canvases and script graphs in the repository's asset folder:
// each canvas builds its elements in a UI layer without a word, its buttons
// carry their hit boxes and scripts, and each script graph is one strict BSON
// graph document whose nodes all name registered classes and load.
#include "GameContentSupport.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/components/ScriptComponent.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/ui/UIButtonComponent.h>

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
}
