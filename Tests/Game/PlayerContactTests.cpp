// What the level does to the player on contact, in small physics scenes:
// springs, a dash into a wall or a spring, the perfect dash after a dash's
// landing, a moving platform carrying its rider, and the scroll that unlocks
// the fireball and plays the camera's rail.
#include "GameTestSupport.h"

#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/ShakeComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/physics/PhysicsTypes.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
	using GameTest::PlayerScene;
	using GameTest::Vec;

	Korvel::SpringComponent& MakeSpring(Korvel::Actor aActor, float aForce, bool aTop, bool aBottom, bool aSide)
	{
		auto* spring = aActor.AddComponent<Korvel::SpringComponent>();
		spring->myForce = aForce;
		spring->myTopBounce = aTop;
		spring->myBottomBounce = aBottom;
		spring->mySideBounce = aSide;
		aActor.AddComponent<Korvel::ShakeComponent>();
		return *spring;
	}

	// A spring launches along the contact's normal with its force only on the
	// faces it bounces from; the launch refills the jumps, lifts the fall
	// limit and shakes the spring.
	TEST_F(PlayerScene, SpringsLaunchFromTheFacesTheyBounceFrom)
	{
		struct Case
		{
			const char* what;
			bool fromAbove;
			bool top;
			bool side;
			bool launches;
		};
		const Case cases[] = {
			{ "top face, top bounce", true, true, false, true },
			{ "top face, side bounce only", true, false, true, false },
			{ "side face, side bounce", false, false, true, true },
			{ "side face, top bounce only", false, true, false, false },
		};
		constexpr float force = 1800.0f;
		for (const Case& test : cases)
		{
			SCOPED_TRACE(test.what);
			NewScene();
			// Under the player's start, or a wall at +x.
			const Korvel::Actor spring =
				test.fromAbove ? Box("BP_Spring", { 0, 25, 0 }, { 200, 25, 200 }) : Box("BP_Spring", { 150, 500, 0 }, { 50, 500, 500 });
			MakeSpring(spring, force, test.top, true, test.side);
			StartPlayer(test.fromAbove ? Vec{ 0, 150, 0 } : Vec{ 0, 0, 0 });
			if (!test.fromAbove)
				Key(SDLK_d, true);
			float fastest = 0.0f;
			bool refilled = false;
			bool shook = false;
			for (int frame = 0; frame < 90; ++frame)
			{
				Frame();
				const float along = test.fromAbove ? Player().GetVelocity().y : -Player().GetVelocity().x;
				if (along > fastest)
				{
					fastest = along;
					refilled = Player().GetJumpCount() == 0 && Player().GetCurrentMaxFallSpeed() < -1e6f;
					shook = !spring.GetComponent<Korvel::ShakeComponent>()->GetShakes().empty();
				}
			}
			Key(SDLK_d, false);
			if (test.launches)
			{
				EXPECT_NEAR(fastest, force, force * 0.05f);
				EXPECT_TRUE(refilled) << "the launch refills the jumps and lifts the fall limit";
				EXPECT_TRUE(shook) << "the spring shakes";
			}
			else
			{
				EXPECT_LT(fastest, 1100.0f);
				EXPECT_FALSE(shook);
			}
		}
	}

	// A steerable dash into a wall bounces the player back and up at the bonk
	// speed and stuns it once it is on the ground; the same dash into a spring
	// launches instead.
	TEST_F(PlayerScene, ADashIntoAWallBonksAndIntoASpringLaunches)
	{
		for (const bool spring : { false, true })
		{
			SCOPED_TRACE(spring ? "spring" : "wall");
			NewScene();
			// A wall whose face is at z = 200, across the dash's way (+z).
			const Korvel::Actor wall = Box("Wall", { 0, 500, 250 }, { 1000, 500, 50 });
			if (spring)
				MakeSpring(wall, 1500.0f, false, false, false);
			StartPlayer();
			Frames(10);
			Key(SDLK_LCTRL, true);
			Frame();
			Key(SDLK_LCTRL, false);
			ASSERT_TRUE(Player().IsDashing());
			int frame = 0;
			while (Player().GetVelocity().z > 0.0f && frame++ < 30)
				Frame();
			ASSERT_LT(Player().GetVelocity().z, 0.0f) << "turned back at the wall";
			const Vec velocity = Player().GetVelocity();
			if (spring)
			{
				EXPECT_NEAR(velocity.z, -1500.0f, 1.0f) << "along the spring's normal";
				EXPECT_LT(Player().GetBonkTimer(), 0.0f) << "no stun";
				continue;
			}
			EXPECT_NEAR(velocity.Length(), 300.0f, 1.0f);
			EXPECT_NEAR(velocity.y / -velocity.z, 0.5f, 1e-3f);
			EXPECT_FALSE(Player().IsDashing());
			EXPECT_NEAR(Player().GetBonkTimer(), 0.7f, 1e-5f);

			// Stunned: input is ignored until the stun has run out on the ground.
			Key(SDLK_s, true);
			int ground = 0;
			while (!Player().IsOnGround() && ground++ < 60)
				Frame();
			Frames(20);
			EXPECT_GT(Player().GetBonkTimer(), 0.0f);
			EXPECT_GT(Player().GetVelocity().z, -100.0f) << "no control while stunned";
			Frames(40);
			EXPECT_LT(Player().GetVelocity().z, -300.0f) << "control is back";
			Key(SDLK_s, false);
		}
	}

	// A dash started within a tenth of a second of a dash's landing is a
	// perfect dash, 1.2 times as fast.
	TEST_F(PlayerScene, ADashJustAfterADashLandsIsAPerfectDash)
	{
		struct Case
		{
			int waitFrames;
			float factor;
		};
		// The dash direction (0, 0.4, 1) normalised: z is 1 / sqrt(1.16) of the speed.
		const float forward = 1100.0f / std::sqrt(1.16f);
		for (const Case test : { Case{ 0, 1.2f }, Case{ 10, 1.0f } })
		{
			SCOPED_TRACE(test.waitFrames);
			NewScene();
			StartPlayer();
			Frames(10);
			// A dash from a jump, so that it lands while dashing.
			Key(SDLK_SPACE, true);
			Frames(3);
			Key(SDLK_SPACE, false);
			Frames(10);
			Key(SDLK_LCTRL, true);
			Frame();
			Key(SDLK_LCTRL, false);
			ASSERT_TRUE(Player().IsDashing());
			int guard = 0;
			while (Player().IsDashing() && guard++ < 120)
				Frame();
			ASSERT_FALSE(Player().IsDashing());
			Frames(test.waitFrames);
			Key(SDLK_LCTRL, true);
			Frame();
			Key(SDLK_LCTRL, false);
			EXPECT_NEAR(Player().GetVelocity().z, forward * test.factor, 15.0f);
		}
	}

	// A player standing on a moving platform moves with it; once off it, the
	// carry stops.
	TEST_F(PlayerScene, AMovingPlatformCarriesItsRider)
	{
		// The platform's top at height 100; it moves 400 along x in 2 s, back
		// and forth, without waiting (level vectors: x is "y").
		// Kinematic, as levels place their platforms.
		Korvel::Actor platform = Box("Platform", { 0, 50, 0 }, { 150, 50, 150 });
		platform.GetComponent<Korvel::RigidBodyComponent>()->SetDesc({ Korvel::RigidBodyType::Kinematic });
		Korvel::JsonDocument entry;
		ASSERT_TRUE(entry.Parse(R"({"Properties":[{"Name":"EndPoint","Value":{"x":0,"y":400,"z":0}},{"Name":"TimeToPos","Value":2}]})"));
		platform.AddComponent<Korvel::MovingPlatformComponent>()->Deserialize(entry.GetRoot(), {});
		StartPlayer({ 0, 100, 0 });
		Frames(90);
		const float platformX = platform.GetTransform()->GetWorldPosition().x;
		ASSERT_GT(platformX, 250.0f) << "the platform moves";
		EXPECT_NEAR(Feet().x, platformX, 20.0f) << "the rider keeps its place on it";
		EXPECT_GT(Player().GetPlatformDisplacement().x, 0.0f);
		EXPECT_NEAR(Feet().y, 100.0f, 5.0f);

		// Jumped off sideways onto the floor: the platform no longer carries it.
		Player().SetVelocity({ 0, 0, 0 });
		myPlayer.GetComponent<Korvel::CharacterControllerComponent>()->GetController().SetPosition({ platformX, 91, 600 });
		Frames(10);
		const float x = Feet().x;
		Frames(30);
		EXPECT_NEAR(Feet().x, x, 1.0f);
		EXPECT_EQ(Player().GetPlatformDisplacement(), Vec());
	}

	// The scroll in the first level: the player is put at the scroll facing its
	// way, the scroll goes, the fireball is unlocked and the camera plays its
	// rail, which freezes the player.
	TEST_F(PlayerScene, TheScrollUnlocksTheFireballAndPlaysTheRail)
	{
		myScene->SetName("L_Level_01_Level");
		Korvel::Actor camera = myScene->CreateActor("GameCamera");
		camera.AddComponent<Korvel::CameraComponent>();
		Korvel::SetMainCameraActor(camera);
		struct ClearCamera
		{
			~ClearCamera() { Korvel::SetMainCameraActor(Korvel::Actor()); }
		} clearCamera;
		Korvel::Actor scroll = myScene->CreateActor("BP_Scroll2");
		scroll.GetTransform()->SetWorldPosition({ 300, 91, 200 });
		// Turned a quarter about y: its forward is +x.
		scroll.GetTransform()->SetWorldRotationEuler({ 0.0f, 1.5707964f, 0.0f });
		scroll.AddComponent<Korvel::HealthPickUpComponent>();
		StartPlayer();
		Frames(5);
		ASSERT_FALSE(Player().IsFireballUnlocked()) << "locked in the first level";

		Korvel::CollisionTriggerEvent touch;
		touch.triggerActorID = scroll.GetID();
		Player().OnTrigger(touch);
		EXPECT_TRUE(Player().IsFireballUnlocked());
		EXPECT_EQ(Player().GetHealth(), 4) << "not a health pickup";
		EXPECT_NEAR(Feet().x, 300.0f, 1.0f);
		EXPECT_NEAR(Feet().z, 200.0f, 1.0f);
		const Vec facing = scroll.GetTransform()->GetWorldMatrix().GetForward();
		ASSERT_NEAR(std::abs(facing.x), 1.0f, 1e-4f);
		const Vec forward = myPlayer.GetTransform()->GetWorldMatrix().GetForward();
		EXPECT_NEAR(forward.x, facing.x, 1e-4f) << "facing the scroll's way";
		EXPECT_NEAR(forward.z, facing.z, 1e-4f);
		EXPECT_FALSE(myScene->IsActorActive(scroll.GetID()));
		EXPECT_NEAR(scroll.GetTransform()->GetWorldPosition().y, -1000.0f, 1e-3f);
		EXPECT_EQ(Player().GetVelocity().y, 0.0f);
		EXPECT_NE(camera.GetComponent<Korvel::CameraComponent>()->GetMode(), 0) << "the rail plays";
	}
}
