#pragma once
#include <Korvel/components/Shake.h>
#include <Korvel/ecs/Component.h>

#include <CommonUtilities/Quaternion.h>
#include <CommonUtilities/Vector3.h>

#include <vector>

namespace Korvel
{
    // Shakes its actor's local transform around a rest pose: the first shake
    // saves the pose, the frame after the last one ends restores it exactly.
    // While shakes run, other changes of the local position and rotation are
    // overwritten. Rotation amplitudes are radians.
    class ShakeComponent : public Component
    {
    public:
        void Update(float aDeltaTime) override;

        void AddShake(const ShakeParams& aParams);
        void EvaluateShakes(float aDeltaTime);

        const std::vector<ShakeInstance>& GetShakes() const { return myShakes; }
        const CommonUtilities::Vector3<float>& GetPositionOffset() const { return myPositionOffset; }
        const CommonUtilities::Vector3<float>& GetRotationOffset() const { return myRotationOffset; }
        bool IsRestSaved() const { return myRestSaved; }

    private:
        std::vector<ShakeInstance> myShakes;
        CommonUtilities::Vector3<float> myPositionOffset;
        CommonUtilities::Vector3<float> myRotationOffset;
        CommonUtilities::Vector3<float> myRestPosition;
        CommonUtilities::Quaternion<float> myRestRotation;
        bool myRestSaved = false;
    };
}
