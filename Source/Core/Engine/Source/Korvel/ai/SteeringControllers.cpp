#include <Korvel/ai/SteeringControllers.h>

#include <Korvel/ai/AISettings.h>
#include <Korvel/ai/PathFindingComponent.h>
#include <Korvel/ai/SteeringBehaviourComponent.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/physics/PhysicsScene.h>

#include <CommonUtilities/MathConstants.h>

#include <cmath>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;
        using Vector4f = CommonUtilities::Vector4<float>;

        Vector4f Normalised(const Vector4f& aV)
        {
            const float lengthSqr = aV.LengthSqr();
            return lengthSqr > CommonUtilities::SmallLengthSqr ? aV / std::sqrt(lengthSqr) : Vector4f();
        }

        Vector3f WorldPosition(const Actor& aActor)
        {
            return aActor.HasComponent<TransformComponent>() ? aActor.GetWorldPosition() : Vector3f();
        }

        float MaxSpeed(const Actor& aActor)
        {
            const SteeringBehaviourComponent* steering = SteeringBehaviourComponent::Find(aActor);
            return steering != nullptr ? steering->GetMaxSpeed() : 0.0f;
        }

        Vector4f CurrentVelocity(const Actor& aActor)
        {
            const SteeringBehaviourComponent* steering = SteeringBehaviourComponent::Find(aActor);
            return steering != nullptr ? steering->GetVelocity() : Vector4f();
        }

        Vector4f Difference(const Actor& aActor, const Vector4f& aTarget)
        {
            const Vector3f p = WorldPosition(aActor);
            return aTarget - Vector4f(p.x, p.y, p.z, 1.0f);
        }

        // Rays of the avoidances pass through the actor's own shapes.
        bool CastRay(const Actor& aActor, const Vector3f& aOrigin, const Vector3f& aDirection, float aDistance, uint32_t aMask, RaycastHit& aHit)
        {
            const Scene* scene = aActor.GetScene();
            return scene != nullptr && PhysicsScene::RaycastIgnoring(scene->GetPhysicsScene(), aOrigin, aDirection, aDistance, aHit, aMask, aActor.GetID());
        }

        Vector4f MinusVelocity(const Vector4f& aDesired, const Vector4f& aVelocity, float aFactor)
        {
            return { aDesired.x - aFactor * aVelocity.x, aDesired.y - aFactor * aVelocity.y, aDesired.z - aFactor * aVelocity.z, aDesired.w };
        }
    }

    Vector4f SeekVelocity(const Actor& aActor, const Vector4f& aTarget)
    {
        return Normalised(Difference(aActor, aTarget)) * MaxSpeed(aActor);
    }

    Vector4f ArriveVelocity(const Actor& aActor, const Vector4f& aTarget)
    {
        float radius = 100.0f;
        TryGetActorSetting(aActor, "Movement", "SlowDownRadius", radius);
        const Vector4f difference = Difference(aActor, aTarget);
        const float distanceSqr = difference.LengthSqr();
        if (distanceSqr < 625.0f)
        {
            return {};
        }
        const float maxSpeed = MaxSpeed(aActor);
        const Vector4f direction = Normalised(difference);
        if (distanceSqr >= radius * radius)
        {
            return direction * maxSpeed;
        }
        const SteeringBehaviourComponent* steering = SteeringBehaviourComponent::Find(aActor);
        const Vector4f velocity = CurrentVelocity(aActor);
        const float maxDeceleration = steering != nullptr ? steering->GetMaxDeceleration() : 0.0f;
        // Without a deceleration there is no braking distance to keep.
        const float braking = maxDeceleration > 0.0f ? velocity.LengthSqr() / (2.0f * maxDeceleration) : 0.0f;
        if (distanceSqr < braking * braking)
        {
            return {};
        }
        float speed = maxSpeed * distanceSqr / (radius * radius);
        speed = std::fmax(0.0f, std::fmin(speed, maxSpeed));
        return direction * speed;
    }

    Vector4f ArriveController::Calculate(const Actor& aActor)
    {
        return ArriveVelocity(aActor, myTarget);
    }

    Vector4f ArriveController::GetSteering(const Actor& aActor, const Vector4f& aVelocity)
    {
        if (!myEnabled)
        {
            return {};
        }
        return MinusVelocity(Calculate(aActor), aVelocity, 1.5f);
    }

    Vector4f EdgeAvoidController::Calculate(const Actor& aActor)
    {
        const Vector4f velocity = CurrentVelocity(aActor);
        const Vector3f v(velocity.x, velocity.y, velocity.z);
        if (v.LengthSqr() < 0.0001f || !aActor.HasComponent<TransformComponent>())
        {
            return {};
        }
        const Vector3f forward = aActor.GetLocalMatrix().GetForward();
        const float forwardLength = forward.Length();
        if (!(forwardLength > 0.0f))
        {
            return {};
        }
        const float fx = forward.x / forwardLength;
        const float fz = forward.z / forwardLength;
        const Vector3f p = aActor.GetWorldPosition();
        const Vector3f centre(p.x + 150.0f * fx, p.y, p.z + 150.0f * fz);
        const Vector3f side(fz, 0.0f, -fx);
        const Vector3f down(0.0f, -1.0f, 0.0f);
        RaycastHit hit;
        const bool ahead = CastRay(aActor, centre, down, 500.0f, 33, hit);
        const bool plusSide = CastRay(aActor, centre + side * 100.0f, down, 500.0f, 33, hit);
        const bool minusSide = CastRay(aActor, centre - side * 100.0f, down, 500.0f, 33, hit);
        if (ahead && plusSide && minusSide)
        {
            return { v.x, v.y, v.z, 0.0f };
        }
        float ax = 0.0f;
        float az = 0.0f;
        if (!ahead)
        {
            ax -= fx;
            az -= fz;
        }
        if (!minusSide)
        {
            ax += side.x;
            az += side.z;
        }
        if (!plusSide)
        {
            ax -= side.x;
            az -= side.z;
        }
        const Vector3f away = Vector3f(ax, 0.0f, az).GetNormalized() * MaxSpeed(aActor);
        return { away.x, away.y, away.z, 0.0f };
    }

    Vector4f EdgeAvoidController::GetSteering(const Actor& aActor, const Vector4f& aVelocity)
    {
        if (!myEnabled || Vector3f(aVelocity.x, aVelocity.y, aVelocity.z).LengthSqr() < 10.0f)
        {
            return {};
        }
        const Vector4f desired = Calculate(aActor);
        return { desired.x - aVelocity.x, desired.y - aVelocity.y, desired.z - aVelocity.z, desired.w };
    }

    Vector4f WallAvoidController::Calculate(const Actor& aActor)
    {
        const Vector4f velocity = CurrentVelocity(aActor);
        const Vector3f v(velocity.x, velocity.y, velocity.z);
        if (v.x * v.x + v.z * v.z < 0.01f || !aActor.HasComponent<TransformComponent>())
        {
            return { v.x, v.y, v.z, 0.0f };
        }
        const Vector3f heading = Vector3f(v.x, 0.0f, v.z).GetNormalized();
        const Vector3f origin = aActor.GetWorldPosition();
        const float maxSpeed = MaxSpeed(aActor);
        const Vector3f velocityDirection = v.GetNormalized();
        const float vLength = v.Length();
        struct Feeler
        {
            float degrees;
            float weight;
        };
        constexpr Feeler feelers[] = { { -45.0f, 3.0f }, { -22.0f, 1.5f }, { 0.0f, 1.0f }, { 22.0f, 1.5f }, { 45.0f, 3.0f } };
        Vector3f sum;
        for (const Feeler& feeler : feelers)
        {
            const float angle = feeler.degrees * 0.017453292f;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            const Vector3f ray = Vector3f(heading.x * c + heading.z * s, 0.0f, heading.z * c - heading.x * s).GetNormalized();
            RaycastHit hit;
            if (!CastRay(aActor, origin, ray, 150.0f, 1, hit))
            {
                continue;
            }
            const float strength = (150.0f - hit.distance) / 150.0f;
            Vector3f avoid = -ray * strength * maxSpeed;
            if (avoid.LengthSqr() <= 0.001f)
            {
                continue;
            }
            const float cosine = velocityDirection.Dot(avoid.GetNormalized());
            if (cosine > 0.0f)
            {
                avoid -= v * (2.0f * cosine / vLength);
            }
            sum += avoid * feeler.weight;
        }
        if (sum.LengthSqr() > 0.0001f)
        {
            sum = sum.GetNormalized() * maxSpeed;
        }
        return { sum.x, sum.y, sum.z, 0.0f };
    }

    Vector4f WallAvoidController::GetSteering(const Actor& aActor, const Vector4f& aVelocity)
    {
        if (Vector3f(aVelocity.x, aVelocity.y, aVelocity.z).LengthSqr() < 10.0f)
        {
            return {};
        }
        const Vector4f desired = Calculate(aActor);
        return { desired.x - aVelocity.x, desired.y - aVelocity.y, desired.z - aVelocity.z, desired.w };
    }

    Vector4f PathFollowingController::Calculate(const Actor& aActor)
    {
        const PathFindingComponent* pathFinding = ComponentRef<PathFindingComponent>(aActor).Get();
        if (pathFinding == nullptr || pathFinding->GetPath().empty())
        {
            return {};
        }
        const auto& path = pathFinding->GetPath();
        const std::int32_t count = static_cast<std::int32_t>(path.size());
        // An index left from a longer path that was replaced without a reset
        // starts the new path from its beginning, as a reset would.
        if (myPathIndex < 0 || myPathIndex >= count)
        {
            myPathIndex = 0;
        }
        const CommonUtilities::Vector2<float> point = path[static_cast<std::size_t>(myPathIndex)];
        const Vector3f p = WorldPosition(aActor);
        const Vector4f target(point.x, p.y, point.y, 1.0f);
        const float dx = p.x - point.x;
        const float dz = p.z - point.y;
        if (dx * dx + dz * dz < 100.0f)
        {
            ++myPathIndex;
            if (myPathIndex >= count)
            {
                myPathIndex = count - 1;
                return ArriveVelocity(aActor, target);
            }
        }
        return SeekVelocity(aActor, target);
    }

    Vector4f PathFollowingController::GetSteering(const Actor& aActor, const Vector4f& aVelocity)
    {
        if (!myEnabled)
        {
            return {};
        }
        const Vector4f desired = Calculate(aActor);
        return { desired.x - aVelocity.x, desired.y - aVelocity.y, desired.z - aVelocity.z, desired.w };
    }
}
