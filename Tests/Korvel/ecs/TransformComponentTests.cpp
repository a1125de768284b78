/*
 * Exercises the transform component against a fresh scene per test. Covers how the local matrix is
 * built, how world values combine through parent links, the order of world-matrix notifications,
 * the errors for broken links, gliding and turning toward targets, and how transform state is
 * saved and restored. Link writes both halves of a parent relation directly. Watch logs an actor's
 * name each time its transform fires a world-matrix callback, so tests can compare the exact order
 * of notifications across a hierarchy.
 */
#include "EcsTestFixture.h"

#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/HierarchyComponents.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/TransformComponent.h>

#include <CommonUtilities/Math.h>

#include <cmath>

using namespace Korvel;
using CommonUtilities::Pi;
using Matrix = CommonUtilities::Matrix4x4<float>;
using Quat = CommonUtilities::Quaternion<float>;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    // Checks each axis with its own expectation, so a failure reports which coordinate drifted
    // rather than just that the vectors differ.
    void ExpectNear(const Vec3& aActual, const Vec3& aExpected, float aTolerance = 1e-4f)
    {
        EXPECT_NEAR(aActual.x, aExpected.x, aTolerance);
        EXPECT_NEAR(aActual.y, aExpected.y, aTolerance);
        EXPECT_NEAR(aActual.z, aExpected.z, aTolerance);
    }

    // Returns a bool instead of asserting, so a caller can expect either outcome; the rotation
    // test relies on this to require a mismatch in one case.
    bool MatricesNear(const Matrix& aA, const Matrix& aB, float aTolerance = 1e-4f)
    {
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                if (std::abs(aA(row, column) - aB(row, column)) > aTolerance)
                {
                    return false;
                }
            }
        }
        return true;
    }

    // Sets both sides of the relation: the child gets a new ParentComponent, and the parent's
    // child list is created on first use and appended to, so one parent can take several children.
    void Link(const Actor& aParent, const Actor& aChild)
    {
        aChild.AddComponent<ParentComponent>()->myParent = aParent.GetID();
        aParent.GetOrAddComponent<ChildComponent>()->myChildren.push_back(aChild.GetID());
    }
}

class TransformTest : public EcsTest
{
protected:
    void SetUp() override
    {
        EcsTest::SetUp();
        myScene = &NewScene();
    }

    // Records "<name>" into myNotifications on each world-matrix notification.
    void Watch(const Actor& aActor, const std::string& aName)
    {
        // The callback copies the name and ignores the matrix it receives, so only the order and
        // count of notifications are recorded.
        aActor.GetTransform()->GetCallbacks().Add([this, aName](Matrix) { myNotifications.push_back(aName); });
    }

    Scene* myScene = nullptr;
    std::vector<std::string> myNotifications;
};

// A fresh transform starts dirty with an identity matrix and unit scale.
TEST_F(TransformTest, NewTransformIsDirtyAndNotifiesOnceThenTwice)
{
    const Actor actor = myScene->CreateActor("a");
    TransformComponent* transform = actor.GetTransform();
    EXPECT_TRUE(transform->IsWorldDirty());
    EXPECT_EQ(transform->GetLocalMatrix(), Matrix());
    EXPECT_EQ(transform->GetLocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(std::string(transform->GetName()), "Transform");
    Watch(actor, "a");

    // Marking an already dirty transform sends no notification. The first move then adds one and
    // the second adds two, so the count goes 0, 1, 3.
    transform->MarkWorldDirty();
    EXPECT_TRUE(myNotifications.empty());
    transform->SetLocalPosition({ 1, 2, 3 });
    EXPECT_EQ(myNotifications.size(), 1u);
    transform->SetLocalPosition({ 4, 5, 6 });
    EXPECT_EQ(myNotifications.size(), 3u);
    EXPECT_EQ(actor.GetWorldPosition(), Vec3(4, 5, 6));
}

TEST_F(TransformTest, LocalMatrixIsScaleRotationTranslation)
{
    TransformComponent* transform = myScene->CreateActor("a").GetTransform();
    // Scale components that are zero, negative or NaN appear as 1 in the matrix, while
    // GetLocalScale still returns them as set: (2, 0, -1) yields a scale matrix of (2, 1, 1).
    transform->SetLocalScale({ 2.0f, 0.0f, -1.0f });
    EXPECT_EQ(transform->GetLocalScale(), Vec3(2.0f, 0.0f, -1.0f));
    EXPECT_EQ(transform->GetLocalMatrix(), Matrix::CreateScale({ 2.0f, 1.0f, 1.0f }));
    transform->SetLocalScale({ std::nanf(""), 3.0f, 1.0f });
    EXPECT_EQ(transform->GetLocalMatrix(), Matrix::CreateScale({ 1.0f, 3.0f, 1.0f }));

    const Quat rotation = Quat::FromEuler({ 0.3f, -0.2f, 0.9f });
    transform->SetLocalScale({ 2.0f, 3.0f, 4.0f });
    transform->SetLocalRotation(rotation);
    transform->SetLocalPosition({ 5.0f, 6.0f, 7.0f });
    // The local matrix is the product taken in the order scale, then rotation, then translation.
    const Matrix expected = Matrix::CreateScale({ 2, 3, 4 }) * rotation.ToMatrix() * Matrix::CreateTranslation({ 5, 6, 7 });
    EXPECT_TRUE(MatricesNear(transform->GetLocalMatrix(), expected));
    ExpectNear(transform->GetForward(), expected.GetForward());
    ExpectNear(transform->GetUp(), expected.GetUp());
    // There is no right getter on the transform; its left axis is the negation of the matrix's
    // right axis.
    ExpectNear(transform->GetLeft(), -expected.GetRight());

    // the level loader's way in
    TransformComponent* loaded = myScene->CreateActor("b").GetTransform();
    // SetLocalMatrix splits the matrix back into position and scale, which match within tolerance
    // rather than exactly.
    loaded->SetLocalMatrix(expected);
    ExpectNear(loaded->GetLocalPosition(), { 5, 6, 7 });
    ExpectNear(loaded->GetLocalScale(), { 2, 3, 4 });
    EXPECT_TRUE(MatricesNear(loaded->GetLocalMatrix(), expected));
}

TEST_F(TransformTest, EulerSettersAndRotateUseTheirOwnOrders)
{
    TransformComponent* transform = myScene->CreateActor("a").GetTransform();
    const Vec3 mixed(0.3f, 0.5f, 0.2f);
    // With all three angles nonzero, the setter's result doesn't round-trip through ToEuler, so
    // its axis order differs from the FromEuler/ToEuler pair. With z at zero the two agree, as the
    // next check shows.
    transform->SetLocalRotationEuler(mixed);
    const Vec3 back = transform->GetLocalRotation().ToEuler();
    EXPECT_GT(std::abs(back.x - mixed.x) + std::abs(back.y - mixed.y) + std::abs(back.z - mixed.z), 1e-3f);
    transform->SetLocalRotationEuler({ 0.3f, 0.5f, 0.0f });
    ExpectNear(transform->GetLocalRotation().ToEuler(), { 0.3f, 0.5f, 0.0f });

    // Rotate puts the increment on the left
    const Quat start = Quat::FromEuler({ Pi<float> / 2, 0, 0 });
    transform->SetLocalRotation(start);
    // A dot product of 1 between unit quaternions means the same rotation.
    transform->Rotate({ 0, 0, Pi<float> / 2 });
    const Quat expected = Quat::FromEuler({ 0, 0, Pi<float> / 2 }) * start;
    EXPECT_NEAR(transform->GetLocalRotation().Dot(expected), 1.0f, 1e-5f);
}

TEST_F(TransformTest, ChildWorldPositionThroughParent)
{
    const Actor parent = myScene->CreateActor("parent");
    const Actor child = myScene->CreateActor("child");
    // The parent sits at x 10, so a child world position of 12 is stored as local 2.
    Link(parent, child);
    parent.GetTransform()->SetLocalPosition({ 10, 0, 0 });
    EXPECT_TRUE(child.GetTransform()->HasParent());
    EXPECT_FALSE(parent.GetTransform()->HasParent());
    EXPECT_EQ(parent.GetTransform()->GetChildren(), (std::vector<ActorID>{ child.GetID() }));
    EXPECT_EQ(child.GetTransform()->GetParent(), parent.GetTransform());

    child.SetWorldPosition({ 12, 0, 0 });
    ExpectNear(child.GetTransform()->GetLocalPosition(), { 2, 0, 0 });
    ExpectNear(child.GetWorldPosition(), { 12, 0, 0 });
    ExpectNear(child.GetWorldMatrix().GetTranslation(), { 12, 0, 0 });

    // moving the parent drags the child along
    parent.GetTransform()->SetLocalPosition({ 20, 1, 0 });
    ExpectNear(child.GetWorldPosition(), { 22, 1, 0 });
}

TEST_F(TransformTest, WorldRotationIsLocalTimesParentNotTheMatrixRotation)
{
    struct Case
    {
        const char* name;
        Vec3 parentEuler;
        Vec3 childEuler;
        bool agree;
    };
    // Rotations about one axis commute, so only the same-axis case lets the quaternion product
    // match the rotation part of the world matrix.
    const Case cases[] = {
        { "different axes", { 0, Pi<float> / 2, 0 }, { Pi<float> / 2, 0, 0 }, false },
        { "same axis", { 0, Pi<float> / 2, 0 }, { 0, 0.4f, 0 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Actor parent = myScene->CreateActor("p");
        const Actor child = myScene->CreateActor("c");
        Link(parent, child);
        parent.GetTransform()->SetLocalRotation(Quat::FromEuler(c.parentEuler));
        child.GetTransform()->SetLocalRotation(Quat::FromEuler(c.childEuler));
        const Quat world = child.GetTransform()->GetWorldRotation();
        // The world rotation is the child's rotation times the parent's, child on the left.
        EXPECT_NEAR(world.Dot(Quat::FromEuler(c.childEuler) * Quat::FromEuler(c.parentEuler)), 1.0f, 1e-5f);
        Matrix rotationOnly = child.GetWorldMatrix();
        // Clearing the translation leaves only rotation and the default unit scale to compare.
        rotationOnly.SetTranslation({});
        EXPECT_EQ(MatricesNear(world.ToMatrix(), rotationOnly), c.agree);
    }
}

TEST_F(TransformTest, GrandparentChangeNotifiesDepthFirst)
{
    const Actor grandparent = myScene->CreateActor("g");
    const Actor parent = myScene->CreateActor("p");
    const Actor child = myScene->CreateActor("c");
    Link(grandparent, parent);
    Link(parent, child);
    // Reading each world matrix cleans it; only clean transforms send notifications, so without
    // this the watchers would record nothing.
    for (const Actor& actor : { grandparent, parent, child })
    {
        actor.GetWorldMatrix(); // clean
    }
    Watch(grandparent, "grandparent");
    Watch(parent, "parent");
    Watch(child, "child");

    grandparent.GetTransform()->SetLocalPosition({ 0, 5, 0 });
    // Notifications run deepest first, child then parent, and the grandparent appears twice.
    EXPECT_EQ(myNotifications, (std::vector<std::string>{ "child", "parent", "grandparent", "grandparent" }));
    ExpectNear(child.GetWorldPosition(), { 0, 5, 0 });

    // a dirty child stops the spreading below it
    myNotifications.clear();
    // The new grandchild starts dirty, so the spread stops at it and it sends nothing. Its world
    // position is still computed correctly on read.
    const Actor grandchild = myScene->CreateActor("gc");
    Link(child, grandchild);
    Watch(grandchild, "grandchild");
    grandparent.GetTransform()->SetLocalPosition({ 0, 6, 0 });
    EXPECT_EQ(myNotifications, (std::vector<std::string>{ "child", "parent", "grandparent", "grandparent" }));
    ExpectNear(grandchild.GetWorldPosition(), { 0, 6, 0 });
}

TEST_F(TransformTest, SetWorldScaleDividesByParentScale)
{
    const Actor parent = myScene->CreateActor("p");
    const Actor child = myScene->CreateActor("c");
    Link(parent, child);
    // Parent scale (2, 0, 4) and requested world scale (4, 5, 8) give local (2, 1, 2). A zero
    // parent component leaves 1 in place of 5/0, so the world scale reads back as (4, 0, 8).
    parent.GetTransform()->SetLocalScale({ 2, 0, 4 });
    child.GetTransform()->SetWorldScale({ 4, 5, 8 });
    EXPECT_EQ(child.GetTransform()->GetLocalScale(), Vec3(2, 1, 2));
    EXPECT_EQ(child.GetTransform()->GetWorldScale(), Vec3(4, 0, 8));
}

TEST_F(TransformTest, BrokenParentLinksThrowAndSingularParentKeepsPosition)
{
    const Actor orphan = myScene->CreateActor("orphan");
    // A parent id missing from the scene reports that the actor is not part of a scene. A parent
    // without a transform reports the missing component, and so does a default-constructed Actor.
    orphan.AddComponent<ParentComponent>()->myParent = 4000; // a free id
    ExpectThrowWithText<std::runtime_error>([&] { orphan.GetWorldPosition(); }, "Actor not part of a Scene!");

    const Actor bare = myScene->CreateActorWithoutTransform("bare");
    const Actor child = myScene->CreateActor("child");
    child.AddComponent<ParentComponent>()->myParent = bare.GetID();
    ExpectThrowWithText<std::runtime_error>([&] { child.GetWorldPosition(); }, "Actor does not have this component!");

    ExpectThrowWithText<std::runtime_error>([&] { Actor().GetWorldPosition(); }, "Actor not part of a Scene!");
    ExpectThrowWithText<std::runtime_error>([&] { bare.SetWorldPosition({}); }, "Actor does not have this component!");

    // a singular parent world matrix inverts to the identity
    const Actor parent = myScene->CreateActor("p");
    const Actor linked = myScene->CreateActor("l");
    Link(parent, linked);
    // This quaternion is not unit length; its norm is the square root of 0.5.
    parent.GetTransform()->SetLocalRotation(Quat(0.0f, 0.5f, 0.5f, 0.0f));
    linked.SetWorldPosition({ 3, 4, 5 });
    // The requested world position comes back unchanged as the local position.
    EXPECT_EQ(linked.GetTransform()->GetLocalPosition(), Vec3(3, 4, 5));

    // children that are gone or have no transform are skipped when dirtiness spreads
    const Actor holder = myScene->CreateActor("holder");
    // The holder is cleaned first so that the move below actually spreads to its children.
    holder.GetWorldMatrix();
    // Id 9999 names no actor and bare has no transform, so both children must be passed over.
    holder.AddComponent<ChildComponent>()->myChildren = { 9999, bare.GetID() };
    EXPECT_NO_THROW(holder.GetTransform()->SetLocalPosition({ 1, 1, 1 }));
}

TEST_F(TransformTest, GlideToTargetHalvesTheDistance)
{
    TransformComponent* transform = myScene->CreateActor("a").GetTransform();
    // Each Update(0.5) halves the remaining distance: 0 goes to 4, then 6, 7, 7.5 and so on. After
    // seven steps 0.0625 remains, the glide ends, and later updates leave x at 7.9375.
    transform->MoveToTarget({ 8, 0, 0 }, 1.0f);
    const float expected[] = { 4, 6, 7, 7.5f, 7.75f, 7.875f, 7.9375f };
    for (const float x : expected)
    {
        ASSERT_TRUE(transform->IsMovingToTarget());
        transform->Update(0.5f);
        EXPECT_FLOAT_EQ(transform->GetLocalPosition().x, x);
    }
    EXPECT_FALSE(transform->IsMovingToTarget());
    transform->Update(0.5f);
    EXPECT_FLOAT_EQ(transform->GetLocalPosition().x, 7.9375f);

    const Quat target = Quat::FromEuler({ 0, 1.0f, 0 });
    // The turn must finish within 100 steps of 0.1 but take more than one. The absolute dot is
    // used because q and -q are the same rotation.
    transform->TurnToTarget(target, 10.0f);
    int frames = 0;
    while (transform->IsTurningToTarget() && frames < 100)
    {
        transform->Update(0.1f);
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_GT(frames, 1);
    EXPECT_GT(std::abs(transform->GetLocalRotation().Dot(target)), 0.9999f);
}

TEST_F(TransformTest, CallbacksFollowTransformsMovedByThePool)
{
    std::vector<Actor> actors;
    std::vector<ActorID> resolved;
    for (int i = 0; i < 3; ++i)
    {
        const Actor actor = myScene->CreateActor("a");
        actors.push_back(actor);
        // Each callback holds a ComponentRef to its own actor's transform and resolves it only
        // when called. After actor 0 is destroyed and the scene updates, moving actor 2 must
        // resolve to actor 2 alone.
        const ComponentRef<TransformComponent> self(actor);
        actor.GetTransform()->GetCallbacks().Add([self, &resolved](Matrix) {
            if (TransformComponent* transform = self.Get())
            {
                resolved.push_back(transform->GetActor().GetID());
            }
        });
    }
    myScene->DestroyActor(actors[0]);
    myScene->Update(0.0f);
    actors[2].GetTransform()->SetLocalPosition({ 1, 0, 0 });
    EXPECT_EQ(resolved, (std::vector<ActorID>{ actors[2].GetID() }));
}

TEST_F(TransformTest, SaveDataSnapshotAndRestore)
{
    const Actor actor = myScene->CreateActor("a");
    SaveDataComponent* saveData = actor.AddComponent<SaveDataComponent>();
    TransformComponent* transform = actor.GetTransform();
    transform->SetLocalScale({ 2, 2, 2 });
    transform->SetLocalRotation(Quat::FromEuler({ 0, 0.5f, 0 }));
    myScene->Start();

    // The save component is looked up again after Start rather than reusing the pointer taken
    // before it.
    saveData = actor.GetComponent<SaveDataComponent>();
    const auto* state = saveData->FindSnapshot<TransformSaveState>(GetComponentTypeID<TransformComponent>());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->scale, Vec3(2, 2, 2));
    // Start took a snapshot holding the scale and the full local matrix.
    EXPECT_EQ(state->localMatrix, transform->GetLocalMatrix());

    // saving again replaces the snapshot
    saveData->Save(1);
    EXPECT_EQ(saveData->GetSaveSlot(), 1);
    EXPECT_NE(saveData->FindSnapshot<TransformSaveState>(GetComponentTypeID<TransformComponent>()), nullptr);

    transform->SetLocalScale({ 5, 5, 5 });
    transform->SetLocalRotation(Quat());
    transform->SetLocalPosition({ 9, 9, 9 });
    // Running the restore list puts back scale and rotation but leaves position as it is.
    saveData->GetRestoreList().Invoke();
    EXPECT_EQ(transform->GetLocalScale(), Vec3(2, 2, 2));
    EXPECT_EQ(transform->GetLocalRotation(), Quat::FromEuler({ 0, 0.5f, 0 }));
    EXPECT_EQ(transform->GetLocalPosition(), Vec3(9, 9, 9)); // not restored

    // a store added after the transform started gets nothing from it
    const Actor late = myScene->CreateActor("late");
    SaveDataComponent* lateData = late.AddComponent<SaveDataComponent>();
    lateData->Save(0);
    // Without a type argument, FindSnapshot is used only to test for null.
    EXPECT_EQ(lateData->FindSnapshot(GetComponentTypeID<TransformComponent>()), nullptr);
}

TEST(SaveDataComponent, SnapshotsAreOwned)
{
    // The tracker's use count shows how many snapshots are still alive: 1 for the tracker itself
    // plus one per live snapshot.
    auto tracker = std::make_shared<int>(0);
    struct Snapshot
    {
        std::shared_ptr<int> held;
    };
    {
        SaveDataComponent store;
        auto* first = new Snapshot{ tracker };
        // SetSnapshot takes ownership of the raw pointer under key 3.
        store.SetSnapshot(3, first);
        store.SetSnapshot(3, first); // the same again: kept
        EXPECT_EQ(tracker.use_count(), 2);
        store.SetSnapshot(3, new Snapshot{ tracker });
        EXPECT_EQ(tracker.use_count(), 2); // the first was freed
        EXPECT_NE(store.FindSnapshot(3), first);
        // An unused key gives null.
        EXPECT_EQ(store.FindSnapshot(4), nullptr);

        // Moving the store carries its snapshot to the new store.
        SaveDataComponent moved(std::move(store));
        EXPECT_NE(moved.FindSnapshot(3), nullptr);
    }
    // Once both stores are destroyed the count returns to 1, so the owned snapshot was freed.
    EXPECT_EQ(tracker.use_count(), 1);
}
