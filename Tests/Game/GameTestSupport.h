#pragma once
// A headless scene with a physics scene, the player "BP_Player" on a floor
// whose top is at height 0, and an input state with the game's input map
// that the tests press keys on, frame by frame.
#include "Game/PlayerController.h"

#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/input/Input.h>
#include <Korvel/input/Window.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <memory>

namespace GameTest
{
	using Vec = CommonUtilities::Vector3<float>;
	constexpr float theFrame = 1.0f / 60.0f;

	class PlayerScene : public testing::Test
	{
	protected:
		void SetUp() override
		{
			Korvel::SetActorRegistry(&myRegistry);
			Korvel::PhysicsEngine::Create();
			Korvel::PhysicsEngine::Get()->Init(0);
			myInput.AddInputMap(Korvel::MakeGameplayInputMap());
			Korvel::Input::SetInstance(&myInput);
			NewScene();
		}

		// A fresh scene with its physics scene and the floor, for a table's
		// next case.
		void NewScene()
		{
			myPlayer = Korvel::Actor();
			myScene.reset();
			myScene = std::make_unique<Korvel::Scene>();
			myScene->SetName("L_Test_Level");
			myScene->CreatePhysicsScene();
			Box("Floor", { 0, -50, 0 }, { 5000, 50, 5000 });
		}

		void TearDown() override
		{
			myScene.reset();
			Korvel::Input::SetInstance(nullptr);
			Korvel::PhysicsEngine::Destroy();
			Korvel::SetActorRegistry(nullptr);
		}

		Korvel::Actor Box(const char* aName, Vec aCentre, Vec aHalf, uint8_t aFlags = 3)
		{
			Korvel::Actor actor = myScene->CreateActor(aName);
			actor.GetTransform()->SetLocalPosition(aCentre);
			auto* body = actor.AddComponent<Korvel::RigidBodyComponent>();
			body->SetCollisionFilter({ 1, 0xFFFFFFFFu, aFlags, 0 });
			body->AddCollider({ Korvel::ColliderShapeType::Box, Korvel::BoxCollider{ aHalf } }, {});
			return actor;
		}

		// The player's capsule (height 100, radius 40) standing at aFeet, its
		// controller added, then the scene started.
		PlayerController& StartPlayer(Vec aFeet = { 0, 0, 0 })
		{
			myPlayer = myScene->CreateActor("BP_Player");
			const Vec centre{ aFeet.x, aFeet.y + 91.0f, aFeet.z };
			myPlayer.GetTransform()->SetLocalPosition(centre);
			auto* controller = myPlayer.AddComponent<Korvel::CharacterControllerComponent>();
			Korvel::CharacterControllerDesc desc;
			desc.height = 100;
			desc.radius = 40;
			desc.position = centre;
			controller->SetDesc(desc);
			// As levels set the player up: it meets the world (layer 1), the
			// knights and the triggers, not its own fireballs (layer 2).
			controller->SetCollisionFilter({ 1u << 1, (1u << 0) | (1u << 2) | (1u << 4), 2, 0 });
			myPlayer.AddComponent<PlayerController>();
			myScene->Start();
			return Player();
		}

		PlayerController& Player() { return *myPlayer.GetComponent<PlayerController>(); }
		Vec Feet() { return myPlayer.GetComponent<Korvel::CharacterControllerComponent>()->GetController().GetFootPosition(); }

		void Key(SDL_Keycode aKey, bool aDown)
		{
			Korvel::PlatformEvent event;
			event.type = aDown ? Korvel::PlatformEvent::Type::KeyDown : Korvel::PlatformEvent::Type::KeyUp;
			event.keycode = aKey;
			myInput.ProcessEvent(event);
		}

		// One frame as a level layer runs it: update, late update (physics),
		// bodies moved to their transforms, input's end.
		void Frame(float aDeltaTime = theFrame)
		{
			myScene->Update(aDeltaTime);
			myScene->LateUpdate(aDeltaTime);
			Korvel::SyncRigidBodies(*myScene);
			myInput.EndFrame();
		}
		void Frames(int aCount)
		{
			for (int i = 0; i < aCount; ++i)
				Frame();
		}
		// Presses aKey for one frame and lets it go in the next.
		void Tap(SDL_Keycode aKey)
		{
			Key(aKey, true);
			Frame();
			Key(aKey, false);
		}

		Korvel::ActorRegistry myRegistry;
		Korvel::Input myInput;
		std::unique_ptr<Korvel::Scene> myScene;
		Korvel::Actor myPlayer;
	};
}
