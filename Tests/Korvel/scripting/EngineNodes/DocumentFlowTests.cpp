// Graph documents that name engine nodes, run the way the game runs them: a
// menu canvas whose button starts a level.
#include "EngineNodeTestSupport.h"

#include <Korvel/layers/UILayer.h>
#include <Korvel/ui/UIButtonComponent.h>

using namespace EngineNodeTest;
using KorvelTest::Lines;
using KorvelTest::ScriptLog;

namespace
{
	class DocumentFlow : public EngineNodeFixture
	{
	};

	TEST_F(DocumentFlow, AButtonPressOnAMenuCanvasStartsTheLevel)
	{
		// With these services, Set Game Level builds a StandInGameLayer through makeGameLayer. The
		// fixture's TearDown resets them.
		Korvel::SetScriptGameServices(StandInGame());
		// Set Game Level looks the level up by name, so the asset file is written first.
		WriteLevel("L_First_Level");
		// The menu's play button: a press sets the level and removes the menu.
		Doc play;
		const int press = play.Node("SGNode_EventUIButtonPress");
		const int level = play.Then(press, "SGNode_LayerSetGameLevel", { Doc::Text("Level Name", "L_First_Level") });
		const int self = play.Node("SGNode_EventStart");
		const int layerOf = play.Node("SGNode_LayerGetActorLayer");
		play.Link(self, "Self", layerOf, "Actor");
		// Pop Layer runs after Set Game Level and takes the button's layer, derived from Begin
		// Play's Self, so the menu removes itself.
		const int pop = play.Then(level, "SGNode_LayerPopLayer");
		play.Link(layerOf, "Layer", pop, "Layer");
		play.Log(pop, "play");
		const int hovered = play.Node("SGNode_EventUIButtonHovered");
		// The hovered node has two exec outputs, each logging its own tag.
		play.Log(hovered, "enter", "On Enter");
		play.Log(hovered, "leave", "On Exit");
		WriteScript("VS_PlayButton", play);
		// On a 100 by 100 client the 0.4 to 0.6 hitbox covers 40 to 60. So (50, 50) is inside and
		// (5, 5) is outside, which yields the enter, leave, enter sequence below.
		WriteCanvas("MainMenu_Canvas", { { "Play", R"([{"Type": "Button", "Hitbox": {"Min": {"x": 0.4, "y": 0.4}, "Max": {"x": 0.6, "y": 0.6}}},
											{"Type": "Script", "ScriptAssets": ["VS_PlayButton"]}])" } });

		Korvel::UILayer* menu = Attach<Korvel::UILayer>(Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("MainMenu_Canvas"));
		const Korvel::Actor button = menu->GetScene()->FindActor("Play");
		ASSERT_TRUE(button.HasComponent<Korvel::UIButtonComponent>());
		Korvel::UIPointerState pointer;
		pointer.clientWidth = 100;
		pointer.clientHeight = 100;
		pointer.mouse = { 50, 50 };
		button.GetComponent<Korvel::UIButtonComponent>()->HandlePointer(pointer);
		pointer.mouse = { 5, 5 };
		button.GetComponent<Korvel::UIButtonComponent>()->HandlePointer(pointer);
		pointer.mouse = { 50, 50 };
		pointer.leftPressed = true;
		// Moving back inside logs the second "enter", and the held left button then fires the
		// press chain.
		button.GetComponent<Korvel::UIButtonComponent>()->HandlePointer(pointer);
		EXPECT_EQ(ScriptLog::Lines(), (Lines{ "enter #1", "leave #1", "enter #2", "play #1" }));
		// Both layer changes are queued, so the stack stays as it was until ProcessPending.
		EXPECT_EQ(LayerNames(), (Names{ "MainMenu_Canvas" })) << "nothing changes before the end of the frame";

		myStack->ProcessPending();
		EXPECT_EQ(LayerNames(), (Names{ "Stand-in Game Layer" }));
		EXPECT_EQ(StandInGameLayer::ourAttached, (Names{ "L_First_Level" }));
	}
}
