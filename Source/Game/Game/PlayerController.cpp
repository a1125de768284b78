/*
 * Runs the player character each frame: input from the action map and camera becomes a velocity
 * that the physics character controller moves, with jump, double jump, dash, wall jump and ledge
 * grab all working on shared state in myVelocity, the jump counters and a set of countdown timers.
 * OnCreate must run first, since it derives the jump speeds and gravities, creates the fireballs
 * and caches the controller reference. Update keeps a fixed order: respawn, gravity, timers,
 * buffered jump, input, charge, ledge check, Move, then the body pose built from facing, lean and
 * squash. Contact handlers set flags such as myIsOnWall and myIsSliding that the next Update
 * reads.
 */
#include "Game/PlayerController.h"

#include "Game/GameCamera.h"

#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/input/Input.h>
#include <Korvel/input/Window.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/particles/VFXManager.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/ui/TextComponent.h>
#include <Korvel/ui/UITextComponent.h>

#include <Platform/Physics/Actor.h>
#include <Platform/Physics/Scene.h>

#include <algorithm>
#include <cmath>

using Vector3f = CommonUtilities::Vector3<float>;
using Matrix4x4f = CommonUtilities::Matrix4x4<float>;

namespace
{
	constexpr float theThreshold = 0.1f;
	// Layout pixels of the health number: the middle of the lower half of the
	// health plate on "InGame_Canvas" (Tools/ScreenMaker/Canvases), whose
	// centre lies at 0.07 of the screen's width and 0.92 of its height.
	constexpr float theHealthNumberX = 0.07f * Korvel::UITextComponent::LayoutWidth;
	constexpr float theHealthNumberY = (1.0f - 0.895f) * Korvel::UITextComponent::LayoutHeight;

	bool Pressed(std::string_view aAction) { return Korvel::Input::IsActionPressed(aAction, theThreshold, -1.0f); }
	bool Held(std::string_view aAction) { return Korvel::Input::IsActionHeld(aAction, theThreshold, -1.0f); }
	bool Released(std::string_view aAction) { return Korvel::Input::IsActionReleased(aAction, theThreshold, -1.0f); }

	// Rows 0, 1 and 2 serve as right, up and forward in the callers here.
	Vector3f Row(const Matrix4x4f& aMatrix, int aRow) { return { aMatrix(aRow, 0), aMatrix(aRow, 1), aMatrix(aRow, 2) }; }

	// Normalised, or zero for a vector too short to have a direction.
	Vector3f SafeNormal(const Vector3f& aVector)
	{
		const float lengthSqr = aVector.LengthSqr();
		return lengthSqr > 1.1920929e-7f ? aVector / std::sqrt(lengthSqr) : Vector3f();
	}

	// Drops the vertical part before normalising, so a pitched camera or body still gives a
	// full-length ground direction; a straight-up or straight-down vector gives zero.
	Vector3f Flat(const Vector3f& aVector) { return SafeNormal({ aVector.x, 0.0f, aVector.z }); }
}

// Solves constant-gravity motion so the jump peaks at aHeight after aRiseTime: height 200 and rise
// time 0.5 give speed 800 and rise gravity -1600 (800/1600 = 0.5 s, 800²/3200 = 200). Fall gravity
// uses the same height over aFallTime, so the descent can be faster or slower than the ascent.
JumpPhysics DeriveJumpPhysics(float aHeight, float aRiseTime, float aFallTime)
{
	return { 2.0f * aHeight / aRiseTime, -2.0f * aHeight / (aRiseTime * aRiseTime), -2.0f * aHeight / (aFallTime * aFallTime) };
}

// Casts one ray against static and dynamic shapes and appends its touches to aHits without
// clearing it; returns false when the scene has no physics or nothing was hit. Each hit records
// position, normal, distance and the actor ID from the shape's user data, or -1 when the shape has
// no actor.
bool RaycastAll(const Korvel::Scene& aScene, const Vector3f& aOrigin, const Vector3f& aDirection, float aDistance, std::vector<RaycastAllHit>& aHits)
{
	const Korvel::PhysicsScene* physics = aScene.GetPhysicsScene();
	if (physics == nullptr || physics->GetScene() == nullptr)
	{
		return false;
	}
	// The two-entry buffer caps the recorded touches at two, which is all HandleLedgeGrab needs to
	// tell one hit from several.
	Phys::RaycastHit touches[2];
	Phys::RaycastBuffer buffer(touches, 2);
	Phys::QueryFilterData filter;
	filter.flags = Phys::QueryFlag::Static | Phys::QueryFlag::Dynamic;
	physics->GetScene()->Raycast({ aOrigin.x, aOrigin.y, aOrigin.z }, { aDirection.x, aDirection.y, aDirection.z }, aDistance, buffer,
		Phys::HitFlag::Position | Phys::HitFlag::Normal, filter);
	if (!buffer.HasAnyHits())
	{
		return false;
	}
	for (uint32_t i = 0; i < buffer.nbTouches; ++i)
	{
		const Phys::RaycastHit& hit = buffer.touches[i];
		aHits.push_back({ { hit.position.x, hit.position.y, hit.position.z }, { hit.normal.x, hit.normal.y, hit.normal.z }, hit.distance,
			hit.actor != nullptr ? static_cast<int>(Korvel::FromUserData(hit.actor->userData)) : -1 });
	}
	return true;
}

// Derives both jump tables from the tunables, so changed heights or times take effect only through
// this call. It also adds the health text, builds the fireball pool and caches the controller
// reference GetCharacterController reads. L_Level_01_Level and L_PhysicsGym_Level start with the
// fireball locked until the scroll in OnTrigger unlocks it.
void PlayerController::OnCreate()
{
	const JumpPhysics first = DeriveJumpPhysics(myJumpHeight, myJumpRiseTime, myJumpFallTime);
	// The double jump shares rise and fall times with the first jump; only its height differs.
	const JumpPhysics second = DeriveJumpPhysics(myDoubleJumpHeight, myJumpRiseTime, myJumpFallTime);
	myJumpSpeed = first.speed;
	myJumpRiseGravity = first.riseGravity;
	myJumpFallGravity = first.fallGravity;
	myDoubleJumpSpeed = second.speed;
	myDoubleJumpRiseGravity = second.riseGravity;
	myDoubleJumpFallGravity = second.fallGravity;

	const Korvel::Actor owner = GetActor();
	auto* text = owner.AddComponent<Korvel::TextComponent>("PlayerHealth");
	// On the in-game canvas's health plate, below its "Health" label, laid
	// out as the canvas's texts are.
	text->GetText().SetLayoutSize({ Korvel::UITextComponent::LayoutWidth, Korvel::UITextComponent::LayoutHeight });
	text->GetText().SetAnchor({ 0.5f, 0.5f });
	text->GetText().SetPosition(theHealthNumberX, theHealthNumberY);
	text->GetText().SetColor({ 1.0f, 1.0f, 1.0f, 1.0f });
	CreateFireballs();

	// The text and the fireballs went into pools of the scene; this component
	// may have moved meanwhile, but these writes reach the live one because
	// the pool hands OnCreate the component it keeps (ours is the caller).
	myController = Korvel::ComponentRef<Korvel::CharacterControllerComponent>(owner);
	// Health and charge start full; RefreshHealthText writes the number only if it differs from
	// the last one shown.
	myHealth = myMaxHealth;
	myChargeTimer = myChargeTime;
	RefreshHealthText();
	const std::string& level = owner.GetScene()->GetName();
	if (level == "L_Level_01_Level" || level == "L_PhysicsGym_Level")
	{
		myIsFireballUnlocked = false;
	}
}

void PlayerController::SetAnimBool(const char* aName, bool aValue)
{
	if (GetActor().HasComponent<Korvel::StateMachineComponent>())
	{
		GetActor().GetComponent<Korvel::StateMachineComponent>()->SetBool(aName, aValue);
	}
}

void PlayerController::SetAnimTrigger(const char* aName, bool aValue)
{
	if (GetActor().HasComponent<Korvel::StateMachineComponent>())
	{
		GetActor().GetComponent<Korvel::StateMachineComponent>()->SetTrigger(aName, aValue);
	}
}

// Returns null once the cached reference is no longer valid; callers check for null instead of
// asking the actor.
Korvel::CharacterControllerComponent* PlayerController::GetCharacterController() const
{
	return myController.IsValid() ? myController.Get() : nullptr;
}

void PlayerController::ResizeController(float aHeight)
{
	if (auto* controller = GetCharacterController())
	{
		controller->GetController().Resize(aHeight);
	}
}

// Effects spawn 20 above the controller's foot position; without a controller none is played.
void PlayerController::PlayEffectAtFeet(std::string_view aEffect)
{
	if (auto* controller = GetCharacterController())
	{
		Vector3f feet = controller->GetController().GetFootPosition();
		feet.y += 20.0f;
		Korvel::VFXManager::Get().PlayEffectAtPosition(aEffect, feet);
	}
}

// Both axes are flattened onto the ground, so looking up or down does not slow movement; a camera
// facing straight down gives a zero forward.
void PlayerController::GetCameraBasis(Vector3f& aRight, Vector3f& aForward) const
{
	const Matrix4x4f camera = GameCamera::GetActiveTransform();
	aForward = Flat(Row(camera, 2));
	aRight = Flat(Row(camera, 0));
}

void PlayerController::Update(float aDeltaTime)
{
	const float dt = aDeltaTime;
	// While the camera rail plays, the whole update, gravity and Move included, is skipped and the
	// player stays where it is.
	if (GameCamera::IsRailPlaying())
	{
		return;
	}

	// The FOV offset set by HandleDash is cleared myFovResetDelay after the dash ends; each
	// dashing frame rearms the delay.
	if (myIsDashing)
	{
		myFovResetTimer = myFovResetDelay;
	}
	else if (myFovResetTimer > 0.0f)
	{
		myFovResetTimer -= dt;
		if (myFovResetTimer <= 0.0f)
		{
			GameCamera::SetFovOffset(0.0f, 8.0f);
		}
	}

	// The health text is refreshed before the early return so a respawn's restored health shows on
	// that frame.
	const bool respawned = UpdateDeathAndRespawn(dt);
	RefreshHealthText();
	if (respawned)
	{
		return;
	}

	SetAnimBool("isOnWall", myIsOnWall);
	SetAnimBool("IsDashing", myIsDashing);

	if (myIsMouseLookEnabled)
	{
		const CommonUtilities::Vector2<int> mouse = Korvel::Input::GetMouseDelta();
		// Stick input is scaled by 120 per second and dt, mouse deltas by 0.2 per pixel without
		// dt.
		const float yaw = Korvel::Input::GetActionValue("LookRight") * 120.0f * dt + static_cast<float>(mouse.x) * 0.2f;
		const float pitch = Korvel::Input::GetActionValue("LookUp") * 120.0f * dt + static_cast<float>(mouse.y) * 0.2f;
		if (Korvel::GetMainCameraActor().IsValid())
		{
			GameCamera::AddOrbitInput(yaw, pitch);
		}
	}
	else if (Korvel::GetWindow() != nullptr)
	{
		Korvel::SetRelativeMouseMode(false);
	}

	UpdateFireballs(dt);

	Korvel::CharacterControllerComponent* controller = GetCharacterController();
	// Sliding counts as airborne, so gravity keeps acting and there is no ground snap on the
	// slide.
	const bool grounded = controller != nullptr && controller->IsGrounded() && !myIsSliding;
	SetAnimBool("IsGrounded", grounded);
	SetAnimBool("isAirborne", !grounded);

	UpdateSquashAndStretch(dt, grounded);
	UpdateRunDust(dt, grounded);

	if (!grounded && myVelocity.y < 0.0f)
	{
		SetAnimBool("isRising", false);
		SetAnimBool("IsFalling", true);
		if (controller == nullptr || !controller->IsTouchingSides())
		{
			myIsOnWall = false;
		}
	}
	else
	{
		SetAnimBool("IsFalling", false);
		if (myVelocity.y > 0.0f)
		{
			SetAnimBool("isRising", true);
		}
	}

	// The poof plays only on the first grounded frame; HardLanding fires when the lowest fall
	// speed came within 10 of myMaxFallSpeed, so a limit of -2000 triggers it from below -1990.
	if (grounded && myVelocity.y <= 0.0f)
	{
		if (!myIsOnGround)
		{
			PlayEffectAtFeet("LandingPoof");
		}
		if (myLowestFallSpeed < myMaxFallSpeed + 10.0f)
		{
			SetAnimTrigger("HardLanding", true);
		}
		myLowestFallSpeed = myGroundStickSpeed;
		// While grounded the vertical speed is held at myGroundStickSpeed and the lowest fall
		// speed resets to it.
		myVelocity.y = myGroundStickSpeed;
		OnGrounded();
	}
	else
	{
		SetRunDust(false);
		// After leaving the ground the first jump stays available until myCoyoteTimer runs out;
		// then, if no jump was taken, one counts as used and platform carry stops.
		if (myCoyoteTimer > 0.0f)
		{
			myCoyoteTimer -= dt;
			if (myCoyoteTimer <= 0.0f)
			{
				if (myJumpCount == 0)
				{
					myJumpCount = 1;
				}
				myIsOnGround = false;
				myPlatformDisplacement = {};
			}
		}
		const bool falling = myVelocity.y < 0.0f;
		// From the second jump on, the double-jump gravities apply.
		float gravity = myJumpCount >= 2 ? (falling ? myDoubleJumpFallGravity : myDoubleJumpRiseGravity) : (falling ? myJumpFallGravity : myJumpRiseGravity);
		float limitFactor = 1.0f;
		if (myIsOnWall)
		{
			gravity *= myWallSlideGravityFactor;
			limitFactor = 0.25f;
		}
		if (myIsDashing)
		{
			limitFactor = 0.5f;
		}
		if (myVelocity.y > 0.0f && controller != nullptr && controller->IsTouchingCeiling())
		{
			myVelocity.y = 0.0f;
		}
		// Fall speed is bounded from below by the scaled limit: with myCurrentMaxFallSpeed -2000 a
		// wall slide stops at -500 and a dash at -1000.
		myVelocity.y = std::max(myVelocity.y + gravity * dt, limitFactor * myCurrentMaxFallSpeed);
	}

	// These timers run down through 0, not to it: whole frames can land on
	// 0 exactly (a second of half-second frames), and the respawn, the
	// hurt box and the perfect dash wait for their timers to fall below it.
	if (myRespawnTimer >= 0.0f)
	{
		myRespawnTimer -= dt;
	}

	// A bonk's stun counts down only once the player is back on the ground.
	if (myBonkTimer > 0.0f && (myIsOnGround || myIsBonkShrunk))
	{
		ResizeController(50.0f);
		myBonkTimer -= dt;
		myIsBonkShrunk = true;
	}

	for (float* timer : { &myJumpBufferTimer, &myPerfectDashTimer, &myInvulnerabilityTimer })
	{
		if (*timer >= 0.0f)
		{
			*timer -= dt;
		}
	}

	// Positive values count down; a value in (-0.1, 0] gets 1 added, and below -0.1, such as the
	// -1 set by OnGrounded or HandleDash, the fall limit returns to myMaxFallSpeed.
	if (mySpringMomentumTimer > 0.0f)
	{
		mySpringMomentumTimer -= dt;
	}
	else if (mySpringMomentumTimer > -0.1f)
	{
		mySpringMomentumTimer += 1.0f;
	}
	else
	{
		myCurrentMaxFallSpeed = myMaxFallSpeed;
	}

	// Pressing Jump in HandleJump only sets the buffer, so the jump itself fires here on a later
	// frame while coyote time remains or jumps are left. A falling speed is replaced, an upward
	// one added to; myJumpMultiplier is 0.5 if Jump was released meanwhile.
	if (myJumpBufferTimer > 0.0f && (myCoyoteTimer > 0.0f || myJumpCount < myMaxJumps))
	{
		const float speed = myJumpMultiplier * (myJumpCount == 0 ? myJumpSpeed : myDoubleJumpSpeed);
		if (myVelocity.y < 0.0f)
		{
			myVelocity.y = speed;
		}
		else
		{
			myVelocity.y += speed;
		}
		myCoyoteTimer = 0.0f;
		myJumpBufferTimer = 0.0f;
		SetAnimTrigger("Jump", true);
		++myJumpCount;
	}

	// Input is ignored while the death timer is at or above zero, that is while dead and waiting
	// to respawn.
	if (myRespawnTimer < 0.0f)
	{
		HandleJump(dt);
	}

	// myIsLedgeDetected is set by HandleLedgeGrab later in the frame, so the grab is acted on in
	// the next Update, whose buffered full jump then fires one frame after that.
	if (myIsLedgeDetected && GetActor().HasComponent<Korvel::CharacterControllerComponent>())
	{
		SetAnimTrigger("onLedge", true);
		Korvel::AudioManager::Get().PlaySFX("event:/PlayerLedgeGrab");
		myJumpBufferTimer = myJumpBufferTime;
		myJumpMultiplier = 1.0f;
		myIsOnWall = false;
		myIsLedgeDetected = false;
	}

	UpdateCharge(dt);

	// The controller is fetched again before Move; myPlatformDisplacement is added as it is, not
	// multiplied by dt.
	if ((controller = GetCharacterController()) != nullptr)
	{
		HandleLedgeGrab();
		controller = GetCharacterController();
		controller->Move(myVelocity * dt + myPlatformDisplacement, 0.001f, dt);
	}

	// Records the lowest vertical speed below the stick speed for the hard-landing and squash
	// checks.
	if (myVelocity.y < myGroundStickSpeed)
	{
		myLowestFallSpeed = myVelocity.y;
	}

	UpdateBodyPose(dt);
	RefreshHealthText();
}

void PlayerController::RefreshHealthText()
{
	// Rewrites the text only when health changed since the last write.
	if (myShownHealth == myHealth || !GetActor().HasComponent<Korvel::TextComponent>())
	{
		return;
	}
	myShownHealth = myHealth;
	GetActor().GetComponent<Korvel::TextComponent>()->GetText().SetText(std::to_string(myHealth));
}

void PlayerController::HandleJump(float aDeltaTime)
{
	const float dt = aDeltaTime;
	Korvel::CharacterControllerComponent* controller = GetCharacterController();
	// While bonk-stunned neither Jump nor Dash does anything. Jump during a dash first runs the
	// dash jump and then still goes through the wall jump or the buffered jump below.
	if (Pressed("Jump") && myBonkTimer <= 0.0f)
	{
		if (myIsDashing)
		{
			DashJump();
		}
		if (myIsOnWall)
		{
			HandleWallJump();
		}
		else
		{
			myJumpBufferTimer = myJumpBufferTime;
			myJumpMultiplier = 1.0f;
			// The buffer is set whether or not jumps remain; the puff and sound play only for the
			// first and second jump.
			if (myJumpCount < myMaxJumps)
			{
				if (myJumpCount == 0)
				{
					PlayEffectAtFeet("JumpPoof");
					Korvel::AudioManager::Get().PlaySFX("event:/PlayerJump");
				}
				else if (myJumpCount == 1)
				{
					PlayEffectAtFeet("SecondJump");
					Korvel::AudioManager::Get().PlaySFX("event:/PlayerDoubleJump");
				}
			}
		}
	}
	if (Pressed("Dash") && myBonkTimer <= 0.0f)
	{
		if (!myIsDashing)
		{
			HandleDash();
		}
		else
		{
			DashJump();
		}
	}
	// Releasing Jump halves upward speed for a variable jump height and makes a still-buffered
	// jump half strength.
	if (Released("Jump"))
	{
		if (myVelocity.y > 0.0f)
		{
			myVelocity.y *= 0.5f;
		}
		myJumpMultiplier = 0.5f;
	}

	float forward = 0.0f;
	float right = 0.0f;
	if (myBonkTimer <= 0.0f)
	{
		forward = Korvel::Input::GetActionValue("MoveForward");
		right = Korvel::Input::GetActionValue("MoveRight");
	}
	if (myIsDashing && myIsDashSteerable)
	{
		forward = 0.0f;
	}

	Vector3f cameraRight;
	Vector3f cameraForward;
	GetCameraBasis(cameraRight, cameraForward);
	Vector3f direction = cameraRight * right + cameraForward * forward;
	const float length = direction.Length();
	// Input longer than 1, such as a diagonal on keys, is normalised; between 0.1 and 1 the analog
	// magnitude is kept.
	if (length >= 1.0f)
	{
		if (controller != nullptr && controller->IsGrounded())
		{
			SetAnimBool("IsRunning", true);
		}
		direction = direction / length;
	}
	else if (length < 0.1f)
	{
		SetAnimBool("IsRunning", false);
	}

	float targetX = direction.x * myRunSpeed;
	float targetZ = direction.z * myRunSpeed;

	// Steering takes sideways input at twice the run speed along the body's right, while the
	// current speed along the body's forward is kept.
	if (myIsDashing && myIsDashSteerable)
	{
		const Matrix4x4f& local = GetActor().GetTransform()->GetLocalMatrix();
		const Vector3f bodyForward = Flat(Row(local, 2));
		const Vector3f bodyRight = Flat(Row(local, 0));
		const float side = direction.Dot(bodyRight) * 2.0f * myRunSpeed;
		const float along = myVelocity.x * bodyForward.x + myVelocity.z * bodyForward.z;
		targetX = bodyRight.x * side + bodyForward.x * along;
		targetZ = bodyRight.z * side + bodyForward.z * along;
	}

	const float inputSqr = direction.LengthSqr();
	// During spring momentum, input pushes the current horizontal speed instead of replacing it,
	// capped at the larger of run speed and current speed, so steering can turn but not speed up
	// past the launch; without input the momentum is kept.
	if (mySpringMomentumTimer > 0.0f)
	{
		if (inputSqr > 0.01f)
		{
			float nx = myVelocity.x + direction.x * myRunSpeed * dt * 100.0f;
			float nz = myVelocity.z + direction.z * myRunSpeed * dt * 100.0f;
			const float cap = std::max(myRunSpeed, std::sqrt(myVelocity.x * myVelocity.x + myVelocity.z * myVelocity.z));
			const float nLength = std::sqrt(nx * nx + nz * nz);
			if (nLength > cap)
			{
				nx = nx / nLength * cap;
				nz = nz / nLength * cap;
			}
			targetX = nx;
			targetZ = nz;
		}
		else
		{
			targetX = myVelocity.x;
			targetZ = myVelocity.z;
		}
	}

	float smoothing = myIsOnGround ? myGroundAccelerationTime : myAirAccelerationTime;
	if (inputSqr < 0.01f)
	{
		smoothing = myIsOnGround ? myGroundDecelerationTime : myAirDecelerationTime;
	}
	smoothing = std::max(smoothing, 0.001f);
	// Frame-rate-independent exponential approach: with dt 0.016 and smoothing 0.1, k is about
	// 0.148, the share of the gap closed this frame; the 0.001 floor keeps the division finite.
	const float k = 1.0f - std::exp(-dt / smoothing);
	myVelocity.x += (targetX - myVelocity.x) * k;
	myVelocity.z += (targetZ - myVelocity.z) * k;

	// The walk loop plays only for near-full input on the ground.
	if (controller != nullptr && controller->IsGrounded() && inputSqr > 0.9f)
	{
		Korvel::AudioManager::Get().PlaySFX("event:/PlayerWalk");
	}
	else
	{
		Korvel::AudioManager::Get().StopSFX("event:/PlayerWalk");
	}

	Vector3f facing = direction;
	// Aiming turns the body toward the camera's forward instead of the movement direction.
	if (Held("Aim"))
	{
		facing = Row(GameCamera::GetActiveTransform(), 2);
	}
	UpdateFacing(dt, facing);
}

// Starts a dash along the camera-relative input, or the body's forward when input is weak, lifted
// by myDashUp and normalised. Inside the perfect window opened by a contact during the previous
// dash the speed is scaled by myPerfectDashFactor. The dash restores all jumps and cancels spring
// momentum; OnGrounded ends it and resizes the controller back to 50.
void PlayerController::HandleDash()
{
	myIsDashSteerable = true;
	float factor = 1.0f;
	if (myPerfectDashTimer >= 0.0f)
	{
		Korvel::VFXManager::Get().PlayAttachedEffect("PerfectDash", Korvel::ComponentRef<Korvel::TransformComponent>(GetActor()));
		Korvel::AudioManager::Get().PlaySFX("event:/PlayerDashPerfect");
		factor = myPerfectDashFactor;
	}
	else
	{
		Korvel::AudioManager::Get().PlaySFX("event:/PlayerDash");
		Korvel::VFXManager::Get().PlayEffectAtTransform("Dash", GetActor().GetTransform()->GetLocalMatrix());
	}
	GameCamera::SetFovOffset(10.0f, 15.0f);
	ResizeController(5.0f);

	Vector3f cameraRight;
	Vector3f cameraForward;
	GetCameraBasis(cameraRight, cameraForward);
	Vector3f direction = cameraRight * Korvel::Input::GetActionValue("MoveRight") + cameraForward * Korvel::Input::GetActionValue("MoveForward");
	// A squared length below 0.5 is input under about 0.71 of full.
	if (direction.LengthSqr() < 0.5f)
	{
		direction = GetActor().GetTransform()->GetForward();
	}
	direction.y = myDashUp;
	direction = SafeNormal(direction);

	myVelocity = direction * myDashSpeed * factor;
	myIsDashing = true;
	myJumpCount = 0;
	SetAnimTrigger("StartDash", true);
	mySpringMomentumTimer = -1.0f;
}

// One dash jump per dash: the first call clears myIsDashSteerable, which also ends dash steering.
// Horizontal speed drops to a tenth and vertical speed becomes the jump speed times
// myDashJumpFactor; the buffered jump set here can add to it on the next frame.
void PlayerController::DashJump()
{
	if (!myIsDashSteerable)
	{
		return;
	}
	myJumpBufferTimer = myJumpBufferTime;
	myJumpMultiplier = 1.0f;
	myVelocity.x *= 0.1f;
	myVelocity.z *= 0.1f;
	myIsDashSteerable = false;
	myVelocity.y = myJumpSpeed * myDashJumpFactor;
}

// Resets what a landing restores: jumps, coyote time, and dash state with the controller back at
// size 50; a spring momentum timer below 1.5 is cancelled to -1.
void PlayerController::OnGrounded()
{
	myIsDashSteerable = false;
	myIsOnGround = true;
	if (myIsDashing)
	{
		myIsDashing = false;
		ResizeController(50.0f);
	}
	myCoyoteTimer = myCoyoteTime;
	myJumpCount = 0;
	if (mySpringMomentumTimer < 1.5f)
	{
		mySpringMomentumTimer = -1.0f;
	}
}

void PlayerController::HandleWallJump()
{
	myJumpMultiplier = 1.0f;
	SetAnimTrigger("Jump", true);
	Korvel::AudioManager::Get().PlaySFX("event:/PlayerWallJump");
	Vector3f normal = SafeNormal(myWallNormal);
	// A wall normal (1, 0, 0) with myWallJumpUp 1 gives about (0.71, 0.71, 0), then scaled by the
	// jump speed and myWallJumpSpeedFactor; clearing buffer and coyote keeps an ordinary jump from
	// following.
	normal.y = myWallJumpUp;
	normal = SafeNormal(normal);
	myVelocity = normal * myJumpSpeed * myWallJumpSpeedFactor;
	myCoyoteTimer = 0.0f;
	myJumpBufferTimer = 0.0f;
	myIsOnWall = false;
}

// Detects a ledge while on a wall: the ray 300 along up plus forward must hit but record fewer
// than two touches, and the flatter ray 200 along up plus twice forward must record at least two.
void PlayerController::HandleLedgeGrab()
{
	if (!myIsOnWall)
	{
		return;
	}
	Korvel::Actor owner = GetActor();
	const Matrix4x4f& world = owner.GetTransform()->GetWorldMatrix();
	const Vector3f up = Row(world, 1);
	const Vector3f forward = Row(world, 2);
	const Vector3f upForward = SafeNormal(up + forward);
	const Vector3f upFarForward = SafeNormal(up + forward * 2.0f);
	const Vector3f origin = owner.GetTransform()->GetWorldPosition();

	std::vector<RaycastAllHit> hits;
	if (!RaycastAll(*owner.GetScene(), origin, upForward, 300.0f, hits) || hits.size() >= 2)
	{
		return;
	}
	hits.clear();
	if (!RaycastAll(*owner.GetScene(), origin, upFarForward, 200.0f, hits) || hits.size() < 2)
	{
		return;
	}
	myIsLedgeDetected = true;
	SetAnimTrigger("onLedge", true);
}

void PlayerController::SetRunDust(bool aEmitting)
{
	if (GetActor().HasComponent<Korvel::ParticleSystemComponent>())
	{
		GetActor().GetComponent<Korvel::ParticleSystemComponent>()->SetEmitting("Run", aEmitting);
	}
}

void PlayerController::UpdateRunDust(float aDeltaTime, bool aGrounded)
{
	if (!GetActor().HasComponent<Korvel::ParticleSystemComponent>())
	{
		return;
	}
	auto* particles = GetActor().GetComponent<Korvel::ParticleSystemComponent>();
	// Dust restarts at the feet on the landing frame; the latch keeps last frame's grounded state.
	if (aGrounded && !myRunDustLatch)
	{
		if (Korvel::ParticleSystem* run = particles->FindParticleSystem("Run"); run != nullptr && GetCharacterController() != nullptr)
		{
			run->SetPosition(GetCharacterController()->GetController().GetFootPosition());
		}
		particles->SetEmitting("Run", true);
	}
	myRunDustLatch = aGrounded;
	// Standing still raises no dust, whichever way the player last ran.
	if (std::abs(myVelocity.x) * aDeltaTime < 0.1f && std::abs(myVelocity.z) * aDeltaTime < 0.1f)
	{
		particles->SetEmitting("Run", false);
	}
	else if (aGrounded)
	{
		particles->SetEmitting("Run", true);
	}
}

// Turns the body toward aDirection by a linear blend of dt times myTurnSpeed, and while dashing
// faces the horizontal velocity and tilts toward 1.0471976 radians (60 degrees); with no direction
// it only eases the tilt back to zero.
void PlayerController::UpdateFacing(float aDeltaTime, Vector3f aDirection)
{
	float pitchTarget = 0.0f;
	if (myIsDashing)
	{
		pitchTarget = 1.0471976f;
		if (myVelocity.x * myVelocity.x + myVelocity.z * myVelocity.z > 0.01f)
		{
			aDirection = SafeNormal({ myVelocity.x, 0.0f, myVelocity.z });
		}
	}
	Korvel::TransformComponent* transform = GetActor().GetTransform();
	const Vector3f forward = Flat(transform->GetForward());
	if (aDirection.LengthSqr() > 0.01f)
	{
		const float blend = aDeltaTime * myTurnSpeed;
		const Vector3f heading = forward + (aDirection - forward) * blend;
		myDashPitch += (pitchTarget - myDashPitch) * blend;
		// Only pitch and yaw are written; atan2(x, z) gives yaw 0 for +z.
		transform->SetWorldRotationEuler({ myDashPitch, std::atan2(heading.x, heading.z), 0.0f });
	}
	else if (!myIsDashing && myDashPitch > 0.001f)
	{
		myDashPitch += (0.0f - myDashPitch) * aDeltaTime * myTurnSpeed;
		transform->SetWorldRotationEuler({ myDashPitch, std::atan2(forward.x, forward.z), 0.0f });
	}
}

// Airborne, the target stretch grows with vertical speed: 1000 gives the 0.4 cap, height 1.4 and
// width 0.8. Landing after a fall faster than 500 snaps to 0.6 by 1.4 and eases back; dashing
// snaps to 1.
void PlayerController::UpdateSquashAndStretch(float aDeltaTime, bool aGrounded)
{
	float verticalTarget = 1.0f;
	float horizontalTarget = 1.0f;
	if (!aGrounded)
	{
		const float stretch = std::clamp(std::abs(myVelocity.y) / 2500.0f, 0.0f, 0.4f);
		verticalTarget = 1.0f + stretch;
		horizontalTarget = 1.0f - stretch / 2.0f;
	}
	else if (!myWasGrounded && myLowestFallSpeed < -500.0f)
	{
		myVerticalScale = 0.6f;
		myHorizontalScale = 1.4f;
	}
	if (myIsDashing)
	{
		myVerticalScale = 1.0f;
		myHorizontalScale = 1.0f;
	}
	// 1 - exp(-15 dt) is about 0.21 at dt 0.016 and keeps the easing independent of frame rate.
	const float ease = 1.0f - std::exp(-15.0f * aDeltaTime);
	myVerticalScale += (verticalTarget - myVerticalScale) * ease;
	myHorizontalScale += (horizontalTarget - myHorizontalScale) * ease;
	myWasGrounded = aGrounded;
}

// Rebuilds the local matrix each frame from scale, a roll lean, and yaw from the heading, with the
// world position as translation. The lean follows the turn rate: the angle between last and
// current heading in degrees per second times -0.05, clamped to ±25; 2 degrees in 0.02 s is 100
// per second, a target of -5 times side.
void PlayerController::UpdateBodyPose(float aDeltaTime)
{
	Korvel::TransformComponent* transform = GetActor().GetTransform();
	const Matrix4x4f& local = transform->GetLocalMatrix();
	Vector3f facing{ local(2, 0), 0.0f, local(2, 2) };
	// A facing with a near-zero horizontal part falls back to the last one.
	if (facing.x * facing.x + facing.z * facing.z < 0.001f)
	{
		facing = myLastFacing;
	}
	Vector3f heading = SafeNormal(facing);
	if (heading.LengthSqr() == 0.0f)
	{
		// Neither the body nor the last frame has a heading: face +z.
		heading = { 0.0f, 0.0f, 1.0f };
	}
	// The first frame has no previous facing: nothing has turned yet.
	const Vector3f previous = myLastFacing.LengthSqr() > 0.0f ? myLastFacing : heading;
	// Side is the sign of the 2D cross product: +1 for one turning direction, -1 for the other and
	// for no turn.
	const float side = previous.z * heading.x - previous.x * heading.z > 0.0f ? 1.0f : -1.0f;
	const float cosine = std::clamp(heading.Dot(previous), -1.0f, 1.0f);
	// A zero time step turns nothing: the lean keeps its value rather than
	// dividing by zero.
	if (aDeltaTime > 0.0f)
	{
		const float leanTarget = std::clamp(std::acos(cosine) * 57.29578f * side / aDeltaTime * -0.05f, -25.0f, 25.0f);
		myLeanAngle += (leanTarget - myLeanAngle) * (1.0f - std::exp(-10.0f * aDeltaTime));
	}
	myLastFacing = heading;

	const float yaw = std::atan2(heading.x, heading.z);
	const float lean = myLeanAngle * 0.017453292f;
	Matrix4x4f scale = Matrix4x4f::CreateScale({ myHorizontalScale, myVerticalScale, myHorizontalScale });
	Matrix4x4f roll;
	roll(0, 0) = std::cos(lean);
	roll(0, 1) = std::sin(lean);
	roll(1, 0) = -std::sin(lean);
	roll(1, 1) = std::cos(lean);
	Matrix4x4f turn;
	turn(0, 0) = std::cos(yaw);
	turn(0, 2) = -std::sin(yaw);
	turn(2, 0) = std::sin(yaw);
	turn(2, 2) = std::cos(yaw);
	Matrix4x4f pose = scale * roll * turn;
	pose.SetTranslation(transform->GetWorldPosition());
	transform->SetLocalMatrix(pose);
}
