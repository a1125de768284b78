/*
 * Applies an actor's shakes to its transform. AddShake queues a new shake, and Update evaluates
 * all of them each frame and writes the summed offsets on top of a pose saved when the shaking
 * began. When the last shake ends, the saved pose is written back and forgotten, so the next shake
 * saves a fresh one.
 */
#include <Korvel/components/ShakeComponent.h>

#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>

#include <cmath>

namespace Korvel
{
    namespace
    {
        // Rotation about X, then Y, then Z by the half angles of aAngles (radians).
        CommonUtilities::Quaternion<float> ShakeRotation(const CommonUtilities::Vector3<float>& aAngles)
        {
            const float cx = std::cos(aAngles.x * 0.5f);
            const float sx = std::sin(aAngles.x * 0.5f);
            const float cy = std::cos(aAngles.y * 0.5f);
            const float sy = std::sin(aAngles.y * 0.5f);
            const float cz = std::cos(aAngles.z * 0.5f);
            const float sz = std::sin(aAngles.z * 0.5f);
            // Each axis angle is halved because a unit quaternion stores a rotation of angle a
            // through cos(a/2) and sin(a/2).
            return { cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz };
        }
    }

    void ShakeComponent::AddShake(const ShakeParams& aParams)
    {
        myShakes.push_back(MakeShakeInstance(aParams));
    }

    void ShakeComponent::EvaluateShakes(float aDeltaTime)
    {
        Korvel::EvaluateShakes(myShakes, aDeltaTime, myPositionOffset, myRotationOffset);
    }

    void ShakeComponent::Update(float aDeltaTime)
    {
        if (myShakes.empty() && !myRestSaved)
        {
            return;
        }
        TransformComponent* transform = GetActor().GetTransform();
        if (!myShakes.empty())
        {
            // The pose is saved once per burst, so offsets are added to a fixed pose instead of
            // accumulating from frame to frame.
            if (!myRestSaved)
            {
                myRestPosition = transform->GetLocalPosition();
                myRestRotation = transform->GetLocalRotation();
                myRestSaved = true;
            }
            EvaluateShakes(aDeltaTime);
            transform->SetLocalPosition(myRestPosition + myPositionOffset);
            // The shake rotation is composed with the saved rest rotation rather than with the
            // previous frame's result.
            transform->SetLocalRotation(myRestRotation * ShakeRotation(myRotationOffset));
        }
        // Also in the frame whose evaluation ended the last shake.
        if (myShakes.empty())
        {
            transform->SetLocalPosition(myRestPosition);
            transform->SetLocalRotation(myRestRotation);
            myRestSaved = false;
        }
    }
}
