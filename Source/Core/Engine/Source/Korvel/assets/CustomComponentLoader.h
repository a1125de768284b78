#pragma once

#include <Korvel/core/JsonDocument.h>

#include <CommonUtilities/Matrix4x4.h>

#include <functional>

namespace Korvel
{
	class Actor;

	// Turns one level component entry of an editor class into components:
	// (actor entry, component entry, component transform, actor).
	using CustomComponentLoader = std::function<void(const JsonValue&, const JsonValue&, const CommonUtilities::Matrix4x4<float>&, Actor&)>;
}
