#include <Platform/Physics/Actor.h>
#include <Platform/Physics/Internal.h>
#include <Platform/Physics/Physics.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <Platform/Physics/Scene.h>
#include <Platform/Physics/Shape.h>

#include <algorithm>
#include <cmath>

namespace Phys
{
    btQuaternion NormalizedRotation(const Quat& aQ)
    {
        const float length = std::sqrt(aQ.x * aQ.x + aQ.y * aQ.y + aQ.z * aQ.z + aQ.w * aQ.w);
        if (!std::isfinite(length) || length <= 1e-12f)
        {
            return btQuaternion::getIdentity();
        }
        return btQuaternion(aQ.x / length, aQ.y / length, aQ.z / length, aQ.w / length);
    }

    namespace
    {
        bool IsFinitePose(const Transform& aPose)
        {
            return std::isfinite(aPose.p.x) && std::isfinite(aPose.p.y) && std::isfinite(aPose.p.z);
        }

        // Local poses are stored normalised: w = 1 is no rotation.
        bool AtActorOrigin(const Transform& aLocal)
        {
            return aLocal.p.x == 0.0f && aLocal.p.y == 0.0f && aLocal.p.z == 0.0f && aLocal.q.w == 1.0f;
        }

        bool IsSimulated(const Shape& aShape)
        {
            return (aShape.GetFlags() & ShapeFlag::SimulationShape) != 0 && (aShape.GetFlags() & ShapeFlag::TriggerShape) == 0;
        }
    }

    // Bends contacts on inner mesh edges to the face normals.
    bool AdjustEdgeContacts(btManifoldPoint& aPoint, const btCollisionObjectWrapper* aObject0, int, int, const btCollisionObjectWrapper* aObject1, int aPart1, int aIndex1)
    {
        btAdjustInternalEdgeContacts(aPoint, aObject1, aObject0, aPart1, aIndex1);
        return true;
    }

    RigidActor::RigidActor(Type aType, const Transform& aPose) : myType(aType), myBody(std::make_unique<ActorBody>())
    {
        myBody->pose = btTransform(NormalizedRotation(aPose.q), IsFinitePose(aPose) ? ToBt(aPose.p) : btVector3(0, 0, 0));
        RebuildActor(*this);
    }

    RigidActor::~RigidActor()
    {
        if (myScene != nullptr)
        {
            myScene->RemoveActor(*this);
        }
        for (Shape* shape : myShapes)
        {
            shape->RemoveActor(this);
            shape->Release();
        }
    }

    void RigidActor::Release()
    {
        delete this;
    }

    bool RigidActor::AttachShape(Shape& aShape)
    {
        if (std::find(myShapes.begin(), myShapes.end(), &aShape) != myShapes.end() ||
            (aShape.IsExclusive() && aShape.GetActor() != nullptr))
        {
            return false;
        }
        if (myType == Type::Dynamic && !static_cast<RigidDynamic*>(this)->IsKinematic() &&
            std::holds_alternative<TriangleMeshGeometry>(aShape.GetGeometry()))
        {
            return false;
        }
        aShape.AcquireReference();
        aShape.AddActor(this);
        myShapes.push_back(&aShape);
        RebuildActor(*this);
        return true;
    }

    void RigidActor::DetachShape(Shape& aShape)
    {
        const auto found = std::find(myShapes.begin(), myShapes.end(), &aShape);
        if (found == myShapes.end())
        {
            return;
        }
        myShapes.erase(found);
        RebuildActor(*this);
        aShape.RemoveActor(this);
        aShape.Release();
    }

    std::uint32_t RigidActor::GetShapes(Shape** aBuffer, std::uint32_t aSize, std::uint32_t aStart) const
    {
        std::uint32_t written = 0;
        for (std::size_t i = aStart; i < myShapes.size() && written < aSize; ++i)
        {
            aBuffer[written++] = myShapes[i];
        }
        return written;
    }

    Transform RigidActor::GetGlobalPose() const
    {
        // A body a step moved holds the newer pose until something takes it.
        const btRigidBody* body = myBody->body.get();
        return FromBt(body != nullptr && body->getUserIndex3() == theSteppedMark ? body->getWorldTransform() : myBody->pose);
    }

    void RigidActor::SetGlobalPose(const Transform& aPose, bool aAutowake)
    {
        if (!IsFinitePose(aPose))
        {
            return;
        }
        myBody->pose = btTransform(NormalizedRotation(aPose.q), ToBt(aPose.p));
        if (btRigidBody* body = myBody->body.get())
        {
            body->setWorldTransform(myBody->pose);
            body->setInterpolationWorldTransform(myBody->pose);
            if (myType == Type::Dynamic && !static_cast<RigidDynamic*>(this)->IsKinematic())
            {
                body->setLinearVelocity(btVector3(0, 0, 0));
                body->setAngularVelocity(btVector3(0, 0, 0));
            }
            if (aAutowake && myType == Type::Dynamic)
            {
                body->activate(true);
            }
            if (myBody->bodyInWorld && myScene != nullptr)
            {
                myScene->GetWorld().dynamics.updateSingleAabb(body);
            }
        }
        PlaceShapeObjects(*this);
    }

    void RigidActor::OnShapeChanged(Shape&)
    {
        RebuildActor(*this);
    }

    void RigidDynamic::SetMass(float aMass)
    {
        myMass = std::isfinite(aMass) && aMass > 0.0f ? aMass : 0.0f;
        RebuildActor(*this);
    }

    void RigidDynamic::SetKinematic(bool aKinematic)
    {
        myKinematic = aKinematic;
        RebuildActor(*this);
    }

    void RigidDynamic::SetGravityDisabled(bool aDisabled)
    {
        myGravityDisabled = aDisabled;
        RebuildActor(*this);
    }

    Vec3 RigidDynamic::GetLinearVelocity() const
    {
        return myBody->body ? FromBt(myBody->body->getLinearVelocity()) : Vec3{};
    }

    void RigidDynamic::SetLinearVelocity(const Vec3& aVelocity)
    {
        if (myBody->body)
        {
            myBody->body->setLinearVelocity(ToBt(aVelocity));
            myBody->body->activate(true);
        }
    }

    bool RigidDynamic::IsSleeping() const
    {
        return !myBody->body || !myBody->body->isActive();
    }

    void RigidDynamic::WakeUp()
    {
        if (myBody->body)
        {
            myBody->body->activate(true);
        }
    }

    void RebuildActor(RigidActor& aActor)
    {
        ActorBody& state = aActor.GetBody();
        const bool inScene = aActor.GetScene() != nullptr;
        if (inScene)
        {
            RemoveActorFromWorlds(aActor);
        }

        // Shape objects: kept for shapes still attached, made for new ones.
        std::vector<std::unique_ptr<ShapeObject>> objects;
        for (Shape* shape : aActor.GetShapeList())
        {
            auto found = std::find_if(state.shapeObjects.begin(), state.shapeObjects.end(),
                                      [shape](const std::unique_ptr<ShapeObject>& aObject) { return aObject && aObject->shape == shape; });
            std::unique_ptr<ShapeObject> object = found != state.shapeObjects.end() ? std::move(*found) : std::make_unique<ShapeObject>(*shape, aActor);
            object->setCollisionShape(shape->GetCollisionShape());
            object->setUserPointer(shape);
            object->localPose = ToBt(shape->GetLocalPose());
            object->atActorOrigin = AtActorOrigin(shape->GetLocalPose());
            objects.push_back(std::move(object));
        }
        for (std::unique_ptr<ShapeObject>& removed : state.shapeObjects)
        {
            if (removed && inScene)
            {
                aActor.GetScene()->OnShapeObjectRemoved(removed.get());
            }
        }
        state.shapeObjects = std::move(objects);

        // The simulated body: one shape at the actor's origin is used as it
        // is, anything else goes into a compound.
        std::vector<Shape*> simulated;
        for (Shape* shape : aActor.GetShapeList())
        {
            if (IsSimulated(*shape))
            {
                simulated.push_back(shape);
            }
        }
        state.body.reset();
        state.compound.reset();
        if (!simulated.empty())
        {
            btCollisionShape* bodyShape = nullptr;
            if (simulated.size() == 1 && AtActorOrigin(simulated.front()->GetLocalPose()))
            {
                bodyShape = simulated.front()->GetCollisionShape();
            }
            else
            {
                state.compound = std::make_unique<btCompoundShape>();
                for (Shape* shape : simulated)
                {
                    state.compound->addChildShape(ToBt(shape->GetLocalPose()), shape->GetCollisionShape());
                }
                bodyShape = state.compound.get();
            }

            const bool isDynamic = aActor.GetType() == RigidActor::Type::Dynamic;
            const RigidDynamic* dynamic = isDynamic ? static_cast<const RigidDynamic*>(&aActor) : nullptr;
            const bool simulatedDynamic = dynamic != nullptr && !dynamic->IsKinematic();
            const float mass = simulatedDynamic ? (dynamic->GetMass() > 0.0f ? dynamic->GetMass() : 1.0f) : 0.0f;
            btVector3 inertia(0, 0, 0);
            if (simulatedDynamic)
            {
                bodyShape->calculateLocalInertia(mass, inertia);
            }
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, bodyShape, inertia);
            info.m_startWorldTransform = state.pose;
            const Material& material = simulated.front()->GetMaterial();
            info.m_friction = material.GetDynamicFriction();
            info.m_restitution = material.GetRestitution();
            state.body = std::make_unique<btRigidBody>(info);
            state.body->setUserPointer(&aActor);
            if (dynamic != nullptr && dynamic->IsKinematic())
            {
                state.body->setCollisionFlags(state.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                state.body->setActivationState(DISABLE_DEACTIVATION);
            }
            else if (!isDynamic)
            {
                state.body->setCollisionFlags(state.body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            }
            if (bodyShape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE || state.compound)
            {
                state.body->setCollisionFlags(state.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            }
            if (inScene && simulatedDynamic)
            {
                const float lengthScale = aActor.GetScene()->GetLengthScale();
                state.body->setSleepingThresholds(0.8f * lengthScale, 1.0f);
            }
        }

        PlaceShapeObjects(aActor);
        if (inScene)
        {
            AddActorToWorlds(aActor);
        }
    }

    void PlaceShapeObjects(RigidActor& aActor)
    {
        ActorBody& state = aActor.GetBody();
        Scene* scene = aActor.GetScene();
        for (const std::unique_ptr<ShapeObject>& object : state.shapeObjects)
        {
            object->setWorldTransform(object->atActorOrigin ? state.pose : state.pose * object->localPose);
            if (object->inWorld && scene != nullptr)
            {
                scene->GetWorld().queryBroadphase.MarkMoved(*object);
            }
        }
    }

    void TakeSteppedPose(RigidActor& aActor)
    {
        ActorBody& state = aActor.GetBody();
        if (!state.body || state.body->getUserIndex3() != theSteppedMark)
        {
            return;
        }
        state.body->setUserIndex3(0);
        state.pose = state.body->getWorldTransform();
        PlaceShapeObjects(aActor);
    }

    void RemoveActorFromWorlds(RigidActor& aActor)
    {
        ActorBody& state = aActor.GetBody();
        SceneWorld& world = aActor.GetScene()->GetWorld();
        if (state.body && state.body->getUserIndex3() == theSteppedMark)
        {
            TakeSteppedPose(aActor);
            world.queryBroadphase.ForgetStepped(*state.body);
        }
        if (state.body && state.bodyInWorld)
        {
            world.dynamics.removeRigidBody(state.body.get());
        }
        state.bodyInWorld = false;
        for (const std::unique_ptr<ShapeObject>& object : state.shapeObjects)
        {
            world.queryBroadphase.Forget(*object);
            if (object->inWorld)
            {
                world.query.removeCollisionObject(object.get());
                object->inWorld = false;
            }
        }
    }

    void AddActorToWorlds(RigidActor& aActor)
    {
        ActorBody& state = aActor.GetBody();
        SceneWorld& world = aActor.GetScene()->GetWorld();
        if (state.body)
        {
            const RigidDynamic* dynamic = aActor.GetType() == RigidActor::Type::Dynamic ? static_cast<const RigidDynamic*>(&aActor) : nullptr;
            world.dynamics.addRigidBody(state.body.get());
            // The world sets its gravity on every body it takes.
            if (dynamic != nullptr && dynamic->IsGravityDisabled())
            {
                state.body->setGravity(btVector3(0, 0, 0));
            }
            state.bodyInWorld = true;
        }
        for (const std::unique_ptr<ShapeObject>& object : state.shapeObjects)
        {
            world.query.addCollisionObject(object.get());
            object->inWorld = true;
            if ((object->shape->GetFlags() & ShapeFlag::TriggerShape) != 0)
            {
                aActor.GetScene()->NoteTriggerShape();
            }
        }
    }
}
