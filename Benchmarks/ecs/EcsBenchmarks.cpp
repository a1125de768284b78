#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <benchmark/benchmark.h>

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
}
