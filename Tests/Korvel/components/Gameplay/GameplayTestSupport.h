/*
 * Gives each gameplay test its own actor registry, asset folder and scenes. SetUp makes the
 * fixture's registry the global one, and NewScene creates scenes that the fixture owns. TearDown
 * runs in reverse order: scenes, then the asset manager, then physics if this test started it, and
 * last the registry pointer. The physics engine is started lazily by the first physics scene and
 * only once per test. EntryJson and PropertiesJson build the component-entry JSON that Deserialize
 * reads, and ExpectNear compares vectors one axis at a time.
 */
#pragma once
// A fresh actor registry and asset folder per test, scenes made through the
// fixture, optional physics, and small helpers for level-entry JSON.
#include "../../assets/AssetTestSupport.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/PhysicsEngine.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace KorvelTest
{
    using Vec3 = CommonUtilities::Vector3<float>;

    // Each axis is checked separately, so a failure names the coordinate that is off, and aWhat is
    // added to every failure message to say which value was being checked.
    inline void ExpectNear(const Vec3& aActual, const Vec3& aExpected, float aTolerance, const std::string& aWhat = {})
    {
        EXPECT_NEAR(aActual.x, aExpected.x, aTolerance) << aWhat;
        EXPECT_NEAR(aActual.y, aExpected.y, aTolerance) << aWhat;
        EXPECT_NEAR(aActual.z, aExpected.z, aTolerance) << aWhat;
    }

    // A parsed component entry whose lifetime the test controls.
    class EntryJson
    {
    public:
        explicit EntryJson(const std::string& aText)
        {
            // A parse failure is only a non-fatal expectation that shows the text, so the test
            // goes on and Get returns whatever root the document holds.
            EXPECT_TRUE(myDocument.Parse(aText)) << aText;
        }
        // The reference points into myDocument, so it is valid only while this EntryJson is alive.
        const Korvel::JsonValue& Get() const { return myDocument.GetRoot(); }

    private:
        Korvel::JsonDocument myDocument;
    };

    // {"Properties": [...]} from "Name": value pairs given as JSON text.
    inline std::string PropertiesJson(const std::vector<std::pair<std::string, std::string>>& aProperties)
    {
        std::string text = "{\"Properties\":[";
        for (std::size_t i = 0; i < aProperties.size(); ++i)
        {
            // Names and values are pasted in without escaping, so a string value must bring its
            // own quotes: {{"A","1"},{"B","\"x\""}} gives
            // {"Properties":[{"Name":"A","Value":1},{"Name":"B","Value":"x"}]}.
            text += (i > 0 ? "," : "") + std::string("{\"Name\":\"") + aProperties[i].first + "\",\"Value\":" + aProperties[i].second + "}";
        }
        return text + "]}";
    }

    class GameplayTest : public testing::Test
    {
    protected:
        // Derived fixtures must call this before anything that needs the global registry, as
        // GymTest::SetUp does.
        void SetUp() override { Korvel::SetActorRegistry(&myRegistry); }

        void TearDown() override
        {
            // Scenes are destroyed first, while the asset manager, physics engine and registry
            // they were built with still exist.
            myScenes.clear();
            Korvel::AssetManager::Destroy();
            // The engine is destroyed only if NewScene created it in this test.
            if (myUsesPhysics)
            {
                Korvel::PhysicsEngine::Destroy();
            }
            Korvel::SetActorRegistry(nullptr);
        }

        Korvel::Scene& NewScene(bool aWithPhysics = false)
        {
            // The first physics scene starts the engine, and later physics scenes reuse it.
            if (aWithPhysics && !myUsesPhysics)
            {
                Korvel::PhysicsEngine::Create();
                Korvel::PhysicsEngine::Get()->Init(0);
                myUsesPhysics = true;
            }
            myScenes.push_back(std::make_unique<Korvel::Scene>());
            if (aWithPhysics)
            {
                // A scene gets a physics scene only when asked, even if the engine is already
                // running.
                myScenes.back()->CreatePhysicsScene();
            }
            // Each Scene sits behind a unique_ptr, so the reference stays valid when the vector
            // grows, until TearDown clears it.
            return *myScenes.back();
        }

        static Korvel::Actor Place(Korvel::Scene& aScene, const std::string& aName, const Vec3& aPosition)
        {
            Korvel::Actor actor = aScene.CreateActor(aName);
            actor.GetTransform()->SetLocalPosition(aPosition);
            return actor;
        }

        // A per-test folder that tests write asset files into before scanning.
        TempAssetFolder myFolder;
        Korvel::ActorRegistry myRegistry;
        std::vector<std::unique_ptr<Korvel::Scene>> myScenes;
        // This flag records that this test created the physics engine, so TearDown destroys it
        // only then.
        bool myUsesPhysics = false;
    };
}
