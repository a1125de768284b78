#include <Platform/Physics/Controller.h>
#include <Platform/Physics/Internal.h>
#include <Platform/Physics/Physics.h>

#include <algorithm>
#include <cmath>

namespace Phys
{
    namespace
    {
        bool Finite(float aValue) { return std::isfinite(aValue); }
        bool Positive(float aValue) { return std::isfinite(aValue) && aValue > 0.0f; }

        btQuaternion ShortestArc(const btVector3& aFrom, const btVector3& aTo)
        {
            if (aFrom.dot(aTo) < -0.9999f)
            {
                // Half a turn about any axis perpendicular to aFrom.
                const btVector3 axis = std::abs(aFrom.x()) < 0.9f ? aFrom.cross(btVector3(1, 0, 0)).normalized() : aFrom.cross(btVector3(0, 0, 1)).normalized();
                return btQuaternion(axis, SIMD_PI);
            }
            return shortestArcQuat(aFrom, aTo);
        }

        struct SweepHit
        {
            bool hit = false;
            float distance = 0.0f;
            btVector3 normal{ 0, 0, 0 };
            btVector3 point{ 0, 0, 0 };
            const ShapeObject* object = nullptr;
            int triangle = -1;
        };

        struct RecordedHit
        {
            SweepHit sweep;
            btVector3 direction;
            float length = 0.0f;
        };
    }

    bool ControllerDesc::IsValid() const
    {
        const float upLength = upDirection.x * upDirection.x + upDirection.y * upDirection.y + upDirection.z * upDirection.z;
        return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) && std::isfinite(upLength) && upLength > 1e-12f &&
               Finite(slopeLimit) && slopeLimit >= 0.0f && slopeLimit <= 1.0f && Positive(contactOffset) && Finite(stepOffset) && stepOffset >= 0.0f &&
               material != nullptr;
    }

    bool BoxControllerDesc::IsValid() const
    {
        return ControllerDesc::IsValid() && Positive(halfHeight) && Positive(halfSideExtent) && Positive(halfForwardExtent);
    }

    bool CapsuleControllerDesc::IsValid() const
    {
        return ControllerDesc::IsValid() && Positive(radius) && Positive(height);
    }

    // One move of one controller: the sweeps, the filters and the passes.
    struct ControllerMover
    {
        Controller& controller;
        const ControllerFilters& filters;
        SceneWorld& world;
        btVector3 up;
        btQuaternion orientation;
        std::unique_ptr<btConvexShape> shape;
        float skin;
        float cosLimit;
        std::vector<RecordedHit> hits;
        // The centre's path through the passes of the last run.
        std::vector<btVector3> path;

        ControllerMover(Controller& aController, const ControllerFilters& aFilters)
            : controller(aController), filters(aFilters), world(aController.GetScene().GetWorld())
        {
            up = ToBt(controller.myUp).normalized();
            orientation = ShortestArc(btVector3(0, 1, 0), up);
            skin = controller.myContactOffset;
            cosLimit = controller.mySlopeLimit;
            if (controller.myType == ControllerShapeType::Capsule)
            {
                shape = std::make_unique<btCapsuleShape>(controller.myRadius, controller.myHeight);
            }
            else
            {
                auto box = std::make_unique<btBoxShape>(btVector3(controller.myRadius, controller.myHeight * 0.5f, controller.myHalfForward));
                box->setMargin(std::min({ 0.04f, controller.myRadius * 0.1f, controller.myHeight * 0.05f }));
                shape = std::move(box);
            }
        }

        bool Walkable(const btVector3& aNormal) const
        {
            const float upness = aNormal.dot(up);
            return upness > 1e-3f && upness >= cosLimit;
        }

        // Whether the controller is stopped by a shape (or another controller).
        bool Blocks(const ShapeObject& aOther) const
        {
            if (aOther.actor == controller.myActor || (aOther.shape->GetFlags() & ShapeFlag::SceneQueryShape) == 0)
            {
                return false;
            }
            if (Controller* other = controller.myManager.FindByActor(aOther.actor))
            {
                return filters.controllerFilterCallback == nullptr || filters.controllerFilterCallback->Filter(controller, *other);
            }
            QueryFilterData query;
            query.flags = filters.filterFlags;
            if (filters.filterData != nullptr)
            {
                query.data = *filters.filterData;
            }
            if (!PassesQueryFilter(aOther, query))
            {
                return false;
            }
            if (filters.filterCallback != nullptr && (filters.filterFlags & QueryFlag::PreFilter) != 0)
            {
                std::uint32_t hitFlags = HitFlag::Default;
                // Touching shapes (triggers among them) are passed through.
                return filters.filterCallback->PreFilter(query.data, aOther.shape, aOther.actor, hitFlags) == QueryHitType::Block;
            }
            return true;
        }

        SweepHit Sweep(const btVector3& aFrom, const btVector3& aDirection, float aLength) const
        {
            struct Callback final : btCollisionWorld::ConvexResultCallback
            {
                const ControllerMover* mover = nullptr;
                btVector3 direction;
                SweepHit best;

                bool needsCollision(btBroadphaseProxy* aProxy) const override
                {
                    return mover->Blocks(*static_cast<const ShapeObject*>(aProxy->m_clientObject));
                }

                btScalar addSingleResult(btCollisionWorld::LocalConvexResult& aResult, bool aNormalInWorldSpace) override
                {
                    btVector3 normal = aResult.m_hitNormalLocal;
                    if (!aNormalInWorldSpace)
                    {
                        normal = aResult.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
                    }
                    // A surface that does not oppose the motion does not stop it.
                    if (normal.dot(direction) >= -1e-4f)
                    {
                        return m_closestHitFraction;
                    }
                    if (!best.hit || aResult.m_hitFraction < m_closestHitFraction)
                    {
                        m_closestHitFraction = aResult.m_hitFraction;
                        best.hit = true;
                        best.distance = aResult.m_hitFraction;
                        best.normal = normal.normalized();
                        best.point = aResult.m_hitPointLocal;
                        best.object = static_cast<const ShapeObject*>(aResult.m_hitCollisionObject);
                        best.triangle = aResult.m_localShapeInfo != nullptr ? aResult.m_localShapeInfo->m_triangleIndex : -1;
                    }
                    return m_closestHitFraction;
                }
            };

            const float reach = aLength + skin;
            Callback callback;
            callback.mover = this;
            callback.direction = aDirection;
            const btTransform from(orientation, aFrom);
            const btTransform to(orientation, aFrom + aDirection * reach);
            world.query.convexSweepTest(shape.get(), from, to, callback, 0.0f);
            SweepHit result = callback.best;
            if (result.hit)
            {
                result.distance *= reach;
            }
            return result;
        }

        // Pushes the shape out of blocking shapes it overlaps (after a
        // teleport, a resize or a shape that moved into it).
        void Recover(btVector3& aPosition) const
        {
            struct Callback final : btCollisionWorld::ContactResultCallback
            {
                const ControllerMover* mover = nullptr;
                const btCollisionObject* probe = nullptr;
                float deepest = 0.0f;
                btVector3 push{ 0, 0, 0 };

                bool needsCollision(btBroadphaseProxy* aProxy) const override
                {
                    return mover->Blocks(*static_cast<const ShapeObject*>(aProxy->m_clientObject));
                }

                btScalar addSingleResult(btManifoldPoint& aPoint, const btCollisionObjectWrapper* aObject0, int, int, const btCollisionObjectWrapper*, int, int) override
                {
                    const float distance = aPoint.getDistance();
                    if (distance < deepest)
                    {
                        deepest = distance;
                        push = aObject0->getCollisionObject() == probe ? aPoint.m_normalWorldOnB : -aPoint.m_normalWorldOnB;
                    }
                    return 0.0f;
                }
            };

            btCollisionObject probe;
            probe.setCollisionShape(shape.get());
            for (int iteration = 0; iteration < 4; ++iteration)
            {
                probe.setWorldTransform(btTransform(orientation, aPosition));
                Callback callback;
                callback.mover = this;
                callback.probe = &probe;
                world.query.contactTest(&probe, callback);
                if (callback.deepest > -1e-3f * skin)
                {
                    return;
                }
                aPosition += callback.push * (-callback.deepest + 0.1f * skin);
            }
        }

        // A rounded shape resting on an edge sees the edge's corner normal; the
        // slope that counts is the surface just beyond the contact point.
        btVector3 SurfaceNormal(const SweepHit& aHit, const btVector3& aCentre) const
        {
            if (Walkable(aHit.normal))
            {
                return aHit.normal;
            }
            btVector3 outward = aHit.point - aCentre;
            outward -= up * outward.dot(up);
            if (outward.length2() > 1e-8f)
            {
                outward.normalize();
            }
            QueryFilterData query;
            query.flags = filters.filterFlags;
            RaycastBuffer hits;
            const btVector3 origin = aHit.point + outward * skin + up * (2.0f * skin);
            struct Blocking final : QueryFilterCallback
            {
                const ControllerMover* mover = nullptr;
                QueryHitType PreFilter(const FilterData&, const Shape* aShape, const RigidActor* aActor, std::uint32_t&) override
                {
                    for (const std::unique_ptr<ShapeObject>& object : aActor->GetBody().shapeObjects)
                    {
                        if (object->shape == aShape)
                        {
                            return mover->Blocks(*object) ? QueryHitType::Block : QueryHitType::None;
                        }
                    }
                    return QueryHitType::None;
                }
                QueryHitType PostFilter(const FilterData&, const RaycastHit&) override { return QueryHitType::Block; }
            } blocking;
            blocking.mover = this;
            query.flags |= QueryFlag::PreFilter;
            if (controller.GetScene().Raycast(FromBt(origin), FromBt(-up), 4.0f * skin, hits, HitFlag::Default, query, &blocking) && hits.hasBlock)
            {
                return ToBt(hits.block.normal);
            }
            return aHit.normal;
        }

        void Record(const SweepHit& aHit, const btVector3& aDirection, float aLength)
        {
            hits.push_back({ aHit, aDirection, aLength });
        }

        // The three passes from aPosition; true in aClimbedSteep when the
        // move ended higher than asked on a slope too steep to walk.
        std::uint8_t Run(btVector3& aPosition, float aUpMotion, const btVector3& aSide, float aMinDistance, bool aUseStep, bool& aClimbedSteep)
        {
            std::uint8_t flags = 0;
            hits.clear();
            path.assign(1, aPosition);
            aClimbedSteep = false;
            const btVector3 start = aPosition;
            const float step = aUseStep && aSide.length2() > 0.0f ? controller.myStepOffset : 0.0f;

            // Up: the upward part of the motion plus the step offset.
            const float upward = std::max(aUpMotion, 0.0f);
            const float upLength = upward + step;
            float risen = upLength;
            if (upLength > 0.0f)
            {
                const SweepHit hit = Sweep(aPosition, up, upLength);
                if (hit.hit && hit.distance < upLength + skin)
                {
                    risen = std::clamp(hit.distance - skin, 0.0f, upLength);
                    if (aUpMotion > 0.0f)
                    {
                        flags |= ControllerCollisionFlag::Up;
                    }
                    Record(hit, up, upLength);
                }
                aPosition += up * risen;
                path.push_back(aPosition);
            }

            // Sideways, sliding along what stops it.
            btVector3 remaining = aSide;
            const float minimum = std::max(aMinDistance, 1e-5f);
            for (int iteration = 0; iteration < 4 && remaining.length() > minimum; ++iteration)
            {
                const float length = remaining.length();
                const btVector3 direction = remaining / length;
                const SweepHit hit = Sweep(aPosition, direction, length);
                if (!hit.hit)
                {
                    aPosition += remaining;
                    path.push_back(aPosition);
                    break;
                }
                const float moved = std::clamp(hit.distance - skin, 0.0f, length);
                aPosition += direction * moved;
                path.push_back(aPosition);
                Record(hit, direction, length);
                btVector3 normal = hit.normal;
                if (!Walkable(normal))
                {
                    flags |= ControllerCollisionFlag::Sides;
                    // Walls and steep slopes are slid along horizontally, never climbed.
                    const btVector3 flat = normal - up * normal.dot(up);
                    if (flat.length2() > 1e-8f)
                    {
                        normal = flat.normalized();
                    }
                }
                const btVector3 rest = direction * (length - moved);
                remaining = rest - normal * rest.dot(normal);
                if (remaining.dot(aSide) <= 0.0f)
                {
                    break;
                }
            }

            // Down: back by the step offset and the downward part of the motion.
            const float downLength = std::max(risen - upward, 0.0f) + std::max(-aUpMotion, 0.0f);
            const SweepHit down = Sweep(aPosition, -up, downLength);
            if (down.hit && down.distance < downLength + skin)
            {
                aPosition -= up * std::clamp(down.distance - skin, 0.0f, downLength);
                flags |= ControllerCollisionFlag::Down;
                Record(down, -up, downLength);
                // Ground is what the contact or, for a contact on an edge no
                // higher than the step offset, the surface beyond it allows.
                const btVector3 startBottom = start - up * controller.HalfExtentAlongUp();
                const bool withinStep = (down.point - startBottom).dot(up) <= step + upward + skin;
                const bool walkable = Walkable(down.normal) || (withinStep && Walkable(SurfaceNormal(down, aPosition)));
                if (!walkable && (aPosition - start).dot(up) > upward + 1e-3f * skin)
                {
                    aClimbedSteep = true;
                }
            }
            else
            {
                aPosition -= up * downLength;
            }
            path.push_back(aPosition);
            return flags;
        }

        static bool IsTrigger(const ShapeObject& aObject) { return aObject.inWorld && (aObject.shape->GetFlags() & ShapeFlag::TriggerShape) != 0; }

        // Trigger shapes the shape swept through along the path, however fast
        // it moved: the step's overlap test sees only where the move ended, so
        // a long frame could carry a falling controller right through a thin
        // volume. Handed to the scene, whose next step reports them.
        void GatherPassedTriggers() const
        {
            const ShapeObject* self = nullptr;
            for (const std::unique_ptr<ShapeObject>& object : controller.myActor->GetBody().shapeObjects)
            {
                if (object->shape == controller.myShape)
                {
                    self = object.get();
                }
            }
            if (self == nullptr || !self->inWorld || path.size() < 2)
            {
                return;
            }

            // Only when a trigger's bounds meet the bounds of the whole path.
            btVector3 pathMin = path.front();
            btVector3 pathMax = path.front();
            for (const btVector3& point : path)
            {
                pathMin.setMin(point);
                pathMax.setMax(point);
            }
            btVector3 shapeMin;
            btVector3 shapeMax;
            shape->getAabb(btTransform(orientation, btVector3(0, 0, 0)), shapeMin, shapeMax);
            struct Candidates final : btBroadphaseAabbCallback
            {
                std::vector<const ShapeObject*> found;
                bool process(const btBroadphaseProxy* aProxy) override
                {
                    const auto* object = static_cast<const ShapeObject*>(aProxy->m_clientObject);
                    if (IsTrigger(*object))
                    {
                        found.push_back(object);
                    }
                    return true;
                }
            } candidates;
            world.queryBroadphase.aabbTest(pathMin + shapeMin, pathMax + shapeMax, candidates);
            if (candidates.found.empty())
            {
                return;
            }

            struct Passed final : btCollisionWorld::ConvexResultCallback
            {
                const ShapeObject* self = nullptr;
                const std::vector<const ShapeObject*>* candidates = nullptr;
                std::vector<const ShapeObject*> found;

                bool needsCollision(btBroadphaseProxy* aProxy) const override
                {
                    const auto* object = static_cast<const ShapeObject*>(aProxy->m_clientObject);
                    return object->actor != self->actor && std::find(candidates->begin(), candidates->end(), object) != candidates->end() &&
                           std::find(found.begin(), found.end(), object) == found.end();
                }

                btScalar addSingleResult(btCollisionWorld::LocalConvexResult& aResult, bool) override
                {
                    const auto* object = static_cast<const ShapeObject*>(aResult.m_hitCollisionObject);
                    if (std::find(found.begin(), found.end(), object) == found.end())
                    {
                        found.push_back(object);
                    }
                    // Every shape along the way, not only the nearest.
                    return m_closestHitFraction;
                }
            } passed;
            passed.self = self;
            passed.candidates = &candidates.found;
            for (std::size_t i = 1; i < path.size(); ++i)
            {
                if ((path[i] - path[i - 1]).length2() < 1e-12f)
                {
                    continue;
                }
                world.query.convexSweepTest(shape.get(), btTransform(orientation, path[i - 1]), btTransform(orientation, path[i]), passed, 0.0f);
            }
            for (const ShapeObject* trigger : passed.found)
            {
                controller.GetScene().NoteTriggerPassed(trigger, self);
            }
        }

        void Report() const
        {
            UserControllerHitReport* report = controller.myReport;
            if (report == nullptr)
            {
                return;
            }
            for (const RecordedHit& recorded : hits)
            {
                const SweepHit& hit = recorded.sweep;
                const ExtendedVec3 worldPos{ hit.point.x(), hit.point.y(), hit.point.z() };
                if (Controller* other = controller.myManager.FindByActor(hit.object->actor))
                {
                    ControllersHit record;
                    record.controller = &controller;
                    record.worldPos = worldPos;
                    record.worldNormal = FromBt(hit.normal);
                    record.dir = FromBt(recorded.direction);
                    record.length = recorded.length;
                    record.other = other;
                    report->OnControllerHit(record);
                    continue;
                }
                ControllerShapeHit record;
                record.controller = &controller;
                record.worldPos = worldPos;
                record.worldNormal = FromBt(hit.normal);
                record.dir = FromBt(recorded.direction);
                record.length = recorded.length;
                record.shape = hit.object->shape;
                record.actor = hit.object->actor;
                record.triangleIndex = hit.triangle >= 0 ? static_cast<std::uint32_t>(hit.triangle) : 0xFFFFFFFFu;
                report->OnShapeHit(record);
            }
        }
    };

    Controller::Controller(ControllerManager& aManager, const ControllerDesc& aDesc, RigidDynamic& aActor, Shape& aShape)
        : myManager(aManager), myType(aDesc.GetType()), myPosition(aDesc.position), mySlopeLimit(aDesc.slopeLimit), myStepOffset(aDesc.stepOffset),
          myContactOffset(aDesc.contactOffset), myReport(aDesc.reportCallback), myActor(&aActor), myShape(&aShape)
    {
        btVector3 up = ToBt(aDesc.upDirection).normalized();
        myUp = FromBt(up);
        userData = aDesc.userData;
        if (myType == ControllerShapeType::Capsule)
        {
            const auto& capsule = static_cast<const CapsuleControllerDesc&>(aDesc);
            myRadius = capsule.radius;
            myHeight = capsule.height;
            myHalfForward = capsule.radius;
        }
        else
        {
            const auto& box = static_cast<const BoxControllerDesc&>(aDesc);
            myRadius = box.halfSideExtent;
            myHalfForward = box.halfForwardExtent;
            myHeight = box.halfHeight * 2.0f;
        }
    }

    Controller::~Controller()
    {
        myActor->Release();
        myShape->Release();
    }

    Scene& Controller::GetScene() const
    {
        return myManager.GetScene();
    }

    float Controller::HalfExtentAlongUp() const
    {
        return myType == ControllerShapeType::Capsule ? myHeight * 0.5f + myRadius : myHeight * 0.5f;
    }

    float Controller::GetHeight() const
    {
        return myHeight;
    }

    void Controller::UpdateShape()
    {
        const btVector3 up = ToBt(myUp);
        if (myType == ControllerShapeType::Capsule)
        {
            // The capsule geometry lies along X.
            myShape->SetGeometry(CapsuleGeometry{ myRadius, myHeight * 0.5f });
            myShape->SetLocalPose({ {}, FromBt(ShortestArc(btVector3(1, 0, 0), up)) });
        }
        else
        {
            myShape->SetGeometry(BoxGeometry{ { myRadius, myHeight * 0.5f, myHalfForward } });
            myShape->SetLocalPose({ {}, FromBt(ShortestArc(btVector3(0, 1, 0), up)) });
        }
    }

    void Controller::UpdateActorPose()
    {
        myActor->SetGlobalPose({ { static_cast<float>(myPosition.x), static_cast<float>(myPosition.y), static_cast<float>(myPosition.z) }, {} });
    }

    std::uint8_t Controller::Move(const Vec3& aDisplacement, float aMinDistance, float, const ControllerFilters& aFilters, const void*)
    {
        if (!std::isfinite(aDisplacement.x) || !std::isfinite(aDisplacement.y) || !std::isfinite(aDisplacement.z))
        {
            return 0;
        }
        ControllerMover mover(*this, aFilters);
        btVector3 position(static_cast<float>(myPosition.x), static_cast<float>(myPosition.y), static_cast<float>(myPosition.z));
        // The controller's own actor is not in its way: it is moved afterwards.
        mover.Recover(position);
        const btVector3 start = position;
        const btVector3 displacement = ToBt(aDisplacement);
        const float upMotion = displacement.dot(mover.up);
        const btVector3 side = displacement - mover.up * upMotion;

        bool climbedSteep = false;
        std::uint8_t flags = mover.Run(position, upMotion, side, aMinDistance, true, climbedSteep);
        if (climbedSteep)
        {
            // The step offset lifted it onto a slope it may not walk: again without it.
            position = start;
            flags = mover.Run(position, upMotion, side, aMinDistance, false, climbedSteep);
        }
        myPosition = { position.x(), position.y(), position.z() };
        UpdateActorPose();
        mover.GatherPassedTriggers();
        mover.Report();
        return flags;
    }

    bool Controller::SetPosition(const ExtendedVec3& aPosition)
    {
        if (!std::isfinite(aPosition.x) || !std::isfinite(aPosition.y) || !std::isfinite(aPosition.z))
        {
            return false;
        }
        myPosition = aPosition;
        UpdateActorPose();
        return true;
    }

    ExtendedVec3 Controller::GetFootPosition() const
    {
        const double offset = static_cast<double>(HalfExtentAlongUp()) + myContactOffset;
        return { myPosition.x - myUp.x * offset, myPosition.y - myUp.y * offset, myPosition.z - myUp.z * offset };
    }

    bool Controller::SetFootPosition(const ExtendedVec3& aPosition)
    {
        const double offset = static_cast<double>(HalfExtentAlongUp()) + myContactOffset;
        return SetPosition({ aPosition.x + myUp.x * offset, aPosition.y + myUp.y * offset, aPosition.z + myUp.z * offset });
    }

    void Controller::SetUpDirection(const Vec3& aUp)
    {
        const btVector3 up = ToBt(aUp);
        if (!std::isfinite(up.length2()) || up.length2() < 1e-12f)
        {
            return;
        }
        myUp = FromBt(up.normalized());
        UpdateShape();
        UpdateActorPose();
    }

    void Controller::Resize(float aHeight)
    {
        if (!Positive(aHeight))
        {
            return;
        }
        const ExtendedVec3 foot = GetFootPosition();
        myHeight = aHeight;
        UpdateShape();
        SetFootPosition(foot);
    }

    ControllerManager::ControllerManager(Scene& aScene) : myScene(aScene) {}

    ControllerManager::~ControllerManager()
    {
        PurgeControllers();
    }

    Controller* ControllerManager::CreateController(const ControllerDesc& aDesc)
    {
        if (!aDesc.IsValid())
        {
            return nullptr;
        }
        const Transform pose{ { static_cast<float>(aDesc.position.x), static_cast<float>(aDesc.position.y), static_cast<float>(aDesc.position.z) }, {} };
        auto* actor = new RigidDynamic(pose);
        actor->SetKinematic(true);
        Geometry geometry = aDesc.GetType() == ControllerShapeType::Capsule
                                ? Geometry(CapsuleGeometry{ static_cast<const CapsuleControllerDesc&>(aDesc).radius, static_cast<const CapsuleControllerDesc&>(aDesc).height * 0.5f })
                                : Geometry(BoxGeometry{ { static_cast<const BoxControllerDesc&>(aDesc).halfSideExtent, static_cast<const BoxControllerDesc&>(aDesc).halfHeight,
                                                          static_cast<const BoxControllerDesc&>(aDesc).halfForwardExtent } });
        auto* shape = new Shape(geometry, *aDesc.material, true, ShapeFlag::Visualization | ShapeFlag::SceneQueryShape | ShapeFlag::SimulationShape,
                                myScene.GetLengthScale());
        actor->AttachShape(*shape);
        myScene.AddActor(*actor);
        auto controller = std::make_unique<Controller>(*this, aDesc, *actor, *shape);
        controller->UpdateShape();
        actor->GetBody().controller = controller.get();
        myControllers.push_back(std::move(controller));
        return myControllers.back().get();
    }

    Controller* ControllerManager::GetController(std::uint32_t aIndex) const
    {
        return aIndex < myControllers.size() ? myControllers[aIndex].get() : nullptr;
    }

    Controller* ControllerManager::FindByActor(const RigidActor* aActor) const
    {
        return aActor != nullptr ? aActor->GetBody().controller : nullptr;
    }

    void ControllerManager::ReleaseController(Controller* aController)
    {
        std::erase_if(myControllers, [aController](const std::unique_ptr<Controller>& aEntry) { return aEntry.get() == aController; });
    }

    void ControllerManager::PurgeControllers()
    {
        myControllers.clear();
    }

    ControllerManager* CreateControllerManager(Scene& aScene)
    {
        return new ControllerManager(aScene);
    }
}
