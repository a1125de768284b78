#include "EcsTestFixture.h"
#include "TestComponents.h"

#include <Korvel/ecs/ComponentRef.h>

#include <utility>

using namespace Korvel;

class ComponentAccessTest : public EcsTest
{
protected:
    void SetUp() override
    {
        EcsTest::SetUp();
        HookLog().clear();
    }
};

TEST_F(ComponentAccessTest, AddTwiceReturnsTheSameComponentAndRepeatsHooks)
{
    Scene& scene = NewScene();
    const Actor actor = scene.CreateActorWithoutTransform("a");
    const std::string id = std::to_string(actor.GetID());

    CompA* first = actor.AddComponent<CompA>();
    EXPECT_EQ(first->GetActor(), actor);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{ "A:OnCreate:" + id }));
    first->myValue = 42;
    CompA* second = actor.AddComponent<CompA>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->myValue, 42); // not reset
    EXPECT_EQ(scene.GetPool<CompA>().GetComponents().size(), 1u);
    EXPECT_EQ(CountHooks("A:OnCreate:" + id), 2);
    EXPECT_EQ(CountHooks("A:OnStart:" + id), 0);

    scene.Start();
    EXPECT_EQ(CountHooks("A:OnStart:" + id), 1);

    HookLog().clear();
    actor.AddComponent<CompA>();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{ "A:OnCreate:" + id, "A:OnStart:" + id }));
    const Actor late = scene.CreateActorWithoutTransform("late");
    HookLog().clear();
    late.AddComponent<CompB>();
    const std::string lateID = std::to_string(late.GetID());
    EXPECT_EQ(HookLog(), (std::vector<std::string>{ "B:OnCreate:" + lateID, "B:OnStart:" + lateID }));
}

TEST_F(ComponentAccessTest, GetOrAddRunsOnCreateOnce)
{
    Scene& scene = NewScene();
    const Actor actor = scene.CreateActorWithoutTransform("a");
    CompA* first = actor.GetOrAddComponent<CompA>();
    CompA* second = actor.GetOrAddComponent<CompA>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(CountHooks("A:OnCreate:" + std::to_string(actor.GetID())), 1);
}

TEST_F(ComponentAccessTest, ErrorsOfTheTypedOperations)
{
    Scene& scene = NewScene();
    const Actor actor = scene.CreateActorWithoutTransform("a");
    const Actor null;

    EXPECT_FALSE(null.HasComponent<CompA>());
    ExpectThrowWithText<std::runtime_error>([&] { null.GetComponent<CompA>(); }, "Actor not part of a Scene!");
    ExpectThrowWithText<std::runtime_error>([&] { null.AddComponent<CompA>(); }, "Actor not part of a Scene!");
    ExpectThrowWithText<std::runtime_error>([&] { null.GetOrAddComponent<CompA>(); }, "Actor not part of a Scene!");

    // a failed get leaves an empty pool behind
    ExpectThrowWithText<std::runtime_error>([&] { actor.GetComponent<CompB>(); }, "Actor does not have this component!");
    const ComponentTypeID typeB = GetComponentTypeID<CompB>();
    ASSERT_GT(scene.GetPools().size(), typeB);
    ASSERT_NE(scene.GetPools()[typeB], nullptr);
    EXPECT_TRUE(scene.GetPool<CompB>().GetComponents().empty());
    EXPECT_FALSE(actor.HasComponent<CompB>());

    // the bit says yes but the pool has none
    scene.GetRegistry()->SetComponentBit(actor.GetID(), typeB);
    ExpectThrowWithText<std::runtime_error>([&] { actor.GetOrAddComponent<CompB>(); }, "Actor does not have this component!");
}

TEST_F(ComponentAccessTest, ComponentRefFollowsMovesAndDiesWithTheActor)
{
    Scene& scene = NewScene();
    const Actor a = scene.CreateActorWithoutTransform("a");
    const Actor b = scene.CreateActorWithoutTransform("b");
    const Actor c = scene.CreateActorWithoutTransform("c");
    for (const Actor& actor : { a, b, c })
    {
        actor.AddComponent<CompA>()->myValue = static_cast<int>(actor.GetID()) + 100;
    }
    const ComponentRef<CompA> ref(c);
    CompA* before = ref.Get();
    scene.DestroyActor(a);
    scene.Update(0.0f);
    ASSERT_TRUE(ref.IsValid());
    EXPECT_NE(ref.Get(), before); // c's component moved into a's place
    EXPECT_EQ(ref.Get()->myValue, static_cast<int>(c.GetID()) + 100);
    EXPECT_EQ(ref.Get()->GetActor(), c);

    scene.DestroyActor(c);
    scene.Update(0.0f);
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(ComponentRef<CompA>().IsValid());
    EXPECT_EQ(ComponentRef<CompA>().Get(), nullptr);
    EXPECT_EQ(sizeof(ComponentRef<CompA>), 16u);
}

namespace
{
    // OnCreate adds many more of its own type, moving the pool's storage
    // before the add operation has finished with the component.
    struct Breeder : Component
    {
        void OnCreate() override
        {
            const Actor owner = GetActor();
            if (owner.GetScene()->GetName() != "breed")
            {
                return;
            }
            owner.GetScene()->SetName("done");
            for (int i = 0; i < 1100; ++i)
            {
                owner.GetScene()->CreateActorWithoutTransform("child").AddComponent<Breeder>();
            }
        }
        void OnStart() override { ++started; }
        int started = 0;
    };

}

TEST_F(ComponentAccessTest, AddReturnsTheLiveComponentWhenOnCreateMovedThePool)
{
    Scene& scene = NewScene();
    scene.Start();
    scene.SetName("breed");
    const Actor actor = scene.CreateActorWithoutTransform("parent");
    Breeder* breeder = actor.AddComponent<Breeder>();
    EXPECT_EQ(breeder, scene.GetPool<Breeder>().Find(actor.GetID()));
    EXPECT_EQ(breeder->GetActor(), actor);
    EXPECT_EQ(breeder->started, 1);
    EXPECT_EQ(scene.GetPool<Breeder>().GetComponents().size(), 1101u);
}
