#pragma once
// Small components of the test levels (gyms).
#include <Korvel/ecs/Component.h>

#include <string>

namespace Korvel
{
    // "BP_VFXGymComponent_C": shows one named particle effect on its actor,
    // blinking it: after the delay it is dark for "OffTime" + "OnTime", then
    // shows for "OffTime" and pauses for "OnTime" in turn ("OffTime" of 0.1
    // or less shows it all the time). With an interactee on the actor (and
    // "Constant" clear) it stays dark until the interactee is triggered.
    class VFXGymComponent : public Component
    {
    public:
        void OnStart() override;
        void Update(float aDeltaTime) override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        std::string myEffectName;
        float myTimer = 0.0f;
        float myOnTime = 0.0f;
        float myOffTime = 0.0f;
        float myDelayTime = 0.0f;
        bool myIsDelaying = false;
        bool myIsInOffPhase = false;
        bool myIsConstant = false;
    };

    // "BP_AnimationGymComponent_C": plays one animation of the actor's
    // animated mesh, looping.
    class AnimationGymComponent : public Component
    {
    public:
        void OnStart() override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        std::string myAnimationName;
    };

    // "BP_SoundComponent_C": a sound radius ("Radie") and a countdown that
    // reloads with "TimeToNext" whenever it runs out. It plays nothing itself.
    class AudioComponent : public Component
    {
    public:
        void OnCreate() override;
        void Update(float aDeltaTime) override;
        void Deserialize(const JsonValue& aEntry, const CommonUtilities::Matrix4x4<float>& aTransform) override;

        float myRadius = 0.0f;
        float myTimeToNext = 0.0f;
        float myCountdown = 0.0f;
    };
}
