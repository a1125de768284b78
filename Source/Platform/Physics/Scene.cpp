#include <Platform/Physics/Internal.h>
#include <Platform/Physics/Physics.h>
#include <Platform/Physics/Scene.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace Phys
{
    namespace
    {
        std::uint32_t Attributes(const ShapeObject& aObject)
        {
            std::uint32_t attributes = FilterObjectFlag::Static;
            if (aObject.actor->GetType() == RigidActor::Type::Dynamic)
            {
                attributes = static_cast<const RigidDynamic*>(aObject.actor)->IsKinematic()
                                 ? (FilterObjectFlag::Dynamic | FilterObjectFlag::Kinematic)
                                 : FilterObjectFlag::Dynamic;
            }
            if ((aObject.shape->GetFlags() & ShapeFlag::TriggerShape) != 0)
            {
                attributes |= FilterObjectFlag::Trigger;
            }
            return attributes;
        }

        // Simulation pairs are filtered per actor pair with each actor's
        // first simulation shape (bodies are compounds of their shapes).
        struct ActorPairFilter final : btOverlapFilterCallback
        {
            SimulationFilterShader shader = nullptr;

            bool needBroadphaseCollision(btBroadphaseProxy* aProxy0, btBroadphaseProxy* aProxy1) const override
            {
                if ((aProxy0->m_collisionFilterGroup & aProxy1->m_collisionFilterMask) == 0 ||
                    (aProxy1->m_collisionFilterGroup & aProxy0->m_collisionFilterMask) == 0)
                {
                    return false;
                }
                const auto* body0 = static_cast<const btCollisionObject*>(aProxy0->m_clientObject);
                const auto* body1 = static_cast<const btCollisionObject*>(aProxy1->m_clientObject);
                const auto* actor0 = static_cast<const RigidActor*>(body0->getUserPointer());
                const auto* actor1 = static_cast<const RigidActor*>(body1->getUserPointer());
                if (shader == nullptr || actor0 == nullptr || actor1 == nullptr)
                {
                    return true;
                }
                const ShapeObject* first0 = FirstSimulated(*actor0);
                const ShapeObject* first1 = FirstSimulated(*actor1);
                if (first0 == nullptr || first1 == nullptr)
                {
                    return true;
                }
                std::uint32_t pairFlags = 0;
                const std::uint32_t result = shader(Attributes(*first0), first0->shape->GetSimulationFilterData(), Attributes(*first1),
                                                    first1->shape->GetSimulationFilterData(), pairFlags, nullptr, 0);
                return (result & (FilterFlag::Kill | FilterFlag::Suppress)) == 0 && (pairFlags & PairFlag::SolveContact) != 0;
            }

            static const ShapeObject* FirstSimulated(const RigidActor& aActor)
            {
                for (const std::unique_ptr<ShapeObject>& object : aActor.GetBody().shapeObjects)
                {
                    if ((object->shape->GetFlags() & ShapeFlag::SimulationShape) != 0)
                    {
                        return object.get();
                    }
                }
                return nullptr;
            }
        };

        struct RayCandidates final : btBroadphaseRayCallback
        {
            std::vector<ShapeObject*>& objects;

            RayCandidates(const btVector3& aDirection, float aDistance, std::vector<ShapeObject*>& aObjects) : objects(aObjects)
            {
                for (int i = 0; i < 3; ++i)
                {
                    m_rayDirectionInverse[i] = aDirection[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / aDirection[i];
                }
                m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
                m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
                m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
                m_lambda_max = aDistance;
            }

            bool process(const btBroadphaseProxy* aProxy) override
            {
                objects.push_back(static_cast<ShapeObject*>(aProxy->m_clientObject));
                return true;
            }
        };

        struct MeshRay final : btTriangleRaycastCallback
        {
            using btTriangleRaycastCallback::btTriangleRaycastCallback;
            float best = 2.0f;
            btVector3 normal{ 0, 0, 0 };
            int triangle = -1;

            btScalar reportHit(const btVector3& aNormal, btScalar aFraction, int, int aTriangle) override
            {
                if (aFraction < best)
                {
                    best = aFraction;
                    normal = aNormal;
                    triangle = aTriangle;
                }
                return aFraction;
            }
        };

        bool RaySphere(const btVector3& aOrigin, const btVector3& aDirection, const btVector3& aCentre, float aRadius, float& aT)
        {
            const btVector3 m = aOrigin - aCentre;
            const float b = m.dot(aDirection);
            const float c = m.length2() - aRadius * aRadius;
            if (c > 0.0f && b > 0.0f)
            {
                return false;
            }
            const float discriminant = b * b - c;
            if (discriminant < 0.0f)
            {
                return false;
            }
            aT = std::max(0.0f, -b - std::sqrt(discriminant));
            return true;
        }

        bool RayBox(const btVector3& aOrigin, const btVector3& aDirection, const btVector3& aHalf, float& aT, btVector3& aNormal)
        {
            float enter = 0.0f;
            float exit = BT_LARGE_FLOAT;
            int axis = -1;
            for (int i = 0; i < 3; ++i)
            {
                if (std::abs(aDirection[i]) < 1e-12f)
                {
                    if (aOrigin[i] < -aHalf[i] || aOrigin[i] > aHalf[i])
                    {
                        return false;
                    }
                    continue;
                }
                float t0 = (-aHalf[i] - aOrigin[i]) / aDirection[i];
                float t1 = (aHalf[i] - aOrigin[i]) / aDirection[i];
                if (t0 > t1)
                {
                    std::swap(t0, t1);
                }
                if (t0 > enter)
                {
                    enter = t0;
                    axis = i;
                }
                exit = std::min(exit, t1);
                if (enter > exit)
                {
                    return false;
                }
            }
            aT = enter;
            aNormal = btVector3(0, 0, 0);
            if (axis >= 0)
            {
                aNormal[axis] = aDirection[axis] > 0.0f ? -1.0f : 1.0f;
            }
            return true;
        }
    }

    bool RaycastShape(const Shape& aShape, const btTransform& aShapePose, const btVector3& aOrigin, const btVector3& aDirection,
                      float aDistance, float& aHitDistance, btVector3& aHitNormal, std::uint32_t& aFaceIndex)
    {
        const btTransform inverse = aShapePose.inverse();
        const btVector3 origin = inverse * aOrigin;
        const btVector3 direction = aShapePose.getBasis().transpose() * aDirection;
        float t = 0.0f;
        btVector3 normal(0, 0, 0);
        aFaceIndex = 0xFFFFFFFFu;
        const Geometry& geometry = aShape.GetGeometry();

        if (const auto* box = std::get_if<BoxGeometry>(&geometry))
        {
            if (!RayBox(origin, direction, ToBt(box->halfExtents), t, normal))
            {
                return false;
            }
        }
        else if (const auto* sphere = std::get_if<SphereGeometry>(&geometry))
        {
            if (!RaySphere(origin, direction, btVector3(0, 0, 0), sphere->radius, t))
            {
                return false;
            }
            normal = origin + direction * t;
        }
        else if (const auto* capsule = std::get_if<CapsuleGeometry>(&geometry))
        {
            const float r = capsule->radius;
            const float h = capsule->halfHeight;
            bool hit = false;
            float best = BT_LARGE_FLOAT;
            // Cylinder side, between the two end caps.
            const float a = direction.y() * direction.y() + direction.z() * direction.z();
            const float b = origin.y() * direction.y() + origin.z() * direction.z();
            const float c = origin.y() * origin.y() + origin.z() * origin.z() - r * r;
            const float inside = std::clamp(origin.x(), -h, h);
            if ((origin - btVector3(inside, 0, 0)).length2() <= r * r)
            {
                best = 0.0f;
                hit = true;
            }
            else
            {
                if (a > 1e-12f && b * b - a * c >= 0.0f)
                {
                    const float candidate = (-b - std::sqrt(b * b - a * c)) / a;
                    const float x = origin.x() + direction.x() * candidate;
                    if (candidate >= 0.0f && x >= -h && x <= h)
                    {
                        best = candidate;
                        hit = true;
                        normal = btVector3(0, origin.y() + direction.y() * candidate, origin.z() + direction.z() * candidate);
                    }
                }
                for (const float end : { -h, h })
                {
                    float candidate = 0.0f;
                    if (RaySphere(origin, direction, btVector3(end, 0, 0), r, candidate) && candidate < best)
                    {
                        best = candidate;
                        hit = true;
                        normal = origin + direction * candidate - btVector3(end, 0, 0);
                    }
                }
            }
            if (!hit)
            {
                return false;
            }
            t = best;
        }
        else if (const auto* convex = std::get_if<ConvexMeshGeometry>(&geometry))
        {
            float enter = 0.0f;
            float exit = BT_LARGE_FLOAT;
            for (const btVector4& plane : convex->mesh->GetData().planes)
            {
                const btVector3 n(plane.x(), plane.y(), plane.z());
                const float denominator = n.dot(direction);
                const float distance = n.dot(origin) - plane.w();
                if (std::abs(denominator) < 1e-12f)
                {
                    if (distance > 0.0f)
                    {
                        return false;
                    }
                    continue;
                }
                const float crossing = -distance / denominator;
                if (denominator < 0.0f)
                {
                    if (crossing > enter)
                    {
                        enter = crossing;
                        normal = n;
                    }
                }
                else
                {
                    exit = std::min(exit, crossing);
                }
                if (enter > exit)
                {
                    return false;
                }
            }
            t = enter;
        }
        else if (const auto* mesh = std::get_if<TriangleMeshGeometry>(&geometry))
        {
            const btVector3 to = origin + direction * aDistance;
            MeshRay callback(origin, to, btTriangleRaycastCallback::kF_None);
            mesh->mesh->GetData().shape->performRaycast(&callback, origin, to);
            if (callback.triangle < 0)
            {
                return false;
            }
            t = callback.best * aDistance;
            normal = callback.normal;
            aFaceIndex = static_cast<std::uint32_t>(callback.triangle);
        }

        if (t > aDistance)
        {
            return false;
        }
        // Starting inside, or a normal that could not be made: against the ray.
        if (t == 0.0f && !std::holds_alternative<TriangleMeshGeometry>(geometry))
        {
            normal = -direction;
        }
        if (normal.length2() < 1e-20f)
        {
            normal = -direction;
        }
        normal.normalize();
        if (normal.dot(direction) > 0.0f)
        {
            normal = -normal;
        }
        aHitDistance = t;
        aHitNormal = aShapePose.getBasis() * normal;
        return true;
    }

    bool PassesQueryFilter(const ShapeObject& aObject, const QueryFilterData& aFilter)
    {
        const Shape& shape = *aObject.shape;
        if ((shape.GetFlags() & ShapeFlag::SceneQueryShape) == 0)
        {
            return false;
        }
        const bool isStatic = aObject.actor->GetType() == RigidActor::Type::Static;
        if ((isStatic && (aFilter.flags & QueryFlag::Static) == 0) || (!isStatic && (aFilter.flags & QueryFlag::Dynamic) == 0))
        {
            return false;
        }
        const FilterData& q = aFilter.data;
        if ((q.word0 | q.word1 | q.word2 | q.word3) == 0)
        {
            return true;
        }
        const FilterData& s = shape.GetQueryFilterData();
        return ((q.word0 & s.word0) | (q.word1 & s.word1) | (q.word2 & s.word2) | (q.word3 & s.word3)) != 0;
    }

    std::uint32_t DefaultSimulationFilterShader(std::uint32_t aAttributes0, FilterData, std::uint32_t aAttributes1, FilterData, std::uint32_t& aPairFlags, const void*, std::uint32_t)
    {
        aPairFlags = ((aAttributes0 | aAttributes1) & FilterObjectFlag::Trigger) != 0 ? PairFlag::TriggerDefault : PairFlag::ContactDefault;
        return FilterFlag::Default;
    }

    using TriggerKey = std::pair<const void*, const void*>;

    void QueryBroadphase::Flush()
    {
        for (btRigidBody* body : myStepped)
        {
            TakeSteppedPose(*static_cast<RigidActor*>(body->getUserPointer()));
        }
        myStepped.clear();
        for (ShapeObject* object : myMoved)
        {
            object->boundsPending = false;
            if (object->inWorld)
            {
                myWorld->updateSingleAabb(object);
            }
        }
        myMoved.clear();
    }

    SceneWorld::SceneWorld() = default;
    SceneWorld::~SceneWorld() = default;

    Scene::Scene(const SceneDesc& aDesc, float aLengthScale) : myDesc(aDesc), myLengthScale(aLengthScale), myWorld(std::make_unique<SceneWorld>())
    {
        myWorld->triangleContacts.Install(myWorld->dispatcher, myWorld->configuration);
        myWorld->queryBroadphase.SetWorld(myWorld->query);
        myWorld->dynamics.setGravity(ToBt(aDesc.gravity));
        auto filter = std::make_unique<ActorPairFilter>();
        filter->shader = aDesc.filterShader;
        myWorld->pairFilter = std::move(filter);
        myWorld->dynamics.getPairCache()->setOverlapFilterCallback(myWorld->pairFilter.get());
    }

    Scene::~Scene()
    {
        for (RigidActor* actor : myActors)
        {
            RemoveActorFromWorlds(*actor);
            actor->SetScene(nullptr);
        }
        myActors.clear();
    }

    bool Scene::AddActor(RigidActor& aActor)
    {
        if (aActor.GetScene() != nullptr)
        {
            return false;
        }
        aActor.SetScene(this);
        myActors.push_back(&aActor);
        RebuildActor(aActor);
        return true;
    }

    void Scene::RemoveActor(RigidActor& aActor)
    {
        if (aActor.GetScene() != this)
        {
            return;
        }
        RemoveActorFromWorlds(aActor);
        for (const std::unique_ptr<ShapeObject>& object : aActor.GetBody().shapeObjects)
        {
            OnShapeObjectRemoved(object.get());
        }
        aActor.SetScene(nullptr);
        myActors.erase(std::remove(myActors.begin(), myActors.end(), &aActor), myActors.end());
    }

    void Scene::OnActorShapesChanged(RigidActor& aActor)
    {
        RebuildActor(aActor);
    }

    void Scene::OnShapeObjectRemoved(const void* aObject)
    {
        std::erase_if(myPassedTriggers, [aObject](const auto& aPair) { return aPair.first == aObject || aPair.second == aObject; });
        for (auto it = myWorld->triggerPairs.begin(); it != myWorld->triggerPairs.end();)
        {
            const bool isTrigger = it->first.first == aObject;
            const bool isOther = it->first.second == aObject;
            if (!isTrigger && !isOther)
            {
                ++it;
                continue;
            }
            if (it->second.reportLost)
            {
                TriggerPair lost = it->second.pair;
                lost.status = PairFlag::NotifyTouchLost;
                if (isTrigger)
                {
                    lost.flags |= TriggerPairFlag::RemovedShapeTrigger;
                    lost.triggerShape = nullptr;
                    lost.triggerActor = nullptr;
                }
                if (isOther)
                {
                    lost.flags |= TriggerPairFlag::RemovedShapeOther;
                    lost.otherShape = nullptr;
                    lost.otherActor = nullptr;
                }
                myPendingPairs.push_back(lost);
            }
            it = myWorld->triggerPairs.erase(it);
        }
    }

    void Scene::Simulate(float aElapsedTime)
    {
        if (!std::isfinite(aElapsedTime) || aElapsedTime <= 0.0f)
        {
            return;
        }
        // One step of exactly the given length.
        myWorld->dynamics.stepSimulation(aElapsedTime, 0);
        // The bodies the step moved (simulated dynamic actors' bodies are the
        // world's only non-static, non-kinematic ones); their actors take the
        // poses when first asked.
        btAlignedObjectArray<btRigidBody*>& bodies = myWorld->dynamics.getNonStaticRigidBodies();
        for (int i = 0; i < bodies.size(); ++i)
        {
            btRigidBody* body = bodies[i];
            if (body->isActive() && !body->isStaticOrKinematicObject())
            {
                myWorld->queryBroadphase.MarkStepped(*body);
            }
        }
        UpdateTriggers();
    }

    void Scene::UpdateTriggers()
    {
        struct Overlaps final : btCollisionWorld::ContactResultCallback
        {
            const ShapeObject* trigger = nullptr;
            std::vector<const ShapeObject*> found;

            bool needsCollision(btBroadphaseProxy* aProxy) const override
            {
                const auto* other = static_cast<const ShapeObject*>(aProxy->m_clientObject);
                const std::uint8_t flags = other->shape->GetFlags();
                return other->actor != trigger->actor && (flags & ShapeFlag::SimulationShape) != 0 && (flags & ShapeFlag::TriggerShape) == 0;
            }

            btScalar addSingleResult(btManifoldPoint& aPoint, const btCollisionObjectWrapper* aObject0, int, int, const btCollisionObjectWrapper* aObject1, int, int) override
            {
                if (aPoint.getDistance() <= 0.0f)
                {
                    const btCollisionObject* other = aObject0->getCollisionObject() == trigger ? aObject1->getCollisionObject() : aObject0->getCollisionObject();
                    const auto* object = static_cast<const ShapeObject*>(other);
                    if (std::find(found.begin(), found.end(), object) == found.end())
                    {
                        found.push_back(object);
                    }
                }
                return 0.0f;
            }
        };

        // A scene that never held a trigger shape has nothing to report; the
        // walk over every actor's shapes is spared.
        if (!myMayHaveTriggers && myWorld->triggerPairs.empty() && myPassedTriggers.empty())
        {
            return;
        }
        std::map<TriggerKey, bool> current;
        std::vector<TriggerPair> started;
        for (RigidActor* actor : myActors)
        {
            for (const std::unique_ptr<ShapeObject>& object : actor->GetBody().shapeObjects)
            {
                if ((object->shape->GetFlags() & ShapeFlag::TriggerShape) == 0 || !object->inWorld)
                {
                    continue;
                }
                Overlaps overlaps;
                overlaps.trigger = object.get();
                // The trigger's own bounds are taken from its placement.
                myWorld->queryBroadphase.Flush();
                myWorld->query.contactTest(object.get(), overlaps);
                // New pairs are reported in the order the actors were added.
                std::stable_sort(overlaps.found.begin(), overlaps.found.end(), [this](const ShapeObject* aA, const ShapeObject* aB) {
                    return std::find(myActors.begin(), myActors.end(), aA->actor) < std::find(myActors.begin(), myActors.end(), aB->actor);
                });
                for (const ShapeObject* other : overlaps.found)
                {
                    const TriggerKey key(object.get(), other);
                    current[key] = true;
                    if (myWorld->triggerPairs.contains(key))
                    {
                        continue;
                    }
                    std::uint32_t pairFlags = 0;
                    const std::uint32_t result = myDesc.filterShader(Attributes(*object), object->shape->GetSimulationFilterData(), Attributes(*other),
                                                                     other->shape->GetSimulationFilterData(), pairFlags, nullptr, 0);
                    TriggerState state;
                    state.pair = { object->shape, object->actor, other->shape, other->actor, PairFlag::NotifyTouchFound, 0 };
                    const bool kept = (result & (FilterFlag::Kill | FilterFlag::Suppress)) == 0;
                    state.reportLost = kept && (pairFlags & PairFlag::NotifyTouchLost) != 0;
                    myWorld->triggerPairs.emplace(key, state);
                    if (kept && (pairFlags & PairFlag::NotifyTouchFound) != 0)
                    {
                        started.push_back(state.pair);
                    }
                }
            }
        }
        // Taken before the pairs that ended are dropped below.
        const std::vector<TriggerPair> passed = TakePassedTriggers(current);
        for (auto it = myWorld->triggerPairs.begin(); it != myWorld->triggerPairs.end();)
        {
            if (current.contains(it->first))
            {
                ++it;
                continue;
            }
            if (it->second.reportLost)
            {
                TriggerPair lost = it->second.pair;
                lost.status = PairFlag::NotifyTouchLost;
                myPendingPairs.push_back(lost);
            }
            it = myWorld->triggerPairs.erase(it);
        }
        myPendingPairs.insert(myPendingPairs.end(), started.begin(), started.end());
        myPendingPairs.insert(myPendingPairs.end(), passed.begin(), passed.end());
    }

    void Scene::NoteTriggerPassed(const void* aTrigger, const void* aOther)
    {
        const std::pair<const void*, const void*> pair(aTrigger, aOther);
        if (std::find(myPassedTriggers.begin(), myPassedTriggers.end(), pair) == myPassedTriggers.end())
        {
            myPassedTriggers.push_back(pair);
        }
    }

    std::vector<TriggerPair> Scene::TakePassedTriggers(const std::map<TriggerKey, bool>& aCurrent)
    {
        // A pair overlapping now is reported with the others, and one that
        // overlapped at the last step is reported lost with them if it
        // ended. The rest were entered and left within a move: found, then lost.
        std::vector<TriggerPair> passed;
        for (const auto& [triggerObject, otherObject] : myPassedTriggers)
        {
            const auto* trigger = static_cast<const ShapeObject*>(triggerObject);
            const auto* other = static_cast<const ShapeObject*>(otherObject);
            const TriggerKey key(trigger, other);
            if (aCurrent.contains(key) || myWorld->triggerPairs.contains(key) || !trigger->inWorld || !other->inWorld ||
                (trigger->shape->GetFlags() & ShapeFlag::TriggerShape) == 0 || (other->shape->GetFlags() & ShapeFlag::SimulationShape) == 0)
            {
                continue;
            }
            std::uint32_t pairFlags = 0;
            const std::uint32_t result = myDesc.filterShader(Attributes(*trigger), trigger->shape->GetSimulationFilterData(), Attributes(*other),
                                                             other->shape->GetSimulationFilterData(), pairFlags, nullptr, 0);
            if ((result & (FilterFlag::Kill | FilterFlag::Suppress)) != 0)
            {
                continue;
            }
            TriggerPair pair{ trigger->shape, trigger->actor, other->shape, other->actor, PairFlag::NotifyTouchFound, 0 };
            if ((pairFlags & PairFlag::NotifyTouchFound) != 0)
            {
                passed.push_back(pair);
            }
            if ((pairFlags & PairFlag::NotifyTouchLost) != 0)
            {
                pair.status = PairFlag::NotifyTouchLost;
                passed.push_back(pair);
            }
        }
        myPassedTriggers.clear();
        return passed;
    }

    bool Scene::FetchResults(bool)
    {
        std::vector<TriggerPair> pairs;
        pairs.swap(myPendingPairs);
        if (myDesc.simulationEventCallback != nullptr && !pairs.empty())
        {
            myDesc.simulationEventCallback->OnTrigger(pairs.data(), static_cast<std::uint32_t>(pairs.size()));
        }
        return true;
    }

    bool Scene::Raycast(const Vec3& aOrigin, const Vec3& aDirection, float aDistance, RaycastBuffer& aHits, std::uint32_t,
                        const QueryFilterData& aFilter, QueryFilterCallback* aCallback) const
    {
        aHits.hasBlock = false;
        aHits.nbTouches = 0;
        const btVector3 origin = ToBt(aOrigin);
        btVector3 direction = ToBt(aDirection);
        if (!std::isfinite(aDistance) || aDistance <= 0.0f || !std::isfinite(origin.length2()) || !std::isfinite(direction.length2()) ||
            direction.length2() < 1e-12f)
        {
            return false;
        }
        direction.normalize();
        const float distance = std::min(aDistance, 1e12f);

        std::vector<ShapeObject*> candidates;
        RayCandidates gather(direction, distance, candidates);
        myWorld->queryBroadphase.rayTest(origin, origin + direction * distance, gather);

        const bool everyHitTouches = aHits.maxNbTouches > 0 || (aFilter.flags & QueryFlag::NoBlock) != 0;
        std::vector<RaycastHit> touches;
        float blockDistance = distance;
        for (ShapeObject* object : candidates)
        {
            if (!PassesQueryFilter(*object, aFilter))
            {
                continue;
            }
            QueryHitType type = everyHitTouches ? QueryHitType::Touch : QueryHitType::Block;
            if (aCallback != nullptr && (aFilter.flags & QueryFlag::PreFilter) != 0)
            {
                std::uint32_t hitFlags = HitFlag::Default;
                type = aCallback->PreFilter(aFilter.data, object->shape, object->actor, hitFlags);
                if (type == QueryHitType::None)
                {
                    continue;
                }
            }
            if ((aFilter.flags & QueryFlag::NoBlock) != 0)
            {
                type = QueryHitType::Touch;
            }
            float t = 0.0f;
            btVector3 normal;
            RaycastHit hit;
            if (!RaycastShape(*object->shape, object->getWorldTransform(), origin, direction, distance, t, normal, hit.faceIndex))
            {
                continue;
            }
            hit.actor = object->actor;
            hit.shape = object->shape;
            hit.distance = t;
            hit.position = FromBt(origin + direction * t);
            hit.normal = FromBt(normal);
            if (aCallback != nullptr && (aFilter.flags & QueryFlag::PostFilter) != 0)
            {
                type = aCallback->PostFilter(aFilter.data, hit);
                if (type == QueryHitType::None)
                {
                    continue;
                }
            }
            if (type == QueryHitType::Block)
            {
                if (!aHits.hasBlock || t < blockDistance)
                {
                    aHits.block = hit;
                    aHits.hasBlock = true;
                    blockDistance = t;
                }
            }
            else
            {
                touches.push_back(hit);
            }
        }

        std::sort(touches.begin(), touches.end(), [](const RaycastHit& aA, const RaycastHit& aB) { return aA.distance < aB.distance; });
        for (const RaycastHit& touch : touches)
        {
            if ((aHits.hasBlock && touch.distance > blockDistance) || aHits.nbTouches >= aHits.maxNbTouches)
            {
                break;
            }
            aHits.touches[aHits.nbTouches++] = touch;
        }
        return aHits.HasAnyHits();
    }
}
