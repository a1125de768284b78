#pragma once
// The knights' look and animation state around their behaviour tree: smoke
// that follows eight bones, the alert state read from the blackboard, the
// state machine's "IsFalling" and "IshitbyFireball", and the return to the
// start point after a fall.
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

#include <array>
#include <functional>

class EnemyComponent : public Korvel::Component
{
public:
	using SocketCallback = std::function<bool(CommonUtilities::Matrix4x4<float>&)>;
	static constexpr std::array<const char*, 8> theSmokeSockets{ "r_foreArm_socket", "r_Leg_socket", "r_shoulder_socket", "r_upLeg_socket",
		"l_upLeg_socket", "l_Leg_socket", "l_shoulder_socket", "l_foreArm_socket" };

	void Update(float aDeltaTime) override;
	void OnStart() override;
	const char* GetName() const override { return "EnemyComponent"; }

	// Starts the knight's hit reaction on its next update.
	void RequestHitReaction() { myIsHitByFireball = true; }

	bool IsAlerted() const { return myIsAlerted; }
	bool HasFallen() const { return myHasFallen; }
	float GetHitTimer() const { return myHitTimer; }
	const CommonUtilities::Vector3<float>& GetSpawnPosition() const { return mySpawnPosition; }

private:
	void SetAnimBool(const char* aName, bool aValue);

	bool myIsHitByFireball = false;
	float myHitTimer = 0.0f;
	float myAirTime = 0.0f;
	bool myHasFallen = false;
	bool myIsAlerted = false;
	CommonUtilities::Vector3<float> mySpawnPosition;
	std::array<SocketCallback, 8> mySocketEffects;
};
