// Level files: the load, then instantiation into a scene (with its physics
// scene, as level layers make it) with the engine's component loaders and
// one custom component that reads its entry.
#include "LevelSupport.h"

#include <Korvel/ecs/Component.h>

namespace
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

	void Setup()
	{
		KorvelFuzz::StartLevelServices("LevelAssets");
		Korvel::AssetManager::Get()->RegisterCustomComponent<ReadingComponent>("BP_Reading_C");
	}
}

// The base covers the component pools a scene makes on first use of a type,
// each with room for 1024 components whatever the input (8.8 MB for
// animation components alone).
KORVEL_FUZZ_TARGET(Level, .bytesPerInputByte = 64, .baseBytes = 64 << 20, .setup = &Setup)
{
	KorvelFuzz::InstantiateLevel("Fuzz_Level", aInput, [](Korvel::Scene&) {});
}
