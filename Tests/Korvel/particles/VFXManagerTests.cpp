#include "../assets/AssetTestSupport.h"
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include "ParticleTestSupport.h"

#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/rendering/RenderQueue.h>

#include <cstdio>

using namespace KorvelTest;
using Korvel::VFXManager;

namespace
{
	const std::filesystem::path TheData = KORVEL_TEST_DATA_DIR;

	// One non-looping emitter: a burst of aCount at 0, particles living
	// aLifetime, a cycle of aDuration.
	std::string BurstEffect(int aCount, float aLifetime, float aDuration)
	{
		return "{\"Emitters\": [{\"SpawnRate\": 0, \"Loop\": false, \"Duration\": " + std::to_string(aDuration) + ", \"Bursts\": [{\"Time\": 0, \"Count\": " +
			std::to_string(aCount) + "}], \"Modules\": [{\"Type\": \"Lifetime Module\", \"LifeTime\": {\"Min\": " + std::to_string(aLifetime) +
			", \"Max\": " + std::to_string(aLifetime) + "}}]}]}";
	}

	// The manager is one per process: each test clears its instances and
	// registers effects under names of its own.
	class VFXManagerTest : public ParticleTest
	{
	protected:
		void SetUp() override
		{
			ParticleTest::SetUp();
			VFXManager::Get().Init();
			VFXManager::Get().Clear();
		}
		void TearDown() override { VFXManager::Get().Clear(); }

		std::filesystem::path Effect(const std::string& aName, const std::string& aText) { return myFolder.Write(aName, aText); }
		const std::vector<Korvel::EffectInstance>& Instances() { return VFXManager::Get().GetInstances(); }

		TempAssetFolder myFolder;
	};
}

TEST_F(VFXManagerTest, AnEffectFilePlaysAndEndsWhenItsEmittersFinish)
{
	VFXManager& manager = VFXManager::Get();
	manager.RegisterEffect("Smoke", TheData / "P_Smoke.json", false);
	ASSERT_TRUE(manager.IsEffectRegistered("Smoke"));
	manager.PlayEffectAtPosition("Smoke", { 100.0f, 20.0f, 0.0f });
	ASSERT_EQ(Instances().size(), 1u);
	ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 100.0f, 20.0f, 0.0f });

	manager.Update(1.0f / 60.0f);
	ASSERT_EQ(Instances().size(), 1u);
	const Korvel::ParticleSystem& system = Instances()[0].System;
	EXPECT_EQ(system.GetVertexCount(), 12u);
	// The puff starts around where it was played.
	for (const Korvel::ParticleVertex& vertex : system.GetVertexData())
		EXPECT_LT((vertex.Position.XYZ() - Vec3{ 100.0f, 20.0f, 0.0f }).Length(), 15.0f);

	int frames = 1;
	while (!Instances().empty() && frames < 600)
	{
		manager.Update(1.0f / 60.0f);
		++frames;
	}
	EXPECT_TRUE(Instances().empty());
	// Past the half-second cycle and the longest particle life (under 0.6 s).
	EXPECT_GE(frames, 30);
	EXPECT_LE(frames, 37);
}

TEST_F(VFXManagerTest, TheFirstRegistrationOfANameWinsAndLoopIsApplied)
{
	VFXManager& manager = VFXManager::Get();
	manager.RegisterEffect("Dash", Effect("P_One.json", BurstEffect(1, 1.0f, 1.0f)), true);
	manager.RegisterEffect("Dash", Effect("P_Two.json", BurstEffect(7, 1.0f, 1.0f)), false);
	manager.PlayEffectAtPosition("Dash", {});
	manager.Update(0.1f);
	ASSERT_EQ(Instances().size(), 1u);
	EXPECT_EQ(Instances()[0].System.GetVertexCount(), 1u);
	// The file does not loop, the registration does: it never finishes.
	EXPECT_TRUE(Instances()[0].System.GetEmitters()[0]->Loop);
	for (int i = 0; i < 100; ++i)
		manager.Update(0.1f);
	EXPECT_EQ(Instances().size(), 1u);
	manager.Clear();
	EXPECT_TRUE(Instances().empty());
	EXPECT_TRUE(manager.IsEffectRegistered("Dash"));
}

TEST_F(VFXManagerTest, AMissingFileRegistersAnEffectThatEndsAtOnce)
{
	VFXManager& manager = VFXManager::Get();
	testing::internal::CaptureStdout();
	manager.RegisterEffect("Ghost", myFolder.Root() / "P_Ghost.json", false);
	std::fflush(stdout);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("P_Ghost.json"), std::string::npos);
	manager.PlayEffectAtPosition("Ghost", {});
	EXPECT_EQ(Instances().size(), 1u);
	manager.Update(0.1f);
	EXPECT_TRUE(Instances().empty());

	// Unknown names play nothing; their callbacks are dropped unasked.
	bool asked = false;
	manager.PlayEffectAtPosition("Nobody", {});
	manager.PlayEffectAtTransform("Nobody", Mat4());
	manager.PlayEffectWithCallback("Nobody", [&asked](Mat4&) { return asked = true; });
	EXPECT_TRUE(Instances().empty());
	EXPECT_FALSE(asked);
}

TEST_F(VFXManagerTest, PlacingAtATransformPlacesTheEmittersAtOnce)
{
	VFXManager& manager = VFXManager::Get();
	manager.RegisterEffect("Placed", Effect("P_Placed.json", R"({"Emitters": [{"LocalPosition": {"y": 5}}]})"), false);
	manager.PlayEffectAtTransform("Placed", Mat4::CreateTranslation({ 10.0f, 0.0f, 0.0f }));
	ASSERT_EQ(Instances().size(), 1u);
	ExpectNear(Instances()[0].System.GetEmitters()[0]->WorldMatrix.GetTranslation(), { 10.0f, 5.0f, 0.0f });
	// At a position only the translation changes, emitters follow at the update.
	manager.PlayEffectAtPosition("Placed", { 0.0f, 0.0f, 3.0f });
	ExpectNear(Instances()[1].System.GetEmitters()[0]->WorldMatrix.GetTranslation(), {});
}

TEST_F(VFXManagerTest, CallbacksMoveTheEffectUntilTheyFail)
{
	VFXManager& manager = VFXManager::Get();
	manager.RegisterEffect("Follow", Effect("P_Follow.json", BurstEffect(0, 0.5f, 0.2f)), true);
	struct Target
	{
		bool alive = true;
		Vec3 position{ 1.0f, 0.0f, 0.0f };
		int calls = 0;
	};
	auto target = std::make_shared<Target>();
	manager.PlayEffectWithCallback("Follow",
		[target](Mat4& aMatrix)
		{
			++target->calls;
			EXPECT_EQ(aMatrix, Mat4());
			aMatrix.SetTranslation(target->position);
			return target->alive;
		});
	ASSERT_EQ(Instances().size(), 1u);
	EXPECT_EQ(target->calls, 1);
	ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 1.0f, 0.0f, 0.0f });

	target->position = { 2.0f, 0.0f, 0.0f };
	manager.Update(0.1f);
	EXPECT_EQ(target->calls, 2);
	ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 2.0f, 0.0f, 0.0f });

	// Gone: it stays where it was, stops emitting and, looping, stays until cleared.
	target->alive = false;
	target->position = { 9.0f, 0.0f, 0.0f };
	manager.Update(0.1f);
	manager.Update(0.1f);
	EXPECT_EQ(target->calls, 3);
	ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 2.0f, 0.0f, 0.0f });
	EXPECT_FALSE(Instances()[0].System.GetEmitters()[0]->Emitting);
	EXPECT_EQ(Instances().size(), 1u);
}

TEST_F(VFXManagerTest, AnAttachedEffectFollowsItsActorAndPlaysOutWhenTheActorGoes)
{
	Korvel::ActorRegistry registry;
	Korvel::SetActorRegistry(&registry);
	{
		Korvel::Scene scene;
		Korvel::Actor actor = scene.CreateActor("Player");
		actor.GetTransform()->SetLocalPosition({ 0.0f, 50.0f, 0.0f });

		VFXManager& manager = VFXManager::Get();
		manager.RegisterEffect("Sparkle", Effect("P_Sparkle.json",
			R"({"Emitters": [{"SpawnRate": 20, "Loop": false, "Duration": 0.5,
				"Modules": [{"Type": "Lifetime Module", "LifeTime": {"Min": 0.3, "Max": 0.3}}]}]})"), false);
		manager.PlayAttachedEffect("Sparkle", Korvel::ComponentRef<Korvel::TransformComponent>(actor));
		ASSERT_EQ(Instances().size(), 1u);
		ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 0.0f, 50.0f, 0.0f });

		actor.GetTransform()->SetLocalPosition({ 0.0f, 80.0f, 0.0f });
		manager.Update(0.1f);
		ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 0.0f, 80.0f, 0.0f });

		scene.DestroyActor(actor);
		scene.Update(0.0f);
		manager.Update(0.1f);
		ASSERT_EQ(Instances().size(), 1u);
		EXPECT_FALSE(Instances()[0].System.GetEmitters()[0]->Emitting);
		ExpectNear(Instances()[0].System.GetTransform().GetTranslation(), { 0.0f, 80.0f, 0.0f });
		// Removed once the cycle is over and the last particle has died.
		int frames = 0;
		while (!Instances().empty() && frames < 100)
		{
			manager.Update(0.1f);
			++frames;
		}
		EXPECT_TRUE(Instances().empty());
		EXPECT_LE(frames, 6);
	}
	Korvel::SetActorRegistry(nullptr);
}

// Removal moves the last instance into the freed slot, and that one is
// still updated in the same frame.
TEST_F(VFXManagerTest, FinishedInstancesAreSwappedOutAndTheMovedOneIsUpdated)
{
	VFXManager& manager = VFXManager::Get();
	manager.RegisterEffect("Empty", myFolder.Write("P_Empty.json", "{}"), false);
	manager.RegisterEffect("Long", Effect("P_Long.json", BurstEffect(1, 5.0f, 5.0f)), false);
	manager.PlayEffectAtPosition("Empty", {});
	manager.PlayEffectAtPosition("Long", { 1.0f, 0.0f, 0.0f });
	manager.PlayEffectAtPosition("Long", { 2.0f, 0.0f, 0.0f });
	manager.Update(0.25f);
	ASSERT_EQ(Instances().size(), 2u);
	EXPECT_FLOAT_EQ(Instances()[0].System.GetTransform().GetTranslation().x, 2.0f);
	EXPECT_FLOAT_EQ(Instances()[1].System.GetTransform().GetTranslation().x, 1.0f);
	EXPECT_FLOAT_EQ(Instances()[0].System.GetEmitters()[0]->PlayTime, 0.25f);
	EXPECT_FLOAT_EQ(Instances()[1].System.GetEmitters()[0]->PlayTime, 0.25f);

	// The frame gets the playing instances' own systems, in instance order.
	Korvel::RenderQueue queue;
	manager.Submit(queue);
	ASSERT_EQ(queue.GetParticleSystems().size(), 2u);
	EXPECT_EQ(queue.GetParticleSystems()[0], &Instances()[0].System);
	EXPECT_EQ(queue.GetParticleSystems()[1], &Instances()[1].System);
	manager.Clear();
	queue.Clear();
	manager.Submit(queue);
	EXPECT_TRUE(queue.GetParticleSystems().empty());
}

TEST_F(VFXManagerTest, ThreeHundredEffectsInOneFrameAllPlay)
{
	VFXManager& manager = VFXManager::Get();
	manager.RegisterEffect("Many", Effect("P_Many.json", BurstEffect(2, 1.0f, 1.0f)), false);
	for (int i = 0; i < 300; ++i)
		manager.PlayEffectAtPosition("Many", { float(i), 0.0f, 0.0f });
	manager.Update(0.1f);
	ASSERT_EQ(Instances().size(), 300u);
	for (const Korvel::EffectInstance& instance : Instances())
		EXPECT_EQ(instance.System.GetVertexCount(), 2u);
}
