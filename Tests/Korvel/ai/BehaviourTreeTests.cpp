// The behaviour-tree runtime: the tick rule, the priority selector, the
// resuming sequence and the two decorator drives, on scripted nodes.

#include <Korvel/ai/BehaviourTree.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using namespace Korvel;
using S = BT_Status;

namespace
{
    // Returns the scripted statuses in turn (the last one repeats) and logs
    // every call as "<name>.<call>".
    class ScriptedNode : public BT_LeafNode
    {
    public:
        ScriptedNode(std::string aName, std::vector<S> aResults, std::vector<std::string>& aLog)
            : myName(std::move(aName)), myResults(aResults.begin(), aResults.end()), myLog(aLog) {}

        void OnEnter(const Actor&) override { myLog.push_back(myName + ".enter"); }
        S Update(const Actor&) override
        {
            myLog.push_back(myName + ".update");
            const S result = myResults.front();
            if (myResults.size() > 1)
            {
                myResults.pop_front();
            }
            return result;
        }
        void OnExit(const Actor&) override { myLog.push_back(myName + ".exit"); }
        void Abort(const Actor& aActor) override
        {
            myLog.push_back(myName + ".abort");
            BT_LeafNode::Abort(aActor);
        }
        void Reset() override
        {
            myLog.push_back(myName + ".reset");
            BT_LeafNode::Reset();
        }

    private:
        std::string myName;
        std::deque<S> myResults;
        std::vector<std::string>& myLog;
    };

    // A decorator whose condition the test sets.
    class GateNode : public BT_DecoratorNode
    {
    public:
        explicit GateNode(bool aStartGated) : myStartGated(aStartGated) {}
        S Update(const Actor& aActor) override { return myStartGated ? UpdateStartGated(aActor) : BT_DecoratorNode::Update(aActor); }
        S Condition(const Actor&) override
        {
            ++myEvaluations;
            return myCondition;
        }

        S myCondition = S::Success;
        int myEvaluations = 0;

    private:
        bool myStartGated;
    };

    class RuntimeTest : public testing::Test
    {
    protected:
        ScriptedNode* Add(BT_CompositeNode& aParent, const char* aName, std::vector<S> aResults)
        {
            return aParent.Add<ScriptedNode>(aName, std::move(aResults), myLog);
        }
        std::vector<std::string> TakeLog() { return std::exchange(myLog, {}); }

        Actor myActor;
        std::vector<std::string> myLog;
    };

    using Log = std::vector<std::string>;
}

TEST_F(RuntimeTest, TickEntersFreshNodesAndLeavesFinishedOnes)
{
    struct Case
    {
        std::vector<S> results;
        std::vector<S> ticks;
        Log log;
    };
    const Case cases[] = {
        { { S::Running, S::Success }, { S::Running, S::Success }, { "a.enter", "a.update", "a.update", "a.exit" } },
        { { S::Failure }, { S::Failure }, { "a.enter", "a.update", "a.exit" } },
        // A finished node keeps its status: the next tick does not enter it again.
        { { S::Success, S::Failure }, { S::Success, S::Failure }, { "a.enter", "a.update", "a.exit", "a.update", "a.exit" } },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        ScriptedNode node("a", c.results, log);
        for (const S expected : c.ticks)
        {
            EXPECT_EQ(node.Tick(myActor), expected);
        }
        EXPECT_EQ(log, c.log);
    }
    // The base Update is Invalid; a node that resets itself on exit reports Fresh.
    class ResettingNode : public BT_LeafNode
    {
    public:
        S Update(const Actor&) override { return S::Success; }
        void OnExit(const Actor&) override { Reset(); }
    };
    ResettingNode resetting;
    EXPECT_EQ(resetting.Tick(myActor), S::Fresh);
    BT_LeafNode plain;
    EXPECT_EQ(plain.Tick(myActor), S::Invalid);
}

TEST_F(RuntimeTest, SelectorTriesChildrenInPriorityOrder)
{
    BT_SelectorNode allFail;
    Add(allFail, "a", { S::Failure });
    Add(allFail, "b", { S::Failure });
    EXPECT_EQ(allFail.Tick(myActor), S::Failure);
    EXPECT_EQ(allFail.GetIndex(), -1);

    // Fresh and Invalid count as failed in a selector.
    BT_SelectorNode skips;
    skips.Add<BT_LeafNode>();
    Add(skips, "b", { S::Success });
    EXPECT_EQ(skips.Tick(myActor), S::Success);
    EXPECT_EQ(skips.GetIndex(), -1);
}

TEST_F(RuntimeTest, SelectorAbortsALowerChildThatWasRunning)
{
    {
        // The second child runs; then the first starts running and takes over.
        BT_SelectorNode selector;
        Add(selector, "a", { S::Failure, S::Running });
        Add(selector, "b", { S::Running });
        selector.Tick(myActor);
        EXPECT_EQ(selector.GetIndex(), 1);
        TakeLog();
        EXPECT_EQ(selector.Tick(myActor), S::Running);
        EXPECT_EQ(selector.GetIndex(), 0);
        // "a" was aborted (reset) on the first tick, see below, so it is entered again.
        EXPECT_EQ(TakeLog(), (Log{ "a.enter", "a.update", "b.abort", "b.reset" }));
    }
    {
        // The first child succeeds while the third was running.
        BT_SelectorNode selector;
        Add(selector, "a", { S::Failure, S::Success });
        Add(selector, "b", { S::Failure });
        Add(selector, "c", { S::Running });
        selector.Tick(myActor);
        EXPECT_EQ(selector.GetIndex(), 2);
        TakeLog();
        EXPECT_EQ(selector.Tick(myActor), S::Success);
        EXPECT_EQ(selector.GetIndex(), -1);
        EXPECT_EQ(TakeLog(), (Log{ "a.enter", "a.update", "a.exit", "c.abort", "c.reset" }));
    }
    {
        // A fresh selector holds index 0: a second child that runs on the
        // very first tick aborts the first, although it never ran.
        BT_SelectorNode selector;
        Add(selector, "a", { S::Failure });
        Add(selector, "b", { S::Running });
        selector.Tick(myActor);
        EXPECT_EQ(TakeLog(), (Log{ "a.enter", "a.update", "a.exit", "b.enter", "b.update", "a.abort", "a.reset" }));
    }
    {
        // A running child that keeps running is updated, not entered again.
        BT_SelectorNode selector;
        Add(selector, "a", { S::Running });
        selector.Tick(myActor);
        TakeLog();
        selector.Tick(myActor);
        EXPECT_EQ(TakeLog(), (Log{ "a.update" }));
    }
}

TEST_F(RuntimeTest, SequenceResumesAndRestartsAfterFailure)
{
    BT_SequenceNode sequence;
    Add(sequence, "a", { S::Success });
    Add(sequence, "b", { S::Running, S::Success });
    Add(sequence, "c", { S::Failure, S::Success });
    EXPECT_EQ(sequence.Tick(myActor), S::Running);
    EXPECT_EQ(sequence.GetIndex(), 1);
    EXPECT_EQ(sequence.Tick(myActor), S::Failure);
    EXPECT_EQ(sequence.GetIndex(), 0);
    EXPECT_EQ(TakeLog(), (Log{ "a.enter", "a.update", "a.exit", "b.enter", "b.update", "b.update", "b.exit", "c.enter", "c.update", "c.exit" }));
    // The children keep their final status until the tree is reset: the
    // next run starts at the first child and updates them without entering them.
    EXPECT_EQ(sequence.Tick(myActor), S::Success);
    EXPECT_EQ(sequence.GetIndex(), 0);
    EXPECT_EQ(TakeLog(), (Log{ "a.update", "a.exit", "b.update", "b.exit", "c.update", "c.exit" }));
    sequence.Reset();
    EXPECT_EQ(TakeLog(), (Log{ "a.reset", "b.reset", "c.reset" }));

    // A child whose Tick reports Fresh counts as done.
    BT_SequenceNode withFresh;
    class FreshNode : public BT_LeafNode
    {
    public:
        S Update(const Actor&) override { return S::Success; }
        void OnExit(const Actor&) override { Reset(); }
    };
    withFresh.Add<FreshNode>();
    Add(withFresh, "z", { S::Success });
    EXPECT_EQ(withFresh.Tick(myActor), S::Success);

    // Aborting a sequence aborts its current child and rewinds.
    BT_SequenceNode aborted;
    Add(aborted, "x", { S::Success });
    Add(aborted, "y", { S::Running });
    aborted.Tick(myActor);
    TakeLog();
    aborted.Abort(myActor);
    EXPECT_EQ(aborted.GetIndex(), 0);
    EXPECT_EQ(TakeLog(), (Log{ "y.abort", "y.reset" }));
}

TEST_F(RuntimeTest, ReEvaluatingDecoratorAbortsItsChildWhenTheConditionFails)
{
    GateNode empty(false);
    EXPECT_EQ(empty.Tick(myActor), S::Failure);
    EXPECT_EQ(empty.myEvaluations, 0);

    GateNode gate(false);
    gate.Set<ScriptedNode>("child", std::vector<S>{ S::Running }, myLog);
    EXPECT_EQ(gate.Tick(myActor), S::Running);
    EXPECT_TRUE(gate.IsChildRunning());
    EXPECT_EQ(gate.Tick(myActor), S::Running);
    EXPECT_EQ(TakeLog(), (Log{ "child.enter", "child.update", "child.update" }));
    gate.myCondition = S::Failure;
    EXPECT_EQ(gate.Tick(myActor), S::Failure);
    EXPECT_FALSE(gate.IsChildRunning());
    EXPECT_EQ(TakeLog(), (Log{ "child.abort", "child.reset" }));
    // The child is entered again once the condition holds.
    gate.Reset();
    TakeLog();
    gate.myCondition = S::Success;
    gate.Tick(myActor);
    EXPECT_EQ(TakeLog(), (Log{ "child.enter", "child.update" }));
}

TEST_F(RuntimeTest, StartGatedDecoratorRunsItsChildToTheEnd)
{
    GateNode gate(true);
    gate.Set<ScriptedNode>("child", std::vector<S>{ S::Running, S::Running, S::Success, S::Running }, myLog);
    gate.myCondition = S::Failure;
    EXPECT_EQ(gate.Tick(myActor), S::Failure);
    EXPECT_TRUE(TakeLog().empty());
    gate.Reset();
    TakeLog();

    gate.myCondition = S::Success;
    EXPECT_EQ(gate.Tick(myActor), S::Running);
    gate.myCondition = S::Failure;
    EXPECT_EQ(gate.Tick(myActor), S::Running);
    EXPECT_EQ(gate.Tick(myActor), S::Success);
    EXPECT_EQ(TakeLog(), (Log{ "child.enter", "child.update", "child.update", "child.update", "child.exit" }));
    EXPECT_EQ(gate.myEvaluations, 4);
    // Finished, it refuses to start again while the condition fails.
    gate.Reset();
    TakeLog();
    EXPECT_EQ(gate.Tick(myActor), S::Failure);
    EXPECT_TRUE(TakeLog().empty());
}
