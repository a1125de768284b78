#include <Platform/Physics/Internal.h>
#include <Platform/Physics/Physics.h>
#include <Platform/Physics/Shape.h>

#include <algorithm>

namespace Phys
{
    Shape::Shape(const Geometry& aGeometry, const Material& aMaterial, bool aExclusive, std::uint8_t aFlags, float aLengthScale)
        : myGeometry(aGeometry), myMaterial(&aMaterial), myExclusive(aExclusive), myFlags(aFlags), myLengthScale(aLengthScale)
    {
        BuildCollisionShape();
    }

    Shape::~Shape() = default;

    void Shape::BuildCollisionShape()
    {
        // Collision margins sized for the world's unit, never more than a
        // tenth of the shape.
        const float margin = 0.01f * myLengthScale;
        struct Visitor
        {
            float margin;
            std::unique_ptr<btCollisionShape> operator()(const BoxGeometry& aBox) const
            {
                auto shape = std::make_unique<btBoxShape>(ToBt(aBox.halfExtents));
                shape->setMargin(std::min({ margin, aBox.halfExtents.x * 0.1f, aBox.halfExtents.y * 0.1f, aBox.halfExtents.z * 0.1f }));
                // Faces and edges for whole contact patches on mesh triangles.
                shape->initializePolyhedralFeatures();
                return shape;
            }
            std::unique_ptr<btCollisionShape> operator()(const SphereGeometry& aSphere) const
            {
                return std::make_unique<btSphereShape>(aSphere.radius);
            }
            std::unique_ptr<btCollisionShape> operator()(const CapsuleGeometry& aCapsule) const
            {
                return std::make_unique<btCapsuleShapeX>(aCapsule.radius, 2.0f * aCapsule.halfHeight);
            }
            std::unique_ptr<btCollisionShape> operator()(const ConvexMeshGeometry& aConvex) const
            {
                const ConvexMeshData& data = aConvex.mesh->GetData();
                auto shape = std::make_unique<btConvexHullShape>(&data.points[0].x(), static_cast<int>(data.points.size()), sizeof(btVector3));
                shape->setMargin(margin * 0.4f);
                shape->initializePolyhedralFeatures();
                return shape;
            }
            std::unique_ptr<btCollisionShape> operator()(const TriangleMeshGeometry& aMesh) const
            {
                // The cooked mesh's own tree, shared by every shape made from it.
                TriangleMeshData& data = aMesh.mesh->GetData();
                return std::make_unique<btScaledBvhTriangleMeshShape>(data.shape.get(), btVector3(1, 1, 1));
            }
        };
        myCollisionShape = std::visit(Visitor{ margin }, myGeometry);
        myCollisionShape->setUserPointer(this);
    }

    bool Shape::SetGeometry(const Geometry& aGeometry)
    {
        if (!IsValidGeometry(aGeometry) || aGeometry.index() != myGeometry.index())
        {
            return false;
        }
        myGeometry = aGeometry;
        BuildCollisionShape();
        NotifyActors();
        return true;
    }

    void Shape::SetLocalPose(const Transform& aPose)
    {
        myLocalPose = { aPose.p, FromBt(NormalizedRotation(aPose.q)) };
        NotifyActors();
    }

    void Shape::SetFlag(std::uint8_t aFlag, bool aValue)
    {
        SetFlags(aValue ? static_cast<std::uint8_t>(myFlags | aFlag) : static_cast<std::uint8_t>(myFlags & ~aFlag));
    }

    void Shape::SetFlags(std::uint8_t aFlags)
    {
        const bool simulationChanged = ((myFlags ^ aFlags) & ShapeFlag::SimulationShape) != 0;
        const bool becameTrigger = (myFlags & ShapeFlag::TriggerShape) == 0 && (aFlags & ShapeFlag::TriggerShape) != 0;
        myFlags = aFlags;
        if (becameTrigger)
        {
            for (RigidActor* actor : myActors)
            {
                if (actor->GetScene() != nullptr)
                {
                    actor->GetScene()->NoteTriggerShape();
                }
            }
        }
        if (simulationChanged)
        {
            NotifyActors();
        }
    }

    void Shape::SetSimulationFilterData(const FilterData& aData)
    {
        mySimulationFilter = aData;
    }

    void Shape::RemoveActor(RigidActor* aActor)
    {
        myActors.erase(std::remove(myActors.begin(), myActors.end(), aActor), myActors.end());
    }

    void Shape::NotifyActors()
    {
        for (RigidActor* actor : myActors)
        {
            actor->OnShapeChanged(*this);
        }
    }

    void Shape::Release()
    {
        if (--myReferences <= 0)
        {
            delete this;
        }
    }
}
