// The render components that levels place: mesh entries ("TypeID" 1), light
// entries (3 to 5) with their settings loaders, and the scene layer's
// gathering of meshes and lights into the render queue.
#include "LevelTestSupport.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/layers/SceneLayer.h>
#include <Korvel/particles/ParticleSystemComponent.h>
#include <Korvel/rendering/Camera.h>
#include <Korvel/rendering/Components/LightComponent.h>
#include <Korvel/rendering/Components/MeshComponent.h>
#include <Korvel/rendering/Model.h>
#include <Korvel/rendering/RenderQueue.h>

#include <fstream>
#include <iterator>

namespace KorvelTest
{
	using namespace Korvel;

	namespace
	{
		std::string ReadRepositoryFile(const char* aPath)
		{
			std::ifstream file(std::string(KORVEL_SOURCE_DIR) + "/" + aPath, std::ios::binary);
			return std::string(std::istreambuf_iterator<char>(file), {});
		}

		// The level's one actor "A" with the given components.
		std::string OneActor(const std::string& aComponents, const std::string& aTransform = "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]")
		{
			return R"({"Actors":[{"Name":"A","Transform":)" + aTransform + R"(,"Components":)" + aComponents + "}]}";
		}

		void ExpectMatrix(const CommonUtilities::Matrix4x4<float>& aActual, const CommonUtilities::Matrix4x4<float>& aExpected, const char* aWhat)
		{
			for (int r = 0; r < 4; ++r)
				for (int c = 0; c < 4; ++c)
					EXPECT_NEAR(aActual(r, c), aExpected(r, c), 1e-4f) << aWhat << " (" << r << ", " << c << ")";
		}
	}

	class RenderComponentTest : public LevelTest
	{
	protected:
		void SetUp() override
		{
			LevelTest::SetUp();
			// A small model (the default sky cube) under a name of its own.
			myFolder.Write("Meshes/SM_Crate.fbx", ReadRepositoryFile("Assets/EngineAssets/Meshes/SM_Skybox.fbx"));
			// A burst of three long-lived particles.
			myFolder.Write("Particles/P_Spark.json", R"({"Emitters": [{"SpawnRate": 0, "Bursts": [{"Time": 0, "Count": 3}],
				"Modules": [{"Type": "Lifetime Module", "LifeTime": {"Min": 5, "Max": 5}}]}]})");
			AssetManager::Get()->Init();
		}

		Scene& Load(const std::string& aText)
		{
			auto level = MakeLevel("Render_Level", aText);
			Scene& scene = NewScene();
			level->Instantiate(scene);
			return scene;
		}
	};

	TEST_F(RenderComponentTest, MeshEntryPlacesAModelThatFollowsItsActor)
	{
		// The file's translation row (100, 200, 300) is engine (200, 300, 100).
		Scene& scene = Load(OneActor(R"([{"TypeID":1,"Mesh":"SM_Crate","Name":"Crate"}])", "[1,0,0,0,0,1,0,0,0,0,1,0,100,200,300,1]"));
		const Actor actor = scene.FindActor("A");
		ASSERT_TRUE(actor.HasComponent<MeshComponent>());
		MeshComponent& mesh = *actor.GetComponent<MeshComponent>();
		ASSERT_EQ(mesh.GetWorldItems().size(), 1u);
		const RenderItem& item = mesh.GetWorldItems()[0];
		ASSERT_TRUE(item.myModel);
		EXPECT_EQ(item.myModel->GetName(), "Crate");
		EXPECT_EQ(item.myModel->GetMaterialCount(), 1u);
		EXPECT_EQ(item.myActor, actor.GetID());
		// The component transform is the identity turned a quarter about y.
		const CommonUtilities::Matrix4x4<float> turned(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
		ExpectMatrix(mesh.GetLocalItems()[0].myTransform, turned, "local");
		ExpectMatrix(item.myTransform, turned * CommonUtilities::Matrix4x4<float>::CreateTranslation({200, 300, 100}), "world");

		actor.GetTransform()->SetLocalPosition({1.0f, 2.0f, 3.0f});
		actor.GetTransform()->GetWorldMatrix();
		ExpectMatrix(mesh.GetWorldItems()[0].myTransform, turned * CommonUtilities::Matrix4x4<float>::CreateTranslation({1, 2, 3}), "moved");
		ExpectMatrix(mesh.GetLocalItems()[0].myTransform, turned, "local after the move");
	}

	TEST_F(RenderComponentTest, MeshCallbacksSurviveThePoolMovingComponents)
	{
		const std::string entry = R"([{"TypeID":1,"Mesh":"SM_Crate","Name":"Crate"}])";
		Scene& scene = Load(R"({"Actors":[)" + std::string(R"({"Name":"First","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"Components":)") + entry +
			R"(},{"Name":"Second","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"Components":)" + entry + "}]}");
		const Actor first = scene.FindActor("First");
		const Actor second = scene.FindActor("Second");
		// Removing the first swaps the second into its place.
		scene.GetPool<MeshComponent>().Remove(first.GetID());
		second.GetTransform()->SetLocalPosition({7.0f, 0.0f, 0.0f});
		second.GetTransform()->GetWorldMatrix();
		EXPECT_FLOAT_EQ(second.GetComponent<MeshComponent>()->GetWorldItems()[0].myTransform(3, 0), 7.0f);
	}

	TEST_F(RenderComponentTest, LightEntriesReadColourIntensityAndCones)
	{
		struct Case
		{
			const char* entry;
			LightType type;
			float intensity;
			float outerAngle;
			float radius;
		};
		const Case cases[] = {
			{R"({"TypeID":3,"Color":[1,0.5,0.25,2],"Intensity":3,"AttenuationRadius":500})", LightType::Point, 60000.0f, 0.0f, 500.0f},
			{R"({"TypeID":5,"Color":[1,0.5,0.25,2],"Intensity":3})", LightType::Directional, 0.6f, 0.0f, 0.0f},
			{R"({"TypeID":4,"Color":[1,1,1,1],"Intensity":1,"OuterConeAngle":30,"InnerConeAngle":10,"AttenuationRadius":800})", LightType::Spot,
				10000.0f, 0.5235988f, 800.0f},
		};
		for (const Case& c : cases)
		{
			Scene& scene = Load(OneActor(std::string("[") + c.entry + "]", "[1,0,0,0,0,1,0,0,0,0,1,0,100,200,300,1]"));
			LightComponent* light = scene.FindActor("A").GetComponent<LightComponent>();
			ASSERT_NE(light->GetLightInstance(), nullptr) << c.entry;
			const LightInstance& instance = *light->GetLightInstance();
			EXPECT_EQ(instance.GetType(), c.type) << c.entry;
			EXPECT_EQ(instance.myData.myType, int32_t(c.type)) << c.entry;
			EXPECT_FALSE(instance.IsEnabled()) << c.entry << ": enabled only when the scene starts";
			EXPECT_NEAR(instance.myData.myIntensity, c.intensity, 1e-3f) << c.entry;
			EXPECT_NEAR(instance.myData.myOuterAngle, c.outerAngle, 1e-6f) << c.entry;
			EXPECT_EQ(instance.myData.myRadius, c.radius) << c.entry;
			EXPECT_FLOAT_EQ(instance.myData.myColor[1], c.type == LightType::Spot ? 1.0f : 0.5f) << c.entry;
			EXPECT_EQ(instance.myData.myPosition[0], 200.0f) << c.entry;
			EXPECT_EQ(instance.myData.myView(3, 0), -200.0f) << c.entry;
			scene.Start();
			EXPECT_TRUE(instance.IsEnabled()) << c.entry;
		}
	}

	TEST_F(RenderComponentTest, LightSettingsLoadersSetShadowsAndResolutions)
	{
		auto settings = [](const char* aClass, const std::string& aValue) {
			return std::string(R"({"TypeID":-1,"CustomType":")") + aClass + R"(","Properties":[{"Name":"Unused","Value":0},{"Name":"Settings","Value":)" +
				aValue + "}]}";
		};
		struct Case
		{
			std::string components;
			LightType type;
			bool castShadows;
			std::array<uint32_t, 3> resolutions;
		};
		const Case cases[] = {
			{"[" + settings("UBP_DirectionalLightSettingsComponent_C", R"({"castShadows":true,"shadowMapResolutions":[4096]})") + "]",
				LightType::Directional, true, {4096, 1024, 512}},
			{"[" + settings("UBP_DirectionalLightSettingsComponent_C", R"({"castShadows":false,"shadowMapResolutions":[1000,3000,500,8000]})") + "]",
				LightType::Directional, false, {1024, 4096, 512}},
			// Settings on an actor without a light give it one of their kind.
			{"[" + settings("UBP_PointLightSettingsComponent_C", R"({"castShadows":true,"shadowMapResolution":700})") + "]", LightType::Point,
				true, {1024, 0, 0}},
			{"[" + settings("UBP_PointLightSettingsComponent_C", R"({"castShadows":1,"shadowMapResolution":0})") + "]", LightType::Point,
				false, {0, 0, 0}},
			{R"([{"TypeID":4,"Color":[1,1,1,1]},)" + settings("UBP_SpotLightSettingsComponent_C", R"({"castShadows":true,"shadowMapResolution":300})") + "]",
				LightType::Spot, true, {512, 0, 0}},
		};
		for (const Case& c : cases)
		{
			Scene& scene = Load(OneActor(c.components));
			const LightInstance* instance = scene.FindActor("A").GetComponent<LightComponent>()->GetLightInstance();
			ASSERT_NE(instance, nullptr) << c.components;
			ASSERT_EQ(instance->GetType(), c.type) << c.components;
			if (c.type == LightType::Directional)
			{
				const auto& light = static_cast<const DirectionalLightInstance&>(*instance);
				EXPECT_EQ(light.myCastsShadows, c.castShadows) << c.components;
				EXPECT_EQ(light.myShadowMapResolutions, c.resolutions) << c.components;
			}
			else if (c.type == LightType::Point)
			{
				const auto& light = static_cast<const PointLightInstance&>(*instance);
				EXPECT_EQ(light.myCastsShadows, c.castShadows) << c.components;
				EXPECT_EQ(light.myShadowMapResolution, c.resolutions[0]) << c.components;
			}
			else
			{
				const auto& light = static_cast<const SpotLightInstance&>(*instance);
				EXPECT_EQ(light.myCastsShadows, c.castShadows) << c.components;
				EXPECT_EQ(light.myShadowMapResolution, c.resolutions[0]) << c.components;
			}
		}

		// A malformed settings entry is skipped with a line.
		testing::internal::CaptureStdout();
		Scene& scene = Load(OneActor(R"([{"TypeID":-1,"CustomType":"UBP_PointLightSettingsComponent_C","Properties":[]}])"));
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_NE(output.find("UBP_PointLightSettingsComponent_C of actor \"A\""), std::string::npos) << output;
		EXPECT_FALSE(scene.FindActor("A").HasComponent<LightComponent>());
	}

	TEST_F(RenderComponentTest, GatheringCullsPointAndSpotLightsOnly)
	{
		// A camera at the origin looking down +z; each light sits on the axis.
		struct Case
		{
			const char* what;
			int typeID;
			float z;
			float radius;
			bool active;
			bool submitted;
		};
		const Case cases[] = {
			{"point light 6999 ahead", 3, 6999.0f, 10.0f, true, true},
			{"point light 7000 ahead", 3, 7000.0f, 10.0f, true, false},
			{"point light behind, its range reaching in", 3, -5.0f, 10.0f, true, true},
			{"point light behind, out of reach", 3, -50.0f, 10.0f, true, false},
			{"spot light 4999 ahead", 4, 4999.0f, 10.0f, true, true},
			{"spot light 5000 ahead", 4, 5000.0f, 10.0f, true, false},
			{"directional light behind", 5, -9000.0f, 0.0f, true, true},
			{"inactive light component", 3, 100.0f, 10.0f, false, false},
		};
		const Camera camera(90.0f, 1.0f, 50000.0f, 1600, 900);
		FrustumPlane planes[6];
		MakeFrustumPlanes(SceneLayer::MakeViewMatrix(camera.GetTransform()) * camera.GetProjection(), planes);
		for (const Case& c : cases)
		{
			// File z is engine y, file x is engine z.
			const std::string transform = "[1,0,0,0,0,1,0,0,0,0,1,0," + std::to_string(c.z) + ",0,0,1]";
			Scene& scene = Load(OneActor(R"([{"TypeID":)" + std::to_string(c.typeID) + R"(,"Color":[1,1,1,1],"Intensity":1,"AttenuationRadius":)" +
				std::to_string(c.radius) + "}]", transform));
			scene.Start();
			if (!c.active)
				scene.FindActor("A").GetComponent<LightComponent>()->Deactivate();
			RenderQueue queue;
			SceneLayer::SubmitLights(scene, queue, planes, camera.GetPosition());
			EXPECT_EQ(queue.GetLights().size(), c.submitted ? 1u : 0u) << c.what;
		}

		// A light that never started is not enabled and not submitted.
		Scene& unstarted = Load(OneActor(R"([{"TypeID":5,"Color":[1,1,1,1]}])"));
		RenderQueue queue;
		SceneLayer::SubmitLights(unstarted, queue, planes, camera.GetPosition());
		EXPECT_TRUE(queue.GetLights().empty());
	}

	TEST_F(RenderComponentTest, GatheringSkipsMeshesOfInactiveActors)
	{
		const std::string entry = R"([{"TypeID":1,"Mesh":"SM_Crate","Name":"Crate"}])";
		Scene& scene = Load(R"({"Actors":[)" + std::string(R"({"Name":"Shown","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"Components":)") + entry +
			R"(},{"Name":"Hidden","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"Components":)" + entry + "}]}");
		// Deactivating only the actor (its component stays active) hides the mesh.
		scene.SetActorActive(scene.FindActor("Hidden").GetID(), false);
		RenderQueue queue;
		SceneLayer::SubmitMeshes(scene, queue);
		// Without material files the slots stay empty and draw with the
		// default deferred material.
		ASSERT_EQ(queue.GetDeferredItems().size(), 1u);
		EXPECT_EQ(queue.GetDeferredItems()[0]->myActor, scene.FindActor("Shown").GetID());
		const MeshComponent* shown = scene.FindActor("Shown").GetComponent<MeshComponent>();
		EXPECT_EQ(shown->GetWorldItems()[0].myActor, scene.FindActor("Shown").GetID());
	}

	TEST_F(RenderComponentTest, ParticleEntriesPlaceSystemsThatTheGatheringSubmitsNearTheCamera)
	{
		// Only "ParticleType" properties count; a missing asset or a value
		// that is no name is skipped with a line.
		const std::string entry = R"([{"TypeID":-1,"CustomType":"BP_Particlecomponent_C","Properties":[
			{"Name":"ParticleType","Value":"P_Spark"},{"Name":"Colour","Value":"P_Spark"},{"Name":"ParticleType","Value":"P_Missing"},
			{"Name":"ParticleType","Value":5},{"Name":"ParticleType","Value":"P_Spark"}]}])";
		testing::internal::CaptureStdout();
		Scene& placed = Load(OneActor(entry));
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_NE(output.find("P_Missing"), std::string::npos) << output;
		EXPECT_NE(output.find("without an asset name"), std::string::npos) << output;
		const Actor actor = placed.FindActor("A");
		ASSERT_TRUE(actor.HasComponent<ParticleSystemComponent>());
		ParticleSystemComponent& component = *actor.GetComponent<ParticleSystemComponent>();
		ASSERT_EQ(component.GetEntries().size(), 1u) << "the same asset named twice is one system";
		EXPECT_TRUE(component.IsPlaying("P_Spark"));

		// Playing systems run with the scene and build their vertices.
		placed.Start();
		placed.Update(0.1f);
		ParticleSystem* system = component.FindParticleSystem("P_Spark");
		ASSERT_NE(system, nullptr);
		EXPECT_EQ(system->GetVertexCount(), 3u);
		RenderQueue queue;
		SceneLayer::SubmitParticleSystems(placed, queue, {0.0f, 0.0f, 0.0f});
		ASSERT_EQ(queue.GetParticleSystems().size(), 1u);
		EXPECT_EQ(queue.GetParticleSystems()[0], system);

		// Systems are culled only by their actor's distance from the camera.
		struct Case
		{
			const char* what;
			float distance;
			bool active;
			bool stopped;
			size_t submitted;
		};
		const Case cases[] = {
			{"7999 away", 7999.0f, true, false, 1},
			{"8000 away", 8000.0f, true, false, 0},
			{"inactive component", 10.0f, false, false, 0},
			{"stopped system", 10.0f, true, true, 1},
		};
		const std::string quiet = R"([{"TypeID":-1,"CustomType":"BP_Particlecomponent_C","Properties":[{"Name":"ParticleType","Value":"P_Spark"}]}])";
		for (const Case& c : cases)
		{
			// File x is engine z.
			Scene& scene = Load(OneActor(quiet, "[1,0,0,0,0,1,0,0,0,0,1,0," + std::to_string(c.distance) + ",0,0,1]"));
			ParticleSystemComponent* placedComponent = scene.FindActor("A").GetComponent<ParticleSystemComponent>();
			ASSERT_NE(placedComponent, nullptr) << c.what;
			if (!c.active)
				placedComponent->Deactivate();
			if (c.stopped)
				placedComponent->Stop("P_Spark");
			RenderQueue gathered;
			SceneLayer::SubmitParticleSystems(scene, gathered, {0.0f, 0.0f, 0.0f});
			EXPECT_EQ(gathered.GetParticleSystems().size(), c.submitted) << c.what;
		}
	}
	// The component keeps the asset: a reload of the effect's file remakes a
	// placed copy from the new content, where it stood and switched as it
	// was; a file that does not read leaves the copy playing as it was.
	TEST_F(RenderComponentTest, PlacedParticleSystemsFollowAReloadOfTheirFile)
	{
		const std::string entry = R"([{"TypeID":-1,"CustomType":"BP_Particlecomponent_C","Properties":[{"Name":"ParticleType","Value":"P_Spark"}]}])";
		Scene& scene = Load(R"({"Actors":[{"Name":"A","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"Components":)" + entry +
			R"(},{"Name":"Off","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],"Components":)" + entry + "}]}");
		ParticleSystemComponent& component = *scene.FindActor("A").GetComponent<ParticleSystemComponent>();
		ParticleSystemComponent& off = *scene.FindActor("Off").GetComponent<ParticleSystemComponent>();
		off.SetAllEmitting(false);
		scene.Start();
		scene.FindActor("A").GetTransform()->SetLocalPosition({4.0f, 0.0f, 0.0f});
		scene.FindActor("A").GetTransform()->GetWorldMatrix();
		scene.Update(0.1f);
		ParticleSystem* system = component.FindParticleSystem("P_Spark");
		ASSERT_NE(system, nullptr);
		EXPECT_EQ(system->GetLiveCount(), 3u);

		const auto reload = [&](const std::string& aText) {
			const auto path = myFolder.Rewrite("Particles/P_Spark.json", aText);
			AssetManager::Get()->OnFileChanged(FileWatcher::ChangeType::Modified, path);
			testing::internal::CaptureStdout();
			AssetManager::Get()->ProcessPendingReloads();
			testing::internal::GetCapturedStdout();
			scene.Update(0.1f);
		};
		reload(R"({"Emitters": [{"SpawnRate": 0, "Bursts": [{"Time": 0, "Count": 7}],
			"Modules": [{"Type": "Lifetime Module", "LifeTime": {"Min": 5, "Max": 5}}]}]})");
		EXPECT_EQ(component.FindParticleSystem("P_Spark"), system);
		EXPECT_EQ(system->GetLiveCount(), 7u);
		EXPECT_EQ(system->GetVertexCount(), 7u);
		EXPECT_FLOAT_EQ(system->GetTransform()(3, 0), 4.0f);
		EXPECT_EQ(off.FindParticleSystem("P_Spark")->GetLiveCount(), 0u) << "emission stays off";

		reload(R"({"Emitters": [{"SpawnRate": 0)");
		EXPECT_EQ(system->GetLiveCount(), 7u);
		ASSERT_EQ(system->GetEmitters().size(), 1u);
		EXPECT_FLOAT_EQ(system->GetEmitters()[0]->PlayTime, 0.2f) << "the copy kept playing";
	}
}
