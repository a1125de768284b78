#include "Game/GameCamera.h"

#include <Korvel/core/EngineGlobals.h>
#include <Korvel/rendering/Camera.h>

namespace GameCamera
{
	CommonUtilities::Matrix4x4<float> GetActiveTransform()
	{
		if (const Korvel::Camera* camera = Korvel::GetActiveCamera())
		{
			return camera->GetTransform();
		}
		return {};
	}

	bool IsRailPlaying()
	{
		return false;
	}

	void AddOrbitInput(float /*aYaw*/, float /*aPitch*/)
	{
	}

	void SetFovOffset(float /*aOffset*/, float /*aSpeed*/)
	{
	}
}
