// The blackboard: packing, the capacity rule, overwrites, copies and moves.

#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/ecs/Actor.h>

#include <CommonUtilities/Vector3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace Korvel;
using Vec3 = CommonUtilities::Vector3<float>;

namespace
{
    // Fills the store with one-byte keys until aUsed bytes are taken.
    void FillTo(AIBlackboard& aBoard, std::uint64_t aUsed)
    {
        // Each new bool key adds exactly one used byte, so the loop stops at aUsed itself; callers
        // keep aUsed at or below 255, the most bool keys a fresh store takes.
        for (int i = 0; aBoard.GetUsedBytes() < aUsed; ++i)
        {
            // A distinct name per step makes every Set add a new key instead of overwriting the
            // previous one.
            aBoard.Set("fill" + std::to_string(i), true);
        }
    }
}

TEST(Blackboard, NewKeysAreTakenWhileTheFreeRoomIsStrictlyLarger)
{
    struct Case
    {
        const char* what;
        std::uint64_t used;
        std::size_t size;
        // Whether the store should accept the new key of this size at this fill level.
        bool taken;
    };
    // 1 = bool, 12 = vector, 16 = actor handle.
    const Case cases[] = {
        { "bool into an empty store", 0, 1, true },   { "bool at 254 used", 254, 1, true },     { "bool at 255 used", 255, 1, false },
        { "actor at 239 used", 239, 16, true },       { "actor at 240 used", 240, 16, false },  { "vector at 243 used", 243, 12, true },
        { "vector at 244 used", 244, 12, false },     { "int64 at 247 used", 247, 8, true },    { "int64 at 248 used", 248, 8, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AIBlackboard board;
        FillTo(board, c.used);
        ASSERT_EQ(board.GetUsedBytes(), c.used);
        // Picks a value whose stored size equals c.size; the default branch covers the 16-byte
        // actor handle.
        switch (c.size)
        {
        case 1: board.Set("new", true); break;
        case 8: board.Set("new", std::int64_t{ 7 }); break;
        case 12: board.Set("new", Vec3(1, 2, 3)); break;
        default: board.Set("new", Actor(5, nullptr)); break;
        }
        // The table implies 256 bytes of room, and a key is taken only if the free room exceeds
        // its size. For example, at 239 used the free room is 17 > 16, so an actor is taken. At
        // 240 it is 16, not larger, so it is refused. At 255 even a bool is refused, since 1 is
        // not > 1.
        EXPECT_EQ(board.Get("new") != nullptr, c.taken);
        // A refused Set leaves the used count where it was.
        EXPECT_EQ(board.GetUsedBytes(), c.used + (c.taken ? c.size : 0));
    }
}

TEST(Blackboard, AFreshStoreHoldsAtMost255BoolKeys)
{
    AIBlackboard board;
    for (int i = 0; i < 256; ++i)
    {
        board.Set("flag" + std::to_string(i), true);
    }
    // Of the 256 attempts only 255 land: the last one, "flag255", meets a free room of 1, which is
    // not larger than its size.
    EXPECT_EQ(board.GetKeyCount(), 255u);
    EXPECT_EQ(board.GetUsedBytes(), 255u);
    EXPECT_NE(board.Get("flag254"), nullptr);
    EXPECT_EQ(board.Get("flag255"), nullptr);
    // A full store still overwrites what it has.
    board.Set("flag10", false);
    // Starts true so that a passing check shows GetValue really wrote the overwritten false.
    bool value = true;
    ASSERT_TRUE(board.GetValue("flag10", value));
    EXPECT_FALSE(value);
}

TEST(Blackboard, ValuesArePackedWithoutGapsAndReadBackExactly)
{
    AIBlackboard board;
    EXPECT_EQ(board.Get("PlayerLOS"), nullptr);
    board.Set("PlayerLOS", true);
    board.Set("PlayerLastKnownPos", Vec3(1.5f, -2.25f, 1e6f));
    board.Set("Player", Actor(42, nullptr));
    board.Set("PlayerSeenLastTimeStamp", std::int64_t{ -123456789012345 });
    // The expected offsets run 0, 1, 13, 29: bool 1 byte, vector 12, actor 16, int64 8, ending at
    // 37. Each value starts right after the previous one, with no alignment padding.
    const unsigned char* store = board.GetStore();
    EXPECT_EQ(board.Get("PlayerLOS"), store);
    EXPECT_EQ(board.Get("PlayerLastKnownPos"), store + 1);
    EXPECT_EQ(board.Get("Player"), store + 13);
    EXPECT_EQ(board.Get("PlayerSeenLastTimeStamp"), store + 29);
    EXPECT_EQ(board.GetUsedBytes(), 37u);

    Vec3 position;
    ASSERT_TRUE(board.GetValue("PlayerLastKnownPos", position));
    EXPECT_EQ(position, Vec3(1.5f, -2.25f, 1e6f));
    Actor player;
    ASSERT_TRUE(board.GetValue("Player", player));
    EXPECT_EQ(player.GetID(), 42u);
    std::int64_t stamp = 0;
    ASSERT_TRUE(board.GetValue("PlayerSeenLastTimeStamp", stamp));
    EXPECT_EQ(stamp, -123456789012345);

    // Overwriting keeps the place and the used count.
    board.Set("PlayerLastKnownPos", Vec3(4, 5, 6));
    // Same address as before: an overwrite writes into the key's existing slot rather than
    // appending.
    EXPECT_EQ(board.Get("PlayerLastKnownPos"), store + 1);
    EXPECT_EQ(board.GetUsedBytes(), 37u);
    ASSERT_TRUE(board.GetValue("PlayerLastKnownPos", position));
    EXPECT_EQ(position, Vec3(4, 5, 6));
}

TEST(Blackboard, AKeyKeepsTheSizeOfItsFirstValue)
{
    AIBlackboard board;
    board.Set("PathState", std::int32_t{ 5 });
    // A bool and a vector stored under a key first given 4 bytes do not change it. The int32 read
    // below still sees 5, and the used count stays 4.
    board.Set("PathState", true);
    board.Set("PathState", Vec3(1, 2, 3));
    std::int32_t state = 0;
    ASSERT_TRUE(board.GetValue("PathState", state));
    EXPECT_EQ(state, 5);
    bool flag = false;
    // Reading with a type of another size than the key's slot fails instead of returning partial
    // bytes.
    EXPECT_FALSE(board.GetValue("PathState", flag));
    EXPECT_EQ(board.GetUsedBytes(), 4u);
}

TEST(Blackboard, CopiesAndMovesAnswerFromTheirOwnStore)
{
    AIBlackboard original;
    original.Set("Alerted", true);
    original.Set("MoveTarget", Vec3(10, 20, 30));

    // The copy's key points into the copy's own store, so the copy rebuilds its lookups instead of
    // sharing the original's addresses.
    AIBlackboard copy(original);
    EXPECT_EQ(copy.Get("MoveTarget"), copy.GetStore() + 1);
    copy.Set("MoveTarget", Vec3(-1, -2, -3));
    copy.Set("Alerted", false);
    Vec3 target;
    bool alerted = false;
    // Edits through the copy leave the original's bytes untouched.
    ASSERT_TRUE(original.GetValue("MoveTarget", target));
    EXPECT_EQ(target, Vec3(10, 20, 30));
    ASSERT_TRUE(original.GetValue("Alerted", alerted));
    EXPECT_TRUE(alerted);

    // Pools move components when they remove one.
    AIBlackboard moved(std::move(copy));
    // After the move the values and the address both come from the moved-to object's store.
    ASSERT_TRUE(moved.GetValue("MoveTarget", target));
    EXPECT_EQ(target, Vec3(-1, -2, -3));
    EXPECT_EQ(moved.Get("MoveTarget"), moved.GetStore() + 1);

    AIBlackboard assigned;
    assigned.Set("Other", std::int64_t{ 1 });
    // Assignment replaces the whole content: "Other" disappears and the used count becomes 13, the
    // bool's 1 plus the vector's 12.
    assigned = original;
    EXPECT_EQ(assigned.Get("Other"), nullptr);
    EXPECT_EQ(assigned.Get("MoveTarget"), assigned.GetStore() + 1);
    EXPECT_EQ(assigned.GetUsedBytes(), 13u);
}
