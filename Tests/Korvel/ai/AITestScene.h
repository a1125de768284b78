/*
 * Extends the physics test fixture with helpers that place static boxes and capsule characters and
 * attach game settings to actors. MakeSettings writes JSON text to a temporary file with a unique
 * name, loads it into a GameDataAsset and deletes the file, the way settings files are loaded from
 * disk. GiveSettings wraps that asset in an ActorSettingsComponent. Board and Read reach an
 * actor's AIBlackboard, and Read returns the given default when GetValue writes nothing.
 */
#pragma once

// A scene with a physics scene for AI tests: static boxes for floors and
// walls, capsule characters, and game-settings assets made from JSON text.

#include "../physics/PhysicsTestFixture.h"

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace AITest
{
    using Vec3 = CommonUtilities::Vector3<float>;

    // Every value the AI reads, as a knight's settings file would hold them.
    inline constexpr const char* KnightSettings = R"({
        "Sight": {"VerticalFOV": 60.0, "HorizontalFOV": 90.0, "ViewDistance": 1000.0, "360ViewDistance": 200.0},
        "Combat": {"MeleeRange": 100.0, "Damage": 7},
        "Movement": {"SlowDownRadius": 100.0},
        "CalmMovement": {"MaxSteeringForce": 2000.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 200.0, "MaxDecel": 800.0},
        "AlertedMovement": {"MaxSteeringForce": 4000.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 400.0, "MaxDecel": 1600.0}
    })";

    // A game-settings asset loaded from the text, as the asset manager loads files.
    inline std::shared_ptr<Korvel::GameDataAsset> MakeSettings(std::string_view aJson)
    {
        // The process id together with this counter gives every call its own file name. Parallel
        // calls and parallel test processes therefore never share a file.
        static std::atomic<int> theCount{ 0 };
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
            ("korvel_ai_" + std::to_string(::getpid()) + "_" + std::to_string(theCount++) + "_GameSettings.json");
        {
            std::ofstream file(path);
            file << aJson;
        }
        auto asset = std::make_shared<Korvel::GameDataAsset>();
        asset->SetName("Knight_GameSettings");
        const bool loaded = asset->Load(path);
        // The file is removed whether or not loading worked.
        std::filesystem::remove(path);
        // A failed load fails the calling test, but the asset is still returned.
        EXPECT_TRUE(loaded);
        return asset;
    }

    class AIScene : public PhysicsTest
    {
    protected:
        // A static box on the given layer bits (scene queries only).
        Korvel::Actor AddBox(const Vec3& aCentre, const Vec3& aHalfExtents, uint32_t aLayer = 1u)
        {
            // Boxes are static scene actors; the caller chooses the layer bits, and the mask field
            // is all ones.
            Korvel::Actor actor = myScene->CreateActor("Box");
            actor.GetTransform()->SetLocalPosition(aCentre);
            Korvel::RigidBodyComponent* body = actor.AddComponent<Korvel::RigidBodyComponent>();
            body->SetDesc({ Korvel::RigidBodyType::Static, 10.0f, true });
            body->SetCollisionFilter({ aLayer, 0xFFFFFFFFu, 3, 0 });
            body->AddCollider({ Korvel::ColliderShapeType::Box, Korvel::BoxCollider{ { aHalfExtents.x, aHalfExtents.y, aHalfExtents.z } } },
                              CommonUtilities::Matrix4x4<float>());
            return actor;
        }

        // A floor whose top lies at y = 0.
        Korvel::Actor AddFloor(float aCentreX, float aCentreZ, float aHalfX, float aHalfZ)
        {
            // A centre at y = −50 with a half-height of 50 spans y −100 to 0, so the top is the
            // floor surface.
            return AddBox({ aCentreX, -50.0f, aCentreZ }, { aHalfX, 50.0f, aHalfZ });
        }

        // An actor with a capsule character controller (height 100, radius
        // 30) centred at aPosition, on layer bit 1.
        Korvel::Actor AddCharacter(const char* aName, const Vec3& aPosition)
        {
            Korvel::Actor actor = myScene->CreateActor(aName);
            actor.GetTransform()->SetLocalPosition(aPosition);
            Korvel::CharacterControllerComponent* controller = actor.AddComponent<Korvel::CharacterControllerComponent>();
            Korvel::CharacterControllerDesc desc;
            desc.shapeType = 1;
            desc.height = 100.0f;
            desc.radius = 30.0f;
            desc.stepOffset = 10.0f;
            // The descriptor's position is set to the same point as the transform.
            desc.position = aPosition;
            controller->SetDesc(desc);
            // Characters sit on layer value 2, which is different from the default box layer of 1.
            controller->SetCollisionFilter({ 2u, 0xFFFFFFFFu, 3, 0 });
            return actor;
        }

        // Every call builds a fresh asset from the text, so actors never share one.
        void GiveSettings(Korvel::Actor& aActor, std::string_view aJson = KnightSettings)
        {
            aActor.AddComponent<Korvel::ActorSettingsComponent>()->SetSettings(MakeSettings(aJson));
        }

        // The actor must already have an AIBlackboard, because the component pointer is
        // dereferenced directly.
        Korvel::AIBlackboard& Board(const Korvel::Actor& aActor) { return *aActor.GetComponent<Korvel::AIBlackboard>(); }

        template <typename T>
        T Read(const Korvel::Actor& aActor, const char* aKey, T aDefault = T())
        {
            // The default is returned unchanged whenever GetValue does not write the value.
            T value = aDefault;
            Board(aActor).GetValue(aKey, value);
            return value;
        }
    };
}
