// The knight's fall and return, its alert state and its hit reaction.
#include "Game/EnemyComponent.h"

#include "GameTestSupport.h"

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/rendering/Renderer.h>

namespace
{
	using GameTest::PlayerScene;
	using GameTest::Vec;

	TEST_F(PlayerScene, AKnightThatFallsIsBackAtItsStartWhenItLandsAndForgetsItsAlert)
	{
		// The low floor lies far to the side of the knight's start at x = 0, so only the push
		// further down reaches it.
		Box("Floor2", { 5000, -1050, 0 }, { 1000, 50, 1000 });
		Korvel::Actor knight = myScene->CreateActor("BP_Knight_1");
		// The transform and the controller description start at the same height, so the controller
		// and the actor agree before the first frame.
		knight.GetTransform()->SetLocalPosition({ 0, 91, 0 });
		auto* controller = knight.AddComponent<Korvel::CharacterControllerComponent>();
		Korvel::CharacterControllerDesc desc;
		desc.height = 100;
		desc.radius = 40;
		desc.position = { 0, 91, 0 };
		controller->SetDesc(desc);
		knight.AddComponent<Korvel::AIBlackboard>();
		knight.AddComponent<EnemyComponent>();
		// The renderer without a device keeps the alert value a knight
		// without a model still writes.
		Korvel::Renderer::Create();
		// Destroys the renderer however the test ends, including an early return from the ASSERT
		// further down.
		struct DestroyRenderer
		{
			~DestroyRenderer() { Korvel::Renderer::Destroy(); }
		} destroyRenderer;
		const Korvel::GameBufferData& game = Korvel::Renderer::Get()->GetGameBufferData();
		myScene->Start();
		auto move = [&](Vec aStep) {
			knight.GetComponent<Korvel::CharacterControllerComponent>()->Move(aStep, 0.0f, GameTest::theFrame);
			Frame();
		};
		// Ten frames pressing down let the knight settle, so the spawn position read after them is
		// where it stands.
		for (int i = 0; i < 10; ++i)
			move({ 0, -10, 0 });
		const Vec spawn = knight.GetComponent<EnemyComponent>()->GetSpawnPosition();
		// Set once the spawn is known; the next frame's update is what makes the knight alerted
		// and writes 1 to the renderer's alert value.
		knight.GetComponent<Korvel::AIBlackboard>()->Set("Alerted", true);
		move({ 0, -10, 0 });
		EXPECT_TRUE(knight.GetComponent<EnemyComponent>()->IsAlerted());
		EXPECT_FLOAT_EQ(game.myAlertState, 1.0f);

		// Pushed off into the pit: it falls onto the low floor far away.
		knight.GetComponent<Korvel::CharacterControllerComponent>()->GetController().SetPosition({ 5000, 0, 0 });
		for (int i = 0; i < 10; ++i)
			move({ 0, -20, 0 });
		EXPECT_TRUE(knight.GetComponent<EnemyComponent>()->HasFallen());
		// Up to 120 more frames, stopping on the first frame the knight is no longer fallen.
		for (int i = 0; i < 120 && knight.GetComponent<EnemyComponent>()->HasFallen(); ++i)
			move({ 0, -20, 0 });
		EXPECT_FALSE(knight.GetComponent<EnemyComponent>()->HasFallen());
		const Vec back = knight.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetActorPosition();
		EXPECT_NEAR(back.x, spawn.x, 1.0f);
		EXPECT_NEAR(back.z, spawn.z, 1.0f);
		// Starts true, so a GetValue that leaves it untouched still fails the check below.
		bool alerted = true;
		ASSERT_TRUE(knight.GetComponent<Korvel::AIBlackboard>()->GetValue("Alerted", alerted));
		EXPECT_FALSE(alerted);
		EXPECT_FLOAT_EQ(game.myAlertState, 0.0f) << "calm again the frame it is back";
	}

	TEST_F(PlayerScene, AHitReactionLastsAboutASecond)
	{
		Korvel::Actor knight = myScene->CreateActor("BP_Knight_1");
		knight.AddComponent<EnemyComponent>();
		myScene->Start();
		knight.GetComponent<EnemyComponent>()->RequestHitReaction();
		Frame();
		// The timer starts near one second on the first frame and has run below zero after sixty
		// more.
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
		// The repository's assets, so BP_Knight_7's model loads; the root is cleared again at the
		// end.
		Korvel::SetAssetRoot((std::filesystem::path(KORVEL_SOURCE_DIR) / "Assets").string());
		// Cleared before and after so effects from other tests neither count nor leak into later
		// ones.
		Korvel::VFXManager::Get().Clear();
		Korvel::Actor knight = myScene->CreateActor("BP_Knight_7");
		knight.AddComponent<Korvel::AnimationComponent>();
		knight.AddComponent<EnemyComponent>();
		// Captured before Start, since the missing-socket lines are written while the scene
		// starts.
		testing::internal::CaptureStdout();
		myScene->Start();
		// Two updates: a line repeated on each update would show up as said twice below.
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
			// A second search from just past the first match finds any repeat of the same line.
			EXPECT_EQ(output.find(line, first + 1), std::string::npos) << socket << " said twice";
			lines += first != std::string::npos;
		}
		// One line found per socket, and eight sockets in all.
		EXPECT_EQ(lines, 8u);
		Korvel::VFXManager::Get().Clear();
		Korvel::SetAssetRoot("");
	}
}

#include "../Korvel/rendering/Support/RendererStartup.h"

#include <Korvel/animation/AnimatedModel.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/rendering/Material.h>

namespace
{
	using GameTest::PlayerScene;

	// Two knights of one material on a real device: each tints a copy of its
	// own, and the renderer's one alert value is what the knight updated last
	// wrote.
	TEST_F(PlayerScene, EachKnightTintsItsOwnCopyOfTheAlertMaterial)
	{
		KorvelTest::RendererWindow window(64, 64);
		ASSERT_NE(window.Get(), nullptr) << SDL_GetError();
		KorvelTest::StartAssetManager();
		Korvel::Renderer::Create();
		// The models' materials go with the scene, before the renderer.
		struct Stop
		{
			std::unique_ptr<Korvel::Scene>& scene;
			~Stop()
			{
				scene.reset();
				Korvel::VFXManager::Get().Clear();
				KorvelTest::StopAssetManager();
				Korvel::Renderer::Destroy();
			}
		} stop{ myScene };
		ASSERT_TRUE(Korvel::Renderer::Get()->Init(window.Get()));
		auto shared = Korvel::AssetManager::Get()->GetAsset<Korvel::MaterialAsset>("M_LivingArmor");
		ASSERT_TRUE(shared);
		ASSERT_TRUE(shared->GetMaterial().HasParameter("AlertState"));

		Korvel::Actor knights[2];
		const char* names[2] = { "BP_Knight_1", "BP_Knight_2" };
		for (int i = 0; i < 2; ++i)
		{
			knights[i] = myScene->CreateActor(names[i]);
			Korvel::JsonDocument entry;
			// The entry a level gives an animation component: its mesh, its name and one material.
			ASSERT_TRUE(entry.Parse(std::string(R"({"Mesh":"SK_LivingArmor","Name":")") + names[i] + R"(","Materials":[{"Name":"M_LivingArmor"}]})"));
			knights[i].AddComponent<Korvel::AnimationComponent>()->Deserialize(entry.GetRoot(), {});
			knights[i].AddComponent<Korvel::AIBlackboard>();
			knights[i].AddComponent<EnemyComponent>();
		}
		myScene->Start();

		auto material = [&](int aKnight) {
			const auto& model = knights[aKnight].GetComponent<Korvel::AnimationComponent>()->GetRenderItem().model;
			// Null when the model did not load, which makes the cast below fail with the knight's
			// name.
			return model ? model->GetMaterials().at(0) : nullptr;
		};
		auto alert = [](const std::shared_ptr<Korvel::MaterialAsset>& aMaterial) {
			// -1 marks a lookup that did not write the value.
			float value = -1.0f;
			EXPECT_TRUE(aMaterial->GetMaterial().GetParameterValue("AlertState", value));
			return value;
		};
		for (int i = 0; i < 2; ++i)
		{
			const auto own = std::dynamic_pointer_cast<Korvel::MaterialInstanceAsset>(material(i));
			ASSERT_TRUE(own) << names[i];
			// Each copy is named after its actor and the material, for example "BP_Knight_1
			// M_LivingArmor", with the shared asset as parent.
			EXPECT_EQ(own->GetName(), std::string(names[i]) + " M_LivingArmor");
			EXPECT_EQ(own->GetParent(), shared);
		}
		EXPECT_NE(material(0), material(1));

		const Korvel::GameBufferData& game = Korvel::Renderer::Get()->GetGameBufferData();
		struct Case
		{
			bool first;
			bool second;
		};
		// Each knight alerted alone, then neither. The renderer's value follows the second knight
		// every time: 0, then 1, then 0.
		for (const Case test : { Case{ true, false }, Case{ false, true }, Case{ false, false } })
		{
			knights[0].GetComponent<Korvel::AIBlackboard>()->Set("Alerted", test.first);
			knights[1].GetComponent<Korvel::AIBlackboard>()->Set("Alerted", test.second);
			Frame();
			EXPECT_FLOAT_EQ(alert(material(0)), test.first ? 1.0f : 0.0f);
			EXPECT_FLOAT_EQ(alert(material(1)), test.second ? 1.0f : 0.0f);
			EXPECT_FLOAT_EQ(alert(shared), 0.0f) << "the shared material is never tinted";
			EXPECT_FLOAT_EQ(game.myAlertState, test.second ? 1.0f : 0.0f) << "the knight updated last decides";
		}
	}
}
