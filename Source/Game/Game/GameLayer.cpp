#include "Game/GameLayer.h"

#include "Game/EnemyComponent.h"
#include "Game/GameCamera.h"
#include "Game/LevelTable.h"
#include "Game/MainThread.h"
#include "Game/PlayerController.h"

#include <Korvel/ai/AIGameHooks.h>
#include <Korvel/animation/FootSolverComponent.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/PlayerActorQuery.h>
#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/core/Application.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/core/InputEvents.h>
#include <Korvel/core/QueryEvents.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/input/Input.h>
#include <Korvel/input/Window.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/layers/VideoLayer.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>

#include <fmt/core.h>

#include <array>
#include <string>

namespace
{
	struct EffectTemplate
	{
		const char* name;
		const char* file;
	};

	constexpr std::array<EffectTemplate, 12> theEffects{ {
		{ "Dash", "P_dashParticles.json" },
		{ "PerfectDash", "P_PerfectDash.json" },
		{ "JumpPoof", "P_jumpPoof.json" },
		{ "SecondJump", "P_doubleJumpParticle.json" },
		{ "LandingPoof", "P_landingPoof.json" },
		{ "ChargeUp", "P_ChargeUpFireball.json" },
		{ "FireBallImpact", "P_FireBallImpact.json" },
		{ "Bonk", "P_wallHit.json" },
		{ "P_wallHit", "P_wallHit.json" },
		{ "Break", "P_BreakableObjectParticles.json" },
		{ "P_BreakableObjectParticles", "P_BreakableObjectParticles.json" },
		{ "FireBallBuildup", "P_FireBallBuildup.json" },
	} };

	void SetRelativeMouse(bool aOn)
	{
		if (Korvel::Window* window = Korvel::GetWindow())
		{
			(void)window;
			Korvel::SetRelativeMouseMode(aOn);
		}
	}

	Korvel::LayerStack* ApplicationStack()
	{
		Korvel::Application* application = Korvel::Application::Get();
		return application != nullptr ? &application->GetLayerStack() : nullptr;
	}

	// Queues a UI layer for a canvas, owned by the level that shows it so
	// that it goes with the level; says so when the canvas is missing.
	Korvel::UILayer* PushCanvas(const char* aName, std::shared_ptr<Korvel::CanvasAsset> aCanvas, Korvel::Layer* aLevel,
		Korvel::LayerStack* aStack = ApplicationStack())
	{
		if (!aCanvas)
		{
			fmt::print("The canvas \"{}\" is missing: it is not shown\n", aName);
			return nullptr;
		}
		return aStack != nullptr ? aStack->PushLayerOwnedBy<Korvel::UILayer>(aLevel, std::move(aCanvas)) : nullptr;
	}

	Korvel::UILayer* PushCanvas(const char* aName, Korvel::Layer* aLevel)
	{
		return PushCanvas(aName, Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>(aName), aLevel);
	}

	constexpr const char* PauseCanvasName = "PauseMenu_Canvas";
}

GameLayer::GameLayer(std::shared_ptr<Korvel::LevelAsset> aLevel)
	: Korvel::LevelLayer(std::move(aLevel))
{
}

void GameLayer::RegisterEffectTemplates()
{
	std::filesystem::path folder = Korvel::FindAssetFile("Particles");
	if (folder.empty())
	{
		folder = Korvel::GetAssetPath("Particles");
	}
	for (const EffectTemplate& effect : theEffects)
	{
		Korvel::VFXManager::Get().RegisterEffect(effect.name, folder / effect.file, false);
	}
}

void GameLayer::OnAttach()
{
	if (auto video = Korvel::AssetManager::Get()->GetAsset<Korvel::VideoAsset>("LoadingScreen"))
	{
		if (Korvel::Application* application = Korvel::Application::Get())
		{
			// Owned: a level left while it loads takes its loading screen along.
			myLoadingScreenLayer = application->GetLayerStack().PushLayerOwnedBy<Korvel::VideoLayer>(this, std::move(video), true);
		}
	}
	// Held while the level plays, so that an edit of its file reloads it in
	// place and one that fails keeps the last good menu for the next pause.
	myPauseCanvas = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>(PauseCanvasName);
	Korvel::LevelLayer::OnAttach();
	RegisterEffectTemplates();
	SetRelativeMouse(true);
}

void GameLayer::SetupPlayerFootSolvers(Korvel::Actor aPlayer)
{
	auto* feet = aPlayer.GetOrAddComponent<Korvel::FootSolverComponent>();
	feet->SetCondition([aPlayer]() {
		return aPlayer.IsValid() && aPlayer.HasComponent<PlayerController>() && aPlayer.GetComponent<PlayerController>()->IsOnGround();
	});
	feet->SetRayLength(25.0f);
	feet->AddFoot("Player_LeftLeg1", "Player_LeftFoot1", 20.0f);
	feet->AddFoot("Player_RightLeg1", "Player_RightFoot1", 20.0f);
}

// Runs on the level loader thread. The scene is this thread's own until the
// loaded flag is set; the actor registry and the main-camera actor are
// guarded; the audio manager belongs to the main thread and is reached
// between frames.
void GameLayer::OnPreSceneStart()
{
	Korvel::Actor camera = Korvel::GetActorByName("UBP_CameraDollytrackSpline");
	if (!camera.IsValid())
	{
		// Without an application the look-up through the layers finds nothing.
		camera = myScene->FindActor("UBP_CameraDollytrackSpline");
	}
	if (camera.IsValid())
	{
		myCameraActor = camera;
		if (!myCameraActor.HasComponent<Korvel::CameraComponent>())
		{
			// A track actor without a camera gets one rather than failing the load.
			fmt::print("\"UBP_CameraDollytrackSpline\" has no camera component: it is given one\n");
			myCameraActor.AddComponent<Korvel::CameraComponent>();
		}
	}
	else
	{
		myCameraActor = myScene->CreateActor("GameCamera");
		myCameraActor.AddComponent<Korvel::CameraComponent>();
	}
	Korvel::SetMainCameraActor(myCameraActor);
	myHasCamera = true;

	myPlayer = myScene->FindActor("BP_Player");
	myCameraActor.AddComponent<Korvel::RailCameraComponent>();
	if (myPlayer.IsValid())
	{
		SetupPlayerFootSolvers(myPlayer);
		RunBetweenFrames([player = myPlayer]() { Korvel::AudioManager::Get().SetListener(player); });
		// The level's start is recorded by the save data when the scene starts:
		// a respawn without checkpoints goes there.
		myPlayer.GetOrAddComponent<Korvel::SaveDataComponent>();
		// A player tagged "Player" in the level has its controller already.
		myPlayer.GetOrAddComponent<PlayerController>();
		myPlayer.AddComponent<Korvel::StateMachineComponent>("SE_Player_StateMachine");
		if (auto run = Korvel::AssetManager::Get()->GetAsset<Korvel::ParticleSystemAsset>("P_runParticles"))
		{
			myPlayer.GetOrAddComponent<Korvel::ParticleSystemComponent>()->AddParticleSystem("Run", run);
		}
		auto* follow = myCameraActor.GetComponent<Korvel::CameraComponent>();
		follow->SetTarget(myPlayer);
		follow->SetFollowSpeed(4.0f);
		follow->SetDistance(425.0f);
		follow->SetRotationOffset({ 1.5f, 0.0f, 0.0f });
		follow->SetTargetOffset({ 0.0f, 75.0f, 0.0f });
	}

	if (const LevelEntry* entry = FindLevelEntry(myScene->GetName()))
	{
		RunBetweenFrames([music = std::string(entry->music)]() { Korvel::AudioManager::Get().PlayMusic(music); });
	}
}

void GameLayer::OnLevelLoaded()
{
	if (myPlayer.IsValid())
	{
		PushCanvas("InGame_Canvas", this);
	}
	if (myLoadingScreenLayer != nullptr)
	{
		if (Korvel::Application* application = Korvel::Application::Get())
		{
			application->GetLayerStack().PopLayer(myLoadingScreenLayer);
		}
		myLoadingScreenLayer = nullptr;
	}
}

void GameLayer::OnUpdate(float aDeltaTime)
{
	UpdateIn(ApplicationStack(), aDeltaTime);
}

void GameLayer::UpdateIn(Korvel::LayerStack* aStack, float aDeltaTime)
{
	if (!IsLoaded())
	{
		return;
	}
	const bool wasPaused = myIsPaused;
	myIsPaused = false;
	if (aStack != nullptr && Korvel::UILayer::IsBlockedIn(*aStack, this))
	{
		myIsPaused = true;
		return;
	}
	if (wasPaused)
	{
		SetRelativeMouse(true);
	}
	if (Korvel::Input::IsActionPressed("Pause", 0.1f, -1.0f))
	{
		if (!myPauseCanvas)
		{
			myPauseCanvas = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>(PauseCanvasName);
		}
		if (Korvel::UILayer* pause = PushCanvas(PauseCanvasName, myPauseCanvas, this, aStack))
		{
			pause->SetBlockUpdatesBelow(true);
		}
	}
	Korvel::LevelLayer::OnUpdate(aDeltaTime);
}

void GameLayer::OnLateUpdate(float aDeltaTime)
{
	if (IsLoaded() && !myIsPaused)
	{
		Korvel::LevelLayer::OnLateUpdate(aDeltaTime);
	}
}

void GameLayer::OnRender(Korvel::RenderQueue& aQueue)
{
	// The level is drawn whatever keys are held: holding Return (also the
	// UI's confirm key) once hid it.
	Korvel::LevelLayer::OnRender(aQueue);
}

void GameLayer::OnDetach()
{
	Korvel::LevelLayer::OnDetach();
	myPauseCanvas.reset();
	myPlayer = Korvel::Actor();
	myCameraActor = Korvel::Actor();
	myHasCamera = false;
}

void GameLayer::OnEvent(Korvel::Event& aEvent)
{
	// Until the loader has finished, the player and the camera are its own.
	if (IsLoaded())
	{
		Korvel::DispatchEvent<Korvel::KeyDownEvent>(aEvent, [this](Korvel::KeyDownEvent& aKey) {
			if (aKey.key == 'L' && myPlayer.IsValid() && myPlayer.HasComponent<PlayerController>())
			{
				auto* player = myPlayer.GetComponent<PlayerController>();
				player->SetMouseLookEnabled(!player->IsMouseLookEnabled());
				SetRelativeMouse(player->IsMouseLookEnabled());
			}
			return false;
		});
		Korvel::DispatchEvent<Korvel::KeyPressedEvent>(aEvent, [this](Korvel::KeyPressedEvent& aKey) {
			// The left mouse button, repeated every frame while held, orbits the camera.
			if (aKey.key == 1 && myPlayer.IsValid() && myPlayer.HasComponent<PlayerController>() && Korvel::GetMainCameraActor().IsValid())
			{
				const CommonUtilities::Vector2<int> delta = Korvel::Input::GetMouseDelta();
				GameCamera::AddOrbitInput(static_cast<float>(delta.x) * 0.2f, static_cast<float>(delta.y) * 0.2f);
			}
			return false;
		});
		Korvel::DispatchEvent<Korvel::GetCameraEvent>(aEvent, [this](Korvel::GetCameraEvent& aQuery) {
			// The camera is looked up each time: its pool may have moved it.
			if (!myHasCamera || aQuery.camera == nullptr || !myCameraActor.IsValid() || !myCameraActor.HasComponent<Korvel::CameraComponent>())
			{
				return false;
			}
			*aQuery.camera = myCameraActor.GetComponent<Korvel::CameraComponent>()->GetCamera();
			return true;
		});
	}
	Korvel::LevelLayer::OnEvent(aEvent);
}

void RegisterGameServices()
{
	Korvel::ScriptGameServices services;
	services.makeGameLayer = [](std::shared_ptr<Korvel::LevelAsset> aLevel) -> std::unique_ptr<Korvel::Layer> {
		return std::make_unique<GameLayer>(std::move(aLevel));
	};
	services.isGameLayer = [](const Korvel::Layer& aLayer) { return dynamic_cast<const GameLayer*>(&aLayer) != nullptr; };
	services.playerControllerType = Korvel::GetComponentTypeID<PlayerController>();
	services.readPlayerHealth = [](const Korvel::Actor& aActor) {
		return aActor.IsValid() && aActor.HasComponent<PlayerController>() ? aActor.GetComponent<PlayerController>()->GetHealth() : 0;
	};
	// Play cleared the menu before the level was found missing: the player
	// goes back to it rather than to a black screen.
	services.levelMissing = [](Korvel::LayerStack& aStack) {
		if (auto menu = Korvel::AssetManager::Get()->GetAsset<Korvel::CanvasAsset>("MainMenu_Canvas"))
			aStack.PushLayer<Korvel::UILayer>(std::move(menu));
	};
	Korvel::SetScriptGameServices(std::move(services));
	Korvel::SetPlayerTagHandler([](Korvel::Actor& aActor) { aActor.GetOrAddComponent<PlayerController>(); });
	// The knights' behaviour trees give them the enemy component, and their
	// attacks hurt the player (whatever its invulnerability time says).
	Korvel::SetEnemyComponentAdder([](const Korvel::Actor& aEnemy) { aEnemy.GetOrAddComponent<EnemyComponent>(); });
	Korvel::SetPlayerDamageHandler([](const Korvel::Actor& aTarget, int aDamage, const CommonUtilities::Vector3<float>& aDirection) {
		if (!aTarget.IsValid() || !aTarget.HasComponent<PlayerController>())
			return false;
		aTarget.GetComponent<PlayerController>()->TakeDamage(aDamage, aDirection);
		return true;
	});
	// Platforms carry and watch the player of the level being played.
	Korvel::SetPlayerActorQuery([]() {
		Korvel::Application* application = Korvel::Application::Get();
		if (application == nullptr)
			return Korvel::Actor();
		Korvel::Actor player;
		application->GetLayerStack().FindLayer([&player](const Korvel::Layer& aLayer) {
			const auto* game = dynamic_cast<const GameLayer*>(&aLayer);
			if (game != nullptr && game->GetPlayer().IsValid())
				player = game->GetPlayer();
			return player.IsValid();
		});
		return player;
	});
}
