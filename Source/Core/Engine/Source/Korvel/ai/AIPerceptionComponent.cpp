/*
 * Runs an AI actor's senses and implements the sight sense. The component creates one sight sense,
 * initialises each sense in OnStart and forwards every Update with the owning actor. Sight turns
 * its field-of-view angles into cosines once, rereads its distances every frame and checks for the
 * player only once per update interval. It publishes each result to the owner's blackboard.
 * OnStart must run before Update; until it does, the cone cosines hold 0 instead of the configured
 * angles.
 */
#include <Korvel/ai/AIPerceptionComponent.h>

#include <Korvel/ai/AISettings.h>
#include <Korvel/ai/BlackboardComponent.h>
#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/core/Utilities.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/CharacterControllerComponent.h>
#include <Korvel/physics/PhysicsScene.h>

#include <fmt/core.h>

#include <cmath>
#include <cstdint>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;

        constexpr const char* PlayerName = "BP_Player";

        // Drops the vertical part and normalises, so the cone test compares headings only and
        // ignores pitch: (1, 5, 0) and (1, 0, 0) both become (1, 0, 0).
        Vector3f Flat(const Vector3f& aV)
        {
            return Vector3f(aV.x, 0.0f, aV.z).GetNormalized();
        }

        // Without a controller the actor's own position stands in for its feet.
        float FootHeight(const Actor& aActor)
        {
            if (CharacterControllerComponent* controller = ComponentRef<CharacterControllerComponent>(aActor).Get())
            {
                return controller->GetController().GetFootPosition().y;
            }
            return aActor.GetWorldPosition().y;
        }
    }

    AIPerceptionComponent::AIPerceptionComponent()
    {
        mySenses.push_back(std::make_unique<AISense_Sight>());
    }

    void AIPerceptionComponent::Update(float aDeltaTime)
    {
        const Actor owner = GetActor();
        for (const std::unique_ptr<AISense>& sense : mySenses)
        {
            sense->Update(owner, aDeltaTime);
        }
    }

    void AIPerceptionComponent::OnStart()
    {
        const Actor owner = GetActor();
        for (const std::unique_ptr<AISense>& sense : mySenses)
        {
            sense->Init(owner);
        }
    }

    void AISense_Sight::Init(const Actor& aOwner)
    {
        const float vertical = GetRequiredActorSetting(aOwner, "Sight", "VerticalFOV", 0.0f);
        const float horizontal = GetRequiredActorSetting(aOwner, "Sight", "HorizontalFOV", 0.0f);
        myHorizontalFieldOfView = horizontal;
        // Half the configured angle is converted to radians and stored as its cosine, so later
        // tests compare a dot product instead of an angle: a HorizontalFOV of 90 gives cos(45°) ≈
        // 0.707.
        myHorizontalCosine = std::cos(horizontal * 0.5f * 3.1415927f / 180.0f);
        myVerticalCosine = std::cos(vertical * 0.5f * 3.1415927f / 180.0f);
    }

    Vector3f AISense_Sight::HeadForward(const Actor& aOwner)
    {
        if (const AnimationComponent* animation = ComponentRef<AnimationComponent>(aOwner).Get())
        {
            const auto& sockets = animation->GetSockets();
            if (const auto socket = sockets.find("head_socket"); socket != sockets.end())
            {
                return socket->second.GetForward().GetNormalized();
            }
        }
        // The missing-socket message prints once per sense, but the actor's forward is used as the
        // fallback on every call.
        if (!myReportedSocket)
        {
            myReportedSocket = true;
            fmt::print("Sight of \"{}\": no \"head_socket\" on its animated model; it looks along the actor's forward\n",
                       aOwner.GetScene() != nullptr ? aOwner.GetScene()->GetActorName(aOwner.GetID()) : std::string_view());
        }
        return aOwner.GetWorldMatrix().GetForward().GetNormalized();
    }

    bool AISense_Sight::CastSightRay(const Actor& aOwner, const Vector3f& aOrigin, const Vector3f& aDirection, float aDistance, RaycastHit& aHit) const
    {
        // The ray starts inside the owner's own capsule, which must not hide the player.
        return PhysicsScene::RaycastIgnoring(aOwner.GetScene()->GetPhysicsScene(), aOrigin, aDirection, aDistance, aHit, RayMask, aOwner.GetID());
    }

    void AISense_Sight::Update(const Actor& aOwner, float aDeltaTime)
    {
        Scene* scene = aOwner.GetScene();
        if (scene == nullptr || !aOwner.HasComponent<TransformComponent>())
        {
            return;
        }
        const Vector3f forward = HeadForward(aOwner);
        myViewDistance = GetRequiredActorSetting(aOwner, "Sight", "ViewDistance", 0.0f);
        myNearViewDistance = GetRequiredActorSetting(aOwner, "Sight", "360ViewDistance", 0.0f);

        myElapsed += aDeltaTime;
        // With the 0.15 s interval and 60 fps frames (about 0.0167 s each), the check runs about
        // every ninth frame. Resetting to 0 discards any time beyond the interval.
        if (myElapsed < myUpdateInterval)
        {
            return;
        }
        myElapsed = 0.0f;

        const Actor player = scene->FindActor(PlayerName);
        // When there is no usable player, the blackboard is left unchanged; only the paths below
        // write PlayerLOS false.
        if (player.GetScene() == nullptr || !player.IsValid() || !player.HasComponent<TransformComponent>())
        {
            return;
        }
        const auto lostSight = [&] {
            if (AIBlackboard* board = ComponentRef<AIBlackboard>(aOwner).Get())
            {
                board->Set("PlayerLOS", false);
            }
        };

        const Vector3f ownerPosition = aOwner.GetWorldPosition();
        const Vector3f playerPosition = player.GetWorldPosition();
        const Vector3f toPlayer = playerPosition - ownerPosition;
        const float distanceSqr = toPlayer.LengthSqr();
        // Comparing squared lengths avoids a square root for distant players. A view distance of 0
        // puts every player out of range, because a squared distance is never negative.
        if (distanceSqr >= myViewDistance * myViewDistance)
        {
            lostSight();
            return;
        }
        const Vector3f direction = toPlayer / std::sqrt(distanceSqr);
        const auto isPlayer = [&](const RaycastHit& aHit) { return scene->GetActorName(static_cast<ActorID>(aHit.actorID)) == PlayerName; };

        // Inside the near radius the player can be seen in any direction. If the ray hits
        // something other than the player, PlayerLOS is written false, but control still falls
        // through to the cone test. If the ray hits nothing, it falls through without writing.
        if (distanceSqr < myNearViewDistance * myNearViewDistance)
        {
            RaycastHit hit;
            if (CastSightRay(aOwner, ownerPosition, direction, myViewDistance, hit))
            {
                if (isPlayer(hit))
                {
                    OnPlayerSeen(hit, aOwner);
                    return;
                }
                lostSight();
            }
        }

        // The dot product of two unit headings exceeds the half-angle cosine only inside the cone.
        // With a 90° field the cosine is about 0.707, so a player 30° off the head's heading (cos
        // ≈ 0.866) passes and one 60° off (0.5) fails.
        const bool inCone = Flat(direction).Dot(Flat(forward)) > myHorizontalCosine;
        // The owner's feet may be at most 10 units above the player's, and the two actor positions
        // must be less than 180 units apart vertically.
        const bool inHeight = FootHeight(aOwner) <= FootHeight(player) + 10.0f && std::fabs(playerPosition.y - ownerPosition.y) < 180.0f;
        if (inCone && inHeight)
        {
            RaycastHit hit;
            // The ray covers the full view distance, so the first shape it hits must be the
            // player; any other hit, or a miss, ends in lost sight.
            if (CastSightRay(aOwner, ownerPosition, direction, myViewDistance, hit) && isPlayer(hit))
            {
                OnPlayerSeen(hit, aOwner);
                return;
            }
        }
        lostSight();
    }

    void AISense_Sight::OnPlayerSeen(const RaycastHit& aHit, const Actor& aOwner)
    {
        AIBlackboard* blackboard = ComponentRef<AIBlackboard>(aOwner).Get();
        if (blackboard == nullptr)
        {
            // Without a blackboard, only the sense's own last known position is updated.
            myLastKnownPosition = aHit.position;
            return;
        }
        bool inSight = false;
        // The first-seen time is stamped only when PlayerLOS was false or never written, so
        // unbroken sight keeps the original timestamp. This check runs before PlayerLOS is set
        // true.
        if (!blackboard->GetValue("PlayerLOS", inSight) || !inSight)
        {
            blackboard->Set("PlayerSeenFirstTimeSeen", static_cast<std::int64_t>(GetTimeMilliseconds()));
        }
        float meleeRange = 10.0f;
        TryGetActorSetting(aOwner, "Combat", "MeleeRange", meleeRange);
        blackboard->Set("PlayerLOS", true);
        blackboard->Set("PlayerLastKnownPos", aHit.position);
        myLastKnownPosition = aHit.position;
        blackboard->Set("PlayerSeenLastTimeStamp", static_cast<std::int64_t>(GetTimeMilliseconds()));

        bool inMelee = false;
        bool wasInMelee = false;
        // MeleeRange uses hysteresis. With a range of 10, an actor not yet in melee enters at a
        // distance of 10 or less, and one already in melee stays in until the distance exceeds 60.
        // Before any value exists, a distance of exactly 10 does not count, because the test is
        // strict.
        if (!blackboard->GetValue("MeleeRange", wasInMelee))
        {
            inMelee = aHit.distance < meleeRange;
        }
        else if (!wasInMelee)
        {
            inMelee = aHit.distance <= meleeRange;
        }
        else
        {
            inMelee = !(aHit.distance > meleeRange + 50.0f);
        }
        blackboard->Set("MeleeRange", inMelee);
    }
}
