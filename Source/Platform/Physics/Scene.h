#pragma once

#include <Platform/Physics/Types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Phys
{
    class RigidActor;
    class Shape;
    struct SceneWorld;

    namespace FilterObjectFlag
    {
        enum : std::uint32_t
        {
            Static = 0,
            Dynamic = 1,
            Kinematic = 1 << 4,
            Trigger = 1 << 5,
        };
    }

    namespace PairFlag
    {
        enum : std::uint32_t
        {
            SolveContact = 1 << 0,
            NotifyTouchFound = 1 << 2,
            NotifyTouchLost = 1 << 4,
            DetectDiscreteContact = 1 << 10,
            ContactDefault = SolveContact | DetectDiscreteContact,
            TriggerDefault = NotifyTouchFound | NotifyTouchLost | DetectDiscreteContact,
        };
    }

    namespace FilterFlag
    {
        enum : std::uint32_t
        {
            Default = 0,
            Kill = 1 << 0,
            Suppress = 1 << 1,
        };
    }

    // Decides for a pair of shapes whether it is kept (Default) and what it
    // does (pair flags). Asked once when two shapes start to overlap.
    using SimulationFilterShader = std::uint32_t (*)(std::uint32_t aAttributes0, FilterData aFilterData0,
                                                     std::uint32_t aAttributes1, FilterData aFilterData1,
                                                     std::uint32_t& aPairFlags, const void* aConstantBlock, std::uint32_t aConstantBlockSize);

    // Keeps every pair: triggers report, everything else collides.
    std::uint32_t DefaultSimulationFilterShader(std::uint32_t aAttributes0, FilterData aFilterData0, std::uint32_t aAttributes1,
                                                FilterData aFilterData1, std::uint32_t& aPairFlags, const void*, std::uint32_t);

    namespace TriggerPairFlag
    {
        enum : std::uint8_t
        {
            RemovedShapeTrigger = 1 << 0,
            RemovedShapeOther = 1 << 1,
        };
    }

    // One trigger overlap that started (NotifyTouchFound) or ended
    // (NotifyTouchLost). A removed shape's pointers are null.
    struct TriggerPair
    {
        Shape* triggerShape = nullptr;
        RigidActor* triggerActor = nullptr;
        Shape* otherShape = nullptr;
        RigidActor* otherActor = nullptr;
        std::uint32_t status = 0;
        std::uint8_t flags = 0;
    };

    class SimulationEventCallback
    {
    public:
        virtual ~SimulationEventCallback() = default;
        // All pairs of one step at once, from inside FetchResults.
        virtual void OnTrigger(TriggerPair* aPairs, std::uint32_t aCount) = 0;
    };

    struct SceneDesc
    {
        Vec3 gravity{ 0.0f, -9.81f, 0.0f };
        SimulationFilterShader filterShader = DefaultSimulationFilterShader;
        SimulationEventCallback* simulationEventCallback = nullptr;
    };

    // Hits of one ray: the blocking hit (the nearest one that stops the ray)
    // and, in a buffer the caller provides, the touching hits before it.
    struct RaycastBuffer
    {
        RaycastBuffer(RaycastHit* aTouches = nullptr, std::uint32_t aMaxTouches = 0)
            : touches(aTouches), maxNbTouches(aMaxTouches)
        {
        }
        bool HasAnyHits() const { return hasBlock || nbTouches > 0; }

        RaycastHit block;
        bool hasBlock = false;
        RaycastHit* touches;
        std::uint32_t maxNbTouches;
        std::uint32_t nbTouches = 0;
    };

    // A simulated world. Actors are added and removed on one thread at a time;
    // Simulate and FetchResults run one after the other.
    class Scene
    {
    public:
        Scene(const SceneDesc& aDesc, float aLengthScale);
        ~Scene();
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        bool AddActor(RigidActor& aActor);
        void RemoveActor(RigidActor& aActor);
        std::uint32_t GetNbActors() const { return static_cast<std::uint32_t>(myActors.size()); }

        // A non-finite or non-positive step does nothing.
        void Simulate(float aElapsedTime);
        // Delivers the step's trigger pairs to the callback. The scene's own
        // state is complete before the callback runs, so an exception thrown
        // from it leaves the scene usable.
        bool FetchResults(bool aBlock = true);

        // Ray from aOrigin along the unit aDirection, up to aDistance.
        // - Shapes count when they are scene-query shapes of the actor kinds
        //   the filter flags name and pass the built-in word test (skipped
        //   when all four query words are 0), then the pre-filter callback.
        // - A ray that starts inside a solid shape (box, sphere, capsule,
        //   convex) hits it at distance 0 with the normal against the ray;
        //   mesh triangles are hit from their front side only. One hit per
        //   shape: its nearest.
        // - Hit types: the callback's answer; without a callback a hit
        //   blocks, unless the buffer has room for touches (a multi-hit query)
        //   or NoBlock is set: then every hit touches. Touches farther than
        //   the block are dropped; the nearest maxNbTouches are kept, ordered
        //   by distance.
        bool Raycast(const Vec3& aOrigin, const Vec3& aDirection, float aDistance, RaycastBuffer& aHits,
                     std::uint32_t aHitFlags = HitFlag::Default, const QueryFilterData& aFilter = {},
                     QueryFilterCallback* aCallback = nullptr) const;

        const Vec3& GetGravity() const { return myDesc.gravity; }
        float GetLengthScale() const { return myLengthScale; }
        void Release() { delete this; }

        // Layer internals.
        SceneWorld& GetWorld() const { return *myWorld; }
        void OnActorShapesChanged(RigidActor& aActor);
        void OnShapeObjectRemoved(const void* aObject);
        // A controller's move swept its shape object aOther through the
        // trigger's shape object; the next step reports the pair even when
        // the two no longer overlap by then (entered, then left).
        void NoteTriggerPassed(const void* aTrigger, const void* aOther);
        // A trigger shape entered the scene's worlds or became one there.
        void NoteTriggerShape() { myMayHaveTriggers = true; }

    private:
        void UpdateTriggers();
        // The pairs controllers swept through since the last step that are not
        // reported otherwise, as found-and-lost pairs; the notes are cleared.
        std::vector<TriggerPair> TakePassedTriggers(const std::map<std::pair<const void*, const void*>, bool>& aCurrent);

        SceneDesc myDesc;
        float myLengthScale;
        std::unique_ptr<SceneWorld> myWorld;
        std::vector<RigidActor*> myActors;
        std::vector<TriggerPair> myPendingPairs;
        std::vector<std::pair<const void*, const void*>> myPassedTriggers;
        bool myMayHaveTriggers = false;
    };
}
