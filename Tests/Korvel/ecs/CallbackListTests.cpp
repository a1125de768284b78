#include <Korvel/ecs/CallbackList.h>

#include <CommonUtilities/Matrix4x4.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Korvel::CallbackList;
using Matrix = CommonUtilities::Matrix4x4<float>;

TEST(CallbackList, IdsStartAtOneAndCallsFollowInsertionOrder)
{
    CallbackList<int> list;
    std::vector<int> calls;
    EXPECT_EQ(list.Add([&](int aValue) { calls.push_back(aValue * 1); }), 1u);
    EXPECT_EQ(list.Add([&](int aValue) { calls.push_back(aValue * 2); }), 2u);
    EXPECT_EQ(list.Add([&](int aValue) { calls.push_back(aValue * 3); }), 3u);
    list.Invoke(5);
    EXPECT_EQ(calls, (std::vector<int>{ 5, 10, 15 }));

    calls.clear();
    list.Remove(2);
    list.Remove(42); // unknown: nothing
    list.Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{ 1, 3 }));
}

TEST(CallbackList, RemoveAndAddDuringInvokeTakeEffectAfterIt)
{
    CallbackList<> list;
    std::vector<std::string> calls;
    std::uint32_t third = 0;
    list.Add([&] {
        calls.push_back("first");
        list.Remove(third);
        list.Add([&] { calls.push_back("added"); });
    });
    list.Add([&] { calls.push_back("second"); });
    third = list.Add([&] { calls.push_back("third"); });

    list.Invoke();
    // the removed entry comes later and is still called; the added one is not
    EXPECT_EQ(calls, (std::vector<std::string>{ "first", "second", "third" }));
    EXPECT_EQ(list.GetSize(), 3u);

    calls.clear();
    list.Invoke();
    EXPECT_EQ(calls.front(), "first");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "third"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "added"), 1);
}

TEST(CallbackList, EachCallbackGetsItsOwnCopyOfTheArgument)
{
    CallbackList<Matrix> list;
    std::vector<float> seen;
    list.Add([&](Matrix aMatrix) {
        seen.push_back(aMatrix(3, 0));
        aMatrix(3, 0) = 99.0f;
    });
    list.Add([&](Matrix aMatrix) { seen.push_back(aMatrix(3, 0)); });
    Matrix source = Matrix::CreateTranslation({ 7.0f, 0.0f, 0.0f });
    list.Invoke(source);
    EXPECT_EQ(seen, (std::vector<float>{ 7.0f, 7.0f }));
}

namespace
{
    // Points into itself: a byte copy would leave the pointer aimed at the old place.
    struct SelfReferencing
    {
        char myText[16] = "self";
        char* mySelf = myText;
        int* myCalls;

        explicit SelfReferencing(int* aCalls) : myCalls(aCalls) {}
        SelfReferencing(const SelfReferencing& aOther) : myCalls(aOther.myCalls) { std::memcpy(myText, aOther.myText, 16); }
        void operator()() const
        {
            EXPECT_EQ(mySelf, myText);
            EXPECT_STREQ(mySelf, "self");
            ++*myCalls;
        }
    };
}

TEST(CallbackList, NonTrivialCapturesAreRelocatedByTheirOwnMoves)
{
    auto tracker = std::make_shared<int>(0);
    int selfCalls = 0;
    std::string text(100, 'x'); // heap-allocated: a byte copy would free it twice
    {
        CallbackList<> list;
        list.Add([tracker] { ++*tracker; });
        list.Add(SelfReferencing(&selfCalls));
        list.Add([text, tracker] { EXPECT_EQ(text.size(), 100u); });
        list.Add([] {});
        EXPECT_EQ(tracker.use_count(), 3);

        // removing the first shifts the rest along
        list.Remove(1);
        EXPECT_EQ(tracker.use_count(), 2);
        list.Invoke();
        EXPECT_EQ(selfCalls, 1);

        CallbackList<> moved(std::move(list));
        EXPECT_EQ(list.GetLastID(), 0u);
        EXPECT_EQ(list.GetSize(), 0u);
        EXPECT_EQ(moved.GetLastID(), 4u);
        moved.Invoke();
        EXPECT_EQ(selfCalls, 2);

        CallbackList<> assigned;
        assigned.Add([tracker] {});
        EXPECT_EQ(tracker.use_count(), 3);
        assigned = std::move(moved); // the target's own entries are destroyed first
        EXPECT_EQ(tracker.use_count(), 2);
        assigned.Invoke();
        EXPECT_EQ(selfCalls, 3);
    }
    EXPECT_EQ(tracker.use_count(), 1); // destruction destroyed every capture
}

TEST(CallbackList, ClearDestroysEntriesButKeepsCounting)
{
    auto tracker = std::make_shared<int>(0);
    CallbackList<> list;
    list.Add([tracker] {});
    list.Add([tracker] {});
    list.Clear();
    EXPECT_EQ(tracker.use_count(), 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Add([] {}), 3u);
}

TEST(CallbackList, ClearAndNestedInvokeFromInsideACallback)
{
    CallbackList<> list;
    int outer = 0, inner = 0;
    bool nested = false;
    auto tracker = std::make_shared<int>(0);
    list.Add([&, tracker] {
        ++outer;
        if (!nested)
        {
            nested = true;
            list.Invoke();  // nested invoke must not apply removals under the outer loop
            list.Clear();   // the running callable survives until the invoke ends
            EXPECT_EQ(tracker.use_count(), 2);
        }
    });
    list.Add([&] {
        ++inner;
        list.Remove(1);
    });
    list.Invoke();
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 2);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(tracker.use_count(), 1);
}
