#pragma once

// Contacts of boxes and convex hulls against mesh triangles, made by
// clipping the body's face against the triangle (a whole contact patch in
// one step) in place of Bullet's one closest point per triangle and step.
// With one point a body resting on a mesh tips about it and sinks a little
// every step under a load, until it passes through the triangle; stacked
// boxes fell through mesh floors that way.
//
// Bullet's own clipping path for triangles rebuilds the triangle's
// polyhedron on every call, whose set-up searches for an inner box of a
// flat triangle in 2,048 steps; this one fills a prepared polyhedron.
//
// Bodies need polyhedral features (btPolyhedralConvexShape::
// initializePolyhedralFeatures); shapes without them keep Bullet's
// algorithm. Install on a dispatcher after its configuration is made.

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

#include <memory>

namespace Phys
{
    class TriangleContacts
    {
    public:
        TriangleContacts();
        ~TriangleContacts();
        TriangleContacts(const TriangleContacts&) = delete;
        TriangleContacts& operator=(const TriangleContacts&) = delete;

        // Registers for box and convex-hull shapes against triangles; the
        // dispatcher must not outlive this object.
        void Install(btCollisionDispatcher& aDispatcher, btCollisionConfiguration& aConfiguration);

    private:
        struct CreateFunc;
        std::unique_ptr<CreateFunc> myBoxes;
        std::unique_ptr<CreateFunc> myHulls;
    };
}
