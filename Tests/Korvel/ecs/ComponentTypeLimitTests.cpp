#include "EcsTestFixture.h"

#include <Korvel/ecs/ComponentRef.h>

#include <utility>

// Kept in a program of its own: it uses up the 256 type ids of the process.

using namespace Korvel;

namespace
{
    template <int N>
    struct Numbered : Component
    {
    };

    template <int... N>
    void DrawTypeIDs(std::integer_sequence<int, N...>)
    {
        (GetComponentTypeID<Numbered<N>>(), ...);
    }
}

using ComponentAccessTest = EcsTest;

TEST_F(ComponentAccessTest, TypeIdsBeyondTheMaskThrowAfterStoring)
{
    Scene& scene = NewScene();
    const Actor actor = scene.CreateActorWithoutTransform("a");
    DrawTypeIDs(std::make_integer_sequence<int, 260>());
    ASSERT_GE(GetComponentTypeID<Numbered<259>>(), MaxComponentTypes);
    ExpectThrowWithText<std::out_of_range>([&] { actor.AddComponent<Numbered<259>>(); }, "invalid bitset position");
    EXPECT_NE(scene.GetPool<Numbered<259>>().Find(actor.GetID()), nullptr);
    ExpectThrowWithText<std::out_of_range>([&] { actor.HasComponent<Numbered<259>>(); }, "invalid bitset position");
    ExpectThrowWithText<std::out_of_range>([&] { ComponentRef<Numbered<259>>(actor).IsValid(); }, "invalid bitset position");
}
