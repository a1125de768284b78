// The engine's physics: the engine and its material, scene ray casts with
// layer masks, rigid-body components following their transforms, colliders
// from levels and meshes, character-controller components and their hits.

#include "PhysicsTestFixture.h"

#include <Korvel/assets/Mesh.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsLoaders.h>
#include <Korvel/physics/RigidBodyComponent.h>

#include <Platform/Physics/Actor.h>
#include <Platform/Physics/Shape.h>

#include <rapidjson/document.h>

#include <limits>

using namespace Korvel;
using Vec = CommonUtilities::Vector3<float>;

namespace
{
    ColliderShape Box(float aX, float aY, float aZ) { return { ColliderShapeType::Box, BoxCollider{ { aX, aY, aZ } } }; }

    Actor AddBody(PhysicsTest& aTest, Scene& aScene, Vec aPosition, RigidBodyType aType, ColliderShape aShape, CollisionFilter aFilter = {})
    {
        Actor actor = aScene.CreateActor("Body");
        actor.GetTransform()->SetLocalPosition(aPosition);
        RigidBodyComponent* body = actor.AddComponent<RigidBodyComponent>();
        body->SetDesc({ aType, 10.0f, true });
        body->SetCollisionFilter(aFilter);
        body->AddCollider(aShape, CommonUtilities::Matrix4x4<float>());
        (void)aTest;
        return actor;
    }

    rapidjson::Document Parse(const char* aText)
    {
        rapidjson::Document document;
        document.Parse(aText);
        return document;
    }
}

TEST_F(PhysicsTest, EngineHoldsOneDefaultMaterial)
{
    PhysicsEngine::Create(); // a second call keeps the first engine
    PhysicsEngine* engine = PhysicsEngine::Get();
    EXPECT_EQ(engine->GetMaterialCount(), 1u);
    const PhysicsMaterial& material = engine->GetDefaultMaterial();
    ASSERT_NE(material.GetMaterial(), nullptr);
    EXPECT_EQ(material.GetName(), "DefaultMaterial");
    EXPECT_FLOAT_EQ(material.GetMaterial()->GetStaticFriction(), 0.5f);
    EXPECT_FLOAT_EQ(material.GetMaterial()->GetDynamicFriction(), 0.5f);
    EXPECT_FLOAT_EQ(material.GetMaterial()->GetRestitution(), 0.1f);
    EXPECT_EQ(&engine->GetMaterial("Unknown"), &material);
    EXPECT_EQ(engine->GetTolerancesScale().length, 100.0f);
}

TEST_F(PhysicsTest, RaycastsFilterByLayerMask)
{
    // Walls in layers 0, 1 and 5 along +x; every wall is a scene-query shape.
    const uint32_t layers[] = { 1u << 0, 1u << 1, 1u << 5 };
    Actor walls[3];
    for (int i = 0; i < 3; ++i)
    {
        walls[i] = AddBody(*this, *myScene, { 100.0f * (i + 1), 0, 0 }, RigidBodyType::Static, Box(10, 100, 100), { layers[i], 0xFFFFFFFFu, 2, 0 });
    }
    myScene->Start();
    struct Case
    {
        uint32_t mask;
        int wall;
    };
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 3, 0 }, { 2, 1 }, { 33, 0 }, { 32, 2 }, { 7, 0 }, { 4, -1 } };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        hit.actorID = 12345;
        const bool found = PhysicsScene::Raycast(myScene->GetPhysicsScene(), { 0, 0, 0 }, { 1, 0, 0 }, 1000.0f, hit, c.mask);
        EXPECT_EQ(found, c.wall >= 0) << "mask " << c.mask;
        if (c.wall >= 0)
        {
            EXPECT_EQ(hit.actorID, static_cast<int32_t>(walls[c.wall].GetID())) << "mask " << c.mask;
            EXPECT_NEAR(hit.distance, 100.0f * (c.wall + 1) - 10.0f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(hit.actorID, 12345); // a miss leaves the record alone
        }
    }
    RaycastHit hit;
    EXPECT_FALSE(PhysicsScene::Raycast(nullptr, { 0, 0, 0 }, { 1, 0, 0 }, 1000.0f, hit, 0));
    EXPECT_TRUE(myScene->GetPhysicsScene()->Raycast({ 0, 0, 0 }, { 1, 0, 0 }, 1000.0f, 2u, hit));
}

TEST_F(PhysicsTest, DynamicBoxSettlesAndKinematicBodiesFollowTheirTransforms)
{
    AddBody(*this, *myScene, { 0, -50, 0 }, RigidBodyType::Static, Box(2000, 50, 2000), { 1, 0xFFFFFFFFu, 3, 0 });
    Actor box = AddBody(*this, *myScene, { 0, 200, 0 }, RigidBodyType::Dynamic, Box(50, 50, 50), { 1, 0xFFFFFFFFu, 3, 0 });
    Actor platform = AddBody(*this, *myScene, { 500, 0, 0 }, RigidBodyType::Kinematic, Box(50, 10, 50), { 1, 0xFFFFFFFFu, 3, 0 });
    myScene->Start();
    PhysicsScene* physics = myScene->GetPhysicsScene();
    const Phys::RigidActor* boxActor = physics->GetRigidActor(box.GetComponent<RigidBodyComponent>()->GetBody().GetActorIndex());
    const Phys::RigidActor* platformActor = physics->GetRigidActor(platform.GetComponent<RigidBodyComponent>()->GetBody().GetActorIndex());
    // Steps alone: the simulation settles the box; its transform is never written.
    for (int i = 0; i < 180; ++i)
    {
        myScene->LateUpdate(1.0f / 60.0f);
    }
    EXPECT_NEAR(boxActor->GetGlobalPose().p.y, 50.0f, 3.0f);
    EXPECT_EQ(box.GetTransform()->GetWorldPosition().y, 200.0f);
    // Transforms lead: the layer's sync puts dynamic and kinematic bodies back on them.
    for (int i = 0; i < 30; ++i)
    {
        myScene->LateUpdate(1.0f / 60.0f);
        platform.GetTransform()->SetLocalPosition({ 500.0f + i, 0, 0 });
        SyncRigidBodies(*myScene);
    }
    EXPECT_EQ(boxActor->GetGlobalPose().p.y, 200.0f);
    EXPECT_EQ(platformActor->GetGlobalPose().p.x, 529.0f);
    // A paused scene does not step, but bodies still follow.
    myScene->SetPaused(true);
    platform.GetTransform()->SetLocalPosition({ 0, 0, 0 });
    myScene->LateUpdate(1.0f / 60.0f);
    SyncRigidBodies(*myScene);
    EXPECT_EQ(platformActor->GetGlobalPose().p.x, 0.0f);
    EXPECT_EQ(boxActor->GetGlobalPose().p.y, 200.0f);
}

// A long frame is simulated in steps of at most PhysicsScene::MaxStepTime:
// a body falls through it as through the same time in short frames, and a
// frame past the sub-step limit is cut short rather than taken whole.
TEST_F(PhysicsTest, LongFramesAreSteppedInShortSteps)
{
    struct Case { const char* name; float frame; int frames; float sameAsFrame; int sameAsFrames; };
    const Case cases[] = {
        { "two half-second frames fall as ten tenths", 0.5f, 2, 0.1f, 10 },
        { "0.3 s frames fall as three tenths each", 0.3f, 3, 0.1f, 9 },
        { "a 5 s hitch counts as one second", 5.0f, 1, 0.1f, 10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float heights[2] = {};
        for (int run = 0; run < 2; ++run)
        {
            myScene = std::make_unique<Scene>();
            myScene->CreatePhysicsScene();
            Actor body = AddBody(*this, *myScene, { 0, 100000, 0 }, RigidBodyType::Dynamic, Box(10, 10, 10), { 1, 0xFFFFFFFFu, 3, 0 });
            myScene->Start();
            for (int i = 0; i < (run == 0 ? c.frames : c.sameAsFrames); ++i)
            {
                myScene->LateUpdate(run == 0 ? c.frame : c.sameAsFrame);
            }
            PhysicsScene* physics = myScene->GetPhysicsScene();
            heights[run] = physics->GetRigidActor(body.GetComponent<RigidBodyComponent>()->GetBody().GetActorIndex())->GetGlobalPose().p.y;
            myScene->Clear();
        }
        EXPECT_LT(heights[0], 100000.0f - 100.0f);
        EXPECT_NEAR(heights[0], heights[1], 0.5f);
    }
}

TEST_F(PhysicsTest, CollidersArePlacedByScaleAndBadSizesGiveNoShape)
{
    Actor actor = MakeActor("Scaled", { 0, 0, 0 });
    actor.GetTransform()->SetLocalScale({ 2, 2, 2 });
    RigidBodyComponent* body = actor.AddComponent<RigidBodyComponent>();
    CommonUtilities::Matrix4x4<float> offset;
    offset.SetTranslation({ 10, 0, 0 });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    body->AddCollider({ ColliderShapeType::Sphere, SphereCollider{ 5 } }, offset);
    body->AddCollider(Box(0, 1, 1), offset);
    body->AddCollider({ ColliderShapeType::Sphere, SphereCollider{ nan } }, offset);
    body->AddCollider({ ColliderShapeType::Capsule, CapsuleCollider{ 0, 5 } }, offset);
    body->AddCollider({}, offset); // none: not even pending
    EXPECT_EQ(body->GetPendingColliders().size(), 4u);
    myScene->Start();
    body = actor.GetComponent<RigidBodyComponent>();
    ASSERT_EQ(body->GetShapes().size(), 1u);
    // The offset is scaled by the actor and not turned by the shape's own quarter turn.
    const Phys::Transform pose = body->GetShapes()[0]->GetLocalPose();
    EXPECT_NEAR(pose.p.x, 20.0f, 1e-4f);
    EXPECT_NEAR(pose.p.y, 0.0f, 1e-4f);
    // Added after start: made and attached at once.
    body->AddCollider(Box(5, 5, 5), CommonUtilities::Matrix4x4<float>());
    ASSERT_EQ(body->GetShapes().size(), 2u);
    EXPECT_EQ(body->GetShapes()[1]->GetActor(), myScene->GetPhysicsScene()->GetRigidActor(body->GetBody().GetActorIndex()));
}

TEST_F(PhysicsTest, ColliderSettingsBecomeFilters)
{
    struct Case
    {
        const char* value;
        uint32_t word0, word1;
        uint8_t flags;
    };
    const Case cases[] = {
        { R"({"thisCollisionLayer": 3, "colliderWithLayers": [0, 3], "shapeFlags": [0, 2]})", 8, 9, 5 },
        { R"({"thisCollisionLayer": 0, "colliderWithLayers": [], "shapeFlags": []})", 1, 0xFFFFFFFFu, 2 },
        { R"({"thisCollisionLayer": 33, "colliderWithLayers": [32], "shapeFlags": [1]})", 2, 1, 2 },
        { R"({})", 1, 0xFFFFFFFFu, 2 },
    };
    for (const Case& c : cases)
    {
        const rapidjson::Document value = Parse(c.value);
        const CollisionFilter filter = ReadCollisionFilter(value);
        EXPECT_EQ(filter.word0, c.word0) << c.value;
        EXPECT_EQ(filter.word1, c.word1) << c.value;
        EXPECT_EQ(filter.shapeFlags, c.flags) << c.value;
        EXPECT_EQ(filter.word3, 0u);
    }
    EXPECT_EQ(GetSecondPropertyValue(Parse(R"({"Properties": [{"Name": "A", "Value": {}}]})")), nullptr);
    EXPECT_NE(GetSecondPropertyValue(Parse(R"({"Properties": [{"Name": "A", "Value": 1}, {"Name": "B", "Value": {}}]})")), nullptr);
}

TEST_F(PhysicsTest, RigidBodyAndControllerReadTheirEntries)
{
    Actor actor = MakeActor("Reader", { 10, 20, 30 });
    RigidBodyComponent* body = actor.AddComponent<RigidBodyComponent>();
    body->Deserialize(Parse(R"({"rigidBodyType": 1, "gravityEnabled": 1})"), {});
    EXPECT_EQ(body->GetDesc().type, RigidBodyType::Dynamic);
    EXPECT_EQ(body->GetDesc().mass, 0.0f);
    EXPECT_FALSE(body->GetDesc().gravityEnabled);

    CharacterControllerComponent* controller = actor.AddComponent<CharacterControllerComponent>();
    controller->Deserialize(Parse(R"({"Properties": [{"Name": "x", "Value": 0}, {"Name": "Settings", "Value":
        {"height": 100, "radius": 40, "slopeLimit": 0.5, "stepOffset": 20, "contactOffset": 2}}]})"), {});
    const CharacterControllerDesc& desc = controller->GetDesc();
    EXPECT_EQ(desc.shapeType, 0); // missing type: a box
    EXPECT_EQ(desc.height, 100.0f);
    EXPECT_NEAR(desc.slopeLimit, 1.0471976f, 1e-5f); // acos(0.5): 60 degrees
    EXPECT_EQ(desc.position.y, 20.0f);
}

TEST_F(PhysicsTest, ControllerComponentMovesLandsAndReportsHits)
{
    Actor floor = AddBody(*this, *myScene, { 0, -50, 0 }, RigidBodyType::Static, Box(2000, 50, 2000));
    Actor wall = AddBody(*this, *myScene, { 300, 100, 0 }, RigidBodyType::Static, Box(50, 100, 2000));
    Actor player = MakeActor("Player", { 0, 200, 0 });
    CharacterControllerComponent* controller = player.AddComponent<CharacterControllerComponent>();
    CharacterControllerDesc desc;
    desc.shapeType = 1;
    desc.height = 100;
    desc.radius = 40;
    desc.stepOffset = 10;
    desc.position = { 0, 200, 0 };
    controller->SetDesc(desc);
    std::vector<int32_t> hits;
    controller->SetCollisionHandlers([&hits](const CollisionEvent_CC_Shape& aEvent) { hits.push_back(static_cast<int32_t>(FromUserData(aEvent.actor->userData))); },
                                     nullptr, nullptr);
    myScene->Start();
    controller = player.GetComponent<CharacterControllerComponent>();
    for (int i = 0; i < 60 && !controller->IsGrounded(); ++i)
    {
        controller->Move({ 0, -20, 0 }, 0.01f, 1.0f / 60.0f);
    }
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_FALSE(controller->IsTouchingSides());
    // The transform is the controller's centre, not its foot.
    EXPECT_NEAR(player.GetTransform()->GetWorldPosition().y, 91.0f, 1.5f);
    EXPECT_NEAR(controller->GetController().GetFootPosition().y, 0.0f, 1.5f);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back(), static_cast<int32_t>(floor.GetID()));

    for (int i = 0; i < 60; ++i)
    {
        controller->Move({ 10, -5, 0 }, 0.01f, 1.0f / 60.0f);
    }
    EXPECT_TRUE(controller->IsTouchingSides());
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_NE(std::find(hits.begin(), hits.end(), static_cast<int32_t>(wall.GetID())), hits.end());
}

TEST_F(PhysicsTest, ControllersThatCannotBeMadeAreRefusedNotNull)
{
    struct Case
    {
        int32_t type;
        float height, radius;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = { { 0, 0, 0 }, { 1, 100, 0 }, { 1, nan, 40 }, { 7, 100, 40 } };
    for (const Case& c : cases)
    {
        Actor actor = MakeActor("Bad", { 0, 100, 0 });
        CharacterControllerComponent* controller = actor.AddComponent<CharacterControllerComponent>();
        CharacterControllerDesc desc;
        desc.shapeType = c.type;
        desc.height = c.height;
        desc.radius = c.radius;
        controller->SetDesc(desc);
        controller->OnStart();
        EXPECT_FALSE(controller->GetController().IsCreated());
        controller->Move({ 0, -10, 0 }, 0.01f, 0.016f); // does nothing, no crash
        EXPECT_EQ(controller->GetCollisionFlags(), 0);
        controller->GetController().Resize(10.0f);
    }
}

TEST_F(PhysicsTest, DestroyedOwnersLeaveNoStaleIds)
{
    Actor wall = AddBody(*this, *myScene, { 100, 0, 0 }, RigidBodyType::Static, Box(10, 100, 100));
    myScene->Start();
    RaycastHit hit;
    ASSERT_TRUE(PhysicsScene::Raycast(myScene->GetPhysicsScene(), { 0, 0, 0 }, { 1, 0, 0 }, 1000.0f, hit, 0));
    myScene->DestroyActor(wall);
    myScene->ProcessPendingDestroy();
    // The id may go to a new actor: the old body no longer answers for it.
    EXPECT_FALSE(PhysicsScene::Raycast(myScene->GetPhysicsScene(), { 0, 0, 0 }, { 1, 0, 0 }, 1000.0f, hit, 0));
}

namespace
{
    // A unit-ish box of 8 corners around aCentre, 12 triangles, indices in
    // the whole mesh's numbering (offset by aBase).
    void AddCube(std::vector<MeshVertex>& aVertices, std::vector<uint32_t>& aIndices, Vec aCentre, float aHalf)
    {
        const uint32_t base = static_cast<uint32_t>(aVertices.size());
        for (int i = 0; i < 8; ++i)
        {
            MeshVertex vertex;
            vertex.position = { aCentre.x + ((i & 1) ? aHalf : -aHalf), aCentre.y + ((i & 2) ? aHalf : -aHalf), aCentre.z + ((i & 4) ? aHalf : -aHalf), 1.0f };
            aVertices.push_back(vertex);
        }
        const uint32_t faces[] = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
        for (const uint32_t index : faces)
        {
            aIndices.push_back(base + index);
        }
    }

    Mesh TwoConvexPieces()
    {
        std::vector<MeshVertex> vertices;
        std::vector<uint32_t> indices;
        AddCube(vertices, indices, { -100, 0, 0 }, 10);
        AddCube(vertices, indices, { 100, 0, 0 }, 10);
        std::vector<SubMesh> subMeshes(2);
        subMeshes[0] = { SubMeshKind::Convex, 0, 0, 8, 36, 0 };
        subMeshes[1] = { SubMeshKind::Convex, 8, 36, 8, 36, 0 };
        Mesh mesh;
        mesh.SetData(std::move(subMeshes), std::move(vertices), std::move(indices), {}, {});
        return mesh;
    }
}

TEST_F(PhysicsTest, ConvexSubMeshesBecomeCollidersOfTheirOwnVertices)
{
    const Mesh mesh = TwoConvexPieces();
    struct Case
    {
        RigidBodyType type;
        bool hull;
    };
    for (const Case c : { Case{ RigidBodyType::Static, false }, Case{ RigidBodyType::Dynamic, true } })
    {
        Actor actor = MakeActor("Pieces", { 0, 0, 0 });
        RigidBodyComponent* body = actor.AddComponent<RigidBodyComponent>();
        body->SetDesc({ c.type, 10.0f, false });
        body->AddMeshColliders(mesh, CommonUtilities::Matrix4x4<float>());
        ASSERT_EQ(body->GetPendingColliders().size(), 2u);
        testing::internal::CaptureStdout();
        body->OnStart();
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_EQ(body->GetShapes().size(), 2u);
        EXPECT_EQ(output.find("convex hull") != std::string::npos, c.hull) << output;
        for (size_t i = 0; i < 2; ++i)
        {
            const Phys::Geometry& geometry = body->GetShapes()[i]->GetGeometry();
            if (c.hull)
            {
                ASSERT_TRUE(std::holds_alternative<Phys::ConvexMeshGeometry>(geometry));
                EXPECT_EQ(std::get<Phys::ConvexMeshGeometry>(geometry).mesh->GetNbVertices(), 8u);
            }
            else
            {
                // Each piece alone: 8 points and 12 triangles, not the whole mesh.
                ASSERT_TRUE(std::holds_alternative<Phys::TriangleMeshGeometry>(geometry));
                EXPECT_EQ(std::get<Phys::TriangleMeshGeometry>(geometry).mesh->GetNbVertices(), 8u);
                EXPECT_EQ(std::get<Phys::TriangleMeshGeometry>(geometry).mesh->GetNbTriangles(), 12u);
            }
        }
        myScene->DestroyActor(actor);
        myScene->ProcessPendingDestroy();
    }
}
