#pragma once
// The player character's controller: camera-relative running, jumps with
// heights and times turned into speeds and gravities, coyote time and a jump
// buffer, dashes, wall slides and wall jumps, the ledge probe, the body's
// facing, lean and squash, and (PlayerAbilities.cpp) fireballs, damage,
// death and respawn and what the level does to the player on contact.
#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/ComponentRef.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <memory>
#include <string_view>
#include <vector>

namespace Korvel
{
	class CharacterControllerComponent;
	class Scene;
	struct CollisionTriggerEvent;
	struct CollisionEvent_CC_Shape;
	struct CollisionEvent_CC_CC;
}

// One touching hit of RaycastAll.
struct RaycastAllHit
{
	CommonUtilities::Vector3<float> position;
	CommonUtilities::Vector3<float> normal;
	float distance = 0.0f;
	int actorID = -1;
};

// One ray over the scene's physics scene with room for two touching hits
// (a multi-hit query: every hit touches). Appends the touching hits and
// returns true when the ray hit anything; false without a physics scene.
bool RaycastAll(const Korvel::Scene& aScene, const CommonUtilities::Vector3<float>& aOrigin, const CommonUtilities::Vector3<float>& aDirection,
	float aDistance, std::vector<RaycastAllHit>& aHits);

// The jump speed and the two gravities of an apex height reached in aRiseTime
// and fallen from in aFallTime.
struct JumpPhysics
{
	float speed = 0.0f;
	float riseGravity = 0.0f;
	float fallGravity = 0.0f;
};
JumpPhysics DeriveJumpPhysics(float aHeight, float aRiseTime, float aFallTime);

class PlayerController : public Korvel::Component
{
public:
	struct Fireball
	{
		bool isHit = false;
		float lifetime = 0.0f;
		Korvel::Actor actor;
		float launchSpeed = 0.0f;
		float riseGravity = 0.0f;
		float fallGravity = 0.0f;
		CommonUtilities::Vector3<float> velocity;
		CommonUtilities::Vector3<float> lastPosition;
	};

	PlayerController() = default;
	PlayerController(PlayerController&&) noexcept = default;
	PlayerController& operator=(PlayerController&&) noexcept = default;
	~PlayerController() override = default;

	void Update(float aDeltaTime) override;
	void OnCreate() override;
	void OnStart() override;
	const char* GetName() const override { return "PlayerController"; }

	void SetAnimBool(const char* aName, bool aValue);
	void SetAnimTrigger(const char* aName, bool aValue);

	void HandleJump(float aDeltaTime);
	void UpdateFacing(float aDeltaTime, CommonUtilities::Vector3<float> aDirection);
	void HandleDash();
	void DashJump();
	void OnGrounded();
	void HandleWallJump();
	void HandleLedgeGrab();
	void PlayEffectAtFeet(std::string_view aEffect);

	// Abilities, damage and respawn.
	void TakeDamage(int aAmount, const CommonUtilities::Vector3<float>& aDirection);
	void OnTrigger(const Korvel::CollisionTriggerEvent& aEvent);
	void OnShapeHit(const Korvel::CollisionEvent_CC_Shape& aEvent);
	void CreateFireballs();
	void ThrowFireball();
	void UpdateFireballs(float aDeltaTime);
	void RespawnAtNearestCheckpoint();

	// What tests and the script nodes read.
	int GetHealth() const { return myHealth; }
	int GetMaxHealth() const { return myMaxHealth; }
	bool IsOnGround() const { return myIsOnGround; }
	bool IsDashing() const { return myIsDashing; }
	bool IsOnWall() const { return myIsOnWall; }
	bool IsSliding() const { return myIsSliding; }
	bool IsMouseLookEnabled() const { return myIsMouseLookEnabled; }
	void SetMouseLookEnabled(bool aEnabled) { myIsMouseLookEnabled = aEnabled; }
	bool IsFireballUnlocked() const { return myIsFireballUnlocked; }
	int GetJumpCount() const { return myJumpCount; }
	const CommonUtilities::Vector3<float>& GetVelocity() const { return myVelocity; }
	void SetVelocity(const CommonUtilities::Vector3<float>& aVelocity) { myVelocity = aVelocity; }
	float GetJumpSpeed() const { return myJumpSpeed; }
	float GetJumpRiseGravity() const { return myJumpRiseGravity; }
	float GetJumpFallGravity() const { return myJumpFallGravity; }
	float GetDoubleJumpSpeed() const { return myDoubleJumpSpeed; }
	float GetDoubleJumpRiseGravity() const { return myDoubleJumpRiseGravity; }
	float GetDoubleJumpFallGravity() const { return myDoubleJumpFallGravity; }
	float GetVerticalScale() const { return myVerticalScale; }
	float GetHorizontalScale() const { return myHorizontalScale; }
	float GetLeanAngle() const { return myLeanAngle; }
	const CommonUtilities::Vector3<float>& GetLastFacing() const { return myLastFacing; }
	float GetInvulnerabilityTimer() const { return myInvulnerabilityTimer; }
	float GetRespawnTimer() const { return myRespawnTimer; }
	float GetBonkTimer() const { return myBonkTimer; }
	float GetCurrentMaxFallSpeed() const { return myCurrentMaxFallSpeed; }
	const CommonUtilities::Vector3<float>& GetPlatformDisplacement() const { return myPlatformDisplacement; }
	void SetCheckpointPosition(const CommonUtilities::Vector3<float>& aPosition) { myCheckpointPosition = aPosition; }
	const std::vector<Fireball>& GetFireballs() const { return myFireballs; }

private:
	void UpdateSquashAndStretch(float aDeltaTime, bool aGrounded);
	void UpdateBodyPose(float aDeltaTime);
	void UpdateRunDust(float aDeltaTime, bool aGrounded);
	void SetRunDust(bool aEmitting);
	// Steps 3 of the frame: death wait, fade and respawn. True when a pending
	// respawn was carried out and the frame ends.
	bool UpdateDeathAndRespawn(float aDeltaTime);
	void UpdateCharge(float aDeltaTime);
	// The "PlayerHealth" text follows the health.
	void RefreshHealthText();
	// Right and forward of the active camera, flattened and normalised.
	void GetCameraBasis(CommonUtilities::Vector3<float>& aRight, CommonUtilities::Vector3<float>& aForward) const;
	Korvel::CharacterControllerComponent* GetCharacterController() const;
	void MoveControllerTo(const CommonUtilities::Vector3<float>& aPosition);
	void ResizeController(float aHeight);
	void LaunchFromSpring(const Korvel::Actor& aSpring, const CommonUtilities::Vector3<float>& aNormal, bool aWithSound);

	float myRunSpeed = 500.0f;
	float myGroundAccelerationTime = 0.1f;
	float myGroundDecelerationTime = 0.1f;
	float myAirAccelerationTime = 0.3f;
	float myAirDecelerationTime = 0.3f;
	float myTurnSpeed = 10.0f;
	float myJumpHeight = 150.0f;
	float myDoubleJumpHeight = 170.0f;
	float myJumpRiseTime = 0.3f;
	float myJumpFallTime = 0.45f;
	float myWallJumpSpeedFactor = 2.0f;
	float myWallJumpUp = 1.0f;
	float myCoyoteTime = 0.2f;
	float myJumpBufferTime = 0.1f;
	float myMaxFallSpeed = -3000.0f;
	float mySpringMaxFallSpeed = -30000000.0f;
	float mySpringMomentumTime = 2.0f;
	int myMaxJumps = 2;
	int myMaxHealth = 4;
	float myInvulnerabilityTime = 1.0f;
	float myKnockbackSpeed = 2000.0f;
	float myDashSpeed = 1100.0f;
	float myDashUp = 0.4f;
	float myDashJumpFactor = 0.03f;
	float myPerfectDashFactor = 1.2f;
	float myPerfectDashWindow = 0.1f;
	float myBonkSpeed = 300.0f;
	float myBonkStunTime = 0.7f;
	float myFireballAcceleration = 4000.0f;
	float myChargeTime = 1.0f;
	float myFireballLifetime = 5.0f;
	float myFireballArcHeight = 120.0f;
	float myFireballRiseTime = 0.35f;
	float myFireballFallTime = 0.3f;
	float myFireballMaxFallSpeed = -4000.0f;
	bool myIsOnGround = false;
	bool myIsSliding = false;
	bool myIsDashing = false;
	bool myIsDashSteerable = false;
	bool myIsOnWall = false;
	bool myIsLedgeDetected = false;
	bool myIsMouseLookEnabled = true;
	bool myIsBonkShrunk = false;
	bool myIsRespawnPending = false;
	float myJumpSpeed = 0.0f;
	float myJumpRiseGravity = 0.0f;
	float myJumpFallGravity = 0.0f;
	float myDoubleJumpSpeed = 0.0f;
	float myDoubleJumpRiseGravity = 0.0f;
	float myDoubleJumpFallGravity = 0.0f;
	float myWallSlideGravityFactor = 0.05f;
	float myGroundStickSpeed = -200.0f;
	float myCurrentMaxFallSpeed = -3000.0f;
	float mySpringMomentumTimer = 0.0f;
	float myRespawnTimer = -1.0f;
	float myRespawnDelay = 2.0f;
	CommonUtilities::Vector3<float> myVelocity;
	CommonUtilities::Vector3<float> myWallNormal;
	CommonUtilities::Vector3<float> myPlatformDisplacement;
	float myCoyoteTimer = 0.0f;
	float myJumpBufferTimer = 0.0f;
	float myJumpMultiplier = 1.0f;
	float myLowestFallSpeed = 0.0f;
	int myJumpCount = 0;
	float myPerfectDashTimer = -1.0f;
	float myBonkTimer = -1.0f;
	bool myRunDustLatch = false;
	std::vector<Fireball> myFireballs;
	float myChargeTimer = 1.0f;
	int myFireballCount = 5;
	int myNextFireball = 0;
	bool myIsFireballUnlocked = true;
	Korvel::ComponentRef<Korvel::CharacterControllerComponent> myController;
	int myHealth = 0;
	float myInvulnerabilityTimer = -1.0f;
	float myDashPitch = 0.0f;
	float myRespawnFadeTimer = 0.0f;
	float myRespawnFadeTime = 1.0f;
	CommonUtilities::Vector3<float> myStartPosition;
	std::vector<CommonUtilities::Vector3<float>> myCheckpoints;
	CommonUtilities::Vector3<float> myCheckpointPosition;
	float myVerticalScale = 1.0f;
	float myHorizontalScale = 1.0f;
	bool myWasGrounded = true;
	float myLeanAngle = 0.0f;
	CommonUtilities::Vector3<float> myLastFacing;
	float myFovResetTimer = 0.0f;
	float myFovResetDelay = 0.3f;
	int myShownHealth = -1;
};
