// Damage, invulnerability, death and respawn, and the fireball ring.
#include "GameTestSupport.h"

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
		Player().TakeDamage(1, { 0, 0, -1 });
		EXPECT_EQ(Player().GetHealth(), 3);
		EXPECT_NEAR(Player().GetVelocity().z, -2000.0f, 1.0f);
		EXPECT_NEAR(Player().GetInvulnerabilityTimer(), 1.0f, 1e-6f);
		// An attack hits whatever the invulnerability time says.
		Player().TakeDamage(2, { 0, 0, 0 });
		EXPECT_EQ(Player().GetHealth(), 1);
		Player().TakeDamage(1, { 0, 0, 0 });
		EXPECT_EQ(Player().GetHealth(), 0);
		Player().TakeDamage(1, { 0, 0, 0 });
		EXPECT_EQ(Player().GetHealth(), 0) << "a dead player takes no more damage";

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
}
