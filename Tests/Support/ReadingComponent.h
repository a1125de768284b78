#pragma once
// A custom component ("BP_Reading_C") that reads one value from its level
// entry, as most editor components do. The level benchmarks and the level
// fuzz target register it, so custom components cost what they would in play.
#include <Korvel/ecs/Component.h>

namespace KorvelTest
{
	class ReadingComponent : public Korvel::Component
	{
	public:
		void Deserialize(const Korvel::JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override
		{
			const auto speed = aEntry.FindMember("Speed");
			mySpeed = speed != aEntry.MemberEnd() && speed->value.IsNumber() ? speed->value.GetFloat() : 0.0f;
			myTransform = aTransform;
		}

		float mySpeed = 0.0f;
		CommonUtilities::Matrix4x4<float> myTransform;
	};
}
