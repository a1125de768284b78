#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include "SparseSetPeer.h"

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Quaternion.h>
#include <CommonUtilities/Vector3.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Korvel;

namespace
{
    constexpr int ComponentCount = 100000;

    // A component doing a little per-frame work, updated through the pool's
    // virtual IsActive and Update calls.
    class Mover : public Component
    {
    public:
        void Update(float aDeltaTime) override { myPosition += myVelocity * aDeltaTime; }

        float myPosition = 0.0f;
        float myVelocity = 1.0f;
    };

    // The same data and work without components: the baseline.
    struct PlainMover
    {
        bool active = true;
        float position = 0.0f;
        float velocity = 1.0f;
    };

    struct RegistryScope
    {
        RegistryScope() { SetActorRegistry(&registry); }
        ~RegistryScope() { SetActorRegistry(nullptr); }
        ActorRegistry registry;
    };

    void PoolUpdate(benchmark::State& aState)
    {
        RegistryScope scope;
        ComponentPool<Mover> pool;
        for (ActorID id = 0; id < ComponentCount; ++id)
        {
            pool.Emplace(id)->myVelocity = static_cast<float>(id % 7);
        }
        for (auto _ : aState)
        {
            pool.UpdateAll(0.016f);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(pool.GetComponents().back().myPosition);
        aState.SetItemsProcessed(aState.iterations() * ComponentCount);
    }
    BENCHMARK(PoolUpdate);

    void PlainVectorUpdate(benchmark::State& aState)
    {
        std::vector<PlainMover> movers(ComponentCount);
        for (int i = 0; i < ComponentCount; ++i)
        {
            movers[i].velocity = static_cast<float>(i % 7);
        }
        for (auto _ : aState)
        {
            for (PlainMover& mover : movers)
            {
                if (mover.active)
                {
                    mover.position += mover.velocity * 0.016f;
                }
            }
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(movers.back().position);
        aState.SetItemsProcessed(aState.iterations() * ComponentCount);
    }
    BENCHMARK(PlainVectorUpdate);

    // One frame of the scene's component passes over 100,000 components of
    // one type: Scene::Update, then Scene::LateUpdate when aState.range(0).
    void SceneUpdate(benchmark::State& aState)
    {
        RegistryScope scope;
        Scene scene;
        for (int i = 0; i < ComponentCount; ++i)
        {
            const Actor actor = scene.CreateActorWithoutTransform("Mover");
            actor.AddComponent<Mover>()->myVelocity = static_cast<float>(i % 7);
        }
        const bool late = aState.range(0) != 0;
        for (auto _ : aState)
        {
            scene.Update(0.016f);
            if (late)
            {
                scene.LateUpdate(0.016f);
            }
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(scene.GetPool<Mover>().GetComponents().back().myPosition);
        aState.SetItemsProcessed(aState.iterations() * ComponentCount);
        scene.Clear();
    }
    BENCHMARK(SceneUpdate)->Arg(0)->Arg(1);

    // The peer: a view over the same 100,000 components doing the same work.
    void PeerViewUpdate(benchmark::State& aState)
    {
        SparseSetPeer::Registry registry;
        for (int i = 0; i < ComponentCount; ++i)
        {
            const SparseSetPeer::Entity entity = registry.Create();
            registry.Emplace<PlainMover>(entity).velocity = static_cast<float>(i % 7);
        }
        SparseSetPeer::Storage<PlainMover>& view = registry.GetStorage<PlainMover>();
        for (auto _ : aState)
        {
            view.Each([](PlainMover& aMover) {
                if (aMover.active)
                {
                    aMover.position += aMover.velocity * 0.016f;
                }
            });
            benchmark::ClobberMemory();
        }
        aState.SetItemsProcessed(aState.iterations() * ComponentCount);
    }
    BENCHMARK(PeerViewUpdate);

    // Creates a batch of actors with transforms, then destroys them all.
    void ActorCreateDestroy(benchmark::State& aState)
    {
        RegistryScope scope;
        Scene scene;
        const int batch = static_cast<int>(aState.range(0));
        std::vector<Actor> actors;
        actors.reserve(batch);
        for (auto _ : aState)
        {
            for (int i = 0; i < batch; ++i)
            {
                actors.push_back(scene.CreateActor("Box"));
            }
            for (const Actor& actor : actors)
            {
                scene.DestroyActor(actor);
            }
            scene.ProcessPendingDestroy();
            actors.clear();
        }
        aState.SetItemsProcessed(aState.iterations() * batch);
    }
    BENCHMARK(ActorCreateDestroy)->Arg(1000);

    // The peer's side of the same work: an entity with a transform holding
    // the engine transform's data and a name, created and destroyed.
    struct PeerTransform
    {
        CommonUtilities::Matrix4x4<float> localMatrix;
        CommonUtilities::Matrix4x4<float> worldMatrix;
        CommonUtilities::Quaternion<float> rotation;
        CommonUtilities::Quaternion<float> targetRotation;
        CommonUtilities::Vector3<float> targetPosition;
        CommonUtilities::Vector3<float> scale{ 1.0f, 1.0f, 1.0f };
        CommonUtilities::Vector3<float> position;
        float positionSpeed = 1.0f;
        float rotationRate = 0.0f;
        bool movingToTarget = false;
        bool turningToTarget = false;
        bool worldDirty = true;
    };

    struct PeerName
    {
        std::string name;
    };

    void PeerCreateDestroy(benchmark::State& aState)
    {
        SparseSetPeer::Registry registry;
        const int batch = static_cast<int>(aState.range(0));
        std::vector<SparseSetPeer::Entity> entities;
        entities.reserve(batch);
        for (auto _ : aState)
        {
            for (int i = 0; i < batch; ++i)
            {
                const SparseSetPeer::Entity entity = registry.Create();
                registry.Emplace<PeerName>(entity, PeerName{ "Box" });
                registry.Emplace<PeerTransform>(entity);
                entities.push_back(entity);
            }
            for (const SparseSetPeer::Entity entity : entities)
            {
                registry.Destroy(entity);
            }
            entities.clear();
        }
        aState.SetItemsProcessed(aState.iterations() * batch);
    }
    BENCHMARK(PeerCreateDestroy)->Arg(1000);

    void ActorGetComponent(benchmark::State& aState)
    {
        RegistryScope scope;
        Scene scene;
        std::vector<Actor> actors;
        for (int i = 0; i < 10000; ++i)
        {
            actors.push_back(scene.CreateActor("Box"));
        }
        for (auto _ : aState)
        {
            for (const Actor& actor : actors)
            {
                benchmark::DoNotOptimize(actor.GetComponent<TransformComponent>());
            }
        }
        aState.SetItemsProcessed(aState.iterations() * static_cast<int64_t>(actors.size()));
        scene.Clear();
    }
    BENCHMARK(ActorGetComponent);

    // The peer: the same lookups of 10,000 entities' transforms.
    void PeerGetComponent(benchmark::State& aState)
    {
        SparseSetPeer::Registry registry;
        std::vector<SparseSetPeer::Entity> entities;
        for (int i = 0; i < 10000; ++i)
        {
            const SparseSetPeer::Entity entity = registry.Create();
            registry.Emplace<PeerName>(entity, PeerName{ "Box" });
            registry.Emplace<PeerTransform>(entity);
            entities.push_back(entity);
        }
        for (auto _ : aState)
        {
            for (const SparseSetPeer::Entity entity : entities)
            {
                benchmark::DoNotOptimize(&registry.Get<PeerTransform>(entity));
            }
        }
        aState.SetItemsProcessed(aState.iterations() * static_cast<int64_t>(entities.size()));
    }
    BENCHMARK(PeerGetComponent);
}
