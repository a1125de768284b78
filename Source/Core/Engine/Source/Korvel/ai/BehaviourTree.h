#pragma once

#include <Korvel/ecs/Actor.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel
{
    enum class BT_Status : std::int32_t
    {
        Running = 0,
        Success = 1,
        Failure = 2,
        // Not started since built or last reset.
        Fresh = 3,
        // Only the base Update returns it.
        Invalid = 4,
    };

    // The frame time the nodes of a tree see while it is ticked: the
    // behaviour-tree component sets it before each tick (tests set it
    // themselves). Per thread, so trees ticked elsewhere cannot disturb it.
    float GetBehaviourTreeDeltaTime();
    void SetBehaviourTreeDeltaTime(float aDeltaTime);

    // A node of a behaviour tree. Trees are built in code and ticked once per
    // frame with the actor they steer.
    class BT_Node
    {
    public:
        BT_Node() = default;
        BT_Node(const BT_Node&) = delete;
        BT_Node& operator=(const BT_Node&) = delete;
        virtual ~BT_Node() = default;

        virtual void OnEnter(const Actor& /*aActor*/) {}
        virtual BT_Status Update(const Actor& aActor);
        virtual void OnExit(const Actor& /*aActor*/) {}
        virtual void Reset() { myStatus = BT_Status::Fresh; }
        // Enters a fresh node, updates it, and leaves it when it has finished.
        // Returns the status the node holds after leaving, so a node whose
        // OnExit resets it reports Fresh.
        BT_Status Tick(const Actor& aActor);
        // A running node is interrupted.
        virtual void Abort(const Actor& /*aActor*/) { Reset(); }

        BT_Status GetStatus() const { return myStatus; }

    protected:
        BT_Status myStatus = BT_Status::Fresh;
    };

    // Base of the task nodes.
    class BT_LeafNode : public BT_Node
    {
    };

    // A node with an ordered list of owned children.
    class BT_CompositeNode : public BT_Node
    {
    public:
        BT_Node* AddChild(std::unique_ptr<BT_Node> aChild);
        template <typename T, typename... Args>
        T* Add(Args&&... aArgs)
        {
            return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<Args>(aArgs)...)));
        }

        // Resets every child; the composite's own status and index stay.
        void Reset() override;
        // Aborts the current child (when the index names one) and rewinds to 0.
        void Abort(const Actor& aActor) override;

        const std::vector<std::unique_ptr<BT_Node>>& GetChildren() const { return myChildren; }
        std::int32_t GetIndex() const { return myIndex; }

    protected:
        std::vector<std::unique_ptr<BT_Node>> myChildren;
        std::int32_t myIndex = 0;
    };

    // A priority selector: every tick starts again at the first child. A
    // child that runs or succeeds interrupts the lower child that was running
    // on the last tick. The index holds the child that ran last, -1 for none.
    class BT_SelectorNode : public BT_CompositeNode
    {
    public:
        BT_Status Update(const Actor& aActor) override;
    };

    // Ticks its children in order and resumes at the child that was running.
    class BT_SequenceNode : public BT_CompositeNode
    {
    public:
        BT_Status Update(const Actor& aActor) override;
    };

    // A node with one child, gated by a condition. The child is driven
    // through OnEnter, Update and OnExit (not Tick), so the child-running flag
    // rather than the child's own status decides when it is entered.
    class BT_DecoratorNode : public BT_Node
    {
    public:
        // Takes the child, destroying the one it had.
        BT_Node* SetChild(std::unique_ptr<BT_Node> aChild);
        template <typename T, typename... Args>
        T* Set(Args&&... aArgs)
        {
            return static_cast<T*>(SetChild(std::make_unique<T>(std::forward<Args>(aArgs)...)));
        }

        // The re-evaluating drive: the condition is tested every tick and a
        // failing condition aborts a running child.
        BT_Status Update(const Actor& aActor) override;
        void Reset() override;
        void Abort(const Actor& aActor) override;
        virtual BT_Status Condition(const Actor& aActor) = 0;

        BT_Node* GetChild() const { return myChild.get(); }
        bool IsChildRunning() const { return myChildRunning; }

    protected:
        // The start-gated drive: the condition only decides whether the child
        // may start; once started it runs to its end.
        BT_Status UpdateStartGated(const Actor& aActor);
        // One update of the child, entered first when it is not running and
        // exited when it ends.
        BT_Status RunChild(const Actor& aActor);

        std::unique_ptr<BT_Node> myChild;
        bool myChildRunning = false;
    };
}
