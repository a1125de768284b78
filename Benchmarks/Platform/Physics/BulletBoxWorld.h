#pragma once

// The peer of the step benchmark: the same scene made directly in Bullet,
// set up as the physics layer sets up its simulation world (broadphase,
// solver, margins, sleeping thresholds, the mesh's internal-edge
// information and contact hook, clipped contacts on mesh triangles), with
// none of the layer's own work (the query world, trigger reports, poses).

#include <Platform/Physics/TriangleContacts.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <memory>
#include <vector>

namespace PhysicsBenchmark
{
    inline bool BendEdgeContacts(btManifoldPoint& aPoint, const btCollisionObjectWrapper* aObject0, int, int, const btCollisionObjectWrapper* aObject1,
                                 int aPart1, int aIndex1)
    {
        btAdjustInternalEdgeContacts(aPoint, aObject1, aObject0, aPart1, aIndex1);
        return true;
    }

    struct BulletBoxWorld
    {
        // aPoints and aIndices: the floor, as the layer's benchmark makes it.
        // aBoxes: the boxes' centres; half size 20, mass 10.
        BulletBoxWorld(const std::vector<btVector3>& aPoints, const std::vector<int>& aIndices, const std::vector<btVector3>& aBoxes)
            : points(aPoints), indices(aIndices)
        {
            gContactAddedCallback = BendEdgeContacts;
            contacts.Install(dispatcher, configuration);
            world.setGravity(btVector3(0, -981, 0));

            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(points.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(points.data());
            part.m_vertexStride = sizeof(btVector3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            mesh.addIndexedMesh(part, PHY_INTEGER);
            meshShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
            btGenerateInternalEdgeInfo(meshShape.get(), &edges);
            floorShape = std::make_unique<btScaledBvhTriangleMeshShape>(meshShape.get(), btVector3(1, 1, 1));
            btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, floorShape.get());
            floorInfo.m_friction = 0.5f;
            floorInfo.m_restitution = 0.1f;
            floor = std::make_unique<btRigidBody>(floorInfo);
            floor->setCollisionFlags(floor->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            world.addRigidBody(floor.get());

            for (const btVector3& centre : aBoxes)
            {
                auto shape = std::make_unique<btBoxShape>(btVector3(20, 20, 20));
                shape->setMargin(1.0f);
                shape->initializePolyhedralFeatures();
                btVector3 inertia(0, 0, 0);
                shape->calculateLocalInertia(10.0f, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(10.0f, nullptr, shape.get(), inertia);
                info.m_startWorldTransform.setIdentity();
                info.m_startWorldTransform.setOrigin(centre);
                info.m_friction = 0.5f;
                info.m_restitution = 0.1f;
                auto body = std::make_unique<btRigidBody>(info);
                body->setSleepingThresholds(80.0f, 1.0f);
                world.addRigidBody(body.get());
                boxShapes.push_back(std::move(shape));
                boxes.push_back(std::move(body));
            }
        }

        ~BulletBoxWorld()
        {
            for (const std::unique_ptr<btRigidBody>& body : boxes)
            {
                world.removeRigidBody(body.get());
            }
            world.removeRigidBody(floor.get());
        }

        void Step() { world.stepSimulation(1.0f / 60.0f, 0); }

        std::vector<btVector3> points;
        std::vector<int> indices;
        btDefaultCollisionConfiguration configuration;
        Phys::TriangleContacts contacts;
        btCollisionDispatcher dispatcher{ &configuration };
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
        btTriangleIndexVertexArray mesh;
        std::unique_ptr<btBvhTriangleMeshShape> meshShape;
        btTriangleInfoMap edges;
        std::unique_ptr<btScaledBvhTriangleMeshShape> floorShape;
        std::unique_ptr<btRigidBody> floor;
        std::vector<std::unique_ptr<btBoxShape>> boxShapes;
        std::vector<std::unique_ptr<btRigidBody>> boxes;
    };
}
