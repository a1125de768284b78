// Level files: the load, then instantiation into a scene (with its physics
// scene, as level layers make it) with the engine's component loaders and
// one custom component that reads its entry.
#include "TargetSupport.h"

#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>

#include <memory>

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
		KorvelFuzz::UseActorRegistry();
		// Level layers give their scenes a physics scene before instantiating.
		Korvel::PhysicsEngine::Create();
		Korvel::PhysicsEngine::Get()->Init(0);
		RegisterScriptGraphBuiltins();
		RegisterEngineScriptNodes();
		// An asset folder of its own, with the settings folder the loader searches.
		std::filesystem::create_directories(KorvelFuzz::ScratchPath("LevelAssets/Level"));
		KorvelFuzz::StartAssetManager(KorvelFuzz::ScratchPath("LevelAssets"));
		Korvel::AssetManager::Get()->RegisterCustomComponent<ReadingComponent>("BP_Reading_C");
	}
}

// The base covers the component pools a scene makes on first use of a type,
// each with room for 1024 components whatever the input (8.8 MB for
// animation components alone).
KORVEL_FUZZ_TARGET(Level, .bytesPerInputByte = 64, .baseBytes = 64 << 20, .setup = &Setup)
{
	const std::filesystem::path path = KorvelFuzz::WriteScratch("Fuzz_Level.json", aInput);
	auto level = std::make_shared<Korvel::LevelAsset>();
	level->SetName("Fuzz_Level");
	if (!level->Load(path))
	{
		return;
	}
	auto scene = std::make_unique<Korvel::Scene>();
	scene->CreatePhysicsScene();
	level->Instantiate(*scene);
	scene->Clear();
}
