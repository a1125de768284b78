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

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/particles/VFXManager.h>

#include <filesystem>

namespace
{
	// A knight whose model lacks its smoke sockets: one line per missing
	// socket, said once, and nothing thrown while the effects are placed.
	using GameTest::PlayerScene;

	TEST_F(PlayerScene, AKnightWithoutItsSocketsSaysSoOnceAndItsSmokeIsNotPlaced)
	{
		Korvel::SetAssetRoot((std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets").string());
		Korvel::VFXManager::Get().Clear();
		Korvel::Actor knight = myScene->CreateActor("BP_Knight_7");
		knight.AddComponent<Korvel::AnimationComponent>();
		knight.AddComponent<EnemyComponent>();
		testing::internal::CaptureStdout();
		myScene->Start();
		EXPECT_NO_THROW({
			Korvel::VFXManager::Get().Update(GameTest::theFrame);
			Korvel::VFXManager::Get().Update(GameTest::theFrame);
		});
		const std::string output = testing::internal::GetCapturedStdout();
		size_t lines = 0;
		for (const char* socket : EnemyComponent::theSmokeSockets)
		{
			const std::string line = std::string("Knight \"BP_Knight_7\" has no socket \"") + socket + "\"";
			const size_t first = output.find(line);
			EXPECT_NE(first, std::string::npos) << socket;
			EXPECT_EQ(output.find(line, first + 1), std::string::npos) << socket << " said twice";
			lines += first != std::string::npos;
		}
		EXPECT_EQ(lines, 8u);
		Korvel::VFXManager::Get().Clear();
		Korvel::SetAssetRoot("");
	}
}
