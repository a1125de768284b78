// Actor look-ups and activation, transforms, multi-sprites, the component
// queries, audio and volume nodes, each run on its own with its pins fed.
#include "EngineNodeTestSupport.h"
#include "../../../Platform/Audio/AudioTestFiles.h"

#include <Korvel/audio/AudioEngine.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/scripting/EngineNodes/TransformNodes.h>
#include <Korvel/ui/UIButtonComponent.h>
#include <Korvel/ui/UIElements.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>

#include <cmath>
#include <numbers>

using namespace EngineNodeTest;
using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;
using Korvel::Actor;
using Korvel::Layer;

namespace
{
	using Vector3f = Vector3<float>;
	// Angles on the rotation pins are radians, so a half turn is Pi and a quarter turn is Pi / 2.
	constexpr float Pi = std::numbers::pi_v<float>;

	// Compares each component within 1e-5 and tags any failure with aWhat, so a failure inside a
	// case loop names the node that produced it.
	void ExpectNear(const Vector3f& aActual, const Vector3f& aExpected, const char* aWhat)
	{
		EXPECT_NEAR(aActual.x, aExpected.x, 1e-5f) << aWhat;
		EXPECT_NEAR(aActual.y, aExpected.y, 1e-5f) << aWhat;
		EXPECT_NEAR(aActual.z, aExpected.z, 1e-5f) << aWhat;
	}

	// Counts how often its actor was deactivated.
	class DeactivationCounter : public Korvel::Component
	{
	public:
		// Counts every call and then still runs the base Deactivate, so the component really
		// becomes inactive; the Set Actor Active test expects 2 after two deactivating runs.
		void Deactivate() override
		{
			++count;
			Component::Deactivate();
		}
		int count = 0;
	};

	// Stands in for the game's player controller.
	class TestPlayerController : public Korvel::Component
	{
	public:
		// Starts at 3; the health test reads this value before any change and then reads 1 after
		// setting it.
		int health = 3;
	};

	class ComponentNodes : public EngineNodeFixture
	{
	protected:
		// Hud_Canvas gets four actors: Shared with no components, Title with a button whose hitbox
		// has zero width (Min.x and Max.x are both 0.4), Lives with three sprites and active index
		// 1, and Empty with no sprites.
		void SetUp() override
		{
			EngineNodeFixture::SetUp();
			WriteCanvas("Hud_Canvas", { { "Shared", "[]" }, { "Title", R"([{"Type": "Button", "Hitbox": {"Min": {"x": 0.4, "y": 0.4}, "Max": {"x": 0.4, "y": 0.6}}}])" },
										  { "Lives", R"([{"Type": "MultiSprite", "ActiveIndex": 1, "Sprites": [)" + Sprite() + "," + Sprite() + "," + Sprite() + "]}]" },
										  { "Empty", R"([{"Type": "MultiSprite", "Sprites": []}])" } });
		}

		// Each call returns the same sprite JSON; the tests use only the number of sprites.
		static std::string Sprite()
		{
			return R"({"Position": {"x": 0.1, "y": 0.9}, "ZOrder": 1, "Size": {"x": 0.05, "y": 0.05}, "SizeMultiplier": {"x": 1, "y": 1},
				"Rotation": 0, "Pivot": {"x": 0, "y": 1}, "TextureRect": {"Min": {"x": 0, "y": 0}, "Max": {"x": 1, "y": 1}},
				"BaseMaterial": "M_Sprite_Default"})";
		}

		// Loads the Hud_Canvas written in SetUp through the asset manager, so it must not be
		// called before SetUp.
		Korvel::UILayer* AttachHud() { return Attach<Korvel::UILayer>(Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("Hud_Canvas")); }
	};

	TEST_F(ComponentNodes, ActorLookUpsFindTheTopmostLayerOrOneLayerOrNothing)
	{
		TestSceneLayer* level = Attach<TestSceneLayer>("Level");
		const Actor levelShared = level->GetScene()->CreateActor("Shared");
		const Actor player = level->GetScene()->CreateActor("BP_Player");
		Korvel::UILayer* hud = AttachHud();
		const Actor hudShared = hud->GetScene()->FindActor("Shared");
		Layer* cutscene = Attach<Korvel::CutsceneLayer>(nullptr, nullptr);

		// "Shared" exists in both the level and the HUD, and the HUD's actor is expected, which is
		// the layer attached later. The lower-case "shared" finds nothing, so the match is
		// case-sensitive. A failed look-up still exits normally with an invalid Actor.
		auto global = Make("SGNode_LayerGetGlobalActor");
		const std::pair<const char*, Actor> names[] = { { "Shared", hudShared }, { "BP_Player", player }, { "shared", Actor() }, { "Nobody", Actor() } };
		for (const auto& [name, actor] : names)
		{
			global->SetPinValue("Name", std::string(name));
			EXPECT_EQ(RunNode(*global), Exit(""));
			EXPECT_EQ(Output<Actor>(*global, "Actor"), actor) << name;
		}
		// Takes no Name pin and finds the actor named BP_Player in the level.
		auto playerNode = Make("SGNode_LayerGetPlayerActor");
		EXPECT_EQ(RunNode(*playerNode), Exit(""));
		EXPECT_EQ(Output<Actor>(*playerNode, "Actor"), player);

		auto local = Make("SGNode_LayerGetLocalActor");
		// Local look-ups search only the given layer, so BP_Player on the HUD gives an invalid
		// Actor even though the level holds one.
		const std::tuple<Layer*, const char*, Actor> lookUps[] = {
			{ level, "Shared", levelShared }, { hud, "Shared", hudShared }, { hud, "BP_Player", Actor() } };
		for (const auto& [layer, name, actor] : lookUps)
		{
			local->SetPinValue("Layer", layer);
			local->SetPinValue("Name", std::string(name));
			EXPECT_EQ(RunNode(*local), Exit(""));
			EXPECT_EQ(Output<Actor>(*local, "Actor"), actor) << name;
		}
		// A null layer and a cutscene layer are both refused with the same message.
		for (Layer* layer : { static_cast<Layer*>(nullptr), cutscene })
		{
			local->SetPinValue("Layer", layer);
			Retype(*local, "Name"); // not read once the layer is refused
			EXPECT_EQ(RunNode(*local), Failed("Invalid layer in pin data! | Get Local Actor"));
		}
		// The loop above left Name retyped, so a valid layer now fails on reading Name.
		local->SetPinValue("Layer", static_cast<Layer*>(hud));
		EXPECT_EQ(RunNode(*local), Failed("Failed to get 'Name' pin data! | Get Local Actor"));
		// Removing the output pin makes the write fail after a successful look-up.
		RemovePin(*global, "Actor");
		EXPECT_EQ(RunNode(*global), Failed("Failed to set 'Actor' pin! That pin does not exist! | Get Global Actor"));
	}

	TEST_F(ComponentNodes, SetActorActiveCallsTheComponentsEveryTime)
	{
		Korvel::Scene& scene = NewScene();
		const Actor actor = scene.CreateActor("Door");
		DeactivationCounter* counter = actor.AddComponent<DeactivationCounter>();
		auto node = Make("SGNode_LayerSetActorActive");
		node->SetPinValue("Actor", actor);
		node->SetPinValue("Active", false);
		EXPECT_EQ(RunNode(*node), Exit("Output"));
		// The second run with Active false is not skipped: the counter below shows two
		// deactivations.
		EXPECT_EQ(RunNode(*node), Exit("Output"));
		EXPECT_FALSE(scene.IsActorActive(actor.GetID()));
		EXPECT_EQ(counter->count, 2) << "an inactive actor is deactivated again";
		node->SetPinValue("Active", true);
		EXPECT_EQ(RunNode(*node), Exit("Output"));
		EXPECT_TRUE(scene.IsActorActive(actor.GetID()));
		EXPECT_TRUE(counter->IsActive());

		// A default-constructed Actor is invalid and is refused before Active is read.
		node->SetPinValue("Actor", Actor());
		EXPECT_EQ(RunNode(*node), Failed("Invalid actor in pin data! | Set Actor Active"));
		// With Active retyped and the actor made valid again, the failure comes from reading
		// Active, which happens after the actor check.
		Retype(*node, "Active");
		node->SetPinValue("Actor", actor);
		EXPECT_EQ(RunNode(*node), Failed("Failed to get 'Active' pin data! | Set Actor Active"));
	}

	// One transform node on an actor: sets its input and runs it.
	class TransformNodes : public ComponentNodes
	{
	protected:
		// The first call creates the actor in a new scene and later calls reuse it. Resetting the
		// local matrix to identity first stops rotation or scale from an earlier case carrying
		// into the next one.
		Korvel::TransformComponent& Place(const Vector3f& aPosition, const Vector3f& aScale = { 1, 1, 1 })
		{
			if (!myActor.IsValid())
				myActor = NewScene().CreateActor("Moved");
			Korvel::TransformComponent& transform = *myActor.GetTransform();
			transform.SetLocalMatrix(Matrix4x4<float>());
			transform.SetLocalPosition(aPosition);
			transform.SetLocalScale(aScale);
			return transform;
		}

		// Builds a new node for each call and feeds only Actor and the one vector pin the node
		// takes.
		Outcome Apply(const char* aNode, const char* aPin, const Vector3f& aValue)
		{
			auto node = Make(aNode);
			node->SetPinValue("Actor", myActor);
			node->SetPinValue(aPin, aValue);
			return RunNode(*node);
		}

		// Invalid until the first Place call.
		Actor myActor;
	};

	TEST_F(TransformNodes, GlobalNodesMultiplyOnTheRightAndLocalNodesOnTheLeft)
	{
		struct Case
		{
			const char* node;
			const char* pin;
			Vector3f value;
			Vector3f startPosition;
			Vector3f startScale;
			Vector3f position;
			Vector3f scale;
		};
		// Worked examples: a global move adds (1,0,0) to (1,2,3) to give (2,2,3). A local move of
		// (1,0,0) on an actor scaled by 2 goes along its own scaled axes to give (2,0,0). A global
		// half turn about Y takes (1,0,0) to (-1,0,0), while a local one leaves the position
		// unchanged. A global scale of 2 takes (1,2,3) to (2,4,6), while a local one scales only
		// the axes. The last two cases show that a zero move and a unit scale change nothing.
		const Case cases[] = {
			{ "SGNode_ComponentsMoveTransform", "Position", { 1, 0, 0 }, { 1, 2, 3 }, { 1, 1, 1 }, { 2, 2, 3 }, { 1, 1, 1 } },
			{ "SGNode_ComponentsMoveTransformLocal", "Position", { 1, 0, 0 }, { 0, 0, 0 }, { 2, 2, 2 }, { 2, 0, 0 }, { 2, 2, 2 } },
			{ "SGNode_ComponentsRotateTransform", "Rotation", { 0, Pi, 0 }, { 1, 0, 0 }, { 1, 1, 1 }, { -1, 0, 0 }, { 1, 1, 1 } },
			{ "SGNode_ComponentsRotateTransformLocal", "Rotation", { 0, Pi, 0 }, { 1, 0, 0 }, { 1, 1, 1 }, { 1, 0, 0 }, { 1, 1, 1 } },
			{ "SGNode_ComponentsScaleTransform", "Scale", { 2, 2, 2 }, { 1, 2, 3 }, { 1, 1, 1 }, { 2, 4, 6 }, { 2, 2, 2 } },
			{ "SGNode_ComponentsScaleTransformLocal", "Scale", { 2, 2, 2 }, { 1, 2, 3 }, { 1, 1, 1 }, { 1, 2, 3 }, { 2, 2, 2 } },
			{ "SGNode_ComponentsMoveTransform", "Position", { 0, 0, 0 }, { 1, 2, 3 }, { 1, 1, 1 }, { 1, 2, 3 }, { 1, 1, 1 } },
			{ "SGNode_ComponentsScaleTransformLocal", "Scale", { 1, 1, 1 }, { 1, 2, 3 }, { 3, 3, 3 }, { 1, 2, 3 }, { 3, 3, 3 } },
		};
		// Every case reuses the same actor; Place resets its transform first.
		for (const Case& c : cases)
		{
			Korvel::TransformComponent& transform = Place(c.startPosition, c.startScale);
			EXPECT_EQ(Apply(c.node, c.pin, c.value), Exit("Output")) << c.node;
			ExpectNear(transform.GetLocalPosition(), c.position, c.node);
			ExpectNear(transform.GetLocalScale(), c.scale, c.node);
		}

		// A quarter turn about Y on the actor's own axes turns X onto the
		// parent's -Z and Z onto +X.
		Korvel::TransformComponent& turned = Place({ 0, 0, 0 });
		EXPECT_EQ(Apply("SGNode_ComponentsRotateTransformLocal", "Rotation", { 0, Pi / 2, 0 }), Exit("Output"));
		ExpectNear(turned.GetLocalMatrix().GetRight(), { 0, 0, -1 }, "x axis");
		ExpectNear(turned.GetLocalMatrix().GetForward(), { 1, 0, 0 }, "z axis");

		// Angles are radians: 90 is not a quarter turn.
		Korvel::TransformComponent& radians = Place({ 0, 0, 0 });
		EXPECT_EQ(Apply("SGNode_ComponentsRotateTransform", "Rotation", { 0, 90, 0 }), Exit("Output"));
		// The same formula that gives (0,0,-1) for Pi / 2 gives (cos 90, 0, -sin 90) when the
		// value is taken as 90 radians.
		ExpectNear(radians.GetLocalMatrix().GetRight(), { std::cos(90.0f), 0, -std::sin(90.0f) }, "90 radians");
	}

	TEST(TransformMatrices, RotationFromEulerIsZThenYThenXOnRowVectors)
	{
		const Vector3f angles{ 0.3f, -1.1f, 2.0f };
		// Builds a rotation about one axis by writing cos and sin into the other two rows and
		// columns, leaving the rest as identity.
		const auto axis = [](int aAxis, float aAngle) {
			const float c = std::cos(aAngle);
			const float s = std::sin(aAngle);
			Matrix4x4<float> m;
			// The two other axes: axis 0 uses rows 1 and 2, axis 1 uses rows 2 and 0, and axis 2
			// uses rows 0 and 1, so for Z m(0,1) = s and m(1,0) = -s.
			const int a = (aAxis + 1) % 3;
			const int b = (aAxis + 2) % 3;
			m(a, a) = c;
			m(a, b) = s;
			m(b, a) = -s;
			m(b, b) = c;
			return m;
		};
		// With row vectors, v * Rz * Ry * Rx applies Z first, then Y, then X.
		const Matrix4x4<float> expected = axis(2, angles.z) * axis(1, angles.y) * axis(0, angles.x);
		const Matrix4x4<float> actual = RotationMatrixFromEuler(angles);
		// All 16 entries are compared, including the translation row and column, which must stay
		// identity.
		for (int row = 0; row < 4; ++row)
			for (int column = 0; column < 4; ++column)
				EXPECT_NEAR(actual(row, column), expected(row, column), 1e-6f) << row << "," << column;
	}

	TEST_F(TransformNodes, MakeSetsTheWorldValuesAndBreakReadsThemBack)
	{
		Place({ 0, 0, 0 });
		auto make = Make("SGNode_ComponentsMakeTransform");
		make->SetPinValue("Actor", myActor);
		make->SetPinValue("Position", Vector3f{ 4, 5, 6 });
		make->SetPinValue("Rotation", Vector3f{ 0, 0.5f, 0 });
		make->SetPinValue("Scale", Vector3f{ 2, 3, 4 });
		// Make writes the world position, rotation and scale, and Break must return the same
		// values within 1e-5, including the rotation of 0.5 radians.
		EXPECT_EQ(RunNode(*make), Exit("Output"));
		auto read = Make("SGNode_ComponentsBreakTransform");
		read->SetPinValue("Actor", myActor);
		EXPECT_EQ(RunNode(*read), Exit("Output"));
		ExpectNear(Output<Vector3f>(*read, "Position"), { 4, 5, 6 }, "position");
		ExpectNear(Output<Vector3f>(*read, "Rotation"), { 0, 0.5f, 0 }, "rotation");
		ExpectNear(Output<Vector3f>(*read, "Scale"), { 2, 3, 4 }, "scale");

		// A failing write stops there: earlier outputs keep what they got.
		auto partial = Make("SGNode_ComponentsBreakTransform");
		partial->SetPinValue("Actor", myActor);
		// With Rotation retyped, Position is written and the failure stops the run before Scale,
		// which keeps its zero default. This shows the write order is Position, Rotation, Scale.
		Retype(*partial, "Rotation");
		EXPECT_EQ(RunNode(*partial), Failed("Failed to set 'Rotation' pin data! | Break Transform"));
		ExpectNear(Output<Vector3f>(*partial, "Position"), { 4, 5, 6 }, "written before");
		ExpectNear(Output<Vector3f>(*partial, "Scale"), { 0, 0, 0 }, "not written");
		// With Position gone, the very first write fails and reports the missing pin.
		RemovePin(*partial, "Position");
		EXPECT_EQ(RunNode(*partial), Failed("Failed to set 'Position' pin! That pin does not exist! | Break Transform"));

		// A failed read changes nothing.
		make->SetPinValue("Position", Vector3f{ 9, 9, 9 });
		// Scale fails to read before anything is written, so the (9,9,9) position never reaches
		// the transform.
		Retype(*make, "Scale");
		EXPECT_EQ(RunNode(*make), Failed("Failed to get 'Scale' pin data! | Make Transform"));
		ExpectNear(myActor.GetTransform()->GetLocalPosition(), { 4, 5, 6 }, "unchanged");
	}

	TEST_F(ComponentNodes, ActorChecksOfTheComponentNodes)
	{
		Korvel::UILayer* hud = AttachHud();
		const Actor title = hud->GetScene()->FindActor("Title"); // a UI actor: no transform
		const Actor shared = hud->GetScene()->FindActor("Shared");
		struct Case
		{
			const char* node;
			Actor actor;
			const char* error;
		};
		// Each node is tried with an invalid actor, or with an actor that lacks the component that
		// node needs.
		const Case cases[] = {
			{ "SGNode_ComponentsMoveTransform", Actor(), "Invalid Actor in pin data! | Move Transform Global" },
			{ "SGNode_ComponentsBreakTransform", title, "Actor 'Title' dose not have a TransformComponent! | Break Transform" },
			{ "SGNode_ComponentsGetMultiSpriteCount", Actor(), "Invalid Actor in pin data! | Get MultiSprite Count" },
			{ "SGNode_ComponentsSetMultiSpriteActiveIntex", title, "Actor 'Title' dose not have a UIMultiSpriteComponent! | Set MultiSprite Active Intex" },
			{ "SGNode_ComponentsGetUIButtonHoverLocation", Actor(), "Invalid Actor in pin data! | Get UI Button Hover Location" },
			{ "SGNode_ComponentsGetUIButtonHoverLocation", shared, "Actor 'Shared' dose not have a UIButtonComponent! | Get UI Button Hover Location" },
			{ "SGNode_ComponentsGetHealth", Actor(), "Invalid Actor in pin data! | Get Health" },
			{ "SGNode_ComponentsGetHealth", shared, "Actor 'Shared' dose not have a PlayerController! | Get Health" },
		};
		for (const Case& c : cases)
		{
			auto node = Make(c.node);
			node->SetPinValue("Actor", c.actor);
			EXPECT_EQ(RunNode(*node), Failed(c.error)) << c.node;
			// Retyping Actor fails the read before any check; the expected message is built from
			// the node's own title.
			Retype(*node, "Actor");
			EXPECT_EQ(RunNode(*node), Failed(fmt::format("Failed to get 'Actor' pin data! | {}", node->GetTitle())));
		}
		// A vector input is read only after the actor checks.
		auto move = Make("SGNode_ComponentsMoveTransform");
		// A new scene actor has a transform, so it passes the actor checks and the failure must
		// come from reading Position.
		move->SetPinValue("Actor", NewScene().CreateActor("Mover"));
		Retype(*move, "Position");
		EXPECT_EQ(RunNode(*move), Failed("Failed to get 'Position' pin data! | Move Transform Global"));
	}

	TEST_F(ComponentNodes, MultiSpriteIndexIsStoredAsGivenAndCountsFollowTheSprites)
	{
		Korvel::UILayer* hud = AttachHud();
		const Actor lives = hud->GetScene()->FindActor("Lives");
		const Actor empty = hud->GetScene()->FindActor("Empty");
		auto count = Make("SGNode_ComponentsGetMultiSpriteCount");
		auto last = Make("SGNode_ComponentsGetMultiSpriteLastIndex");
		auto get = Make("SGNode_ComponentsGetMultiSpriteActiveIntex");
		auto set = Make("SGNode_ComponentsSetMultiSpriteActiveIntex");
		// Feeds the actor, expects a normal exit and returns the named int output.
		const auto read = [](ScriptGraphNode& aNode, const Actor& aActor, const char* aPin) {
			aNode.SetPinValue("Actor", aActor);
			EXPECT_EQ(RunNode(aNode), Exit("Output"));
			return Output<int>(aNode, aPin);
		};
		// Lives has three sprites, so the count is 3, the last index is count - 1 = 2, and the
		// active index 1 comes from the canvas JSON.
		EXPECT_EQ(read(*count, lives, "Count"), 3);
		EXPECT_EQ(read(*last, lives, "Last Index"), 2);
		EXPECT_EQ(read(*get, lives, "Active Index"), 1);
		// With no sprites the count is 0 and the last index is 0 - 1 = -1.
		EXPECT_EQ(read(*count, empty, "Count"), 0);
		EXPECT_EQ(read(*last, empty, "Last Index"), -1);

		set->SetPinValue("Actor", lives);
		// The indices -1 and 3 are outside 0..2 but are still stored and read back as given.
		for (const int index : { 2, -1, 3, 0 })
		{
			set->SetPinValue("Active Index", index);
			EXPECT_EQ(RunNode(*set), Exit("Output"));
			EXPECT_EQ(read(*get, lives, "Active Index"), index);
			auto* sprites = Korvel::ComponentRef<Korvel::UIMultiSpriteComponent>(lives).Get();
			// Only an index in 0..2 gives an active sprite.
			EXPECT_EQ(sprites->GetActiveSprite() != nullptr, index >= 0 && index < 3) << index;
		}
		Retype(*set, "Active Index");
		EXPECT_EQ(RunNode(*set), Failed("Failed to get 'Active Index' pin data! | Set MultiSprite Active Intex"));
		RemovePin(*count, "Count");
		count->SetPinValue("Actor", lives);
		EXPECT_EQ(RunNode(*count), Failed("Failed to set 'Count' pin! That pin does not exist! | Get MultiSprite Count"));
	}

	TEST_F(ComponentNodes, HealthComesFromThePlayerControllerTheGameRegisters)
	{
		Korvel::Scene& scene = NewScene();
		const Actor player = scene.CreateActor("BP_Player");
		const Actor enemy = scene.CreateActor("Knight");
		TestPlayerController* controller = player.AddComponent<TestPlayerController>();
		auto health = Make("SGNode_ComponentsGetHealth");
		health->SetPinValue("Actor", player);
		// Until a player controller type is registered, even the actor that has the component is
		// refused.
		EXPECT_EQ(RunNode(*health), Failed("Actor 'BP_Player' dose not have a PlayerController! | Get Health")) << "the game has registered none";

		Korvel::ScriptGameServices services;
		// The services name the component type the node checks for and give the function that
		// reads health from it.
		services.playerControllerType = Korvel::GetComponentTypeID<TestPlayerController>();
		services.readPlayerHealth = [](const Actor& aActor) { return Korvel::ComponentRef<TestPlayerController>(aActor).Get()->health; };
		Korvel::SetScriptGameServices(services);
		EXPECT_EQ(RunNode(*health), Exit("Output"));
		EXPECT_EQ(Output<int>(*health, "Health"), 3);
		// The node reads the value again on each run, so the change to 1 shows on the next run.
		controller->health = 1;
		EXPECT_EQ(RunNode(*health), Exit("Output"));
		EXPECT_EQ(Output<int>(*health, "Health"), 1);
		health->SetPinValue("Actor", enemy);
		EXPECT_EQ(RunNode(*health), Failed("Actor 'Knight' dose not have a PlayerController! | Get Health"));
		// A failed run leaves the Health output at the value from the previous successful run.
		EXPECT_EQ(Output<int>(*health, "Health"), 1) << "the output keeps its value";
	}

	TEST_F(ComponentNodes, HoverLocationOfAButtonWithoutWidthIsZero)
	{
		Korvel::UILayer* hud = AttachHud();
		auto hover = Make("SGNode_ComponentsGetUIButtonHoverLocation");
		// Title's hitbox has zero width, so the (5,5) fed in is replaced by (0,0).
		hover->SetPinValue("Actor", hud->GetScene()->FindActor("Title"));
		hover->SetPinValue("Hover Location", CommonUtilities::Vector2<float>{ 5, 5 });
		EXPECT_EQ(RunNode(*hover), Exit("Output"));
		EXPECT_EQ(Output<CommonUtilities::Vector2<float>>(*hover, "Hover Location").x, 0.0f);
		EXPECT_EQ(Output<CommonUtilities::Vector2<float>>(*hover, "Hover Location").y, 0.0f);
	}

	// A bank with one sound effect and two music tracks, loaded once.
	void StartTestSounds()
	{
		// The folder and the audio set-up are statics, so the audio manager is initialised once
		// per process however many tests call this.
		static AudioTest::TempFolder folder;
		static const bool started = [] {
			FMOD::SetDefaultOutputType(FMOD_OUTPUTTYPE_MANUAL);
			AudioTest::WriteConstantWav(folder / "Sounds/tone.wav", 0.5f, 48000);
			AudioTest::WriteText(folder / "Desktop/Master.bank",
				AudioTest::BankText({}, AudioTest::EventLine("event:/Click", "../Sounds/tone.wav", false, "bus:/SFX")
											+ AudioTest::EventLine("event:/Music_A", "../Sounds/tone.wav", true, "bus:/Music")
											+ AudioTest::EventLine("event:/Music_B", "../Sounds/tone.wav", true, "bus:/Music")));
			AudioTest::WriteText(folder / "Desktop/Master.strings.bank", AudioTest::BankText({ "bus:/SFX", "bus:/Music" }, ""));
			// Maps the SFX, music and master bus names to the buses declared in the strings bank.
			AudioTest::WriteText(folder / "JSONS/Buses.json", R"({"SFXBus": ["bus:/SFX"], "MusicBus": ["bus:/Music"], "MasterBus": ["bus:/"]})");
			AudioTest::WriteText(folder / "JSONS/Events.json", R"({"Test": ["event:/Click", "event:/Music_A", "event:/Music_B"]})");
			Korvel::AudioManager::Get().Init((folder / "Desktop").string(), folder / "JSONS/Buses.json", folder / "JSONS/Events.json");
			return true;
		}();
		(void)started;
	}

	// Counts the live event instances in the studio system, which shows whether a play call
	// started a new sound.
	int LiveSounds() { return Korvel::AudioEngine::GetStudioSystem()->GetLiveInstanceCount(); }

	TEST_F(ComponentNodes, AudioNodesHandTheirInputsToTheAudioManager)
	{
		StartTestSounds();
		Korvel::AudioManager& audio = Korvel::AudioManager::Get();
		auto sfx = Make("SGNode_AudioPlaySFX");
		sfx->SetPinValue("Audio Name", std::string("event:/Click"));
		const int before = LiveSounds();
		EXPECT_EQ(RunNode(*sfx), Exit("Output"));
		EXPECT_EQ(RunNode(*sfx), Exit("Output"));
		// The second run, made while the first click still plays, adds no instance, so the
		// difference is 1.
		EXPECT_EQ(LiveSounds() - before, 1) << "still playing: not started twice";
		// An empty name matches no event; the node still exits normally.
		sfx->SetPinValue("Audio Name", std::string());
		EXPECT_EQ(RunNode(*sfx), Exit("Output")) << "an unknown name plays nothing";

		auto music = Make("SGNode_AudioPlayMusic");
		music->SetPinValue("Audio Name", std::string("event:/Music_A"));
		EXPECT_EQ(RunNode(*music), Exit("Output"));
		const Korvel::AudioEventHandle first = audio.GetMusic();
		EXPECT_EQ(first.myEventPath, "event:/Music_A");
		// Playing the track that is already current keeps it, while another name replaces it.
		EXPECT_EQ(RunNode(*music), Exit("Output"));
		EXPECT_EQ(audio.GetMusic().myEventPath, "event:/Music_A");
		music->SetPinValue("Audio Name", std::string("event:/Music_B"));
		EXPECT_EQ(RunNode(*music), Exit("Output"));
		EXPECT_EQ(audio.GetMusic().myEventPath, "event:/Music_B");

		auto located = Make("SGNode_AudioPlaySFXAtLocation");
		located->SetPinValue("Audio Name", std::string("event:/Click"));
		located->SetPinValue("Position", Vector3f{ 1, 2, 3 });
		located->SetPinValue("Radius", 0.0f);
		// With a radius of 0 and no listener, nothing plays and the node still succeeds.
		EXPECT_EQ(RunNode(*located), Exit("Output")) << "no listener: nothing plays, no failure";
		Retype(*located, "Radius");
		EXPECT_EQ(RunNode(*located), Failed("Failed to get 'Radius' pin data! | Play SFX At Location"));
		// Radius is still retyped, yet the failure now names Position, so Position is read before
		// Radius.
		Retype(*located, "Position");
		EXPECT_EQ(RunNode(*located), Failed("Failed to get 'Position' pin data! | Play SFX At Location"));
	}

	TEST(SettingsNodes, VolumesAreClampedByTheAudioManagerAndReadBack)
	{
		// This test has no fixture, so it registers the test nodes itself.
		KorvelTest::RegisterComponentTestNodes();
		struct Case
		{
			const char* setter;
			const char* getter;
			float value;
			float stored;
		};
		// The audio manager clamps to 0..1: 1.5 is stored as 1 and -0.2 as 0, while in-range
		// values are kept.
		const Case cases[] = {
			{ "SGNode_EngineSetMasterVolume", "SGNode_EngineGetMasterVolume", 1.5f, 1.0f },
			{ "SGNode_EngineSetMasterVolume", "SGNode_EngineGetMasterVolume", -0.2f, 0.0f },
			{ "SGNode_EngineSetMusicVolume", "SGNode_EngineGetMusicVolume", 0.25f, 0.25f },
			{ "SGNode_EngineSetSFXVolume", "SGNode_EngineGetSFXVolume", 0.75f, 0.75f },
			{ "SGNode_EngineSetMasterVolume", "SGNode_EngineGetMasterVolume", 1.0f, 1.0f },
		};
		for (const Case& c : cases)
		{
			auto set = Make(c.setter);
			auto get = Make(c.getter);
			set->SetPinValue("Volume", c.value);
			// The -5 marks the getter's output as untouched until the getter itself runs.
			get->SetPinValue("Volume", -5.0f);
			EXPECT_EQ(RunNode(*set), Exit("Output"));
			EXPECT_EQ(Output<float>(*get, "Volume"), -5.0f) << "a getter that has not run keeps its output";
			EXPECT_EQ(RunNode(*get), Exit("Output"));
			EXPECT_EQ(Output<float>(*get, "Volume"), c.stored) << c.setter << " " << c.value;
		}
		auto set = Make("SGNode_EngineSetSFXVolume");
		Retype(*set, "Volume");
		EXPECT_EQ(RunNode(*set), Failed("Failed to get 'Volume' pin data! | Set SFX Volume"));
		auto get = Make("SGNode_EngineGetSFXVolume");
		Retype(*get, "Volume");
		EXPECT_EQ(RunNode(*get), Failed("Failed to set 'Volume' pin data! | Get SFX Volume"));
		// Puts music and SFX back to full volume; the last case already left master at 1.
		Korvel::AudioManager::Get().SetMusicVolume(1.0f);
		Korvel::AudioManager::Get().SetSFXVolume(1.0f);

		// Print To Screen only passes execution on; its text is not read.
		auto print = Make("SGNode_LoggingPrintToScreen");
		// A retyped Text pin still exits normally and prints nothing to stdout, since the text is
		// never read.
		Retype(*print, "Text");
		testing::internal::CaptureStdout();
		EXPECT_EQ(RunNode(*print), Exit("Output"));
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		auto gamepad = Make("SGNode_EngineIsGamepadConnected");
		EXPECT_EQ(RunNode(*gamepad), Exit("Output"));
		// No gamepad is attached during the test, so Connected is false.
		EXPECT_FALSE(Output<bool>(*gamepad, "Connected"));
	}
}
