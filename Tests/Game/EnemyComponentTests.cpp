// The knight's fall and return, its alert state and its hit reaction.
#include "Game/EnemyComponent.h"

#include "GameTestSupport.h"

#include <Korvel/ai/BlackboardComponent.h>

namespace
{
	using GameTest::PlayerScene;
	using GameTest::Vec;

	TEST_F(PlayerScene, AKnightThatFallsIsBackAtItsStartWhenItLandsAndForgetsItsAlert)
	{
		Box("Floor2", { 5000, -1050, 0 }, { 1000, 50, 1000 });
		Korvel::Actor knight = myScene->CreateActor("BP_Knight_1");
		knight.GetTransform()->SetLocalPosition({ 0, 91, 0 });
		auto* controller = knight.AddComponent<Korvel::CharacterControllerComponent>();
		Korvel::CharacterControllerDesc desc;
		desc.height = 100;
		desc.radius = 40;
		desc.position = { 0, 91, 0 };
		controller->SetDesc(desc);
		knight.AddComponent<Korvel::AIBlackboard>();
		knight.AddComponent<EnemyComponent>();
		myScene->Start();
		auto move = [&](Vec aStep) {
			knight.GetComponent<Korvel::CharacterControllerComponent>()->Move(aStep, 0.0f, GameTest::theFrame);
			Frame();
		};
		for (int i = 0; i < 10; ++i)
			move({ 0, -10, 0 });
		const Vec spawn = knight.GetComponent<EnemyComponent>()->GetSpawnPosition();
		knight.GetComponent<Korvel::AIBlackboard>()->Set("Alerted", true);
		move({ 0, -10, 0 });
		EXPECT_TRUE(knight.GetComponent<EnemyComponent>()->IsAlerted());

		// Pushed off into the pit: it falls onto the low floor far away.
		knight.GetComponent<Korvel::CharacterControllerComponent>()->GetController().SetPosition({ 5000, 0, 0 });
		for (int i = 0; i < 10; ++i)
			move({ 0, -20, 0 });
		EXPECT_TRUE(knight.GetComponent<EnemyComponent>()->HasFallen());
		for (int i = 0; i < 120 && knight.GetComponent<EnemyComponent>()->HasFallen(); ++i)
			move({ 0, -20, 0 });
		EXPECT_FALSE(knight.GetComponent<EnemyComponent>()->HasFallen());
		const Vec back = knight.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetActorPosition();
		EXPECT_NEAR(back.x, spawn.x, 1.0f);
		EXPECT_NEAR(back.z, spawn.z, 1.0f);
		bool alerted = true;
		ASSERT_TRUE(knight.GetComponent<Korvel::AIBlackboard>()->GetValue("Alerted", alerted));
		EXPECT_FALSE(alerted);
	}

	TEST_F(PlayerScene, AHitReactionLastsAboutASecond)
	{
		Korvel::Actor knight = myScene->CreateActor("BP_Knight_1");
		knight.AddComponent<EnemyComponent>();
		myScene->Start();
		knight.GetComponent<EnemyComponent>()->RequestHitReaction();
		Frame();
		EXPECT_GT(knight.GetComponent<EnemyComponent>()->GetHitTimer(), 0.9f);
		Frames(60);
		EXPECT_LT(knight.GetComponent<EnemyComponent>()->GetHitTimer(), 0.0f);
	}
}
