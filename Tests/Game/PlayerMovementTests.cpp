// The player's movement over simulated frames on a small physics scene.
#include "GameTestSupport.h"

#include <cmath>

namespace
{
	using GameTest::PlayerScene;
	using GameTest::Vec;

	// Each case lists a height and the times to rise and to fall, followed by the expected launch
	// speed and the rise and fall gravities. The numbers fit speed = 2·height/rise and gravity =
	// −2·height/time². For example, 150 with 0.3 and 0.45 gives 300/0.3 = 1000, −300/0.09 =
	// −3333.33 and −300/0.2025 = −1481.48.
	TEST(JumpPhysics, HeightsAndTimesGiveSpeedsAndGravities)
	{
		struct Case
		{
			// Inputs: the apex height and the seconds spent rising and falling.
			float height, rise, fall;
			// Expected outputs; the gravities are negative, pointing down.
			float speed, riseGravity, fallGravity;
		};
		const Case cases[] = {
			{ 150.0f, 0.3f, 0.45f, 1000.0f, -3333.33f, -1481.48f },
			{ 170.0f, 0.3f, 0.45f, 1133.33f, -3777.78f, -1679.01f },
			{ 120.0f, 0.35f, 0.3f, 685.71f, -1959.18f, -2666.67f },
		};
		for (const Case& test : cases)
		{
			const JumpPhysics jump = DeriveJumpPhysics(test.height, test.rise, test.fall);
			// Each value only has to land within 0.01 of the table, since the expected numbers are
			// rounded to two places.
			EXPECT_NEAR(jump.speed, test.speed, 0.01f);
			EXPECT_NEAR(jump.riseGravity, test.riseGravity, 0.01f);
			EXPECT_NEAR(jump.fallGravity, test.fallGravity, 0.01f);
			// The apex: v^2 / (2 |g|) is the height.
			EXPECT_NEAR(jump.speed * jump.speed / (-2.0f * jump.riseGravity), test.height, 0.01f);
		}
	}

	// The controller's jump values equal the first case of the table above (150, 0.3, 0.45), and
	// its double-jump values equal the second (170, 0.3, 0.45).
	TEST_F(PlayerScene, TheControllerDerivesItsJumpsAndStartsWithFullHealth)
	{
		PlayerController& player = StartPlayer();
		EXPECT_NEAR(player.GetJumpSpeed(), 1000.0f, 0.01f);
		EXPECT_NEAR(player.GetJumpRiseGravity(), -3333.33f, 0.01f);
		EXPECT_NEAR(player.GetJumpFallGravity(), -1481.48f, 0.01f);
		EXPECT_NEAR(player.GetDoubleJumpSpeed(), 1133.33f, 0.01f);
		EXPECT_NEAR(player.GetDoubleJumpRiseGravity(), -3777.78f, 0.01f);
		EXPECT_NEAR(player.GetDoubleJumpFallGravity(), -1679.01f, 0.01f);
		EXPECT_EQ(player.GetHealth(), 4);
		EXPECT_TRUE(player.IsFireballUnlocked()) << "only the first level and the gym lock the fireball";
	}

	TEST_F(PlayerScene, ThePlayerLandsRunsAlongTheCameraAndStops)
	{
		// The player starts 100 units above the floor, and 60 frames of falling must bring the
		// feet to within 3 of y = 0.
		StartPlayer({ 0, 100, 0 });
		Frames(60);
		EXPECT_TRUE(Player().IsOnGround());
		EXPECT_NEAR(Feet().y, 0.0f, 3.0f);

		// Without an application camera the camera's forward is +z.
		const float startZ = Feet().z;
		Key(SDLK_w, true);
		Frames(60);
		// After 60 frames of held input, the forward speed must sit at 500, within 1.
		EXPECT_NEAR(Player().GetVelocity().z, 500.0f, 1.0f) << "a second of input reaches the run speed";
		// More than 400 units covered shows the speed built up during the frames rather than at
		// the last one.
		EXPECT_GT(Feet().z - startZ, 400.0f);
		// Forward input alone must not drift the player sideways.
		EXPECT_NEAR(Feet().x, 0.0f, 1.0f);
		Key(SDLK_w, false);
		Frames(60);
		// Sixty frames after release, the forward speed must be back to zero.
		EXPECT_NEAR(Player().GetVelocity().z, 0.0f, 1.0f);
		EXPECT_TRUE(Player().IsOnGround());
	}

	TEST_F(PlayerScene, AHeldJumpRisesToItsHeightAndASecondJumpIsLeftThenNone)
	{
		StartPlayer();
		// Ten frames let the player settle on the floor before the jump.
		Frames(10);
		Key(SDLK_SPACE, true);
		float apex = 0.0f;
		// The highest foot height over 30 held frames is the apex of the first jump, which is
		// expected near the derived 150.
		for (int frame = 0; frame < 30; ++frame)
		{
			Frame();
			apex = std::max(apex, Feet().y);
		}
		EXPECT_NEAR(apex, 150.0f, 20.0f);
		EXPECT_EQ(Player().GetJumpCount(), 1);
		// The key is released for one frame and pressed again, so a fresh press exists for the
		// double jump.
		Key(SDLK_SPACE, false);
		Frame();
		Key(SDLK_SPACE, true);
		Frame();
		Frame();
		EXPECT_EQ(Player().GetJumpCount(), 2) << "the double jump";
		// A vertical speed above 500 right after the second press shows a new launch rather than
		// the tail of the first.
		EXPECT_GT(Player().GetVelocity().y, 500.0f);
		Key(SDLK_SPACE, false);
		Frame();
		// A third fresh press while both jumps are used must leave the count at 2.
		Key(SDLK_SPACE, true);
		Frame();
		Frame();
		EXPECT_EQ(Player().GetJumpCount(), 2) << "no third jump";
		Key(SDLK_SPACE, false);
		// Within 120 frames the player lands, and landing resets the jump count to 0.
		Frames(120);
		EXPECT_TRUE(Player().IsOnGround());
		EXPECT_EQ(Player().GetJumpCount(), 0);
	}

	TEST_F(PlayerScene, ReleasingJumpWhileRisingHalvesTheSpeed)
	{
		StartPlayer();
		Frames(10);
		Key(SDLK_SPACE, true);
		Frame();
		Frame();
		// This is the rising speed two frames into a held jump.
		const float rising = Player().GetVelocity().y;
		// ASSERT stops the test here, because the comparisons below mean nothing unless the player
		// is clearly rising.
		ASSERT_GT(rising, 500.0f);
		Key(SDLK_SPACE, false);
		Frame();
		// One frame after release the speed must lie below half of the rising speed but no more
		// than 100 under it. For example, rising at 900 must give a speed between 350 and 450: the
		// halving plus at most one frame of gravity.
		EXPECT_LT(Player().GetVelocity().y, rising * 0.5f);
		EXPECT_GT(Player().GetVelocity().y, rising * 0.5f - 100.0f);
	}

	// Off the edge of a ledge, a jump within the coyote time is a ground jump
	// with the full first speed; later the same press is the double jump.
	TEST_F(PlayerScene, CoyoteTimeKeepsTheGroundJumpJustAfterAnEdge)
	{
		struct Case
		{
			int framesAfterEdge;
			int jumpCountAfter;
		};
		// Three frames off the edge must still count as a ground jump (count 1), while twenty
		// frames must spend the double jump (count 2).
		for (const Case test : { Case{ 3, 1 }, Case{ 20, 2 } })
		{
			SCOPED_TRACE(test.framesAfterEdge);
			// TearDown and SetUp rebuild the fixture, so each case starts from an empty scene
			// before its ledge is added.
			TearDown();
			SetUp();
			// A high platform ending at z = 100 over the floor.
			Box("Ledge", { 0, 250, -1000 }, { 500, 50, 1100 });
			StartPlayer({ 0, 300, 0 });
			Frames(30);
			// The player must first have landed on the ledge top at y = 300.
			ASSERT_NEAR(Feet().y, 300.0f, 3.0f);
			Key(SDLK_w, true);
			int guard = 0;
			// The player walks forward until they leave the ground or drop below 295. The guard
			// caps this at 200 frames.
			while (Player().IsOnGround() && Feet().y > 295.0f && guard++ < 200)
			{
				Frame();
				// The loop also ends on the first frame the character controller component stops
				// reporting ground, even while the player's own flag still says grounded.
				if (!myPlayer.GetComponent<Korvel::CharacterControllerComponent>()->IsGrounded())
					break;
			}
			Frames(test.framesAfterEdge);
			Key(SDLK_SPACE, true);
			Frame();
			Frame();
			// Two frames after the press, the count tells whether it was taken as a ground jump or
			// as the double jump.
			EXPECT_EQ(Player().GetJumpCount(), test.jumpCountAfter);
			if (test.jumpCountAfter == 1)
			{
				// The full first jump launches at 1000, so anything above 900 rules out the double
				// jump and the halved speed.
				EXPECT_GT(Player().GetVelocity().y, 900.0f) << "the full first jump";
			}
			Key(SDLK_SPACE, false);
			Key(SDLK_w, false);
		}
	}

	TEST_F(PlayerScene, AJumpPressedJustBeforeLandingFiresOnLanding)
	{
		StartPlayer({ 0, 0, 0 });
		Frames(10);
		// Two jumps used up, falling.
		Key(SDLK_SPACE, true);
		Frames(3);
		Key(SDLK_SPACE, false);
		Frame();
		Key(SDLK_SPACE, true);
		Frames(3);
		Key(SDLK_SPACE, false);
		ASSERT_EQ(Player().GetJumpCount(), 2);
		int guard = 0;
		// The loop steps until the player is falling with feet below 30, which puts the press just
		// before landing. The guard caps this at 300 frames.
		while (!(Player().GetVelocity().y < 0.0f && Feet().y < 30.0f) && guard++ < 300)
			Frame();
		// If the guard ran out, the player never came down near the floor, and the check below
		// would be meaningless.
		ASSERT_LT(guard, 300);
		Key(SDLK_SPACE, true);
		bool jumpedAgain = false;
		for (int frame = 0; frame < 6; ++frame)
		{
			Frame();
			// With no jumps left in the air, a vertical speed above 500 within 6 frames can only
			// come from the press being honoured on landing.
			jumpedAgain = jumpedAgain || Player().GetVelocity().y > 500.0f;
		}
		Key(SDLK_SPACE, false);
		EXPECT_TRUE(jumpedAgain) << "the buffered press became a jump on landing";
	}

	TEST_F(PlayerScene, ADashClimbsAlongTheBodyRestoresTheJumpsAndEndsOnLanding)
	{
		StartPlayer();
		Frames(10);
		// One short jump puts the player in the air with a count of 1 before the dash.
		Key(SDLK_SPACE, true);
		Frames(3);
		Key(SDLK_SPACE, false);
		Frame();
		ASSERT_EQ(Player().GetJumpCount(), 1);
		// The dash key is held for a single frame.
		Key(SDLK_LCTRL, true);
		Frame();
		Key(SDLK_LCTRL, false);
		EXPECT_TRUE(Player().IsDashing());
		// Starting a dash resets the jump count to 0.
		EXPECT_EQ(Player().GetJumpCount(), 0);
		// No input: along the body's forward (+z), lifted by 0.4.
		const Vec velocity = Player().GetVelocity();
		EXPECT_GT(velocity.z, 900.0f);
		EXPECT_GT(velocity.y, 0.0f);
		EXPECT_NEAR(velocity.x, 0.0f, 1.0f);
		// After 120 frames the dash has ended and the player is back on the ground.
		Frames(120);
		EXPECT_FALSE(Player().IsDashing());
		EXPECT_TRUE(Player().IsOnGround());
	}

	TEST_F(PlayerScene, JumpDuringASteerableDashHopsWithATenthOfTheSpeed)
	{
		StartPlayer();
		Frames(10);
		// This dash starts from the ground, and its forward speed is recorded as the reference.
		Key(SDLK_LCTRL, true);
		Frame();
		Key(SDLK_LCTRL, false);
		const float dashZ = Player().GetVelocity().z;
		Key(SDLK_SPACE, true);
		Frame();
		// The jump must cut the forward speed below a fifth of the dash speed. That bound leaves
		// room above the tenth named by the test.
		EXPECT_LT(Player().GetVelocity().z, dashZ * 0.2f);
		Key(SDLK_SPACE, false);
	}

	// Falling along a wall slows the fall to a quarter of the limit; a jump
	// then pushes away from the wall and up.
	TEST_F(PlayerScene, AWallSlowsTheFallAndAJumpLeavesItAwayAndUp)
	{
		// The wall's face toward the player is at x = 50 (centre 100, half-width 50). It spans y 0
		// to 2000 and z −2000 to 2000.
		Box("Wall", { 100, 1000, 0 }, { 50, 1000, 2000 });
		StartPlayer({ 0, 1500, 0 });
		Key(SDLK_d, true);
		bool onWall = false;
		// The player is pushed toward +x for up to 60 frames until they touch the wall in mid-air.
		for (int frame = 0; frame < 60 && !onWall; ++frame)
		{
			Frame();
			onWall = Player().IsOnWall();
		}
		ASSERT_TRUE(onWall);
		Frames(20);
		ASSERT_TRUE(Player().IsOnWall());
		// After 20 frames of sliding, the fall must be no faster than 750, with 1 unit of slack.
		EXPECT_GE(Player().GetVelocity().y, -750.0f - 1.0f);
		// The sideways input is dropped before the jump, so the push away from the wall comes from
		// the wall jump alone.
		Key(SDLK_d, false);
		Key(SDLK_SPACE, true);
		Frame();
		Key(SDLK_SPACE, false);
		// Leaving the wall at +x must give a speed below −100 along x.
		EXPECT_LT(Player().GetVelocity().x, -100.0f) << "away from the wall at +x";
		EXPECT_GT(Player().GetVelocity().y, 500.0f);
		EXPECT_FALSE(Player().IsOnWall());
	}

	// Sliding down a wall whose top is just above the head, the probe finds
	// the ledge and the ledge jump lifts the player over the top.
	TEST_F(PlayerScene, TheLedgeProbeLiftsThePlayerOverAWallTop)
	{
		// A block at +z with its top at height 300.
		Box("Block", { 0, 150, 200 }, { 500, 150, 100 });
		// The player starts 50 units short of the block's near face at z = 100, just below its top
		// at y = 300.
		StartPlayer({ 0, 260, 50 });
		Key(SDLK_w, true);
		float highest = 0.0f;
		bool onTop = false;
		// The player walks toward +z for up to 180 frames. They count as on top once the feet are
		// above 300 and past the near face.
		for (int frame = 0; frame < 180 && !onTop; ++frame)
		{
			Frame();
			highest = std::max(highest, Feet().y);
			onTop = Feet().y > 300.0f && Feet().z > 100.0f;
		}
		Key(SDLK_w, false);
		// The failure message reports the highest feet and the final z, to show how close the
		// player came.
		EXPECT_TRUE(onTop) << "highest feet " << highest << ", z " << Feet().z;
	}

	TEST_F(PlayerScene, TheBodyPoseStaysFiniteAtAZeroTimeStepAndLeansIntoTurns)
	{
		PlayerController& player = StartPlayer();
		Frames(10);
		// One frame is stepped with a zero time step.
		Frame(0.0f);
		const auto& local = myPlayer.GetTransform()->GetLocalMatrix();
		// Every entry of the body's local matrix must be finite after the zero step.
		for (int row = 0; row < 4; ++row)
			for (int column = 0; column < 4; ++column)
				ASSERT_TRUE(std::isfinite(local(row, column))) << row << "," << column;
		EXPECT_TRUE(std::isfinite(player.GetLeanAngle()));
		// The last facing must stay a unit vector.
		EXPECT_NEAR(player.GetLastFacing().LengthSqr(), 1.0f, 1e-4f);

		// Turning toward +x from +z leans the body; the heading blends over frames.
		Key(SDLK_d, true);
		Frame();
		EXPECT_NE(Player().GetLeanAngle(), 0.0f);
		// The lean must be non-zero once turning starts and no more than 25 in magnitude.
		EXPECT_LE(std::abs(Player().GetLeanAngle()), 25.0f);
		Frames(60);
		Key(SDLK_d, false);
		// After 60 frames of input toward +x, the heading has blended fully to +x, within 0.05.
		EXPECT_NEAR(Player().GetLastFacing().x, 1.0f, 0.05f);
		// Once the turn is done, the body's vertical scale is back to 1.
		EXPECT_NEAR(Player().GetVerticalScale(), 1.0f, 0.01f);
	}

	TEST_F(PlayerScene, AFastFallStretchesTheBodyAndAHardLandingSquashesIt)
	{
		// Falling from 2000 for 40 frames builds enough speed to stretch the body: taller than 1.2
		// and narrower than 0.95.
		StartPlayer({ 0, 2000, 0 });
		Frames(40);
		EXPECT_GT(Player().GetVerticalScale(), 1.2f);
		EXPECT_LT(Player().GetHorizontalScale(), 0.95f);
		int guard = 0;
		// The loop steps until the player lands, capped at 200 frames.
		while (!Player().IsOnGround() && guard++ < 200)
			Frame();
		// On the landing frame the body is squashed: shorter than 0.8 and wider than 1.2.
		EXPECT_LT(Player().GetVerticalScale(), 0.8f);
		EXPECT_GT(Player().GetHorizontalScale(), 1.2f);
		Frames(60);
		// Sixty frames after landing, the vertical scale has returned to 1.
		EXPECT_NEAR(Player().GetVerticalScale(), 1.0f, 0.01f);
	}
}
