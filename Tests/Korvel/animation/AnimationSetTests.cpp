// Animated models read from FBX files through the asset manager: the level's
// animated-mesh entries, animation-set files and the clips they name.
#include "../assets/AssetTestSupport.h"
#include "AnimationTestSupport.h"

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/animation/AnimationEvent.h>
// With the sender's header: the event class is defined once.
#include <Korvel/core/InputEvents.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/level/LevelAsset.h>

#include <FbxWriter.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace AnimationTest;
using Korvel::FbxTest::ClusterSpec;
using Korvel::FbxTest::MeshSpec;
using Korvel::FbxTest::SceneWriter;

namespace
{
	// Root with Hand 20 above it; the socket Hand_skt hangs on Hand.
	int64_t AddRig(SceneWriter& aWriter, int64_t& aHand)
	{
		const int64_t root = aWriter.AddNode("Root", "LimbNode");
		aHand = aWriter.AddNode("Hand", "LimbNode", root, { { 0, 20, 0 } });
		aWriter.AddNode("Hand_skt", "Null", aHand);
		return root;
	}

	// A triangle skinned to aHand, which stands 20 above the origin.
	void AddSkinnedTriangle(SceneWriter& aWriter, int64_t aHand)
	{
		const int64_t node = aWriter.AddNode("Body", "Mesh");
		MeshSpec m;
		m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
		m.polygons = { { 0, 1, 2 } };
		aWriter.AddMesh(node, m);
		ClusterSpec cluster;
		cluster.bone = aHand;
		cluster.indices = { 0, 1, 2 };
		cluster.weights = { 1, 1, 1 };
		cluster.transformLink[13] = 20.0;
		aWriter.AddSkin(node + 1, { cluster });
	}

	std::string SkeletalMesh()
	{
		SceneWriter w;
		int64_t hand = 0;
		AddRig(w, hand);
		AddSkinnedTriangle(w, hand);
		return w.Binary();
	}

	// One second at 30 frames per second: Root moves 0 to 30 along x, Hand
	// along y by aHandLift; the event node fires on frame 15 only.
	std::string Clip(double aHandLift)
	{
		SceneWriter w;
		int64_t hand = 0;
		const int64_t root = AddRig(w, hand);
		const int64_t step = w.AddNode("Step_evt", "Null", root);
		w.AddStack("Take", 0, 1);
		w.AddCurve(root, "Lcl Translation", 0, { { 0.0, 0.0 }, { 1.0, 30.0 } });
		w.AddCurve(hand, "Lcl Translation", 1, { { 0.0, 20.0 }, { 1.0, 20.0 + aHandLift } });
		w.AddCurve(step, "Lcl Translation", 2, { { 0.0, 0.0, 0x2 }, { 0.5, 1.0, 0x2 }, { 0.51, 0.0, 0x2 } });
		return w.Binary();
	}

	// A skinned triangle on a chain of aBones bones.
	std::string LongSkeleton(int aBones)
	{
		SceneWriter w;
		int64_t parent = 0;
		for (int b = 0; b < aBones; ++b)
			parent = w.AddNode("Bone" + std::to_string(b), "LimbNode", parent);
		const int64_t node = w.AddNode("Body", "Mesh");
		MeshSpec m;
		m.points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
		m.polygons = { { 0, 1, 2 } };
		w.AddMesh(node, m);
		return w.Binary();
	}

	// An arm whose socket sits 5 along the hand's x, and a clip that turns
	// the hand 90 degrees about z over one second.
	std::string TurningArm(bool aClip)
	{
		SceneWriter w;
		const int64_t root = w.AddNode("Root", "LimbNode");
		const int64_t hand = w.AddNode("Hand", "LimbNode", root, { { 0, 20, 0 } });
		w.AddNode("Hand_skt", "Null", hand, { { 5, 0, 0 } });
		if (aClip)
		{
			w.AddStack("Take", 0, 1);
			w.AddCurve(hand, "Lcl Rotation", 2, { { 0.0, 0.0 }, { 1.0, 90.0 } });
			return w.Binary();
		}
		AddSkinnedTriangle(w, hand);
		return w.Binary();
	}

	const char* theIdentity = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]";

	class AnimationAssets : public testing::Test
	{
	protected:
		void SetUp() override
		{
			Korvel::SetActorRegistry(&myRegistry);
			myFolder.Write("Characters/SK_Hero.fbx", SkeletalMesh());
			myFolder.Write("Characters/A_Walk.fbx", Clip(0.0));
			myFolder.Write("Characters/A_Wave.fbx", Clip(10.0));
			myFolder.Write("Characters/SK_Giant.fbx", LongSkeleton(129));
			myFolder.Write("Characters/SK_Arm.fbx", TurningArm(false));
			myFolder.Write("Characters/A_Turn.fbx", TurningArm(true));
			myFolder.Write("Characters/Animations/SE_Arm.json", R"({"Interpolated": true, "Turn": {"Animation": "A_Turn"}})");
			myFolder.Write("Characters/Animations/SE_Hero.json",
				R"({"Interpolated": true, "Walk": {"Animation": "A_Walk", "Loop": true, "Layers": [{"Wave": "Hand"}]}, "Wave": {"Animation": "A_Wave"}, "Jump": {"Animation": "A_Missing"}})");
			Korvel::AssetManager::Get()->Init();
			myScene = std::make_unique<Korvel::Scene>();
			Korvel::SetAnimationEventSink([this](Korvel::AnimationEvent& aEvent) { myEvents.push_back(aEvent.name); });
		}

		void TearDown() override
		{
			Korvel::SetAnimationEventSink({});
			myScene.reset();
			Korvel::AssetManager::Destroy();
			Korvel::SetActorRegistry(nullptr);
		}

		Korvel::AnimationComponent& AddHero(const std::string& aEntry, const Matrix& aOffset = {})
		{
			Korvel::Actor actor = myScene->CreateActor("Hero");
			actor.GetTransform()->SetLocalPosition({ 0, 0, 500 });
			Korvel::JsonDocument entry;
			EXPECT_TRUE(entry.Parse(aEntry));
			Korvel::AnimationComponent* component = actor.AddComponent<Korvel::AnimationComponent>();
			component->Deserialize(entry.GetRoot(), aOffset);
			return *actor.GetComponent<Korvel::AnimationComponent>();
		}

		Korvel::ActorRegistry myRegistry;
		KorvelTest::TempAssetFolder myFolder;
		std::unique_ptr<Korvel::Scene> myScene;
		std::vector<std::string> myEvents;
	};
}

TEST_F(AnimationAssets, DeserializeBuildsTheModelAndLoadsItsSet)
{
	Korvel::AnimationComponent& hero = AddHero(R"({"Mesh": "SK_Hero", "Name": "HeroModel"})", Translation(0, 5, 0));
	Korvel::AnimatedRenderItem& item = hero.GetRenderItem();
	ASSERT_TRUE(item.model);
	EXPECT_EQ(item.model->GetName(), "HeroModel");
	EXPECT_TRUE(item.interpolated);
	EXPECT_EQ(item.animations.size(), 3u);
	EXPECT_TRUE(item.model->HasAnimation("Walk"));
	EXPECT_TRUE(item.model->HasAnimation("Wave"));
	EXPECT_FALSE(item.model->HasAnimation("Jump"));
	EXPECT_TRUE(item.animations.at("Walk").loop);
	EXPECT_FALSE(item.animations.at("Wave").loop);
	ASSERT_EQ(item.animations.at("Walk").layers.size(), 1u);
	EXPECT_EQ(item.animations.at("Walk").layers[0].clip, "Wave");
	EXPECT_EQ(item.animations.at("Walk").layers[0].bone, "Hand");
	// Model offset times the owner's world matrix.
	EXPECT_EQ(item.world.GetTranslation(), (Vector3{ 0, 5, 500 }));
	EXPECT_EQ(hero.GetSocketMatrix("Hand_skt"), Matrix());

	// Moving the actor moves the model.
	myScene->GetActor(hero.GetActor().GetID()).GetTransform()->SetLocalPosition({ 7, 0, 0 });
	EXPECT_EQ(hero.GetRenderItem().world.GetTranslation(), (Vector3{ 7, 5, 0 }));

	// A clip that was not found cannot be played.
	hero.PlayAnimation("Jump", false, 0.0f);
	EXPECT_EQ(hero.GetCurrentAnimationName(), "");
}

TEST_F(AnimationAssets, FbxClipsSampleTheirCurvesAndRaiseTheirEvents)
{
	Korvel::AnimationComponent& hero = AddHero(R"({"Mesh": "SK_Hero", "Name": "Hero"})");
	struct Case { const char* animation; float time; float rootX; float handY; size_t events; };
	const Case cases[] = {
		// Walk with the Wave layer over Hand: Hand follows Wave's lift, Root follows Walk.
		{ "Walk", 0.25f, 7.5f, 2.5f, 0 },
		// Played again: the layer keeps its own time (0.25 + 0.55).
		{ "Walk", 0.55f, 16.5f, 8.0f, 1 },
		// Wave is a one-shot, held on its last frame.
		{ "Wave", 2.0f, 30.0f, 10.0f, 1 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.animation);
		myEvents.clear();
		hero.PlayAnimation(c.animation, false, 0.0f);
		hero.Update(c.time);
		const Korvel::AnimatedRenderItem& item = hero.GetRenderItem();
		EXPECT_NEAR(item.bones[0](3, 0), c.rootX, 1e-3f);
		// Hand's skinning matrix: its bind offset cancels the 20 it stands above Root.
		EXPECT_NEAR(item.bones[1](3, 0), c.rootX, 1e-3f);
		EXPECT_NEAR(item.bones[1](3, 1), c.handY, 1e-3f);
		EXPECT_NEAR(hero.GetSocketMatrix("Hand_skt")(3, 1), 20.0f + c.handY, 1e-3f);
		EXPECT_EQ(myEvents.size(), c.events);
	}
}

// A socket away from its bone keeps that offset in the bone's own axes: it
// swings round with the bone.
TEST_F(AnimationAssets, SocketsOffsetFromTheirBoneTurnWithIt)
{
	Korvel::AnimationComponent& arm = AddHero(R"({"Mesh": "SK_Arm", "Name": "Arm"})");
	ASSERT_TRUE(arm.GetRenderItem().model);
	const auto& socket = arm.GetRenderItem().model->GetSkeleton().sockets.at("Hand_skt");
	EXPECT_EQ(socket.matrix.GetTranslation(), (Vector3{ 5, 0, 0 }));
	arm.PlayAnimation("Turn", false, 0.0f);
	arm.Update(2.0f);
	const Matrix& world = arm.GetSocketMatrix("Hand_skt");
	EXPECT_NEAR(world(3, 0), 0.0f, 1e-3f);
	EXPECT_NEAR(world(3, 1), 25.0f, 1e-3f);
	EXPECT_NEAR(world(3, 2), 500.0f, 1e-3f);
	// The socket's x axis turned with the hand.
	EXPECT_NEAR(world(0, 1), 1.0f, 1e-5f);
}

TEST_F(AnimationAssets, MissingOrUnusableMeshesLeaveNoModel)
{
	struct Case { const char* entry; const char* line; };
	const Case cases[] = {
		{ R"({"Name": "Hero"})", "without a string \"Mesh\"" },
		{ R"({"Mesh": "SK_Nobody", "Name": "Hero"})", "\"SK_Nobody\" not found" },
		{ R"({"Mesh": "SK_Giant", "Name": "Hero"})", "has 129 bones, more than the 128" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.entry);
		testing::internal::CaptureStdout();
		Korvel::AnimationComponent& hero = AddHero(c.entry);
		EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos);
		EXPECT_FALSE(hero.GetRenderItem().model);
		hero.PlayAnimation("Walk", false, 0.0f);
		hero.Update(0.1f);
		EXPECT_FALSE(hero.LoadAnimationSet("SE_Hero.json"));
	}
}

TEST_F(AnimationAssets, AnimationSetFilesAndTheirFaults)
{
	struct Case
	{
		const char* text;
		bool applied;
		size_t entries;
		bool interpolated;
		const char* line;
	};
	const Case cases[] = {
		{ R"({"Interpolated": true})", true, 0, true, "" },
		{ R"({"Interpolated": 1, "Walk": {"Animation": "A_Walk", "Loop": "yes"}})", true, 1, false, "" },
		{ R"({"Interpolated": "true", "Walk": {"Animation": "A_Walk", "Layers": {"Wave": "Hand"}}})", true, 1, false, "" },
		// Without "Interpolated" the flag stays as it was.
		{ R"({"Walk": {"Animation": "A_Walk", "Layers": [{"Walk": "Hand", "Nope": "Hand", "Wave": "Finger"}]}})", true, 1, true, "which the skeleton lacks" },
		{ R"([1, 2])", false, 3, true, "not a JSON object" },
		{ R"({"Walk": 5})", false, 3, true, "not an object with a string \"Animation\"" },
		{ R"({"Walk": {"Loop": true}})", false, 3, true, "not an object with a string \"Animation\"" },
		{ R"({"Walk": {"Animation": "A_Walk", "Layers": [1]}})", false, 3, true, "is not an object" },
		{ R"({"Walk": {"Animation": "A_Walk", "Layers": [{"Wave": 3}]}})", false, 3, true, "does not name a bone" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		Korvel::AnimationComponent& hero = AddHero(R"({"Mesh": "SK_Hero", "Name": "Hero"})");
		hero.PlayAnimation("Walk", false, 0.0f);
		Korvel::JsonDocument set;
		ASSERT_TRUE(set.Parse(c.text));
		testing::internal::CaptureStdout();
		EXPECT_EQ(hero.ApplyAnimationSet(set.GetRoot(), "SE_Test.json"), c.applied);
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_NE(output.find(c.line), std::string::npos) << output;
		EXPECT_EQ(hero.GetRenderItem().animations.size(), c.entries);
		EXPECT_EQ(hero.GetRenderItem().interpolated, c.interpolated);
		// A refused set keeps what played; an applied one starts from nothing.
		EXPECT_EQ(hero.GetCurrentAnimationName(), c.applied ? "" : "Walk");
	}
	// A file that does not parse changes nothing.
	myFolder.Write("Characters/Animations/SE_Broken.json", "{\"Walk\": ");
	Korvel::AnimationComponent& hero = AddHero(R"({"Mesh": "SK_Hero", "Name": "Hero"})");
	testing::internal::CaptureStdout();
	EXPECT_FALSE(hero.LoadAnimationSet("SE_Broken.json"));
	EXPECT_NE(testing::internal::GetCapturedStdout().find("not read"), std::string::npos);
	EXPECT_EQ(hero.GetRenderItem().animations.size(), 3u);
}

TEST_F(AnimationAssets, LevelAnimatedMeshEntriesAddTheComponentWithTheTurnedTransform)
{
	myFolder.Write("Levels/Town_Level.json", std::string(R"({"Actors": [{"Name": "Hero", "Transform": )") + theIdentity +
		R"(, "Components": [{"TypeID": 2, "Mesh": "SK_Hero", "Name": "HeroModel", "Parent": "Root", "Transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,5,1]}]}]})");
	Korvel::AssetManager::Get()->GetRegistry().RegisterFile(myFolder.Root() / "Levels/Town_Level.json");
	const auto level = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>("Town_Level");
	ASSERT_TRUE(level);
	level->Instantiate(*myScene);
	const Korvel::Actor hero = myScene->FindActor("Hero");
	ASSERT_TRUE(hero.HasComponent<Korvel::AnimationComponent>());
	const Korvel::AnimationComponent& component = *hero.GetComponent<Korvel::AnimationComponent>();
	ASSERT_TRUE(component.GetRenderItem().model);
	EXPECT_EQ(component.GetRenderItem().model->GetName(), "HeroModel");
	// A quarter turn about up: local X becomes the entry's -Z axis, local Z its X axis.
	const Matrix& offset = component.GetModelOffset();
	EXPECT_EQ(offset.GetRight(), (Vector3{ 0, 0, -1 }));
	EXPECT_EQ(offset.GetForward(), (Vector3{ 1, 0, 0 }));
	EXPECT_EQ(component.GetRenderItem().animations.size(), 3u);
}
