// A level that places every gameplay component by its editor class name.
#include "GameplayTestSupport.h"

#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/GameplayLoaders.h>
#include <Korvel/components/GymComponents.h>
#include <Korvel/components/MovingPlatformComponent.h>
#include <Korvel/components/RailCameraComponent.h>
#include <Korvel/components/ShakeComponent.h>
#include <Korvel/components/StatComponent.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/level/LevelAsset.h>

namespace
{
    using namespace KorvelTest;
    using Korvel::Actor;

    // Builds a component entry with TypeID -1, so the loader picks the component by its CustomType
    // class name; Component("X") gives {"TypeID":-1,"CustomType":"X","Properties":[]}.
    std::string Component(const std::string& aClass, const std::string& aProperties = "[]")
    {
        return "{\"TypeID\":-1,\"CustomType\":\"" + aClass + "\",\"Properties\":" + aProperties + "}";
    }

    // The 16-number matrix has an identity rotation, with the translation in its last row.
    std::string ActorEntry(const std::string& aName, const std::string& aComponents)
    {
        // Placed at editor (x 10, y 20, z 30): engine (20, 30, 10).
        return "{\"Name\":\"" + aName + "\",\"Transform\":[1,0,0,0,0,1,0,0,0,0,1,0,10,20,30,1],\"Components\":[" + aComponents + "]}";
    }

    class LevelLoaderTest : public GameplayTest
    {
    };

    TEST_F(LevelLoaderTest, EveryEditorClassPlacesItsComponent)
    {
        Korvel::AssetManager* manager = Korvel::AssetManager::Get();
        // The loaders are registered before the level loads so each CustomType name can be
        // resolved.
        Korvel::RegisterGameplayComponentLoaders(*manager);
        manager->GetRegistry().RegisterAssetType<Korvel::GameDataAsset>({ ".json" });
        myFolder.Write("GameplayJSONS/Knight_GameSettings.json", R"({"Sight": {"ViewDistance": 100.0}})");
        // The settings file is scanned before instantiation so the Knight's settings can resolve.
        manager->GetRegistry().ScanAssetRoot();

        // Gives every spline point zero arrive and leave tangents.
        const std::string point = "\"arriveTangent\":{\"x\":0,\"y\":0,\"z\":0},\"leaveTangent\":{\"x\":0,\"y\":0,\"z\":0}";
        // Sets two dolly-track points and two look-at points, and the camera check expects exactly
        // two dolly points.
        const std::string track = "[{\"Name\":\"CameraDollyPath\",\"Value\":{\"dollyTrackSplinePoints\":[{\"pointPosition\":{\"x\":0,\"y\":0,\"z\":0}," + point +
                                  "},{\"pointPosition\":{\"x\":0,\"y\":100,\"z\":0}," + point + "}],\"cameraLookAtSplinePoints\":[{\"pointPosition\":{\"x\":0,\"y\":0,\"z\":0}," +
                                  point + "},{\"pointPosition\":{\"x\":5,\"y\":0,\"z\":0}," + point + "}]}}]";
        // Platform carries two components. Knight Mesh holds a TypeID 2 mesh entry whose file is
        // never written to the folder.
        const std::vector<std::string> actors{
            ActorEntry("UBP_CameraDollytrackSpline", Component("UBP_CameraTrackComponent_C", track)),
            ActorEntry("Barrier", Component("BP_BarrierComponent_C")),
            ActorEntry("Sound", Component("BP_SoundComponent_C", R"([{"Name":"Radie","Value":75}])")),
            ActorEntry("Platform", Component("BP_TEMPMove_C", R"([{"Name":"EndPoint","Value":{"x":0,"y":0,"z":100}},{"Name":"TimeToPos","Value":3}])") + "," +
                                   Component("BP_TargetComponent_C", R"([{"Name":"OneTime","Value":true}])")),
            ActorEntry("AnimGym", Component("BP_AnimationGymComponent_C", R"([{"Name":"AnimationName","Value":"Run"}])")),
            ActorEntry("Knight", Component("UBP_ActorSettings_C", R"([{"Name":"SettingJsonName","Value":"Knight_GameSettings"}])")),
            ActorEntry("HurtBox", Component("BP_HurtBox_C", R"([{"Name":"Damage","Value":2}])")),
            ActorEntry("BP_DebugCheckpoint", Component("BP_DebugCheckpoint_Component_C")),
            ActorEntry("Spring", Component("BP_SpringComponent_C", R"([{"Name":"Force","Value":1800.5}])")),
            ActorEntry("Health", Component("BP_HealthComponent_C")),
            ActorEntry("RestartBox", Component("BP_RestartBoxComponent_C")),
            ActorEntry("Switch", Component("BP_SourceComponent_C", R"([{"Name":"ActorTest","Value":"Platform"}])")),
            ActorEntry("VFXGym", Component("BP_VFXGymComponent_C", R"([{"Name":"VFXName","Value":"P_Missing"},{"Name":"OnTime","Value":2}])")),
            ActorEntry("Knight Mesh", R"({"TypeID":2,"Mesh":"SK_Missing","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]})"),
        };
        std::string text = "{\"Actors\":[";
        for (std::size_t i = 0; i < actors.size(); ++i)
        {
            text += (i > 0 ? "," : "") + actors[i];
        }
        text += "]}";
        // The level is loaded from the path that Write returns.
        const auto path = myFolder.Write("Levels/Gym_Level.json", text);
        auto level = std::make_shared<Korvel::LevelAsset>();
        level->SetName("Gym_Level");
        ASSERT_TRUE(level->Load(path));
        Korvel::Scene& scene = NewScene();
        testing::internal::CaptureStdout();
        // Output from instantiation is captured and thrown away, to keep messages about absent
        // assets out of the test log.
        level->Instantiate(scene);
        testing::internal::GetCapturedStdout();

        const auto get = [&scene](const char* aName) { return scene.FindActor(aName); };
        const Actor camera = get("UBP_CameraDollytrackSpline");
        EXPECT_TRUE(camera.HasComponent<Korvel::CameraComponent>());
        // The camera track component also gives the actor a CameraComponent.
        EXPECT_EQ(camera.GetComponent<Korvel::RailCameraComponent>()->GetDollyTrack().GetPoints().size(), 2u);
        EXPECT_TRUE(get("Barrier").HasComponent<Korvel::BarrierComponent>());
        // Barrier gets a SaveDataComponent along with its own component.
        EXPECT_TRUE(get("Barrier").HasComponent<Korvel::SaveDataComponent>());
        EXPECT_FLOAT_EQ(get("Sound").GetComponent<Korvel::AudioComponent>()->myRadius, 75.0f);
        const auto* platform = get("Platform").GetComponent<Korvel::MovingPlatformComponent>();
        // The start is the actor's engine position. EndPoint editor (0, 0, 100) is mapped like the
        // transform to (0, 100, 0) and added, giving (20, 130, 10).
        EXPECT_EQ(platform->myStartPosition, Vec3(20, 30, 10));
        EXPECT_EQ(platform->myEndPosition, Vec3(20, 130, 10));
        EXPECT_FLOAT_EQ(platform->myTimeToPosition, 3.0f);
        // The target component becomes an InteracteeComponent, and its OneTime property sets
        // myIsOneTime.
        EXPECT_TRUE(get("Platform").GetComponent<Korvel::InteracteeComponent>()->myIsOneTime);
        EXPECT_EQ(get("AnimGym").GetComponent<Korvel::AnimationGymComponent>()->myAnimationName, "Run");
        EXPECT_TRUE(get("Knight").GetComponent<Korvel::ActorSettingsComponent>()->GetSettings());
        // BP_HurtBox_C is loaded as a DamageComponent with Damage 2.
        EXPECT_EQ(get("HurtBox").GetComponent<Korvel::DamageComponent>()->GetDamage(), 2);
        EXPECT_TRUE(get("BP_DebugCheckpoint").HasComponent<Korvel::DebugCheckpoint>());
        EXPECT_FLOAT_EQ(get("Spring").GetComponent<Korvel::SpringComponent>()->myForce, 1800.5f);
        // A spring also gets a ShakeComponent.
        EXPECT_TRUE(get("Spring").HasComponent<Korvel::ShakeComponent>());
        EXPECT_TRUE(get("Health").HasComponent<Korvel::HealthPickUpComponent>());
        EXPECT_TRUE(get("RestartBox").HasComponent<Korvel::DeathColliderComponent>());
        // The ActorTest property names the actor that this switch targets.
        EXPECT_EQ(get("Switch").GetComponent<Korvel::InteractComponent>()->myTargetNames, std::vector<std::string>{ "Platform" });
        EXPECT_FLOAT_EQ(get("VFXGym").GetComponent<Korvel::VFXGymComponent>()->myOnTime, 2.0f);
        // The animated mesh comes with the actor's statistics.
        EXPECT_TRUE(get("Knight Mesh").HasComponent<Korvel::AnimationComponent>());
        EXPECT_TRUE(get("Knight Mesh").HasComponent<Korvel::StatComponent>());
        // Health reads 100 even though the level gives no stats.
        EXPECT_FLOAT_EQ(get("Knight Mesh").GetComponent<Korvel::StatComponent>()->GetStat("Health"), 100.0f);

        // The level starts: the platform is gated and its switch opens it.
        testing::internal::CaptureStdout();
        // Start output is discarded the same way.
        scene.Start();
        testing::internal::GetCapturedStdout();
        // Platform carries an InteracteeComponent, and its moving platform reports itself as
        // gated.
        EXPECT_TRUE(get("Platform").GetComponent<Korvel::MovingPlatformComponent>()->IsGated());
        // The switch reaches the platform by the name in myTargetNames, and the call sets the
        // platform's trigger.
        EXPECT_TRUE(get("Switch").GetComponent<Korvel::InteractComponent>()->Interact(true, true));
        EXPECT_TRUE(get("Platform").GetComponent<Korvel::InteracteeComponent>()->IsTriggered());
    }
}
