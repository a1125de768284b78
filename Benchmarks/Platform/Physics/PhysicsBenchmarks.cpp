// The physics layer's costs in a world in centimetres: a step of 1,000
// dynamic boxes on a triangle-mesh floor (and the same scene made directly
// in Bullet, the peer), ray casts against that scene, and
// character-controller moves, 100 per frame.

#include "BulletBoxWorld.h"

#include <Platform/Physics/Controller.h>
#include <Platform/Physics/Physics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
    struct FloorMesh
    {
        std::vector<Phys::Vec3> points;
        std::vector<std::uint32_t> indices;
    };

    // A floor of 40 x 40 cells (3,200 triangles), 8,000 across, at y = 0.
    FloorMesh MakeFloorPoints()
    {
        std::vector<Phys::Vec3> points;
        std::vector<std::uint32_t> indices;
        const int cells = 40;
        const float size = 200.0f;
        for (int z = 0; z <= cells; ++z)
        {
            for (int x = 0; x <= cells; ++x)
            {
                points.push_back({ (x - cells / 2) * size, 0.0f, (z - cells / 2) * size });
            }
        }
        for (int z = 0; z < cells; ++z)
        {
            for (int x = 0; x < cells; ++x)
            {
                const std::uint32_t a = z * (cells + 1) + x;
                const std::uint32_t b = a + 1;
                const std::uint32_t c = a + cells + 1;
                const std::uint32_t d = c + 1;
                indices.insert(indices.end(), { a, c, d, a, d, b });
            }
        }
        return { points, indices };
    }

    std::shared_ptr<Phys::TriangleMesh> MakeFloor()
    {
        const FloorMesh floor = MakeFloorPoints();
        return Phys::CookTriangleMesh(floor.points, floor.indices, {});
    }

    // 1,000 boxes of 40 in a 10 x 10 x 10 block, 60 apart, dropped from 100 up.
    Phys::Vec3 BoxCentre(int aIndex)
    {
        return { (aIndex % 10 - 5) * 60.0f, 100.0f + (aIndex / 100) * 60.0f, ((aIndex / 10) % 10 - 5) * 60.0f };
    }

    constexpr int BoxCount = 1000;

    struct BoxWorld
    {
        BoxWorld() : physics(Phys::TolerancesScale{ 100.0f, 981.0f }), material(physics.CreateMaterial(0.5f, 0.5f, 0.1f))
        {
            Phys::SceneDesc desc;
            desc.gravity = { 0.0f, -981.0f, 0.0f };
            scene = physics.CreateScene(desc);
            Phys::RigidStatic* floor = physics.CreateRigidStatic({});
            Phys::Shape* floorShape = physics.CreateShape(Phys::TriangleMeshGeometry{ MakeFloor() }, *material, true);
            floor->AttachShape(*floorShape);
            floorShape->Release();
            scene->AddActor(*floor);
            actors.push_back(floor);
            for (int i = 0; i < BoxCount; ++i)
            {
                const Phys::Transform pose{ BoxCentre(i), {} };
                Phys::RigidDynamic* box = physics.CreateRigidDynamic(pose);
                box->SetMass(10.0f);
                Phys::Shape* shape = physics.CreateShape(Phys::BoxGeometry{ { 20.0f, 20.0f, 20.0f } }, *material, true);
                box->AttachShape(*shape);
                shape->Release();
                scene->AddActor(*box);
                actors.push_back(box);
            }
        }
        ~BoxWorld()
        {
            if (controllers != nullptr)
            {
                controllers->Release();
            }
            for (Phys::RigidActor* actor : actors)
            {
                actor->Release();
            }
            scene->Release();
        }
        void Step()
        {
            scene->Simulate(1.0f / 60.0f);
            scene->FetchResults(true);
        }

        Phys::Physics physics;
        std::unique_ptr<Phys::Material> material;
        Phys::Scene* scene = nullptr;
        Phys::ControllerManager* controllers = nullptr;
        std::vector<Phys::RigidActor*> actors;
    };

    // The first second (60 steps) of a fresh scene: the boxes fall, pile up
    // and collide. "sunk": boxes whose centre ended below the floor, which
    // must stay 0. The layer and the peer run the same steps with the same
    // results.
    // Both run one untimed episode first: the first one in a process pays
    // for growing the heap.
    template <typename World>
    void StepFirstSecond(World& aWorld)
    {
        for (int step = 0; step < 60; ++step)
        {
            aWorld.Step();
        }
    }

    void StepThousandBoxes(benchmark::State& aState)
    {
        {
            BoxWorld warmUp;
            StepFirstSecond(warmUp);
        }
        int sunk = 0;
        for (auto _ : aState)
        {
            aState.PauseTiming();
            auto world = std::make_unique<BoxWorld>();
            aState.ResumeTiming();
            StepFirstSecond(*world);
            aState.PauseTiming();
            sunk = 0;
            for (const Phys::RigidActor* actor : world->actors)
            {
                sunk += actor->GetGlobalPose().p.y < 0.0f ? 1 : 0;
            }
            world.reset();
            aState.ResumeTiming();
        }
        aState.counters["bodies"] = BoxCount;
        aState.counters["sunk"] = sunk;
    }
    BENCHMARK(StepThousandBoxes)->Unit(benchmark::kMillisecond)->Iterations(5);

    // The boxes' scene in Bullet's own types, for the peer.
    struct BulletScene
    {
        std::vector<btVector3> points;
        std::vector<int> indices;
        std::vector<btVector3> centres;
    };

    BulletScene MakeBulletScene()
    {
        const FloorMesh floor = MakeFloorPoints();
        BulletScene scene;
        for (const Phys::Vec3& point : floor.points)
        {
            scene.points.emplace_back(point.x, point.y, point.z);
        }
        scene.indices.assign(floor.indices.begin(), floor.indices.end());
        for (int i = 0; i < BoxCount; ++i)
        {
            const Phys::Vec3 centre = BoxCentre(i);
            scene.centres.emplace_back(centre.x, centre.y, centre.z);
        }
        return scene;
    }

    // The peer: the same scene and steps directly in Bullet.
    void StepThousandBoxesBullet(benchmark::State& aState)
    {
        const BulletScene scene = MakeBulletScene();
        const std::vector<btVector3>& points = scene.points;
        const std::vector<int>& indices = scene.indices;
        const std::vector<btVector3>& centres = scene.centres;
        {
            PhysicsBenchmark::BulletBoxWorld warmUp(points, indices, centres);
            StepFirstSecond(warmUp);
        }
        int sunk = 0;
        for (auto _ : aState)
        {
            aState.PauseTiming();
            auto world = std::make_unique<PhysicsBenchmark::BulletBoxWorld>(points, indices, centres);
            aState.ResumeTiming();
            StepFirstSecond(*world);
            aState.PauseTiming();
            sunk = 0;
            for (const std::unique_ptr<btRigidBody>& body : world->boxes)
            {
                sunk += body->getWorldTransform().getOrigin().y() < 0.0f ? 1 : 0;
            }
            world.reset();
            aState.ResumeTiming();
        }
        aState.counters["bodies"] = BoxCount;
        aState.counters["sunk"] = sunk;
    }
    BENCHMARK(StepThousandBoxesBullet)->Unit(benchmark::kMillisecond)->Iterations(5);

    double ThreadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
    }

    double Median(std::vector<double> aValues)
    {
        std::sort(aValues.begin(), aValues.end());
        const std::size_t n = aValues.size();
        return n == 0 ? 0.0 : (n % 2 == 1 ? aValues[n / 2] : 0.5 * (aValues[n / 2 - 1] + aValues[n / 2]));
    }

    // The layer against the peer in one program run: their episodes
    // alternate (layer-peer, then peer-layer) so both see the same machine
    // load and cache state, and each is timed in thread CPU time, which
    // other processes' load does not stretch. "ratio": the median of the
    // layer / peer ratios of adjacent episodes. Setting up and tearing down
    // a world is not timed.
    void StepThousandBoxesVsBullet(benchmark::State& aState)
    {
        const BulletScene scene = MakeBulletScene();
        const std::vector<btVector3>& points = scene.points;
        const std::vector<int>& indices = scene.indices;
        const std::vector<btVector3>& centres = scene.centres;
        auto layerEpisode = [&] {
            auto world = std::make_unique<BoxWorld>();
            const double start = ThreadCpuMs();
            StepFirstSecond(*world);
            return ThreadCpuMs() - start;
        };
        auto peerEpisode = [&] {
            auto world = std::make_unique<PhysicsBenchmark::BulletBoxWorld>(points, indices, centres);
            const double start = ThreadCpuMs();
            StepFirstSecond(*world);
            return ThreadCpuMs() - start;
        };
        layerEpisode();
        peerEpisode();
        std::vector<double> layer, peer, ratios;
        for (auto _ : aState)
        {
            double pairTime = 0.0;
            for (int order = 0; order < 2; ++order)
            {
                const double first = order == 0 ? layerEpisode() : peerEpisode();
                const double second = order == 0 ? peerEpisode() : layerEpisode();
                const double layerMs = order == 0 ? first : second;
                const double peerMs = order == 0 ? second : first;
                layer.push_back(layerMs);
                peer.push_back(peerMs);
                ratios.push_back(layerMs / peerMs);
                pairTime += layerMs + peerMs;
            }
            aState.SetIterationTime(pairTime * 1e-3);
        }
        aState.counters["layer_ms"] = Median(layer);
        aState.counters["bullet_ms"] = Median(peer);
        aState.counters["ratio"] = Median(ratios);
    }
    BENCHMARK(StepThousandBoxesVsBullet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

    void RaycastsAgainstBoxes(benchmark::State& aState)
    {
        BoxWorld world;
        for (int i = 0; i < 120; ++i)
        {
            world.Step();
        }
        const int rays = 10000;
        std::size_t hitCount = 0;
        for (auto _ : aState)
        {
            for (int i = 0; i < rays; ++i)
            {
                const float angle = static_cast<float>(i) * 0.000628f;
                const Phys::Vec3 origin{ 800.0f * std::cos(angle), 150.0f, 800.0f * std::sin(angle) };
                const Phys::Vec3 direction{ -std::cos(angle) * 0.9f, -0.4359f, -std::sin(angle) * 0.9f };
                Phys::RaycastBuffer hits;
                hitCount += world.scene->Raycast(origin, direction, 2000.0f, hits) ? 1 : 0;
            }
        }
        aState.SetItemsProcessed(aState.iterations() * rays);
        aState.counters["hit share"] = static_cast<double>(hitCount) / (static_cast<double>(aState.iterations()) * rays);
    }
    BENCHMARK(RaycastsAgainstBoxes)->Unit(benchmark::kMillisecond);

    void HundredControllerMoves(benchmark::State& aState)
    {
        BoxWorld world;
        for (int i = 0; i < 120; ++i)
        {
            world.Step();
        }
        world.controllers = Phys::CreateControllerManager(*world.scene);
        std::vector<Phys::Controller*> controllers;
        for (int i = 0; i < 100; ++i)
        {
            Phys::CapsuleControllerDesc desc;
            desc.position = { -3000.0f + (i % 10) * 300.0f, 100.0f, 1500.0f + (i / 10) * 150.0f };
            desc.radius = 40.0f;
            desc.height = 5.0f;
            desc.stepOffset = 10.0f;
            desc.contactOffset = 1.0f;
            desc.material = world.material.get();
            controllers.push_back(world.controllers->CreateController(desc));
        }
        int frame = 0;
        for (auto _ : aState)
        {
            // Each walks in a circle under gravity: a frame of 100 moves.
            const float angle = frame++ * 0.05f;
            for (Phys::Controller* controller : controllers)
            {
                benchmark::DoNotOptimize(controller->Move({ 8.0f * std::cos(angle), -10.0f, 8.0f * std::sin(angle) }, 0.01f, 1.0f / 60.0f, {}));
            }
        }
        aState.SetItemsProcessed(aState.iterations() * 100);
    }
    BENCHMARK(HundredControllerMoves)->Unit(benchmark::kMillisecond);
}
