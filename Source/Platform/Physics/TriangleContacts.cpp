#include <Platform/Physics/TriangleContacts.h>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

namespace Phys
{
    namespace
    {
        // A triangle as a two-faced polyhedron. Its inner object is the
        // centroid alone (zero extents), which keeps the separating-axis
        // search's early outs conservative.
        struct TrianglePolyhedron
        {
            btConvexPolyhedron hull;
            btVertexArray worldCorners;
            btVertexArray clipped;

            TrianglePolyhedron()
            {
                hull.m_vertices.resize(3);
                hull.m_uniqueEdges.resize(3);
                hull.m_faces.resize(2);
                for (int face = 0; face < 2; ++face)
                {
                    hull.m_faces[face].m_indices.resize(3);
                    hull.m_faces[face].m_indices[0] = 0;
                    hull.m_faces[face].m_indices[1] = face == 0 ? 1 : 2;
                    hull.m_faces[face].m_indices[2] = face == 0 ? 2 : 1;
                }
                hull.m_extents.setValue(0, 0, 0);
                hull.m_radius = 0;
            }

            // False for a triangle without area.
            bool Set(const btVector3* aCorners)
            {
                btVector3 normal = (aCorners[1] - aCorners[0]).cross(aCorners[2] - aCorners[1]);
                if (normal.length2() < SIMD_EPSILON)
                {
                    return false;
                }
                normal.normalize();
                const btScalar offset = normal.dot(aCorners[0]);
                for (int i = 0; i < 3; ++i)
                {
                    hull.m_vertices[i] = aCorners[i];
                    hull.m_uniqueEdges[i] = (aCorners[(i + 1) % 3] - aCorners[i]).normalized();
                }
                for (int face = 0; face < 2; ++face)
                {
                    const btScalar sign = face == 0 ? 1 : -1;
                    btScalar* plane = hull.m_faces[face].m_plane;
                    plane[0] = sign * normal.x();
                    plane[1] = sign * normal.y();
                    plane[2] = sign * normal.z();
                    plane[3] = -sign * offset;
                }
                hull.m_localCenter = (aCorners[0] + aCorners[1] + aCorners[2]) / btScalar(3);
                return true;
            }
        };

        // Made per triangle while a convex body overlaps a mesh, so it holds
        // nothing but the manifold (the dispatcher's pool has small slots).
        class ClippedTriangleAlgorithm final : public btCollisionAlgorithm
        {
        public:
            ClippedTriangleAlgorithm(const btCollisionAlgorithmConstructionInfo& aInfo, const btCollisionObjectWrapper* aConvex,
                                     const btCollisionObjectWrapper* aTriangle)
                : btCollisionAlgorithm(aInfo), myManifold(aInfo.m_manifold)
            {
                if (myManifold == nullptr)
                {
                    myManifold = m_dispatcher->getNewManifold(aConvex->getCollisionObject(), aTriangle->getCollisionObject());
                    myOwnManifold = true;
                }
            }

            ~ClippedTriangleAlgorithm() override
            {
                if (myOwnManifold)
                {
                    m_dispatcher->releaseManifold(myManifold);
                }
            }

            void processCollision(const btCollisionObjectWrapper* aConvex, const btCollisionObjectWrapper* aTriangle, const btDispatcherInfo&,
                                  btManifoldResult* aResult) override
            {
                // One world steps on one thread at a time; worlds on other
                // threads get their own.
                static thread_local TrianglePolyhedron triangle;
                aResult->setPersistentManifold(myManifold);
                const auto* convex = static_cast<const btPolyhedralConvexShape*>(aConvex->getCollisionShape());
                const auto* shape = static_cast<const btTriangleShape*>(aTriangle->getCollisionShape());
                if (triangle.Set(shape->m_vertices1))
                {
                    const btTransform& pose = aTriangle->getWorldTransform();
                    triangle.worldCorners.resize(0);
                    for (int i = 0; i < 3; ++i)
                    {
                        triangle.worldCorners.push_back(pose * shape->m_vertices1[i]);
                    }
                    const btScalar threshold = myManifold->getContactBreakingThreshold() + aResult->m_closestPointDistanceThreshold;
                    btVector3 axis;
                    if (btPolyhedralContactClipping::findSeparatingAxis(*convex->getConvexPolyhedron(), triangle.hull, aConvex->getWorldTransform(),
                                                                        pose, axis, *aResult))
                    {
                        triangle.clipped.resize(0);
                        btPolyhedralContactClipping::clipFaceAgainstHull(axis, *convex->getConvexPolyhedron(), aConvex->getWorldTransform(),
                                                                         triangle.worldCorners, triangle.clipped, btScalar(-1e30) - threshold,
                                                                         threshold, *aResult);
                    }
                }
                if (myOwnManifold)
                {
                    aResult->refreshContactPoints();
                }
            }

            btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override
            {
                return 1;
            }

            void getAllContactManifolds(btManifoldArray& aManifolds) override
            {
                if (myOwnManifold)
                {
                    aManifolds.push_back(myManifold);
                }
            }

        private:
            btPersistentManifold* myManifold;
            bool myOwnManifold = false;
        };
    }

    struct TriangleContacts::CreateFunc final : btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithmCreateFunc* bullets = nullptr;

        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& aInfo, const btCollisionObjectWrapper* aConvex,
                                                       const btCollisionObjectWrapper* aTriangle) override
        {
            const auto* convex = static_cast<const btPolyhedralConvexShape*>(aConvex->getCollisionShape());
            if (convex->getConvexPolyhedron() == nullptr)
            {
                return bullets->CreateCollisionAlgorithm(aInfo, aConvex, aTriangle);
            }
            void* memory = aInfo.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ClippedTriangleAlgorithm));
            return new (memory) ClippedTriangleAlgorithm(aInfo, aConvex, aTriangle);
        }
    };

    TriangleContacts::TriangleContacts() : myBoxes(std::make_unique<CreateFunc>()), myHulls(std::make_unique<CreateFunc>()) {}
    TriangleContacts::~TriangleContacts() = default;

    void TriangleContacts::Install(btCollisionDispatcher& aDispatcher, btCollisionConfiguration& aConfiguration)
    {
        // Mesh triangles reach the pair algorithms convex first.
        myBoxes->bullets = aConfiguration.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE);
        myHulls->bullets = aConfiguration.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE);
        aDispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, myBoxes.get());
        aDispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, myHulls.get());
    }
}
