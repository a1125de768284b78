#pragma once
// The unit of model submission, owned by whoever submits it.
#include <CommonUtilities/Matrix4x4.h>

#include <cstdint>
#include <memory>

namespace Korvel
{
	class Model;

	struct RenderItem
	{
		std::shared_ptr<Model> myModel;
		// World matrix (row vectors); its fourth row is the world position.
		CommonUtilities::Matrix4x4<float> myTransform;
		// The submitting actor, -1 for none.
		int32_t myActor = -1;
	};
}
