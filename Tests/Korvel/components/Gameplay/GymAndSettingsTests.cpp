// The particle-system component, the VFX, animation and sound gyms, and
// actor settings read from game-settings files.
#include "GameplayTestSupport.h"

#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/assets/ParticleSystemAsset.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/components/GymComponents.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/particles/ParticleSystemComponent.h>

#include <map>
#include <stdexcept>
#include <variant>

namespace
{
    using namespace KorvelTest;
    using Korvel::Actor;
    using Korvel::ParticleSystemComponent;

    // Registers the particle-system and game-data asset types for ".json", writes two particle
    // systems and one settings file, then scans so that tests can look up assets by name.
    class GymTest : public GameplayTest
    {
    protected:
        void SetUp() override
        {
            // The base SetUp runs first so the global actor registry is set before assets and
            // actors are touched.
            GameplayTest::SetUp();
            Korvel::AssetRegistry& registry = Korvel::AssetManager::Get()->GetRegistry();
            registry.RegisterAssetType<Korvel::ParticleSystemAsset>({ ".json" });
            registry.RegisterAssetType<Korvel::GameDataAsset>({ ".json" });
            // P_Spark has two emitters, which lets the first test check that emitter index 1 is
            // switched too.
            myFolder.Write("Particles/P_Spark.json", R"({"Emitters": [{"Name": "Spark"}, {"Name": "Glow"}]})");
            myFolder.Write("Particles/P_Smoke.json", R"({"Emitters": [{"Name": "Puff"}]})");
            myFolder.Write("GameplayJSONS/Knight_GameSettings.json",
                           R"({"Sight": {"ViewDistance": 1500.0, "HorizontalFOV": 90.0}, "Combat": {"Damage": 1, "Berserk": true}})");
            // The scan comes after the writes so the new files are found.
            registry.ScanAssetRoot();
        }

        // Creates an actor, adds T, feeds it one Properties entry and returns the component looked
        // up again through the actor.
        template <typename T>
        T* Read(Korvel::Scene& aScene, const std::string& aName, const std::vector<std::pair<std::string, std::string>>& aProperties)
        {
            const Actor actor = aScene.CreateActor(aName);
            T* component = actor.AddComponent<T>();
            const EntryJson entry(PropertiesJson(aProperties));
            component->Deserialize(entry.Get(), {});
            return actor.GetComponent<T>();
        }

        // This is true if any emitter of any entry is emitting, and false when there are no
        // entries.
        static bool Emitting(const ParticleSystemComponent& aComponent)
        {
            bool any = false;
            for (const auto& [name, entry] : aComponent.GetEntries())
            {
                for (const auto& emitter : entry.system.GetEmitters())
                {
                    any = any || emitter->Emitting;
                }
            }
            return any;
        }
    };

    TEST_F(GymTest, ParticleSystemsArePrivateCopiesThatFollowTheActor)
    {
        Korvel::Scene& scene = NewScene();
        // P_Spark appears twice and "Other" is not a ParticleType, so only two entries result:
        // duplicates collapse and unknown names are ignored.
        auto* particles = Read<ParticleSystemComponent>(scene, "Torch",
                                                        { { "ParticleType", "\"P_Spark\"" }, { "ParticleType", "\"P_Smoke\"" }, { "ParticleType", "\"P_Spark\"" }, { "Other", "\"P_Smoke\"" } });
        EXPECT_EQ(particles->GetEntries().size(), 2u);
        EXPECT_TRUE(particles->IsPlaying("P_Spark"));
        const auto asset = Korvel::AssetManager::Get()->GetAsset<Korvel::ParticleSystemAsset>("P_Spark");
        ASSERT_NE(particles->FindParticleSystem("P_Spark"), nullptr);
        // Emitter pointers differ from the asset's, so the component holds its own copy of the
        // system.
        EXPECT_NE(particles->FindParticleSystem("P_Spark")->GetEmitters()[0], asset->GetParticleSystem().GetEmitters()[0]);

        // Playing a name with no entry adds nothing.
        particles->Play("Missing");
        EXPECT_EQ(particles->FindParticleSystem("Missing"), nullptr);
        particles->Stop("P_Spark");
        // Stop followed by Play marks the system as playing but leaves its emitters off.
        particles->Play("P_Spark");
        EXPECT_TRUE(particles->IsPlaying("P_Spark"));
        EXPECT_FALSE(particles->FindParticleSystem("P_Spark")->GetEmitters()[0]->Emitting) << "only emission switches bring it back";
        // SetEmitting switches every emitter of the named system, as the check on index 1 shows.
        particles->SetEmitting("P_Spark", true);
        EXPECT_TRUE(particles->FindParticleSystem("P_Spark")->GetEmitters()[1]->Emitting);
        particles->SetAllEmitting(false);
        EXPECT_FALSE(Emitting(*particles));

        // The system's transform matches the actor's new position right away, with no update in
        // between.
        particles->GetActor().GetTransform()->SetLocalPosition({ 5, 6, 7 });
        EXPECT_EQ(particles->FindParticleSystem("P_Smoke")->GetTransform().GetTranslation(), Vec3(5, 6, 7));
    }

    TEST_F(GymTest, AVFXGymShowsItsEffectForOffTimeAndPausesForOnTime)
    {
        Korvel::Scene& scene = NewScene();
        auto* gym = Read<Korvel::VFXGymComponent>(scene, "BP_VFXGym", { { "VFXName", "\"P_Spark\"" }, { "OnTime", "1" }, { "OffTime", "2" } });
        const Actor actor = gym->GetActor();
        scene.Start();
        auto* particles = actor.GetComponent<ParticleSystemComponent>();
        ASSERT_NE(particles->FindParticleSystem("P_Spark"), nullptr);
        // Straight after Start no emitter is on.
        EXPECT_FALSE(Emitting(*particles));

        // Quarter-second frames, each phase ending on the first frame past
        // its time: dark for 3.5 s, then on for 2.25 s and off for 1.25 s.
        const std::map<int, bool> emitting{ { 1, false }, { 14, false }, { 15, true }, { 23, true }, { 24, false }, { 28, false }, { 29, true } };
        // The frame count carries over between checks. std::map visits keys in ascending order, so
        // each check happens after exactly that many updates.
        int frame = 0;
        for (const auto& [at, on] : emitting)
        {
            while (frame < at)
            {
                // The step 0.25 is exact in binary floating point, so the summed time hits the
                // phase boundaries with no rounding drift.
                actor.GetComponent<Korvel::VFXGymComponent>()->Update(0.25f);
                ++frame;
            }
            EXPECT_EQ(Emitting(*particles), on) << "frame " << at;
        }
        actor.GetTransform()->SetLocalPosition({ 1, 2, 3 });
        // A single update after the move carries the actor's position over to the effect.
        actor.GetComponent<Korvel::VFXGymComponent>()->Update(0.25f);
        EXPECT_EQ(particles->FindParticleSystem("P_Spark")->GetTransform().GetTranslation(), Vec3(1, 2, 3));
    }

    TEST_F(GymTest, GatedAndConstantGyms)
    {
        Korvel::Scene& scene = NewScene();
        auto* gated = Read<Korvel::VFXGymComponent>(scene, "Gated", { { "VFXName", "\"P_Spark\"" }, { "OffTime", "0.05" } });
        const Actor gatedActor = gated->GetActor();
        // With an InteracteeComponent the gym waits for its trigger before showing anything.
        gatedActor.AddComponent<Korvel::InteracteeComponent>();
        // The Constant flag makes this gym emit whatever its trigger state.
        auto* constant = Read<Korvel::VFXGymComponent>(scene, "Constant", { { "VFXName", "\"P_Spark\"" }, { "Constant", "true" } });
        const Actor constantActor = constant->GetActor();
        constantActor.AddComponent<Korvel::InteracteeComponent>();
        scene.Start();

        // The lambda steps only the gym, by 0.1 s, and not the whole scene.
        const auto update = [](const Actor& aActor) { aActor.GetComponent<Korvel::VFXGymComponent>()->Update(0.1f); };
        update(gatedActor);
        EXPECT_FALSE(Emitting(*gatedActor.GetComponent<ParticleSystemComponent>())) << "waiting for its trigger";
        // When triggered, the gym with OffTime 0.05 emits on the next update, and stops again once
        // the trigger is cleared.
        gatedActor.GetComponent<Korvel::InteracteeComponent>()->SetTriggered(true);
        update(gatedActor);
        EXPECT_TRUE(Emitting(*gatedActor.GetComponent<ParticleSystemComponent>())) << "an off time of 0.1 or less shows it always";
        gatedActor.GetComponent<Korvel::InteracteeComponent>()->SetTriggered(false);
        update(gatedActor);
        EXPECT_FALSE(Emitting(*gatedActor.GetComponent<ParticleSystemComponent>()));

        update(constantActor);
        EXPECT_TRUE(Emitting(*constantActor.GetComponent<ParticleSystemComponent>())) << "constant ignores the trigger";

        // Standard output is captured so the test can check that the missing asset name is
        // reported.
        testing::internal::CaptureStdout();
        auto* missing = Read<Korvel::VFXGymComponent>(scene, "Missing", { { "VFXName", "\"P_None\"" } });
        const Actor missingActor = missing->GetActor();
        // The scene has already started, so OnStart is called by hand for this late actor.
        missing->OnStart();
        missingActor.GetComponent<Korvel::VFXGymComponent>()->Update(0.1f);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("P_None"), std::string::npos);
        // An unknown effect leaves the particle component with no entries.
        EXPECT_TRUE(missingActor.GetComponent<ParticleSystemComponent>()->GetEntries().empty());
    }

    TEST_F(GymTest, SoundGymsCountDownAndAnimationGymsNeedAnAnimatedMesh)
    {
        Korvel::Scene& scene = NewScene();
        auto* sound = Read<Korvel::AudioComponent>(scene, "BP_Sound", { { "Radie", "350" }, { "TimeToNext", "2" } });
        // The "Radie" property fills myRadius.
        EXPECT_FLOAT_EQ(sound->myRadius, 350.0f);
        // The countdown starts at TimeToNext: 2 - 0.5 gives 1.5, then 1.5 - 1.5 gives 0.
        sound->Update(0.5f);
        EXPECT_FLOAT_EQ(sound->myCountdown, 1.5f);
        sound->Update(1.5f);
        EXPECT_FLOAT_EQ(sound->myCountdown, 0.0f);
        // At zero the countdown is reloaded to 2 before the step, so 2 - 0.5 gives 1.5 again.
        sound->Update(0.5f);
        EXPECT_FLOAT_EQ(sound->myCountdown, 1.5f) << "reloaded when it ran out";

        auto* animation = Read<Korvel::AnimationGymComponent>(scene, "BP_AnimGym", { { "AnimationName", "\"Idle\"" } });
        EXPECT_EQ(animation->myAnimationName, "Idle");
        testing::internal::CaptureStdout();
        // Without an animated mesh on the actor, OnStart only prints a message.
        animation->OnStart();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("no animated mesh"), std::string::npos);
    }

    TEST_F(GymTest, ActorSettingsShareTheirFileAndHandOutCategories)
    {
        Korvel::Scene& scene = NewScene();
        // With two SettingJsonName entries, the later one decides which file loads, since the
        // settings come back non-null.
        auto* first = Read<Korvel::ActorSettingsComponent>(scene, "Knight1", { { "SettingJsonName", "\"Wrong\"" }, { "SettingJsonName", "\"Knight_GameSettings\"" } });
        // A lowercase name finds the same asset, so lookup ignores case, and both components share
        // one loaded asset.
        auto* second = Read<Korvel::ActorSettingsComponent>(scene, "Knight2", { { "SettingJsonName", "\"knight_gamesettings\"" } });
        ASSERT_TRUE(first->GetSettings());
        EXPECT_EQ(first->GetSettings(), second->GetSettings()) << "one loaded asset";
        // Values keep their JSON kind: 1500.0 is read as a float and 1 as an int.
        EXPECT_FLOAT_EQ(std::get<float>(first->GetSetting("Sight").at("ViewDistance")), 1500.0f);
        EXPECT_EQ(std::get<int>(first->GetSetting("Combat").at("Damage")), 1);
        // A category missing from a loaded file throws out_of_range.
        EXPECT_THROW(first->GetSetting("Movement"), std::out_of_range);
        // Berserk holds a bool, so asking for a float throws bad_variant_access.
        EXPECT_THROW((void)std::get<float>(first->GetSetting("Combat").at("Berserk")), std::bad_variant_access);

        testing::internal::CaptureStdout();
        // With no SettingJsonName, the component prints a message and keeps no settings.
        auto* none = Read<Korvel::ActorSettingsComponent>(scene, "Nobody", { { "Other", "1" } });
        EXPECT_NE(testing::internal::GetCapturedStdout().find("no game-settings file"), std::string::npos);
        EXPECT_FALSE(none->GetSettings());
        EXPECT_EQ(none->GetSettingsName(), "");
        // Unlike a loaded file, a component with no file returns an empty category instead of
        // throwing.
        EXPECT_TRUE(none->GetSetting("Sight").empty());
    }
}
