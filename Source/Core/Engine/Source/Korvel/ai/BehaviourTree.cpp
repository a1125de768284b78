/*
 * Implements the node lifecycle, the selector, sequence and decorator drives, and the per-thread
 * frame time. Tick wraps a node's Update: OnEnter runs on a fresh node and OnExit runs once it
 * stops running. Composites tick their children through Tick and track the current child in
 * myIndex. Decorators call the child's hooks directly and track it with myChildRunning. Abort
 * passes down the running path, so an interrupt reaches the running leaf, whose default Abort
 * resets it.
 */
#include <Korvel/ai/BehaviourTree.h>

namespace Korvel
{
    namespace
    {
        thread_local float tTreeDeltaTime = 0.0f;
    }

    float GetBehaviourTreeDeltaTime()
    {
        return tTreeDeltaTime;
    }

    void SetBehaviourTreeDeltaTime(float aDeltaTime)
    {
        tTreeDeltaTime = aDeltaTime;
    }

    BT_Status BT_Node::Update(const Actor& /*aActor*/)
    {
        return BT_Status::Invalid;
    }

    BT_Status BT_Node::Tick(const Actor& aActor)
    {
        // Only Reset makes a node Fresh again, so a node that finished with Success or Failure is
        // updated on its next tick without a new OnEnter.
        if (myStatus == BT_Status::Fresh)
        {
            OnEnter(aActor);
        }
        myStatus = Update(aActor);
        if (myStatus == BT_Status::Running)
        {
            return BT_Status::Running;
        }
        OnExit(aActor);
        return myStatus;
    }

    BT_Node* BT_CompositeNode::AddChild(std::unique_ptr<BT_Node> aChild)
    {
        myChildren.push_back(std::move(aChild));
        return myChildren.back().get();
    }

    void BT_CompositeNode::Reset()
    {
        for (const std::unique_ptr<BT_Node>& child : myChildren)
        {
            child->Reset();
        }
    }

    void BT_CompositeNode::Abort(const Actor& aActor)
    {
        if (myIndex >= 0 && static_cast<std::size_t>(myIndex) < myChildren.size())
        {
            myChildren[static_cast<std::size_t>(myIndex)]->Abort(aActor);
        }
        myIndex = 0;
    }

    BT_Status BT_SelectorNode::Update(const Actor& aActor)
    {
        // Example: children A, B, C with B running on the last tick (index 1). If A now succeeds,
        // B is aborted and the index becomes -1. If A fails and B runs again, B is not aborted and
        // the index stays 1. If all three fail, B is aborted and Failure is returned.
        const std::int32_t previous = myIndex;
        std::int32_t running = -1;
        const auto abortPrevious = [&](std::int32_t aExcept) {
            if (previous != -1 && previous != aExcept && previous >= 0 && static_cast<std::size_t>(previous) < myChildren.size())
            {
                myChildren[static_cast<std::size_t>(previous)]->Abort(aActor);
            }
        };
        for (std::size_t i = 0; i < myChildren.size(); ++i)
        {
            const std::int32_t position = static_cast<std::int32_t>(i);
            const BT_Status status = myChildren[i]->Tick(aActor);
            if (status == BT_Status::Running)
            {
                running = position;
                break;
            }
            if (status == BT_Status::Success)
            {
                abortPrevious(position);
                myIndex = -1;
                return BT_Status::Success;
            }
        }
        abortPrevious(running);
        myIndex = running;
        return running != -1 ? BT_Status::Running : BT_Status::Failure;
    }

    BT_Status BT_SequenceNode::Update(const Actor& aActor)
    {
        // A negative index is treated as a fresh start at the first child.
        if (myIndex < 0)
        {
            myIndex = 0;
        }
        while (static_cast<std::size_t>(myIndex) < myChildren.size())
        {
            const BT_Status status = myChildren[static_cast<std::size_t>(myIndex)]->Tick(aActor);
            if (status == BT_Status::Running)
            {
                return BT_Status::Running;
            }
            if (status == BT_Status::Failure)
            {
                // Both failure and completion rewind to the first child, so only Running resumes
                // mid-list. With children A, B, C, a running B makes the next tick start at B
                // without re-ticking A.
                myIndex = 0;
                return BT_Status::Failure;
            }
            ++myIndex;
        }
        myIndex = 0;
        return BT_Status::Success;
    }

    BT_Node* BT_DecoratorNode::SetChild(std::unique_ptr<BT_Node> aChild)
    {
        myChild = std::move(aChild);
        // The new child has not been entered yet, so the running flag is cleared.
        myChildRunning = false;
        return myChild.get();
    }

    BT_Status BT_DecoratorNode::Update(const Actor& aActor)
    {
        if (!myChild)
        {
            return BT_Status::Failure;
        }
        if (Condition(aActor) == BT_Status::Failure)
        {
            if (myChildRunning)
            {
                myChild->Abort(aActor);
                myChildRunning = false;
            }
            return BT_Status::Failure;
        }
        return RunChild(aActor);
    }

    BT_Status BT_DecoratorNode::UpdateStartGated(const Actor& aActor)
    {
        if (!myChild)
        {
            return BT_Status::Failure;
        }
        const BT_Status condition = Condition(aActor);
        // Condition is still called on every tick, even while the child runs, but its result is
        // ignored until the child ends.
        if (!myChildRunning && condition == BT_Status::Failure)
        {
            return BT_Status::Failure;
        }
        return RunChild(aActor);
    }

    BT_Status BT_DecoratorNode::RunChild(const Actor& aActor)
    {
        if (!myChildRunning)
        {
            myChild->OnEnter(aActor);
            myChildRunning = true;
        }
        // Update is called rather than Tick, so this drive never changes the child's own status.
        const BT_Status status = myChild->Update(aActor);
        if (status != BT_Status::Running)
        {
            myChild->OnExit(aActor);
            myChildRunning = false;
        }
        return status;
    }

    void BT_DecoratorNode::Reset()
    {
        // Unlike a composite, the decorator also resets its own status; the child-running flag is
        // left as it is.
        myStatus = BT_Status::Fresh;
        if (myChild)
        {
            myChild->Reset();
        }
    }

    void BT_DecoratorNode::Abort(const Actor& aActor)
    {
        // Aborting a decorator whose child is not running does nothing, and the decorator's own
        // status is never reset here.
        if (myChildRunning && myChild)
        {
            myChild->Abort(aActor);
            myChildRunning = false;
        }
    }
}
