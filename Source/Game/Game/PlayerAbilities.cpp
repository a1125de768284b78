// The player's fireballs, health, damage, death and respawn, and the
// handlers through which the level's triggers and shapes act on the player.
#include "Game/PlayerController.h"

#include "Game/EnemyComponent.h"
#include "Game/GameCamera.h"
#include "Game/LevelTable.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/components/Checkpoints.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/Shake.h>
#include <Korvel/components/ShakeComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/core/Application.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/core/RandomEngine.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/input/Input.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/physics/RigidBodyComponent.h>
#include <Korvel/rendering/Renderer.h>
#include <Korvel/ui/TextComponent.h>

#include <Platform/Physics/Actor.h>
#include <Platform/Physics/Controller.h>

#include <algorithm>
#include <cmath>

using Vector3f = CommonUtilities::Vector3<float>;
using Matrix4x4f = CommonUtilities::Matrix4x4<float>;

namespace
{
	constexpr float theThreshold = 0.1f;

	// Vectors whose squared length is at most 1.1920929e-7 yield the zero vector instead of being
	// divided by a near-zero length, so a degenerate normal in TakeDamage, LaunchFromSpring or the
	// dash bonk gives no push rather than an invalid one.
	Vector3f SafeNormal(const Vector3f& aVector)
	{
		const float lengthSqr = aVector.LengthSqr();
		return lengthSqr > 1.1920929e-7f ? aVector / std::sqrt(lengthSqr) : Vector3f();
	}

	// Where resting fireballs wait, far below every level: controllers block
	// each other, so a fireball resting at the origin stood in the way of
	// whatever walked there.
	const Vector3f theFireballRest{ 0.0f, -100000.0f, 0.0f };

	// Uniform in [-1, 1) from the engine's generator.
	float NextSigned()
	{
		return static_cast<float>(Korvel::RandomEngine() >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
	}

	// Wraps an ID as an actor and returns a default actor when it is not valid, so every later
	// IsValid or Has check fails for a destroyed or unknown ID instead of touching it.
	Korvel::Actor ActorOf(Korvel::Scene* aScene, Korvel::ActorID aID)
	{
		Korvel::Actor actor(aID, aScene);
		return actor.IsValid() ? actor : Korvel::Actor();
	}

	// True only for a valid actor that carries T, so the handlers can test an actor of unknown
	// state in one call.
	template <typename T>
	bool Has(const Korvel::Actor& aActor)
	{
		return aActor.IsValid() && aActor.HasComponent<T>();
	}
}

// Wires the physics callbacks of the player and of each fireball, and registers the player's
// particle systems. None of the lambdas captures this: each finds the component again through the
// scene and actor ID when it is called, and returns early once the actor or component is gone.
// myFireballs must already be filled by CreateFireballs, since only the fireballs present now get
// handlers.
void PlayerController::OnStart()
{
	const Korvel::Actor owner = GetActor();
	Korvel::Scene* scene = owner.GetScene();
	const Korvel::ActorID id = owner.GetID();
	// Handlers find the live controller through the actor: the pool may move it.
	auto self = [scene, id]() -> PlayerController* {
		Korvel::Actor actor(id, scene);
		return actor.IsValid() && actor.HasComponent<PlayerController>() ? actor.GetComponent<PlayerController>() : nullptr;
	};
	// Without a character controller the player gets no trigger or shape callbacks, so OnTrigger
	// and OnShapeHit never run.
	if (auto* controller = GetCharacterController())
	{
		controller->SetOnTrigger([self](const Korvel::CollisionTriggerEvent& aEvent) {
			if (PlayerController* player = self())
				player->OnTrigger(aEvent);
		});
		// Controller-to-controller and obstacle contacts get empty handlers; only shape contacts
		// reach OnShapeHit.
		controller->SetCollisionHandlers(
			[self](const Korvel::CollisionEvent_CC_Shape& aEvent) {
				if (PlayerController* player = self())
					player->OnShapeHit(aEvent);
			},
			[](const Korvel::CollisionEvent_CC_CC&) {}, [](const Korvel::CollisionEvent_CC_Obstacle&) {});
	}

	if (owner.HasComponent<Korvel::ParticleSystemComponent>())
	{
		Korvel::AssetManager* assets = Korvel::AssetManager::Get();
		auto* particles = owner.GetComponent<Korvel::ParticleSystemComponent>();
		// The buildup system is started with emission off, so UpdateCharge only has to switch
		// emission on while Charge is held; a missing asset just leaves that effect out.
		if (auto buildup = assets->GetAsset<Korvel::ParticleSystemAsset>("P_FireBallBuildup"))
		{
			particles->AddParticleSystem("FireBallBuildup", buildup);
			particles->Play("FireBallBuildup");
			particles->SetEmitting("FireBallBuildup", false);
		}
		if (auto dust = assets->GetAsset<Korvel::ParticleSystemAsset>("P_Dust01"))
		{
			particles->AddParticleSystem("Dust", dust);
		}
		// Heal is registered stopped; a health pickup in OnTrigger starts it.
		if (auto heal = assets->GetAsset<Korvel::ParticleSystemAsset>("P_HealEffect"))
		{
			particles->AddParticleSystem("Heal", heal);
			particles->Stop("Heal");
		}
	}

	// Handlers are keyed by index, not by pointer: record() re-reads myFireballs[index] on each
	// call and yields null once the player is gone or the vector is shorter, for example after
	// CreateFireballs rebuilt it with fewer entries.
	for (size_t index = 0; index < myFireballs.size(); ++index)
	{
		const Korvel::Actor fireball = myFireballs[index].actor;
		if (!Has<Korvel::CharacterControllerComponent>(fireball))
		{
			continue;
		}
		auto record = [self, index]() -> Fireball* {
			PlayerController* player = self();
			return player != nullptr && index < player->myFireballs.size() ? &player->myFireballs[index] : nullptr;
		};
		auto* controller = fireball.GetComponent<Korvel::CharacterControllerComponent>();
		controller->SetCollisionHandlers(
			[record, scene](const Korvel::CollisionEvent_CC_Shape& aEvent) {
				// The shape's user data holds the actor ID; a null shape actor maps to the invalid
				// ID, which ActorOf turns into an invalid actor.
				const Korvel::Actor other = ActorOf(scene, aEvent.actor != nullptr ? Korvel::FromUserData(aEvent.actor->userData) : Korvel::InvalidActorID);
				Fireball* fireball = record();
				if (!other.IsValid() || fireball == nullptr)
					return;
				if (Has<Korvel::InteractComponent>(other))
				{
					// Interact can run other game code, so the record is looked up again
					// afterwards instead of reusing the pointer taken before it.
					other.GetComponent<Korvel::InteractComponent>()->Interact(true, false);
					if ((fireball = record()) == nullptr)
						return;
				}
				// Only rigid bodies that are not the player count as hits, and only while the
				// fireball is in flight; UpdateFireballs plays the impact on its next pass.
				if (Has<Korvel::RigidBodyComponent>(other) && !Has<PlayerController>(other) && fireball->lifetime > 0.0f)
				{
					fireball->isHit = true;
				}
			},
			[record, scene](const Korvel::CollisionEvent_CC_CC& aEvent) {
				if (aEvent.otherController == nullptr)
					return;
				const Korvel::Actor other = ActorOf(scene, Korvel::FromUserData(aEvent.otherController->userData));
				Fireball* fireball = record();
				if (!other.IsValid() || fireball == nullptr)
					return;
				// Enemies count as hits only for a fireball still in flight and only when the
				// other controller is not the player's.
				if (Has<EnemyComponent>(other) && !Has<PlayerController>(other) && fireball->lifetime > 0.0f)
				{
					fireball->isHit = true;
					fireball->lastPosition = theFireballRest;
					// A knight hit by a fireball shows it: its hit reaction.
					other.GetComponent<EnemyComponent>()->RequestHitReaction();
				}
			},
			[](const Korvel::CollisionEvent_CC_Obstacle&) {});
		// Triggers a fireball passes through are interacted with directly; those that also carry
		// an InteracteeComponent first get a Break effect at their position.
		controller->SetOnTrigger([scene](const Korvel::CollisionTriggerEvent& aEvent) {
			const Korvel::Actor other = ActorOf(scene, aEvent.triggerActorID);
			if (!Has<Korvel::InteractComponent>(other))
				return;
			if (Has<Korvel::InteracteeComponent>(other))
			{
				Korvel::VFXManager::Get().PlayEffectAtPosition("Break", other.GetTransform()->GetWorldPosition());
			}
			other.GetComponent<Korvel::InteractComponent>()->Interact(true, false);
		});
	}
}

// Rebuilds the pool of myFireballCount fireball actors, each with a transform, an optional flame
// particle system that starts without emitting, and a small character controller parked at
// theFireballRest.
void PlayerController::CreateFireballs()
{
	Korvel::Scene* scene = GetActor().GetScene();
	myFireballs.clear();
	myFireballs.reserve(static_cast<size_t>(myFireballCount));
	for (int i = 0; i < myFireballCount; ++i)
	{
		Fireball fireball;
		// The transform is added separately because the actor is created without one.
		fireball.actor = scene->CreateActorWithoutTransform("Actor");
		fireball.actor.AddComponent<Korvel::TransformComponent>();
		if (auto flame = Korvel::AssetManager::Get()->GetAsset<Korvel::ParticleSystemAsset>("P_FireBall"))
		{
			auto* particles = fireball.actor.AddComponent<Korvel::ParticleSystemComponent>();
			particles->AddParticleSystem("FireBall", flame);
			particles->SetAllEmitting(false);
		}
		auto* controller = fireball.actor.AddComponent<Korvel::CharacterControllerComponent>();
		Korvel::CharacterControllerDesc desc;
		desc.shapeType = 1;
		desc.height = 5.0f;
		desc.radius = 40.0f;
		desc.slopeLimit = 0.785398f;
		desc.stepOffset = 10.0f;
		desc.contactOffset = 1.0f;
		desc.position = theFireballRest;
		controller->SetDesc(desc);
		Korvel::CollisionFilter filter;
		filter.word0 = 2;
		filter.word1 = 11;
		filter.shapeFlags = Korvel::CollisionShapeFlag::SceneQuery;
		controller->SetCollisionFilter(filter);
		// In a scene that has already started, the controller's OnStart is called here directly.
		if (scene->IsStarted())
		{
			controller->OnStart();
		}
		// Same derivation as DeriveJumpPhysics: an arc height of 100 and rise time 0.5 give launch
		// speed 400 and rise gravity -800, so the climb stops after 400/800 = 0.5 s at 100 up;
		// fall time only sets the descending gravity.
		fireball.launchSpeed = 2.0f * myFireballArcHeight / myFireballRiseTime;
		fireball.riseGravity = -2.0f * myFireballArcHeight / (myFireballRiseTime * myFireballRiseTime);
		fireball.fallGravity = -2.0f * myFireballArcHeight / (myFireballFallTime * myFireballFallTime);
		fireball.velocity = { 0.0f, fireball.launchSpeed, 0.0f };
		// Fireballs rest until thrown: none flies unseen from the origin at
		// the level's start.
		fireball.lifetime = 0.0f;
		myFireballs.push_back(fireball);
	}
}

// Reuses the fireballs round robin: myNextFireball picks the slot and then wraps modulo
// myFireballCount, so with 3 fireballs the fourth throw takes over the first even if it is still
// flying. The empty check keeps the modulo and the index away from an empty pool.
void PlayerController::ThrowFireball()
{
	if (myFireballs.empty())
	{
		return;
	}
	Korvel::AudioManager::Get().PlaySFX("event:/PlayerFireballThrow");
	Fireball& fireball = myFireballs[static_cast<size_t>(myNextFireball)];
	Korvel::TransformComponent* player = GetActor().GetTransform();
	const Vector3f position = player->GetWorldPosition();
	if (Has<Korvel::TransformComponent>(fireball.actor))
	{
		// Copying the player's world matrix into the local matrix gives the fireball the player's
		// facing, whose row 2 UpdateFireballs uses as forward; the position is then set in world
		// space.
		fireball.actor.GetTransform()->SetLocalMatrix(player->GetWorldMatrix());
		fireball.actor.GetTransform()->SetWorldPosition(position);
	}
	if (Has<Korvel::CharacterControllerComponent>(fireball.actor))
	{
		// The physics controller is moved too, since UpdateFireballs moves it and reads the
		// transform back.
		fireball.actor.GetComponent<Korvel::CharacterControllerComponent>()->GetController().SetPosition(position);
	}
	if (Has<Korvel::ParticleSystemComponent>(fireball.actor))
	{
		auto* particles = fireball.actor.GetComponent<Korvel::ParticleSystemComponent>();
		particles->SetAllEmitting(true);
		particles->Activate();
	}
	// Every throw restarts the arc with upward launch speed only; horizontal speed builds up from
	// myFireballAcceleration along the forward row.
	fireball.velocity = { 0.0f, fireball.launchSpeed, 0.0f };
	fireball.lifetime = myFireballLifetime;
	fireball.isHit = false;
	myNextFireball = (myNextFireball + 1) % myFireballCount;
	// Resets the charge so the next throw needs a full charge again.
	myChargeTimer = myChargeTime;
}

// Drives each fireball through phases keyed by lifetime: positive means flying; isHit switches it
// to -1 and plays the impact; -1 and below is a wobble held at lastPosition. Any lifetime between
// -1 and 0, such as a fresh or parked fireball or one whose flight time ran out without a hit, is
// left untouched until thrown again.
void PlayerController::UpdateFireballs(float aDeltaTime)
{
	const float dt = aDeltaTime;
	for (Fireball& fireball : myFireballs)
	{
		if (!Has<Korvel::CharacterControllerComponent>(fireball.actor))
		{
			continue;
		}
		Korvel::CharacterController& body = fireball.actor.GetComponent<Korvel::CharacterControllerComponent>()->GetController();
		Korvel::TransformComponent* transform = fireball.actor.GetTransform();
		if (fireball.isHit)
		{
			if (Has<Korvel::ParticleSystemComponent>(fireball.actor))
				fireball.actor.GetComponent<Korvel::ParticleSystemComponent>()->SetAllEmitting(false);
			// On impact emission stops and the controller is resized to 200; lifetime -1 puts the
			// fireball into the wobble phase on the next pass.
			body.Resize(200.0f);
			fireball.lifetime = -1.0f;
			fireball.isHit = false;
			Korvel::VFXManager::Get().PlayEffectAtPosition("FireBallImpact", transform->GetWorldPosition());
			Korvel::AudioManager::Get().PlaySFX("event:/PlayerFireballHit");
		}
		else if (fireball.lifetime > 0.0f)
		{
			// In flight the controller is kept at size 10.
			body.Resize(10.0f);
			const Matrix4x4f& local = transform->GetLocalMatrix();
			const Vector3f forward{ local(2, 0), local(2, 1), local(2, 2) };
			fireball.velocity += forward * myFireballAcceleration * dt;
			// Gravity switches on the sign of vertical speed: rise gravity until the apex, fall
			// gravity after it; std::max then keeps the vertical speed from dropping below
			// myFireballMaxFallSpeed.
			fireball.velocity.y += (fireball.velocity.y < 0.0f ? fireball.fallGravity : fireball.riseGravity) * dt;
			fireball.velocity.y = std::max(fireball.velocity.y, myFireballMaxFallSpeed);
			// The move may run the fireball's handlers, which write this record.
			const Vector3f step = fireball.velocity * dt;
			// The actor is copied before Move, so the call does not go through the record that the
			// handlers may rewrite.
			const Korvel::Actor actor = fireball.actor;
			actor.GetComponent<Korvel::CharacterControllerComponent>()->Move(step, 0.001f, dt);
			fireball.lifetime -= dt;
			// lastPosition is taken after the move; it is where the wobble phase holds the
			// fireball.
			fireball.lastPosition = actor.GetTransform()->GetWorldPosition();
		}
		else if (fireball.lifetime <= -1.0f)
		{
			fireball.lifetime -= dt;
			// Each wobble frame rotates the fireball by a random amount in [-1, 1) about each of
			// its own three axes and aligns the controller's up direction with the new up.
			for (const Vector3f& axis : { transform->GetForward(), transform->GetLeft(), transform->GetUp() })
			{
				transform->Rotate(axis * NextSigned());
			}
			body.SetUpDirection(transform->GetUp());
			const float r = NextSigned();
			// The small random move is undone by the SetPosition that follows, keeping the
			// fireball at lastPosition while it twitches.
			fireball.actor.GetComponent<Korvel::CharacterControllerComponent>()->Move({ r * dt, r * dt, r * dt }, 0.001f, dt);
			body.SetPosition(fireball.lastPosition);
			// Entering at -1, the wobble lasts until lifetime passes -2, about one second of
			// frames; -0.5 then puts the parked fireball into the idle range.
			if (fireball.lifetime < -2.0f)
			{
				fireball.lifetime = -0.5f;
				body.SetPosition(theFireballRest);
				body.Resize(10.0f);
			}
		}
	}
}

void PlayerController::UpdateCharge(float aDeltaTime)
{
	if (!myIsFireballUnlocked)
	{
		return;
	}
	const Korvel::Actor owner = GetActor();
	Korvel::ParticleSystemComponent* particles =
		owner.HasComponent<Korvel::ParticleSystemComponent>() ? owner.GetComponent<Korvel::ParticleSystemComponent>() : nullptr;
	if (Korvel::Input::IsActionPressed("Charge", theThreshold, -1.0f) && particles != nullptr)
	{
		particles->Play("FireBallBuildup");
	}
	if (Korvel::Input::IsActionHeld("Charge", theThreshold, -1.0f))
	{
		// True only while the timer is still within one frame of full, so the buildup emission is
		// switched on at the start of each charge.
		if (myChargeTimer > myChargeTime - aDeltaTime && particles != nullptr)
		{
			particles->SetEmitting("FireBallBuildup", true);
		}
		SetAnimBool("ChannelAbility", true);
		// The charge sound is requested on every held frame.
		Korvel::AudioManager::Get().PlaySFX("event:/PlayerFireballCharge");
		myChargeTimer -= aDeltaTime;
	}
	if (Korvel::Input::IsActionReleased("Charge", theThreshold, -1.0f))
	{
		if (myChargeTimer < 0.0f)
		{
			ThrowFireball();
			SetAnimTrigger("CastAbility", true);
		}
		else
		{
			SetAnimTrigger("CancelAbility", true);
		}
		myChargeTimer = myChargeTime;
		SetAnimBool("ChannelAbility", false);
		if (owner.HasComponent<Korvel::ParticleSystemComponent>())
		{
			owner.GetComponent<Korvel::ParticleSystemComponent>()->Stop("FireBallBuildup");
		}
	}
}

// Applies a hit: camera shake, the renderer's damage flash, health reduced but never below 0, the
// invulnerability window, and a knockback that replaces the whole velocity along aDirection.
void PlayerController::TakeDamage(int aAmount, const Vector3f& aDirection)
{
	// A dead player is spared: a hit would knock it off the ground it must
	// rest on for two seconds before it respawns.
	if (myHealth < 1)
	{
		return;
	}
	GameCamera::AddShake({ 12.0f, 2.5f, 25.0f, 0.3f, 0.05f, 0.2f });
	// The renderer's damage flash starts at the time of the hit.
	if (Korvel::Renderer* renderer = Korvel::Renderer::Get())
	{
		const Korvel::Application* application = Korvel::Application::Get();
		// Without an application the flash time is 0.
		renderer->SetDamageTime(application != nullptr ? static_cast<float>(application->GetTimer().GetTotalTime()) : 0.0f);
	}
	myHealth = std::max(0, myHealth - aAmount);
	myInvulnerabilityTimer = myInvulnerabilityTime;
	myVelocity = aDirection * myKnockbackSpeed;
	// With health 1 and an amount of 2, health clamps to 0 and the Death trigger fires instead of
	// TakeDamage.
	SetAnimTrigger(myHealth >= 1 ? "TakeDamage" : "Death", true);
}

// Teleports only the physics controller; with no controller nothing moves.
void PlayerController::MoveControllerTo(const Vector3f& aPosition)
{
	if (auto* controller = GetCharacterController())
	{
		controller->GetController().SetPosition(aPosition);
	}
}

// Handles two respawn paths and returns true only on the frame a faded respawn is applied, which
// makes Update skip the rest of that frame. While health is below 1 the respawn timer is held at
// myRespawnDelay until the player is grounded with vertical speed within 50 of myGroundStickSpeed;
// Update then counts it down, and once it is below zero the player is moved to
// myCheckpointPosition with full health.
bool PlayerController::UpdateDeathAndRespawn(float aDeltaTime)
{
	if (myHealth < 1)
	{
		// At rest means on the ground: a player still in the air whose fall
		// speed passes near the standing speed is not yet at rest.
		Korvel::CharacterControllerComponent* controller = GetCharacterController();
		const bool grounded = controller != nullptr && controller->IsGrounded();
		if (std::abs(myVelocity.y - myGroundStickSpeed) > 50.0f || !grounded)
		{
			myRespawnTimer = myRespawnDelay;
		}
		else
		{
			// At rest, horizontal drift from the knockback is cleared so the body stays put while
			// the timer runs.
			myVelocity.x = 0.0f;
			myVelocity.z = 0.0f;
		}
		if (myRespawnTimer < 0.0f)
		{
			SetAnimTrigger("Respawn", true);
			MoveControllerTo(myCheckpointPosition);
			myVelocity = {};
			myHealth = myMaxHealth;
		}
	}
	// The fade timer is armed by a death collider in OnTrigger; the frame it reaches zero or below
	// marks the respawn pending, and the respawn is applied in the same call.
	if (myRespawnFadeTimer > 0.0f)
	{
		myRespawnFadeTimer -= aDeltaTime;
		if (myRespawnFadeTimer <= 0.0f)
		{
			myIsRespawnPending = true;
		}
	}
	if (!myIsRespawnPending)
	{
		return false;
	}
	myIsRespawnPending = false;
	GameCamera::SetLookingAt(false);
	// A checkpoint position with squared length up to 10, within about 3.16 of the origin, is
	// treated as unset and the nearest recorded checkpoint is used instead.
	if (myCheckpointPosition.LengthSqr() > 10.0f)
	{
		MoveControllerTo(myCheckpointPosition);
		if (myHealth < 1)
		{
			// -1 puts the death timer below zero, so Update's countdown stays off and HandleJump
			// runs again.
			myRespawnTimer = -1.0f;
			myHealth = myMaxHealth;
		}
	}
	else
	{
		RespawnAtNearestCheckpoint();
	}
	return true;
}

// Collects the scene's checkpoints on first use and caches them in myCheckpoints; a saved start
// position, when present, replaces myStartPosition on each call. With no checkpoints the player
// goes to the start, otherwise to the checkpoint with the smallest squared distance from the
// current position, the earlier one winning a tie.
void PlayerController::RespawnAtNearestCheckpoint()
{
	// The level's checkpoints and start, as the gameplay components record them.
	Korvel::Scene* scene = GetActor().GetScene();
	if (myCheckpoints.empty() && scene != nullptr)
	{
		myCheckpoints = Korvel::CollectCheckpointPositions(*scene);
	}
	if (const auto start = Korvel::GetSavedStartPosition(GetActor()))
	{
		myStartPosition = *start;
	}
	if (myCheckpoints.empty())
	{
		MoveControllerTo(myStartPosition);
		return;
	}
	const Vector3f position = GetActor().GetTransform()->GetWorldPosition();
	float best = 1e21f;
	Vector3f target = myCheckpoints.front();
	for (const Vector3f& checkpoint : myCheckpoints)
	{
		const float distance = (checkpoint - position).LengthSqr();
		if (distance < best)
		{
			best = distance;
			target = checkpoint;
		}
	}
	MoveControllerTo(target);
}

// Reacts to the trigger actor by its name and components; the checks are not exclusive, so one
// trigger can match several, for example a health pickup that also has an InteractComponent both
// heals and is interacted with.
void PlayerController::OnTrigger(const Korvel::CollisionTriggerEvent& aEvent)
{
	Korvel::Scene* scene = GetActor().GetScene();
	const Korvel::Actor other = ActorOf(scene, aEvent.triggerActorID);
	if (!other.IsValid())
	{
		return;
	}
	const Korvel::Actor owner = GetActor();
	const std::string name(scene->GetActorName(other.GetID()));
	// Health pickups named with the BP_Scroll prefix unlock the fireball; the others heal one
	// point up to myMaxHealth.
	if (other.HasComponent<Korvel::HealthPickUpComponent>())
	{
		if (!name.starts_with("BP_Scroll"))
		{
			// A dead player takes none: one point of health would bring it
			// back where it fell, and no respawn would come.
			if (myHealth >= 1 && myHealth < myMaxHealth)
			{
				if (owner.HasComponent<Korvel::ParticleSystemComponent>())
				{
					auto* particles = owner.GetComponent<Korvel::ParticleSystemComponent>();
					particles->SetEmitting("Heal", true);
					particles->Play("Heal");
				}
				++myHealth;
				// A used pickup is moved to y -1000 and deactivated; one touched at full health
				// stays where it is.
				other.GetTransform()->SetWorldPosition({ 0.0f, -1000.0f, 0.0f });
				other.Deactivate();
			}
		}
		else
		{
			Korvel::TransformComponent* scroll = other.GetTransform();
			// The scroll snaps the player onto it, unlocks the fireball and starts the camera
			// rail, during which Update returns at once.
			MoveControllerTo(scroll->GetWorldPosition());
			// The scroll's rotation read in the convention the rotation setters
			// take: angles taken from its matrix rows in another order turned
			// the player to face the opposite way.
			owner.GetTransform()->SetWorldRotationEuler(Korvel::MovingPlatformComponent::ToSetterEuler(scroll->GetWorldRotation()));
			scroll->SetWorldPosition({ 0.0f, -1000.0f, 0.0f });
			other.Deactivate();
			myIsFireballUnlocked = true;
			SetAnimTrigger("StartScriptedEvent", true);
			SetAnimBool("IsRunning", false);
			GameCamera::StartRail();
			myVelocity.y = 0.0f;
		}
	}
	if (name == "BP_Level")
	{
		// Queues the change to the level after the current scene's name; ChangeToNextLevel does
		// nothing for an unknown name.
		ChangeToNextLevel(scene->GetName());
	}
	if (other.HasComponent<Korvel::DeathColliderComponent>())
	{
		// A dead player falling into a pit never comes to rest: it is still
		// faded out and respawned, its health staying at 0.
		myHealth = std::max(0, myHealth - 1);
		// Starts the fade; UpdateDeathAndRespawn counts it down and applies the respawn when it
		// runs out.
		myRespawnFadeTimer = myRespawnFadeTime;
		GameCamera::SetLookingAt(true);
	}
	if (name.starts_with("BP_DebugCheckpoint"))
	{
		// Debug checkpoints overwrite the position both respawn paths use.
		myCheckpointPosition = other.GetTransform()->GetWorldPosition();
	}
	if (other.IsValid() && other.HasComponent<Korvel::InteractComponent>())
	{
		other.GetComponent<Korvel::InteractComponent>()->Interact(true, true);
	}
}

// Sets the whole velocity to the spring's force along the normalised contact normal and raises the
// fall limit to mySpringMaxFallSpeed. Callers check that aSpring has a SpringComponent. OnGrounded
// then restores jumps and ends any dash; it also replaces a momentum timer below 1.5 with -1, so
// the momentum outlasts the launch only when mySpringMomentumTime is at least 1.5.
void PlayerController::LaunchFromSpring(const Korvel::Actor& aSpring, const Vector3f& aNormal, bool aWithSound)
{
	if (aSpring.HasComponent<Korvel::ShakeComponent>())
	{
		aSpring.GetComponent<Korvel::ShakeComponent>()->AddShake({ 5.0f, 0.5f, 10.0f, 0.5f, 0.1f, 0.5f });
	}
	myVelocity = SafeNormal(aNormal) * aSpring.GetComponent<Korvel::SpringComponent>()->myForce;
	myCurrentMaxFallSpeed = mySpringMaxFallSpeed;
	mySpringMomentumTimer = mySpringMomentumTime;
	OnGrounded();
	if (aWithSound)
	{
		Korvel::AudioManager::Get().PlayOneShot("event:/SpringBounce");
	}
}

// Evaluates springs, damage, interaction, platforms, slopes, dash bonks and wall contact in that
// order, each later step seeing the velocity the earlier ones set.
void PlayerController::OnShapeHit(const Korvel::CollisionEvent_CC_Shape& aEvent)
{
	Korvel::Scene* scene = GetActor().GetScene();
	const Korvel::Actor other = ActorOf(scene, aEvent.actor != nullptr ? Korvel::FromUserData(aEvent.actor->userData) : Korvel::InvalidActorID);
	const Vector3f normal = aEvent.worldNormal;
	Korvel::CharacterControllerComponent* controller = GetCharacterController();
	const bool touchesSides = controller != nullptr && controller->IsTouchingSides();
	const bool grounded = controller != nullptr && controller->IsGrounded();
	const bool touchesCeiling = controller != nullptr && controller->IsTouchingCeiling();

	if (Has<Korvel::SpringComponent>(other))
	{
		const Korvel::SpringComponent& spring = *other.GetComponent<Korvel::SpringComponent>();
		// A spring launches from its top only when the player stands on a nearly flat face (normal
		// y above 0.9), from its bottom on a ceiling contact and from its sides on a side contact,
		// each only if the spring enables that face.
		if ((grounded && normal.y > 0.9f && spring.myTopBounce) || (touchesCeiling && spring.myBottomBounce) || (touchesSides && spring.mySideBounce))
		{
			LaunchFromSpring(other, normal, true);
		}
	}
	// Damage needs the hurting state and an invulnerability timer below zero, which Update runs
	// down through 0.
	if (Has<Korvel::DamageComponent>(other) && other.GetComponent<Korvel::DamageComponent>()->IsHurting() && myInvulnerabilityTimer < 0.0f)
	{
		TakeDamage(other.GetComponent<Korvel::DamageComponent>()->GetDamage(), SafeNormal(normal));
	}
	if (Has<Korvel::InteractComponent>(other))
	{
		other.GetComponent<Korvel::InteractComponent>()->Interact(true, true);
	}
	if (Has<Korvel::MovingPlatformComponent>(other))
	{
		const auto* platform = other.GetComponent<Korvel::MovingPlatformComponent>();
		// The platform's rotation and translation displacement is added to the next Move in
		// Update; touching any other shape clears it.
		myPlatformDisplacement = platform->GetRotationDisplacement() + platform->GetTranslationDisplacement();
	}
	else
	{
		myPlatformDisplacement = {};
	}

	// A surface with normal y between 0.01 and 0.642789, touched away from the sides while falling
	// faster than 201, turns the velocity into a slide at run speed along the normal with its y
	// negated, away from the surface and downward.
	if (normal.y > 0.01f && normal.y < 0.642789f && !touchesSides && myVelocity.y < -201.0f)
	{
		myVelocity = Vector3f{ normal.x, -normal.y, normal.z } * myRunSpeed;
		myIsSliding = true;
	}
	else
	{
		myIsSliding = false;
	}

	if (myIsDashing)
	{
		// A steerable dash into a face with |normal y| at most 0.5 bonks, or relaunches from a
		// spring there without sound; any other dash contact opens the perfect-dash window
		// HandleDash reads.
		if (myIsDashSteerable && std::abs(normal.y) <= 0.5f)
		{
			if (Has<Korvel::SpringComponent>(other))
			{
				LaunchFromSpring(other, normal, false);
			}
			else
			{
				Korvel::AudioManager::Get().PlaySFX("event:/PlayerDashBonk");
				// Dashing along +x gives back (-1, 0, 0), tilted to (-1, 0.5, 0) and normalised to
				// about (-0.89, 0.45, 0) before scaling by myBonkSpeed.
				const Vector3f back = SafeNormal({ -myVelocity.x, 0.0f, -myVelocity.z });
				myVelocity = SafeNormal({ back.x, 0.5f, back.z }) * myBonkSpeed;
				myIsDashing = false;
				myBonkTimer = myBonkStunTime;
				// The shrink flag is cleared so Update shrinks the controller and runs the stun
				// only once the player is back on the ground.
				myIsBonkShrunk = false;
				GameCamera::AddShake({ 20.0f, 1.0f, 20.0f, 0.3f, 0.1f, 0.1f });
			}
			Korvel::VFXManager::Get().PlayEffectAtPosition("Bonk", GetActor().GetTransform()->GetWorldPosition());
			SetAnimTrigger("WallBonk", true);
		}
		else
		{
			myPerfectDashTimer = myPerfectDashWindow;
		}
	}

	// Wall sliding needs a side contact in the air while falling faster than 100; the normal is
	// kept for HandleWallJump, and HandleLedgeGrab runs only while this flag is set.
	if (touchesSides && !grounded && myVelocity.y < -100.0f)
	{
		myIsOnWall = true;
		myWallNormal = normal;
	}
	else
	{
		myIsOnWall = false;
	}
}
