#pragma once

// Bullet-side records of the layer, shared by its source files only.
//
// Each scene has two Bullet worlds:
// - the dynamics world holds one rigid body per actor that has simulation
//   shapes (their compound), and simulates;
// - the query world holds one object per attached shape (whatever its flags)
//   at the actor's pose times the shape's local pose. Ray casts, controller
//   sweeps and trigger overlaps run against it and read each shape's flags
//   and filter words.

#include <Platform/Physics/Actor.h>
#include <Platform/Physics/Geometry.h>
#include <Platform/Physics/Scene.h>
#include <Platform/Physics/Shape.h>
#include <Platform/Physics/TriangleContacts.h>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace Phys
{
    class Controller;

    inline btVector3 ToBt(const Vec3& aV) { return { aV.x, aV.y, aV.z }; }
    inline btQuaternion ToBt(const Quat& aQ) { return { aQ.x, aQ.y, aQ.z, aQ.w }; }
    inline btTransform ToBt(const Transform& aT) { return btTransform(ToBt(aT.q), ToBt(aT.p)); }
    inline Vec3 FromBt(const btVector3& aV) { return { aV.x(), aV.y(), aV.z() }; }
    inline Quat FromBt(const btQuaternion& aQ) { return { aQ.x(), aQ.y(), aQ.z(), aQ.w() }; }
    inline Transform FromBt(const btTransform& aT) { return { FromBt(aT.getOrigin()), FromBt(aT.getRotation()) }; }

    // A rotation that is not finite or has no length becomes the identity.
    btQuaternion NormalizedRotation(const Quat& aQ);

    struct TriangleMeshData
    {
        std::vector<btVector3> points;
        std::vector<int> indices;
        std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
        std::unique_ptr<btBvhTriangleMeshShape> shape;
        std::unique_ptr<btTriangleInfoMap> edgeInfo;
    };

    struct ConvexMeshData
    {
        std::vector<btVector3> points;
        // Outward face planes: normal in xyz, offset in w (n . p = w on the face).
        std::vector<btVector4> planes;
    };

    // One attached shape in the query world.
    class ShapeObject : public btCollisionObject
    {
    public:
        ShapeObject(Shape& aShape, RigidActor& aActor) : shape(&aShape), actor(&aActor) {}
        Shape* shape;
        RigidActor* actor;
        // The shape's local pose, kept here for the per-step placement (a
        // changed pose rebuilds the actor).
        btTransform localPose = btTransform::getIdentity();
        bool atActorOrigin = true;
        bool inWorld = false;
        // Moved since its tree leaf was last brought up to date.
        bool boundsPending = false;
    };

    // A body's user index 3 holds this while the query broadphase lists it
    // as stepped (Bullet starts every object's user indices at -1).
    constexpr int theSteppedMark = 1;

    // Hands a body's stepped pose to its actor and places the actor's shape
    // objects there; nothing when no step moved it since the last time.
    void TakeSteppedPose(RigidActor& aActor);

    // The query world's broadphase. It keeps no pairs, so a moved object
    // needs only its tree leaf brought up to date, and that waits until a
    // query next walks the tree (every query of a collision world goes
    // through rayTest or aabbTest): a step moves hundreds of bodies, and a
    // frame may step without asking anything. A stepped body waits the same
    // way to place its shape objects: the step only lists it, touching
    // nothing but the body the solver has just written.
    class QueryBroadphase final : public btDbvtBroadphase
    {
    public:
        explicit QueryBroadphase(btOverlappingPairCache* aPairs) : btDbvtBroadphase(aPairs) { m_deferedcollide = true; }

        void SetWorld(btCollisionWorld& aWorld) { myWorld = &aWorld; }
        // A step moved the body.
        void MarkStepped(btRigidBody& aBody)
        {
            if (aBody.getUserIndex3() != theSteppedMark)
            {
                aBody.setUserIndex3(theSteppedMark);
                myStepped.push_back(&aBody);
            }
        }
        // A listed body leaving the world, its pose taken already.
        void ForgetStepped(btRigidBody& aBody)
        {
            const auto it = std::find(myStepped.begin(), myStepped.end(), &aBody);
            if (it != myStepped.end())
            {
                myStepped.erase(it);
            }
        }
        void MarkMoved(ShapeObject& aObject)
        {
            if (!aObject.boundsPending)
            {
                aObject.boundsPending = true;
                myMoved.push_back(&aObject);
            }
        }
        // An object leaving the world (its shape may be gone already).
        void Forget(ShapeObject& aObject)
        {
            if (aObject.boundsPending)
            {
                aObject.boundsPending = false;
                myMoved.erase(std::find(myMoved.begin(), myMoved.end(), &aObject));
            }
        }
        // Brings every moved leaf up to date.
        void Flush();

        void rayTest(const btVector3& aFrom, const btVector3& aTo, btBroadphaseRayCallback& aCallback, const btVector3& aMin = btVector3(0, 0, 0),
                     const btVector3& aMax = btVector3(0, 0, 0)) override
        {
            Flush();
            btDbvtBroadphase::rayTest(aFrom, aTo, aCallback, aMin, aMax);
        }
        void aabbTest(const btVector3& aMin, const btVector3& aMax, btBroadphaseAabbCallback& aCallback) override
        {
            Flush();
            btDbvtBroadphase::aabbTest(aMin, aMax, aCallback);
        }

    private:
        btCollisionWorld* myWorld = nullptr;
        std::vector<btRigidBody*> myStepped;
        std::vector<ShapeObject*> myMoved;
    };

    struct ActorBody
    {
        btTransform pose = btTransform::getIdentity();
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btRigidBody> body;
        std::vector<std::unique_ptr<ShapeObject>> shapeObjects;
        bool bodyInWorld = false;
        // The controller whose kinematic actor this is.
        Controller* controller = nullptr;
    };

    struct TriggerState
    {
        TriggerPair pair;
        bool reportLost = false;
    };

    // Asks the pair filter once, when two bodies start to overlap; a pair
    // found again while it lasts is kept without asking.
    class NewPairFilterCache final : public btHashedOverlappingPairCache
    {
    public:
        btBroadphasePair* addOverlappingPair(btBroadphaseProxy* aProxy0, btBroadphaseProxy* aProxy1) override
        {
            if (btBroadphasePair* existing = findPair(aProxy0, aProxy1))
            {
                return existing;
            }
            return btHashedOverlappingPairCache::addOverlappingPair(aProxy0, aProxy1);
        }
    };

    struct SceneWorld
    {
        SceneWorld();
        ~SceneWorld();

        // Declared first: the dynamics world's pair cache refers to it.
        std::unique_ptr<btOverlapFilterCallback> pairFilter;
        // Trigger overlaps of the last step, keyed by (trigger, other) shape object.
        std::map<std::pair<const void*, const void*>, TriggerState> triggerPairs;

        btDefaultCollisionConfiguration configuration;
        // Declared before the dispatcher that refers to it.
        TriangleContacts triangleContacts;
        btCollisionDispatcher dispatcher{ &configuration };
        NewPairFilterCache pairCache;
        btDbvtBroadphase broadphase{ &pairCache };
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld dynamics{ &dispatcher, &broadphase, &solver, &configuration };

        btCollisionDispatcher queryDispatcher{ &configuration };
        btNullPairCache queryPairs;
        QueryBroadphase queryBroadphase{ &queryPairs };
        btCollisionWorld query{ &queryDispatcher, &queryBroadphase, &configuration };
    };

    // Builds the actor's Bullet objects again from its shapes and type, and
    // puts them into (or takes them out of) the scene's worlds.
    void RebuildActor(RigidActor& aActor);
    // Places the shape objects at the actor's pose and refreshes their bounds.
    void PlaceShapeObjects(RigidActor& aActor);
    void RemoveActorFromWorlds(RigidActor& aActor);
    void AddActorToWorlds(RigidActor& aActor);

    // Bullet's contact-added hook (a process-wide setting): installed once,
    // by the physics object, before any world steps.
    bool AdjustEdgeContacts(btManifoldPoint& aPoint, const btCollisionObjectWrapper* aObject0, int aPart0, int aIndex0,
                            const btCollisionObjectWrapper* aObject1, int aPart1, int aIndex1);

    // The ray against one shape in the shape's frame; false when it misses.
    // A ray starting inside a solid shape hits at 0 with the normal against it.
    bool RaycastShape(const Shape& aShape, const btTransform& aShapePose, const btVector3& aOrigin, const btVector3& aDirection,
                      float aDistance, float& aHitDistance, btVector3& aHitNormal, std::uint32_t& aFaceIndex);

    // True when the shape takes part in a query with these filters
    // (kind flags and the built-in word test; callbacks not included).
    bool PassesQueryFilter(const ShapeObject& aObject, const QueryFilterData& aFilter);
}
