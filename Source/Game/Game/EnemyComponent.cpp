/*
 * Drives each knight's visuals and animation flags around its AI. OnStart builds one
 * socket-following callback per smoke socket and hands copies of them to the main thread, which
 * registers the knight effects and plays "knightSmoke" on each. It also records the spawn point
 * and gives the knight its own copies of the materials that can be alert-tinted. Update then
 * tracks air time to set "IsFalling" and, on the first grounded frame after a fall, moves the
 * controller back to the spawn point. It also copies the blackboard's "Alerted" into the renderer
 * and the tint, and runs a one-second hit-reaction timer.
 */
#include "Game/EnemyComponent.h"

#include "Game/MainThread.h"

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/animation/AnimatedModel.h>
#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/rendering/Material.h>
#include <Korvel/rendering/Renderer.h>

#include <fmt/core.h>

#include <memory>

namespace
{
	// Only materials that expose this parameter are copied or tinted; all others are left alone.
	constexpr const char* theAlertParameter = "AlertState";

	// Null when the knight has no AnimationComponent; both callers treat null as nothing to do.
	Korvel::AnimatedModel* FindModel(const Korvel::Actor& aKnight)
	{
		return aKnight.HasComponent<Korvel::AnimationComponent>() ? aKnight.GetComponent<Korvel::AnimationComponent>()->GetRenderItem().model.get()
																   : nullptr;
	}

	// Each knight tints copies of its own, so one knight's alert does not
	// colour every knight that shares the material. A copy that cannot be
	// made (no graphics device) leaves the slot's material as it was.
	void MakeOwnAlertMaterials(const Korvel::Actor& aKnight)
	{
		Korvel::AnimatedModel* model = FindModel(aKnight);
		if (model == nullptr)
		{
			return;
		}
		const std::string_view knightName = aKnight.GetScene()->GetActorName(aKnight.GetID());
		const auto& materials = model->GetMaterials();
		for (uint32_t slot = 0; slot < materials.size(); ++slot)
		{
			// Holding a copy of the shared pointer keeps the parent alive while the instance is
			// built from it and the slot is replaced.
			const std::shared_ptr<Korvel::MaterialAsset> material = materials[slot];
			if (!material || !material->GetMaterial().HasParameter(theAlertParameter))
			{
				continue;
			}
			auto own = std::make_shared<Korvel::MaterialInstanceAsset>();
			// The instance name joins the knight's actor name and the parent's name: knight "K1"
			// with material "Steel" gives "K1 Steel".
			own->SetParent(fmt::format("{} {}", knightName, material->GetName()), material);
			if (own->GetMaterial().HasParameter(theAlertParameter))
			{
				model->SetMaterial(slot, std::move(own));
			}
		}
	}

	// Every material of the knight's model that has the alert parameter.
	void SetAlertTint(const Korvel::Actor& aKnight, float aValue)
	{
		Korvel::AnimatedModel* model = FindModel(aKnight);
		if (model == nullptr)
		{
			return;
		}
		// A slot whose copy could not be made still holds the shared material, so a tint there
		// reaches every knight using it.
		for (const std::shared_ptr<Korvel::MaterialAsset>& material : model->GetMaterials())
		{
			if (material && material->GetMaterial().HasParameter(theAlertParameter))
			{
				material->GetMaterial().SetParameter(theAlertParameter, aValue);
			}
		}
	}

	// Fills aOut with the socket's world matrix while the knight and its
	// model are there. A model without the socket says so once and the
	// effect is never placed.
	EnemyComponent::SocketCallback MakeSocketCallback(Korvel::Actor aKnight, const char* aSocket)
	{
		// The flag lives on the heap, so every copy of this callback (including those sent to the
		// main thread) shares it and the warning prints once.
		auto reported = std::make_shared<bool>(false);
		return [aKnight, aSocket, reported](CommonUtilities::Matrix4x4<float>& aOut) {
			// The effect can outlive the knight, so validity and the component are checked on
			// every call; false leaves the effect unplaced this frame.
			if (!aKnight.IsValid() || !aKnight.HasComponent<Korvel::AnimationComponent>())
			{
				return false;
			}
			const auto& sockets = aKnight.GetComponent<Korvel::AnimationComponent>()->GetSockets();
			const auto found = sockets.find(aSocket);
			if (found == sockets.end())
			{
				if (!*reported)
				{
					*reported = true;
					fmt::print("Knight \"{}\" has no socket \"{}\": its smoke there is not shown\n",
						aKnight.GetScene()->GetActorName(aKnight.GetID()), aSocket);
				}
				return false;
			}
			aOut = found->second;
			return true;
		};
	}
}

// A knight without a state machine skips the flag, and the rest of Update still runs.
void EnemyComponent::SetAnimBool(const char* aName, bool aValue)
{
	if (GetActor().HasComponent<Korvel::StateMachineComponent>())
	{
		GetActor().GetComponent<Korvel::StateMachineComponent>()->SetBool(aName, aValue);
	}
}

void EnemyComponent::OnStart()
{
	myIsAlerted = false;
	const Korvel::Actor knight = GetActor();
	for (size_t slot = 0; slot < theSmokeSockets.size(); ++slot)
	{
		mySocketEffects[slot] = MakeSocketCallback(knight, theSmokeSockets[slot]);
	}
	// The VFX manager belongs to the main thread; OnStart runs on the level
	// loader thread.
	const std::filesystem::path particles = Korvel::GetAssetPath("Particles");
	// The callbacks are captured by value, so the main thread uses its own copies rather than
	// reading the member later. Registration comes first in the same task, so "knightSmoke" exists
	// when it is played.
	RunBetweenFrames([particles, callbacks = mySocketEffects]() {
		Korvel::VFXManager& vfx = Korvel::VFXManager::Get();
		vfx.RegisterEffect("KnightPoof", particles / "P_KnightPoof.json", false);
		vfx.RegisterEffect("knightSmoke", particles / "P_KnightSmoke.json", true);
		vfx.RegisterEffect("knightSmokeAlert", particles / "P_KnightSmoke_red.json", true);
		for (const SocketCallback& callback : callbacks)
		{
			vfx.PlayEffectWithCallback("knightSmoke", callback);
		}
	});
	// Starting at 0 means the first Update takes the timer below zero and the next one clears
	// "IshitbyFireball".
	myHitTimer = 0.0f;
	mySpawnPosition = knight.GetTransform()->GetWorldPosition();
	if (knight.HasComponent<Korvel::CharacterControllerComponent>())
	{
		knight.GetComponent<Korvel::CharacterControllerComponent>()->SetCollisionHandlers(
			[](const Korvel::CollisionEvent_CC_Shape&) {}, [](const Korvel::CollisionEvent_CC_CC&) {}, nullptr);
	}
	// This runs before any Update, so the first tint goes to the knight's own copies.
	MakeOwnAlertMaterials(knight);
	if (knight.HasComponent<Korvel::AIBlackboard>())
	{
		// Starting at false makes the first Update push 0 to the renderer and to this knight's
		// tint.
		knight.GetComponent<Korvel::AIBlackboard>()->Set("Alerted", false);
	}
}

void EnemyComponent::Update(float aDeltaTime)
{
	const Korvel::Actor knight = GetActor();
	const bool grounded = knight.HasComponent<Korvel::CharacterControllerComponent>() &&
		knight.GetComponent<Korvel::CharacterControllerComponent>()->IsGrounded();
	if (grounded)
	{
		if (myHasFallen)
		{
			Korvel::VFXManager& vfx = Korvel::VFXManager::Get();
			vfx.PlayEffectAtTransform("KnightPoof", knight.GetTransform()->GetWorldMatrix());
			// grounded is true only when the knight has the controller, so this unchecked
			// GetComponent is reached only when one is present.
			knight.GetComponent<Korvel::CharacterControllerComponent>()->GetController().SetPosition(mySpawnPosition);
			vfx.PlayEffectAtPosition("KnightPoof", mySpawnPosition);
			if (knight.HasComponent<Korvel::AIBlackboard>())
			{
				knight.GetComponent<Korvel::AIBlackboard>()->Set("Alerted", false);
			}
			myHasFallen = false;
		}
		myAirTime = 0.0f;
		SetAnimBool("IsFalling", false);
	}
	else
	{
		myAirTime += aDeltaTime;
		// For example, with a 0.03 s step, three airborne frames reach 0.09 and the fourth reaches
		// 0.12, which marks the fall.
		if (myAirTime > 0.1f)
		{
			myHasFallen = true;
			SetAnimBool("IsFalling", true);
		}
	}

	if (knight.HasComponent<Korvel::AIBlackboard>())
	{
		bool alerted = false;
		// When no value is reported, myIsAlerted keeps its last value and neither the renderer nor
		// the tint changes.
		if (knight.GetComponent<Korvel::AIBlackboard>()->GetValue("Alerted", alerted))
		{
			myIsAlerted = alerted;
			// One value for all knights: the one updated last in a frame decides it.
			const float state = alerted ? 1.0f : 0.0f;
			if (Korvel::Renderer* renderer = Korvel::Renderer::Get())
			{
				renderer->SetAlertState(state);
			}
			SetAlertTint(knight, state);
		}
	}

	// A request sets 1 s and the same frame subtracts the step. With a 0.25 s step the timer reads
	// 0.75, 0.5, 0.25, 0 and then -0.25, and the update after that lowers the flag.
	if (myIsHitByFireball)
	{
		myHitTimer = 1.0f;
		SetAnimBool("IshitbyFireball", true);
		myIsHitByFireball = false;
	}
	if (myHitTimer >= 0.0f)
	{
		myHitTimer -= aDeltaTime;
	}
	else
	{
		// While no reaction runs, the flag is set false again on every update.
		SetAnimBool("IshitbyFireball", false);
	}
}
