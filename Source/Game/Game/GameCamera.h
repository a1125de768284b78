#pragma once
// What the game asks of the level's camera. The follow/rail camera
// component is not part of the engine yet: until it is, the camera is the
// application's active camera record, nothing orbits or shakes, and no rail
// ever freezes the player.
#include <CommonUtilities/Matrix4x4.h>

namespace GameCamera
{
	// The active camera's world transform (rows right, up, forward,
	// position); identity when there is no application camera.
	CommonUtilities::Matrix4x4<float> GetActiveTransform();
	// True while the main camera plays a rail: the player is frozen.
	bool IsRailPlaying();
	void AddOrbitInput(float aYaw, float aPitch);
	void SetFovOffset(float aOffset, float aSpeed);
}
