// A* plus funnel smoothing on a 10,000-triangle navigation mesh, and 50
// knights thinking (behaviour tree, sight) and steering (controllers, ray
// probes, character moves) for one frame.
#include "NavMeshBuilder.h"

#include <Korvel/ai/BehaviourTreeComponent.h>
#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ai/NavMeshQuery.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/assets/GameDataAsset.h>
#include <Korvel/components/ActorSettingsComponent.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsEngine.h>
#include <Korvel/physics/PhysicsScene.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <rapidjson/document.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Korvel;
using Vec2 = CommonUtilities::Vector2<float>;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    // 100 x 50 cells of 100 units: 10,000 triangles. With walls, every
    // tenth column is closed but for one cell, at the top and the bottom in
    // turn, so a path from one end to the other winds through the mesh.
    const std::shared_ptr<NavmeshAsset>& LargeMesh(bool aWalls)
    {
        static std::shared_ptr<NavmeshAsset> theMeshes[2];
        std::shared_ptr<NavmeshAsset>& mesh = theMeshes[aWalls ? 1 : 0];
        if (!mesh)
        {
            AITest::GridSpec spec{ .cellsX = 100, .cellsZ = 50 };
            if (aWalls)
            {
                // Eleven walls take 539 cells: 111 columns keep 10,022 triangles.
                spec.cellsX = 111;
                spec.keepCell = [](int aI, int aJ) { return aI % 10 != 5 || aJ == ((aI / 10) % 2 == 0 ? 49 : 0); };
            }
            mesh = AITest::MakeGridNavMesh(spec);
        }
        return mesh;
    }

    void PathQuery(benchmark::State& aState)
    {
        const bool walls = aState.range(0) != 0;
        const NavMesh& mesh = LargeMesh(walls)->GetNavMesh();
        const Vec3 start(30, 0, 2420);
        const Vec3 goal(walls ? 11070.0f : 9970.0f, 0, 2430);
        const NavMeshTriangle* from = NavMeshQuery::FindTriangleBelow(mesh, start);
        const NavMeshTriangle* to = NavMeshQuery::FindTriangleBelow(mesh, goal);
        if (from == nullptr || to == nullptr)
        {
            aState.SkipWithError("no triangle under the start or the goal");
            return;
        }
        std::vector<NavMeshTriangle> corridor;
        std::vector<Vec2> path;
        for (auto _ : aState)
        {
            corridor.clear();
            path.clear();
            if (!NavMeshQuery::FindPath(mesh, from->index, to->index, corridor))
            {
                aState.SkipWithError("no path");
                return;
            }
            NavMeshQuery::SmoothPath(mesh, path, { start.x, start.z }, { goal.x, goal.z }, corridor);
            benchmark::DoNotOptimize(path.data());
        }
        aState.counters["triangles"] = static_cast<double>(mesh.front().triangles.size());
        aState.counters["corridor"] = static_cast<double>(corridor.size());
        aState.counters["corners"] = static_cast<double>(path.size());
    }
    BENCHMARK(PathQuery)->Arg(0)->Arg(1)->ArgName("walls")->Unit(benchmark::kMicrosecond);

    // Building the 10,000-triangle mesh from imported data: centres and
    // edge neighbours, as a level's navigation mesh loads.
    void BuildNavMesh(benchmark::State& aState)
    {
        const FbxNavmeshData data{ .parts = { AITest::MakeGridPart({ .cellsX = 100, .cellsZ = 50 }) } };
        for (auto _ : aState)
        {
            NavmeshAsset asset;
            asset.BuildNavMesh(data);
            benchmark::DoNotOptimize(asset.GetNavMesh().data());
        }
        aState.counters["triangles"] = 10000;
    }
    BENCHMARK(BuildNavMesh)->Unit(benchmark::kMillisecond);

    // The path-finding component's whole request: the goal's and start's
    // triangles by ray, then the search and smoothing (no straight probe:
    // the walker forgets its triangle before every request).
    void PathRequest(benchmark::State& aState)
    {
        ActorRegistry registry;
        SetActorRegistry(&registry);
        {
            Scene scene;
            Actor walker = scene.CreateActor("Knight");
            walker.GetTransform()->SetLocalPosition({ 30, 0, 2420 });
            walker.AddComponent<AIBlackboard>();
            PathFindingComponent* pathFinding = walker.AddComponent<PathFindingComponent>(LargeMesh(true));
            for (auto _ : aState)
            {
                pathFinding->OnRestore();
                benchmark::DoNotOptimize(pathFinding->RequestPath({ 11070, 0, 2430 }));
            }
            aState.counters["corners"] = static_cast<double>(pathFinding->GetPath().size());
        }
        SetActorRegistry(nullptr);
    }
    BENCHMARK(PathRequest)->Unit(benchmark::kMicrosecond);

    constexpr const char* KnightSettings = R"({
        "Sight": {"VerticalFOV": 60.0, "HorizontalFOV": 90.0, "ViewDistance": 1000.0, "360ViewDistance": 200.0},
        "Combat": {"MeleeRange": 100.0, "Damage": 7},
        "Movement": {"SlowDownRadius": 100.0},
        "CalmMovement": {"MaxSteeringForce": 2000.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 200.0, "MaxDecel": 800.0},
        "AlertedMovement": {"MaxSteeringForce": 4000.0, "SteeringForceMultiplier": 1.0, "MaxSpeed": 400.0, "MaxDecel": 1600.0}
    })";

    std::shared_ptr<GameDataAsset> LoadSettings()
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / ("korvel_ai_bench_" + std::to_string(::getpid()) + "_GameSettings.json");
        std::ofstream(path) << KnightSettings;
        auto asset = std::make_shared<GameDataAsset>();
        asset->SetName("Knight_GameSettings");
        asset->Load(path);
        std::filesystem::remove(path);
        return asset;
    }

    void AddBox(Scene& aScene, const Vec3& aCentre, const Vec3& aHalf)
    {
        Actor actor = aScene.CreateActor("Box");
        actor.GetTransform()->SetLocalPosition(aCentre);
        RigidBodyComponent* body = actor.AddComponent<RigidBodyComponent>();
        body->SetDesc({ RigidBodyType::Static, 10.0f, true });
        body->SetCollisionFilter({ 1u, 0xFFFFFFFFu, 3, 0 });
        body->AddCollider({ ColliderShapeType::Box, BoxCollider{ { aHalf.x, aHalf.y, aHalf.z } } }, CommonUtilities::Matrix4x4<float>());
    }

    Actor AddCharacter(Scene& aScene, const char* aName, const Vec3& aPosition)
    {
        Actor actor = aScene.CreateActor(aName);
        actor.GetTransform()->SetLocalPosition(aPosition);
        CharacterControllerComponent* controller = actor.AddComponent<CharacterControllerComponent>();
        CharacterControllerDesc desc;
        desc.shapeType = 1;
        desc.height = 100.0f;
        desc.radius = 30.0f;
        desc.stepOffset = 10.0f;
        desc.position = aPosition;
        controller->SetDesc(desc);
        controller->SetCollisionFilter({ 2u, 0xFFFFFFFFu, 3, 0 });
        return actor;
    }

    // 50 knights in ten rows on a 4,000-unit floor with a few walls, each
    // patrolling between two points 600 units apart (inside triangles of the
    // navigation mesh, off its edges); the player stands among
    // the first rows, so some knights see it, chase and attack while the
    // others patrol. Each iteration is one frame of the scene's update.
    void KnightsThinkAndSteer(benchmark::State& aState)
    {
        ActorRegistry registry;
        SetActorRegistry(&registry);
        PhysicsEngine::Create();
        PhysicsEngine::Get()->Init(0);
        {
            Scene scene;
            scene.CreatePhysicsScene();
            AddBox(scene, { 0, -50, 0 }, { 2000, 50, 2000 });
            for (int w = 0; w < 4; ++w)
            {
                AddBox(scene, { -1500.0f + 1000.0f * w, 100, 300 }, { 200, 100, 20 });
            }
            const auto settings = LoadSettings();
            const auto mesh = AITest::MakeGridNavMesh({ .cellsX = 40, .cellsZ = 40, .originX = -2000, .originZ = -2000 });
            AddCharacter(scene, "BP_Player", { -1430, 81, -1210 });
            const int knights = static_cast<int>(aState.range(0));
            std::vector<Actor> crowd;
            for (int k = 0; k < knights; ++k)
            {
                const float x = -1730.0f + 700.0f * static_cast<float>(k % 5);
                const float z = -1760.0f + 350.0f * static_cast<float>(k / 5);
                Actor knight = AddCharacter(scene, "Knight", { x, 81, z });
                crowd.push_back(knight);
                knight.AddComponent<ActorSettingsComponent>()->SetSettings(settings);
                knight.AddComponent<StateMachineComponent>();
                knight.AddComponent<PathFindingComponent>(mesh);
                knight.AddComponent<BehaviourTreeComponent>();
                const std::string entry = "{\"Properties\": [{\"Name\": \"IsActiveOnStart\", \"Value\": true}, {\"Name\": \"PatrolPoints\", \"Value\": [{\"x\": " +
                    std::to_string(z + 61) + ", \"y\": " + std::to_string(x + 37) + "}, {\"x\": " + std::to_string(z + 44) + ", \"y\": " +
                    std::to_string(x + 637) + "}]}]}";
                rapidjson::Document document;
                document.Parse(entry.c_str());
                knight.GetComponent<BehaviourTreeComponent>()->Deserialize(document, {});
                knight.GetComponent<AIBlackboard>()->Set("Alerted", false);
            }
            scene.Start();
            constexpr float Frame = 1.0f / 60.0f;
            // Two seconds in, so the knights are under way.
            for (int i = 0; i < 120; ++i)
            {
                scene.Update(Frame);
            }
            for (auto _ : aState)
            {
                scene.Update(Frame);
            }
            // How many are under way and how many have seen the player, at the end.
            int moving = 0;
            int alerted = 0;
            for (const Actor& knight : crowd)
            {
                const auto velocity = knight.GetComponent<SteeringBehaviourComponent>()->GetVelocity();
                moving += velocity.x * velocity.x + velocity.z * velocity.z > 1.0f ? 1 : 0;
                bool isAlerted = false;
                knight.GetComponent<AIBlackboard>()->GetValue("Alerted", isAlerted);
                alerted += isAlerted ? 1 : 0;
            }
            aState.counters["knights"] = knights;
            aState.counters["moving"] = moving;
            aState.counters["alerted"] = alerted;
            scene.Clear();
        }
        PhysicsEngine::Destroy();
        SetActorRegistry(nullptr);
    }
    BENCHMARK(KnightsThinkAndSteer)->Arg(50)->Unit(benchmark::kMicrosecond);
}
