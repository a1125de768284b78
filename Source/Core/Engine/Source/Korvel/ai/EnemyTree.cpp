// The fixed tree of the knight enemies.

#include <Korvel/ai/BehaviourTreeComponent.h>
#include <Korvel/ai/BehaviourTreeNodes.h>

namespace Korvel
{
    namespace
    {
        using Sequence = BT_SequenceNode;

        // Each helper appends one leaf to the given sequence, so the order of calls in the Build
        // functions below is the order of the leaves in that sequence.
        void Anim(Sequence& aSequence, const char* aName, bool aValue)
        {
            aSequence.Add<BT_SetAnimationSMParameter<bool>>(aName, aValue);
        }

        // Writes a bool blackboard key. The keys written here (Active, Alerted, PlayerLOS) are the
        // same keys the gates in BuildEnemyTree are built with, so these leaves decide which
        // branch those gates pick later.
        void Set(Sequence& aSequence, const char* aKey, bool aValue)
        {
            aSequence.Add<BT_SetBlackBoardValue<bool>>(aKey, aValue);
        }

        void Wait(Sequence& aSequence, float aSeconds)
        {
            aSequence.Add<BT_WaitNode>(aSeconds);
        }

        // The six parameters of the knight's state machine, in tree order.
        void Pose(Sequence& aSequence, bool aPatroling, bool aSuspicious, bool aChasing, bool aAlert, bool aHit, bool aInMeleeRange)
        {
            // Every branch starts with a full Pose, so a flag left on by a branch that stopped
            // early is overwritten before the next branch acts.
            Anim(aSequence, "IsPatroling", aPatroling);
            Anim(aSequence, "IsSuspicious", aSuspicious);
            Anim(aSequence, "IsChasing", aChasing);
            Anim(aSequence, "IsAlert", aAlert);
            Anim(aSequence, "IsHit", aHit);
            Anim(aSequence, "IsInMeleeRange", aInMeleeRange);
        }

        // Runs to its end once started with the player in sight and in melee range.
        void BuildAttack(Sequence& aAttack)
        {
            // The attack starts with only IsInMeleeRange on.
            Pose(aAttack, false, false, false, false, false, true);
            aAttack.Add<BT_MoveToNode>("ActorPos");
            aAttack.Add<BT_SetRotation>("PlayerLastKnownPos");
            Wait(aAttack, 0.2f);
            aAttack.Add<BT_DealDamageToActor>("Player");
            Anim(aAttack, "IsHit", true);
            Wait(aAttack, 0.1f);
            Anim(aAttack, "IsInMeleeRange", false);
            // After the long wait, Alerted and PlayerLOS are both cleared. That state matches
            // neither the spotting gate (PlayerLOS true) nor the search gate (Alerted true) until
            // the keys are set again.
            Wait(aAttack, 7.0f);
            Set(aAttack, "Alerted", false);
            Set(aAttack, "PlayerLOS", false);
            Anim(aAttack, "IsHit", false);
        }

        // The player seen by a calm knight: turn, pause, raise the alarm, go.
        void BuildSpotting(Sequence& aSpotting)
        {
            Pose(aSpotting, false, false, false, true, false, false);
            // Active is the key the patrol gate in BuildEnemyTree is built with, so spotting the
            // player once changes that gate's input.
            Set(aSpotting, "Active", true);
            aSpotting.Add<BT_SetRotation>("PlayerLastKnownPos");
            Wait(aSpotting, 0.8f);
            // Alerted turns true only after the 0.8 second pause. The spotting gate was built with
            // Alerted false and the search gate with Alerted true.
            Set(aSpotting, "Alerted", true);
            Anim(aSpotting, "IsChasing", true);
            aSpotting.Add<BT_MoveToNode>("PlayerLastKnownPos");
        }

        // An alerted knight walks to where the player was last seen and looks around.
        void BuildSearch(Sequence& aSearch)
        {
            Pose(aSearch, false, false, true, false, false, false);
            aSearch.Add<BT_MoveToNode>("PlayerLastKnownPos");
            Anim(aSearch, "IsSuspicious", true);
            Anim(aSearch, "IsChasing", false);
            Anim(aSearch, "IsAlert", true);
            // The 4.5 second look-around sits in its own sequence under a node built with the same
            // PlayerLOS/true pair as the patrol gate.
            auto* lookAround = aSearch.Add<BT_AbortIfBlackBoardValueIsExpected>("PlayerLOS", true);
            Wait(*lookAround->Set<Sequence>(), 4.5f);
            Set(aSearch, "Alerted", false);
        }

        BT_FindPathPoint* BuildPatrol(Sequence& aPatrol)
        {
            Pose(aPatrol, false, false, false, false, false, false);
            Wait(aPatrol, 1.0f);
            Anim(aPatrol, "IsPatroling", true);
            // The node is returned so the caller can reach it after the tree is built. The tree
            // itself holds the node.
            auto* findPathPoint = aPatrol.Add<BT_FindPathPoint>();
            aPatrol.Add<BT_MoveToNode>("MoveTarget");
            Anim(aPatrol, "IsPatroling", false);
            Wait(aPatrol, 2.0f);
            return findPathPoint;
        }
    }

    // Writes the patrol's BT_FindPathPoint into aFindPathPoint. That node is owned by the returned
    // root, so the pointer lives only as long as the tree does.
    std::unique_ptr<BT_Node> BehaviourTreeComponent::BuildEnemyTree(BT_FindPathPoint*& aFindPathPoint)
    {
        auto root = std::make_unique<BT_SelectorNode>();

        auto* combat = root->Add<BT_SelectorNode>();
        auto* inSight = combat->Add<BT_SelectorNode>();
        // Two gates are chained, PlayerLOS then MeleeRange, both with true, and the attack
        // sequence is the inner gate's child.
        auto* attackGate = inSight->Add<BT_Decorator_StartIfBlackboardBool>("PlayerLOS", true)->Set<BT_Decorator_StartIfBlackboardBool>("MeleeRange", true);
        BuildAttack(*attackGate->Set<Sequence>());
        // Spotting is added after the attack gate under the same selector and is keyed on
        // PlayerLOS true and Alerted false.
        auto* spottingGate = inSight->Add<BT_BlackBoardBool>("PlayerLOS", true)->Set<BT_BlackBoardBool>("Alerted", false);
        BuildSpotting(*spottingGate->Set<Sequence>());
        BuildSearch(*combat->Add<BT_BlackBoardBool>("Alerted", true)->Set<Sequence>());

        // The patrol branch is the root's second child, added after the whole combat selector.
        auto* patrolGate = root->Add<BT_AbortIfBlackBoardValueIsExpected>("PlayerLOS", true)->Set<BT_BlackBoardBool>("Active", true);
        aFindPathPoint = BuildPatrol(*patrolGate->Set<Sequence>());
        return root;
    }
}
