/*
 * Thin wrappers that look up the main camera actor's CameraComponent on every call and forward to
 * it, so none of them keeps a stale pointer. GetActiveTransform prefers the application's active
 * camera before falling back to that component.
 */
#include "Game/GameCamera.h"

#include <Korvel/components/CameraComponent.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/rendering/Camera.h>

namespace GameCamera
{
	Korvel::CameraComponent* GetMainCamera()
	{
		const Korvel::Actor camera = Korvel::GetMainCameraActor();
		// Null when the actor is gone or has no camera component; every wrapper below then does
		// nothing.
		return camera.IsValid() && camera.HasComponent<Korvel::CameraComponent>() ? camera.GetComponent<Korvel::CameraComponent>() : nullptr;
	}

	CommonUtilities::Matrix4x4<float> GetActiveTransform()
	{
		if (const Korvel::Camera* camera = Korvel::GetActiveCamera())
		{
			return camera->GetTransform();
		}
		if (const Korvel::CameraComponent* camera = GetMainCamera())
		{
			return camera->GetCamera().GetTransform();
		}
		return {};
	}

	bool IsRailPlaying()
	{
		const Korvel::CameraComponent* camera = GetMainCamera();
		// Any mode other than 0 counts as the rail playing.
		return camera != nullptr && camera->GetMode() != 0;
	}

	void AddOrbitInput(float aYaw, float aPitch)
	{
		if (Korvel::CameraComponent* camera = GetMainCamera())
			camera->AddOrbitInput(aYaw, aPitch);
	}

	void SetFovOffset(float aOffset, float aSpeed)
	{
		if (Korvel::CameraComponent* camera = GetMainCamera())
			camera->SetFovOffset(aOffset, aSpeed);
	}

	void AddShake(const Korvel::ShakeParams& aShake)
	{
		if (Korvel::CameraComponent* camera = GetMainCamera())
			camera->AddShake(aShake);
	}

	void SetLookingAt(bool aLookAt)
	{
		if (Korvel::CameraComponent* camera = GetMainCamera())
			camera->SetLookingAt(aLookAt);
	}

	void StartRail()
	{
		// Mode 1 is one that IsRailPlaying reports as playing.
		if (Korvel::CameraComponent* camera = GetMainCamera())
			camera->SetMode(1);
	}
}
