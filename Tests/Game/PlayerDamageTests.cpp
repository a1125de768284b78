// Damage, invulnerability, death and respawn, and the fireball ring.
#include "GameTestSupport.h"

#include "Game/GameLayer.h"

#include <Korvel/scripting/EngineNodes/ComponentQueryNodes.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/ui/TextComponent.h>

namespace
{
	using GameTest::PlayerScene;
	using GameTest::Vec;

	TEST_F(PlayerScene, DamageKnocksBackAndADeadPlayerRespawnsAtTheCheckpointWithFullHealth)
	{
		StartPlayer();
		Frames(10);
		Player().SetCheckpointPosition({ 300, 91, 300 });
		// The renderer (without a device) takes the time of each hit: the
		// application's total time, 0 without an application.
		Korvel::Renderer::Create();
		struct DestroyRenderer
		{
			~DestroyRenderer() { Korvel::Renderer::Destroy(); }
		} destroyRenderer;
		Korvel::Renderer::Get()->SetDamageTime(-1.0f);
		Player().TakeDamage(1, { 0, 0, -1 });
		EXPECT_FLOAT_EQ(Korvel::Renderer::Get()->GetGameBufferData().myDamageTime, 0.0f);
		EXPECT_EQ(Player().GetHealth(), 3);
		EXPECT_NEAR(Player().GetVelocity().z, -2000.0f, 1.0f);
		EXPECT_NEAR(Player().GetInvulnerabilityTimer(), 1.0f, 1e-6f);
		// An attack hits whatever the invulnerability time says.
		Player().TakeDamage(2, { 0, 0, 0 });
		EXPECT_EQ(Player().GetHealth(), 1);
		Player().TakeDamage(1, { 0, 0, 0 });
		EXPECT_EQ(Player().GetHealth(), 0);
		Korvel::Renderer::Get()->SetDamageTime(-1.0f);
		Player().TakeDamage(1, { 0, 0, 0 });
		EXPECT_EQ(Player().GetHealth(), 0) << "a dead player takes no more damage";
		EXPECT_FLOAT_EQ(Korvel::Renderer::Get()->GetGameBufferData().myDamageTime, -1.0f) << "nor a flash";

		// No control while dead: input does not move the player.
		Key(SDLK_w, true);
		Frames(30);
		EXPECT_EQ(Player().GetHealth(), 0);
		EXPECT_EQ(myPlayer.GetComponent<Korvel::TextComponent>()->GetText().GetText(), "0") << "the health text follows the health";
		EXPECT_NEAR(Player().GetVelocity().z, 0.0f, 1.0f);
		Key(SDLK_w, false);
		// Two seconds at rest, then the respawn.
		Frames(150);
		EXPECT_EQ(Player().GetHealth(), 4);
		EXPECT_EQ(myPlayer.GetComponent<Korvel::TextComponent>()->GetText().GetText(), "4");
		EXPECT_NEAR(Feet().x, 300.0f, 5.0f);
		EXPECT_NEAR(Feet().z, 300.0f, 5.0f);
	}

	TEST_F(PlayerScene, FireballsRestUntilThrownAndTheSixthThrowTakesTheFirstAgain)
	{
		StartPlayer();
		Frames(5);
		ASSERT_EQ(Player().GetFireballs().size(), 5u);
		for (const PlayerController::Fireball& fireball : Player().GetFireballs())
		{
			EXPECT_EQ(fireball.lifetime, 0.0f) << "no fireball flies at the start";
		}
		for (int i = 0; i < 5; ++i)
		{
			Player().ThrowFireball();
			EXPECT_EQ(Player().GetFireballs()[i].lifetime, 5.0f);
			Frames(3);
		}
		const float second = Player().GetFireballs()[1].lifetime;
		EXPECT_NE(Player().GetFireballs()[0].lifetime, 5.0f);
		Player().ThrowFireball();
		EXPECT_EQ(Player().GetFireballs()[0].lifetime, 5.0f);
		EXPECT_EQ(Player().GetFireballs()[1].lifetime, second);
	}

	TEST_F(PlayerScene, AChargeHeldLongerThanTheChargeTimeThrowsAndAShorterOneCancels)
	{
		StartPlayer();
		Frames(5);
		struct Case
		{
			int frames;
			bool throws;
		};
		for (const Case test : { Case{ 30, false }, Case{ 70, true } })
		{
			SCOPED_TRACE(test.frames);
			const float before = Player().GetFireballs()[0].lifetime + Player().GetFireballs()[1].lifetime;
			Key(SDLK_LSHIFT, true);
			Frames(test.frames);
			Key(SDLK_LSHIFT, false);
			Frame();
			const float after = Player().GetFireballs()[0].lifetime + Player().GetFireballs()[1].lifetime;
			EXPECT_EQ(after > before + 1.0f, test.throws);
		}
	}

	TEST_F(PlayerScene, TheGetHealthNodeReadsThePlayersHealthThroughTheServicesTheGameRegisters)
	{
		// As the application registers them at start-up.
		static const bool registered = [] {
			RegisterScriptGraphBuiltins();
			RegisterEngineScriptNodes();
			return true;
		}();
		(void)registered;
		StartPlayer();
		RegisterGameServices();
		struct Restore
		{
			~Restore() { Korvel::SetScriptGameServices({}); }
		} restore;

		SGNode_ComponentsGetHealth node;
		const auto run = [&node](const Korvel::Actor& aActor) {
			EXPECT_TRUE(node.SetPinValue("Actor", aActor));
			return node.DoOperation(0, false).myCode;
		};
		ASSERT_EQ(run(myPlayer), ScriptGraphNodeResult::Code::Finished) << node.GetErrorText();
		EXPECT_EQ(node.GetPin("Health").GetValue().Get<int>(), Player().GetHealth());
		// Read again at each run: the damage shows on the next one.
		const int before = Player().GetHealth();
		Player().TakeDamage(1, { 0, 0, 0 });
		ASSERT_EQ(run(myPlayer), ScriptGraphNodeResult::Code::Finished);
		EXPECT_EQ(node.GetPin("Health").GetValue().Get<int>(), before - 1);

		// The floor has no player controller; its health output stays.
		ASSERT_EQ(run(myScene->FindActor("Floor")), ScriptGraphNodeResult::Code::Error);
		EXPECT_EQ(node.GetErrorText(), "Actor 'Floor' dose not have a PlayerController! | Get Health");
		EXPECT_EQ(node.GetPin("Health").GetValue().Get<int>(), before - 1);
	}
}

#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/ShakeComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/physics/PhysicsTypes.h>

#include <Platform/Physics/Actor.h>

namespace
{
	using GameTest::PlayerScene;
	using GameTest::Vec;

	Korvel::CollisionTriggerEvent TriggerOf(const Korvel::Actor& aActor)
	{
		Korvel::CollisionTriggerEvent event;
		event.triggerActorID = aActor.GetID();
		return event;
	}

	TEST_F(PlayerScene, HealthPickupsWaitWhileHealthIsFullAndOneIsTakenPerMissingPoint)
	{
		StartPlayer();
		Frames(5);
		Korvel::Actor pickups[2];
		for (Korvel::Actor& pickup : pickups)
		{
			pickup = myScene->CreateActor("BP_Health");
			pickup.GetTransform()->SetWorldPosition({ 100, 50, 0 });
			pickup.AddComponent<Korvel::HealthPickUpComponent>();
		}
		for (const Korvel::Actor& pickup : pickups)
			Player().OnTrigger(TriggerOf(pickup));
		EXPECT_EQ(Player().GetHealth(), 4);
		for (const Korvel::Actor& pickup : pickups)
			EXPECT_TRUE(myScene->IsActorActive(pickup.GetID()));

		Player().TakeDamage(1, {});
		for (const Korvel::Actor& pickup : pickups)
			Player().OnTrigger(TriggerOf(pickup));
		EXPECT_EQ(Player().GetHealth(), 4);
		EXPECT_FALSE(myScene->IsActorActive(pickups[0].GetID()));
		EXPECT_TRUE(myScene->IsActorActive(pickups[1].GetID()));
		EXPECT_NEAR(pickups[0].GetTransform()->GetWorldPosition().y, -1000.0f, 1e-3f);
	}

	// A heart beside a dead player must not bring it back where it fell: the
	// heart stays, and the respawn comes as for any death.
	TEST_F(PlayerScene, ADeadPlayerTakesNoHealthPickupAndStillRespawns)
	{
		StartPlayer();
		Frames(5);
		Player().SetCheckpointPosition({ 300, 91, 300 });
		Korvel::Actor pickup = myScene->CreateActor("BP_Health");
		pickup.GetTransform()->SetWorldPosition({ 100, 50, 0 });
		pickup.AddComponent<Korvel::HealthPickUpComponent>();

		Player().TakeDamage(4, {});
		Player().OnTrigger(TriggerOf(pickup));
		EXPECT_EQ(Player().GetHealth(), 0);
		EXPECT_TRUE(myScene->IsActorActive(pickup.GetID()));
		EXPECT_NEAR(pickup.GetTransform()->GetWorldPosition().y, 50.0f, 1e-3f);

		Frames(200);
		EXPECT_EQ(Player().GetHealth(), 4);
		EXPECT_NEAR(Feet().x, 300.0f, 5.0f);
		EXPECT_NEAR(Feet().z, 300.0f, 5.0f);
	}

	// A fall into a death volume with one point left, or already dead (it
	// would never come to rest in a pit): dead until the fade ends, then full
	// health at the checkpoint a debug checkpoint stored. Health never drops
	// below 0.
	TEST_F(PlayerScene, ADeathVolumeRespawnsAtTheStoredCheckpointAfterTheFade)
	{
		for (const int damage : { 3, 4 })
		{
			SCOPED_TRACE(damage);
			NewScene();
			// High above the floor: the player falls through the whole test.
			StartPlayer({ 0, 20000, 0 });
			Frames(5);
			Korvel::Actor checkpoint = myScene->CreateActor("BP_DebugCheckpoint2");
			checkpoint.GetTransform()->SetWorldPosition({ -400, 91, 200 });
			checkpoint.AddComponent<Korvel::DebugCheckpoint>();
			Player().OnTrigger(TriggerOf(checkpoint));
			Player().TakeDamage(damage, {});
			Frames(5);
			ASSERT_EQ(Player().GetHealth(), 4 - damage);

			Korvel::Actor volume = myScene->CreateActor("BP_RestartBox");
			volume.AddComponent<Korvel::DeathColliderComponent>();
			Player().OnTrigger(TriggerOf(volume));
			EXPECT_EQ(Player().GetHealth(), 0);
			Frames(50);
			EXPECT_EQ(Player().GetHealth(), 0) << "dead while the fade runs";
			Frames(20);
			EXPECT_EQ(Player().GetHealth(), 4);
			EXPECT_NEAR(Feet().x, -400.0f, 5.0f);
			EXPECT_NEAR(Feet().z, 200.0f, 5.0f);
			EXPECT_LT(Player().GetRespawnTimer(), 0.0f) << "control returns with the respawn";
		}
	}

	// A spike bed kills the player standing on it. The dead player is hit no
	// more, so it comes to rest on the spikes and respawns two seconds later
	// at its checkpoint with full health, at a steady frame rate and at half
	// a second a frame.
	TEST_F(PlayerScene, APlayerKilledOnAHurtBoxRespawnsAtItsCheckpointWithFullHealth)
	{
		for (const float step : { GameTest::theFrame, 0.5f })
		{
			SCOPED_TRACE(step);
			NewScene();
			Box("BP_HurtBox", { 0, 10, 0 }, { 400, 10, 400 }).AddComponent<Korvel::DamageComponent>()->myDamage = 1;
			StartPlayer({ 0, 20, 0 });
			Player().SetCheckpointPosition({ 1500, 91, 1500 });
			float time = 0.0f;
			float diedAt = -1.0f;
			int lowest = Player().GetHealth();
			// Four hits a second apart, the flights they cause, two seconds at
			// rest: well within a minute of game time.
			while (time < 60.0f && (diedAt < 0.0f || Player().GetHealth() < 1))
			{
				Frame(step);
				time += step;
				lowest = std::min(lowest, Player().GetHealth());
				if (diedAt < 0.0f && Player().GetHealth() < 1)
					diedAt = time;
			}
			ASSERT_GE(diedAt, 0.0f) << "the spikes killed the player";
			EXPECT_EQ(lowest, 0) << "health stays at 0 or above";
			EXPECT_EQ(Player().GetHealth(), 4) << "full health after the respawn";
			EXPECT_LT(time - diedAt, 5.0f) << "the respawn came two seconds after the body came to rest";
			EXPECT_NEAR(Feet().x, 1500.0f, 5.0f);
			EXPECT_NEAR(Feet().z, 1500.0f, 5.0f);
		}
	}

	TEST_F(PlayerScene, AHurtBoxHitsAtMostOncePerSecond)
	{
		Korvel::Actor hurt = Box("BP_HurtBox", { 0, 300, 0 }, { 50, 50, 50 });
		hurt.AddComponent<Korvel::DamageComponent>()->myDamage = 1;
		StartPlayer();
		Frames(5);
		Korvel::CollisionEvent_CC_Shape contact;
		contact.actor = nullptr;
		contact.worldNormal = { 0, 0, -1 };
		// The contact names the hurt box through its physics actor's owner id.
		Korvel::PhysicsScene* physics = myScene->GetPhysicsScene();
		Phys::RigidActor* body = nullptr;
		for (uint32_t i = 0; i < physics->GetRigidActorCount(); ++i)
		{
			Phys::RigidActor* actor = physics->GetRigidActor(i);
			if (actor != nullptr && Korvel::FromUserData(actor->userData) == hurt.GetID())
				body = actor;
		}
		ASSERT_NE(body, nullptr);
		int hits = 0;
		for (int frame = 0; frame < 90; ++frame)
		{
			contact.actor = body;
			const int before = Player().GetHealth();
			Player().OnShapeHit(contact);
			hits += before - Player().GetHealth();
			Frame();
		}
		EXPECT_EQ(hits, 2) << "at the first contact and once the second of invulnerability had passed";
	}

	TEST_F(PlayerScene, TheMainCameraOnItsRailFreezesThePlayer)
	{
		Korvel::Actor camera = myScene->CreateActor("GameCamera");
		camera.AddComponent<Korvel::CameraComponent>();
		Korvel::SetMainCameraActor(camera);
		StartPlayer();
		Frames(10);
		Key(SDLK_w, true);
		Frame();
		// The player's own update while the rail plays (the camera would hand
		// back at once here, having no track).
		camera.GetComponent<Korvel::CameraComponent>()->SetMode(1);
		const Vec before = Feet();
		const Vec velocity = Player().GetVelocity();
		Player().Update(GameTest::theFrame);
		EXPECT_EQ(Feet().z, before.z);
		EXPECT_EQ(Player().GetVelocity().z, velocity.z);
		camera.GetComponent<Korvel::CameraComponent>()->SetMode(0);
		Frames(10);
		Key(SDLK_w, false);
		EXPECT_GT(Feet().z, before.z + 20.0f);
		Korvel::SetMainCameraActor(Korvel::Actor());
	}
}

#include "Game/GameLayer.h"

#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/components/PlayerActorQuery.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>

namespace
{
	// A knight's attack reaches the player through the hook the game installs:
	// it hurts during the invulnerability time, never a dead player, and
	// nothing that is not the player.
	using GameTest::PlayerScene;

	TEST_F(PlayerScene, AKnightsAttackHurtsOnlyTheLivingPlayer)
	{
		RegisterGameServices();
		StartPlayer();
		Frames(3);
		const Korvel::PlayerDamageHandler attack = Korvel::GetPlayerDamageHandler();
		ASSERT_NE(attack, nullptr);
		EXPECT_TRUE(attack(myPlayer, 1, { 1, 0, 0 }));
		EXPECT_TRUE(attack(myPlayer, 1, { 1, 0, 0 }));
		EXPECT_EQ(Player().GetHealth(), 2);
		EXPECT_FALSE(attack(myScene->FindActor("Floor"), 1, {}));
		EXPECT_TRUE(attack(myPlayer, 5, {}));
		EXPECT_TRUE(attack(myPlayer, 1, {}));
		EXPECT_EQ(Player().GetHealth(), 0) << "health stops at 0 and the dead player took no second blow";
		Korvel::SetPlayerDamageHandler(nullptr);
		Korvel::SetEnemyComponentAdder(nullptr);
		Korvel::SetPlayerTagHandler(nullptr);
		Korvel::SetScriptGameServices({});
		Korvel::SetPlayerActorQuery({});
	}
}
