#pragma once
// What the game asks of the level's camera: the camera component of the
// main camera actor. Every call does nothing when that actor is gone or has
// no camera component.
#include <CommonUtilities/Matrix4x4.h>

namespace Korvel
{
	class CameraComponent;
	struct ShakeParams;
}

namespace GameCamera
{
	// The main camera actor's camera component, or null.
	Korvel::CameraComponent* GetMainCamera();
	// The active camera's world transform (rows right, up, forward,
	// position): the application's camera, else the main camera
	// component's, else identity.
	CommonUtilities::Matrix4x4<float> GetActiveTransform();
	// True while the main camera is not following (its rail plays): the
	// player is frozen.
	bool IsRailPlaying();
	void AddOrbitInput(float aYaw, float aPitch);
	void SetFovOffset(float aOffset, float aSpeed);
	void AddShake(const Korvel::ShakeParams& aShake);
	void SetLookingAt(bool aLookAt);
	void StartRail();
}
