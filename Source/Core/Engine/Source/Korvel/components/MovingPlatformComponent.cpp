/*
 * Moves a platform back and forth between two poses and reports how far it carried its riders.
 * Deserialize takes the pose the level already gave the actor as the start and reads the
 * properties. OnStart adds the countdown text for gated platforms and subscribes to the
 * transform's change callbacks. Each Update, through UpdateIn, advances a cycle of moving and
 * waiting and writes the actor's position and rotation. Every resulting transform change reaches
 * OnTransformChanged, which accumulates this frame's displacements, and PostUpdate zeroes them.
 * The displacement getters therefore hold the motion since the last PostUpdate.
 */
#include <Korvel/components/MovingPlatformComponent.h>

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/components/CameraComponent.h>
#include <Korvel/components/LevelProperties.h>
#include <Korvel/components/PlayerActorQuery.h>
#include <Korvel/components/TriggerComponents.h>
#include <Korvel/core/Application.h>
#include <Korvel/core/EngineGlobals.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/ui/TextComponent.h>
#include <Korvel/ui/UITextComponent.h>

#include <CommonUtilities/MathConstants.h>
#include <CommonUtilities/TransformMath.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
    namespace
    {
        using Vector3f = CommonUtilities::Vector3<float>;
        constexpr const char* theComponentName = "Moving platform";
        // When no countdown is running, the text is parked far off screen rather than removed, and
        // it is shown again by moving it.
        constexpr float theTextParkX = -20000.0f;
        constexpr float theTextParkY = 650.0f;
        // The countdown is laid out as canvas texts are and scales with the
        // output as "Timer_Canvas" does: its digits centred on the canvas's
        // plate, 0.92 of the screen across and 0.045 of it up from the bottom.
        constexpr float theCountdownX = 0.92f * UITextComponent::LayoutWidth;
        constexpr float theCountdownY = (1.0f - 0.045f) * UITextComponent::LayoutHeight;
        // Converts degrees to radians, since "RotateTo" is given in degrees.
        constexpr float theDegrees = CommonUtilities::Pi<float> / 180.0f;

        // The platform is found anew through its actor's scene instead of being held as a pointer.
        // It is null without a scene or when the component is gone.
        MovingPlatformComponent* FindPlatform(const Actor& aActor)
        {
            return aActor.GetScene() != nullptr ? aActor.GetScene()->GetPool<MovingPlatformComponent>().Find(aActor.GetID()) : nullptr;
        }

        template <typename T>
        T* FindOn(const Actor& aActor)
        {
            return aActor.GetScene() != nullptr ? aActor.GetScene()->GetPool<T>().Find(aActor.GetID()) : nullptr;
        }

        // The whole seconds the countdown shows. A file may ask for any wait:
        // one past what an int holds shows the largest, rather than
        // converting a float that does not fit (undefined).
        int CountdownSeconds(float aTimer)
        {
            constexpr float largest = 2147483520.0f; // the largest float below 2^31
            // Floor means 2.7 shows 2, so the display reads 0 during the last second. NaN shows 0.
            const float seconds = std::floor(aTimer);
            return std::isnan(seconds) ? 0 : static_cast<int>(std::clamp(seconds, -largest, largest));
        }

        CommonUtilities::Quaternion<float> RotationOf(const CommonUtilities::Matrix4x4<float>& aMatrix)
        {
            // The axes are normalised so that any scale in the matrix does not leak into the
            // rotation.
            return CommonUtilities::QuaternionFromAxes(aMatrix.GetRight().GetNormalized(), aMatrix.GetUp().GetNormalized(),
                                                       aMatrix.GetForward().GetNormalized());
        }
    }

    MovingPlatformComponent::Vector3f MovingPlatformComponent::ToSetterEuler(const CommonUtilities::Quaternion<float>& aRotation)
    {
        // The setters build Z, then X, then Y: as rows, Rz * Rx * Ry, whose
        // third row is (cos x sin y, -sin x, cos x cos y).
        const CommonUtilities::Matrix4x4<float> m = aRotation.GetNormalized().ToMatrix();
        // Rounding can push the matrix entry just past ±1, which would make asin return NaN. With
        // no rotation, sinX is 0 and both atan2 calls give 0, so the result is (0, 0, 0).
        const float sinX = std::clamp(-m(2, 1), -1.0f, 1.0f);
        const float x = std::asin(sinX);
        // Near ±90° about X, cos x is nearly 0, so the third row no longer separates Y from Z.
        if (std::abs(sinX) < 0.9999f)
        {
            return { x, std::atan2(m(2, 0), m(2, 2)), std::atan2(m(0, 1), m(1, 1)) };
        }
        // Looking straight up or down: the turn about Z folds into Y.
        return { x, std::atan2(-m(0, 2), m(0, 0)), 0.0f };
    }

    void MovingPlatformComponent::Deserialize(const JsonValue& aEntry, const Matrix4x4f& /*aTransform*/)
    {
        // The start pose comes from the transform the actor already has, so the actor must be
        // placed before this runs; aTransform is not used.
        TransformComponent* transform = GetActor().GetTransform();
        myStartPosition = transform->GetWorldPosition();
        myStartRotation = ToSetterEuler(transform->GetWorldRotation());
        myTargetRotation = {};
        LevelProperties::ForEach(aEntry, [this](std::string_view aName, const JsonValue* aValue) {
            Vector3f vector;
            if (aName == "EndPoint")
            {
                if (LevelProperties::ReadVector(aValue, vector, theComponentName, aName))
                {
                    // "EndPoint" is an offset from the start. A start of (100, 0, 0) with
                    // {"x":0,"y":50,"z":0} reads as (50, 0, 0) and ends at (150, 0, 0).
                    myEndPosition = myStartPosition + vector;
                }
            }
            else if (aName == "TimeWait")
            {
                if (LevelProperties::ReadNumber(aValue, myWaitTime, theComponentName, aName))
                {
                    // The wait timer starts full, so the first stop lasts the whole wait.
                    myWaitTimer = myWaitTime;
                }
            }
            else if (aName == "RotateTo")
            {
                if (LevelProperties::ReadVector(aValue, vector, theComponentName, aName))
                {
                    // "RotateTo" is added to the start rotation. For example, 90 on the editor's
                    // "z" raises the engine Y angle by π/2.
                    myTargetRotation = myStartRotation + vector * theDegrees;
                }
            }
            else if (aName == "TimeToPos")
            {
                LevelProperties::ReadNumber(aValue, myTimeToPosition, theComponentName, aName);
            }
            else if (aName == "ShakeWhenMove")
            {
                // Any value other than JSON true clears the flag.
                myShakeWhenMoving = LevelProperties::IsTrue(aValue);
            }
            else if (aName == "SoundDistance")
            {
                LevelProperties::ReadNumber(aValue, mySoundDistance, theComponentName, aName);
            }
            else if (aName == "CameraShakeMagnitude")
            {
                LevelProperties::ReadNumber(aValue, myCameraShakeMagnitude, theComponentName, aName);
            }
            else if (aName == "SoundFirst")
            {
                LevelProperties::ReadString(aValue, mySoundFirst, theComponentName, aName);
            }
            else if (aName == "SoundSecond")
            {
                LevelProperties::ReadString(aValue, mySoundSecond, theComponentName, aName);
            }
        });
    }

    void MovingPlatformComponent::OnStart()
    {
        const Actor owner = GetActor();
        if (owner.HasComponent<InteracteeComponent>())
        {
            // A platform is gated only if the interactee already exists when the scene starts.
            myIsGated = true;
            TextComponent* text = owner.AddComponent<TextComponent>(fmt::format("moving: {}", owner.GetID()));
            TextMesh& mesh = text->GetText();
            mesh.SetLayoutSize({ UITextComponent::LayoutWidth, UITextComponent::LayoutHeight });
            mesh.SetAnchor({ 0.5f, 0.5f });
            mesh.SetPosition(theTextParkX, theTextParkY);
            mesh.SetText("1");
            mesh.SetSize(45.0f);
            mesh.SetColor({ 0.0f, 0.0f, 0.0f, 1.0f });
            mesh.SetFont("MagnificentSerif");
        }
        // A second start of the scene must not carry the riders twice.
        MovingPlatformComponent* self = FindPlatform(owner);
        // A zero ID means no subscription yet, so each platform subscribes at most once.
        if (self != nullptr && owner.HasComponent<TransformComponent>() && self->myCallbackID == 0)
        {
            TransformComponent* transform = owner.GetTransform();
            // Seeding the last matrix makes the first callback measure from the current pose, not
            // from a default matrix.
            self->myLastWorldMatrix = transform->GetWorldMatrix();
            // The lambda captures the actor by value and looks the platform up on each call, so
            // after the component is gone a change does nothing.
            self->myCallbackID = transform->GetCallbacks().Add([owner](CommonUtilities::Matrix4x4<float> aWorld) {
                if (MovingPlatformComponent* platform = FindPlatform(owner))
                {
                    platform->OnTransformChanged(aWorld);
                }
            });
        }
    }

    void MovingPlatformComponent::PostUpdate(float /*aDeltaTime*/)
    {
        // Clearing after the frame lets every transform change within one frame (position, then
        // rotation) add to the same totals.
        myRotationDisplacement = {};
        myTranslationDisplacement = {};
    }

    void MovingPlatformComponent::Update(float aDeltaTime)
    {
        Application* application = Application::Get();
        // Without an application there is no layer stack: the countdown text still updates, but no
        // canvas is pushed.
        UpdateIn(application != nullptr ? &application->GetLayerStack() : nullptr, aDeltaTime);
    }

    void MovingPlatformComponent::PlaceAt(const Vector3f& aPosition, const Vector3f& aRotation)
    {
        const Actor& owner = GetActor();
        owner.SetWorldPosition(aPosition);
        owner.SetWorldRotationEuler(aRotation);
    }

    void MovingPlatformComponent::UpdateIn(LayerStack* aStack, float aDeltaTime)
    {
        // Components may be added below (a text, a shake): keep the actor, not this.
        const Actor owner = GetActor();
        // A platform whose end equals its start neither moves nor turns.
        if (owner.GetScene() == nullptr || !owner.HasComponent<TransformComponent>() || myEndPosition == myStartPosition)
        {
            return;
        }

        InteracteeComponent* interactee = FindOn<InteracteeComponent>(owner);
        if (myIsGated && interactee != nullptr)
        {
            if (!interactee->IsTriggered())
            {
                // While untriggered, the platform is held at the start and its cycle is reset, so
                // each trigger begins a fresh forward leg.
                PlaceAt(myStartPosition, myStartRotation);
                myElapsed = 0.0f;
                myWaitTimer = myWaitTime;
                myIsMovingForward = true;
                return;
            }
            myIsOneTime = interactee->myIsOneTime;
        }

        // With no positive travel time, it snaps to the end of its current direction. Elapsed time
        // never advances here, so it never turns back.
        if (myTimeToPosition <= 0.0f)
        {
            if (myIsMovingForward)
            {
                PlaceAt(myEndPosition, myTargetRotation);
            }
            else
            {
                PlaceAt(myStartPosition, myStartRotation);
            }
            return;
        }

        // The test is strictly greater. With TimeToPos 2 and steps of 0.5, progress reaches 1 at
        // elapsed 2.0, the next frame (2.5) still sits at the end, and only the frame after that
        // flips direction.
        if (myElapsed > myTimeToPosition)
        {
            // A one-time platform stops for good once its forward leg ends. The check runs before
            // the flip, so it stays "moving forward" at the end.
            if (myIsMovingForward && myIsOneTime)
            {
                return;
            }
            myElapsed = 0.0f;
            myIsMovingForward = !myIsMovingForward;
            // Any positive wait pauses the platform.
            myIsWaiting = myWaitTime > 0.0f;
        }

        if (myIsWaiting)
        {
            if (interactee != nullptr)
            {
                UpdateCountdown(aStack);
            }
            // Riders are not carried while the platform waits. On the frame the wait runs out,
            // movement resumes in that same frame.
            myRotationDisplacement = {};
            myTranslationDisplacement = {};
            myWaitTimer -= aDeltaTime;
            if (myWaitTimer >= 0.0f)
            {
                return;
            }
            myWaitTimer = myWaitTime;
            myIsWaiting = false;
        }

        myElapsed += aDeltaTime;

        if (myShakeWhenMoving)
        {
            const Actor camera = GetMainCameraActor();
            if (CameraComponent* cameraComponent = camera.IsValid() ? FindOn<CameraComponent>(camera) : nullptr)
            {
                // One short shake per moving frame, so about ten overlap.
                const float m = myCameraShakeMagnitude;
                cameraComponent->AddShake({ m, 0.05f * m, m, 10.0f * aDeltaTime, 0.005f * m, 0.005f * m });
            }
        }

        // The clamp keeps an elapsed time past the leg from carrying the platform beyond its end.
        const float progress = std::clamp(myElapsed / myTimeToPosition, 0.0f, 1.0f);

        const std::string& sound = myIsMovingForward ? mySoundFirst : mySoundSecond;
        const Vector3f soundPosition = owner.GetWorldPosition();
        const int index = static_cast<int>(owner.GetID());
        // The event call is made only during the first tenth of each leg (the first 0.5 s when
        // TimeToPos is 5), while the SFX call runs on every moving frame. Both use the actor's ID
        // as the index.
        if (progress < 0.1f)
        {
            AudioManager::Get().PlayEventInstanceAtLocation(sound, index, soundPosition, mySoundDistance);
        }
        AudioManager::Get().PlaySFXInstanceAtLocation(sound, index, soundPosition, mySoundDistance);

        const Vector3f position = myIsMovingForward ? myStartPosition + (myEndPosition - myStartPosition) * progress
                                                    : myEndPosition + (myStartPosition - myEndPosition) * progress;
        owner.SetWorldPosition(position);

        // The rotation is written only when the two Euler triples differ by at least 0.1 squared,
        // about 0.32 rad. Smaller turns are left alone.
        if ((myTargetRotation - myStartRotation).LengthSqr() >= 0.1f)
        {
            const Vector3f rotation = myIsMovingForward ? myStartRotation + (myTargetRotation - myStartRotation) * progress
                                                        : myTargetRotation + (myStartRotation - myTargetRotation) * progress;
            owner.GetTransform()->SetLocalRotationEuler(rotation);
        }
    }

    Layer* MovingPlatformComponent::GetCountdownLayer() const
    {
        return myCountdown.Get();
    }

    void MovingPlatformComponent::UpdateCountdown(LayerStack* aStack)
    {
        const Actor owner = GetActor();
        if (TextComponent* text = FindOn<TextComponent>(owner))
        {
            // The text shows the floor of the remaining wait.
            text->GetText().SetText(std::to_string(CountdownSeconds(myWaitTimer)));
            if (!myIsCountdownShown)
            {
                std::shared_ptr<CanvasAsset> canvas = AssetManager::Get()->GetAsset<CanvasAsset>("Timer_Canvas");
                if (!canvas)
                {
                    fmt::print("{}: the countdown canvas \"Timer_Canvas\" is missing\n", theComponentName);
                }
                else if (aStack != nullptr)
                {
                    // No pointer to the layer is kept: Clear Layers or a level
                    // change may remove it first, and the handle then says so.
                    myCountdown.Push(*aStack, std::move(canvas));
                }
                // The flag is set even when the canvas is missing or there is no stack, so the
                // message prints once per showing and no push is retried.
                myIsCountdownShown = true;
            }
            text->GetText().SetPosition(theCountdownX, theCountdownY);
        }

        InteracteeComponent* interactee = FindOn<InteracteeComponent>(owner);
        // Re-arming happens only within 1 unit of the start (squared length below 1), that is,
        // during the stop at the start end. Clearing the trigger makes the next frame hold the
        // platform at its start again.
        if (interactee != nullptr && interactee->myIsReinteractable && (owner.GetWorldPosition() - myStartPosition).LengthSqr() < 1.0f)
        {
            interactee->myIsTriggered = false;
            myWaitTimer = myWaitTime;
            myIsWaiting = false;
            if (TextComponent* text = FindOn<TextComponent>(owner))
            {
                text->GetText().SetPosition(theTextParkX, theTextParkY);
                text->GetText().SetText("1");
            }
            myCountdown.Release();
            myIsCountdownShown = false;
        }
    }

    void MovingPlatformComponent::OnTransformChanged(const Matrix4x4f& aWorld)
    {
        const Vector3f translation = aWorld.GetTranslation();
        myTranslationDisplacement += translation - myLastWorldMatrix.GetTranslation();
        // Only horizontal motion is reported; vertical carry is dropped.
        myTranslationDisplacement.y = 0.0f;

        const Actor player = FindPlayerActor();
        if (player.IsValid() && player.HasComponent<TransformComponent>())
        {
            // The turn is the change in rotation since the last matrix, applied to the player's
            // offset from the platform's new position. A 90° turn about the up axis moves an
            // offset of length 1 to a perpendicular one, a displacement of length √2.
            const CommonUtilities::Quaternion<float> turn = RotationOf(aWorld) * RotationOf(myLastWorldMatrix).GetInverse();
            const Vector3f offset = player.GetWorldPosition() - translation;
            myRotationDisplacement += turn.RotateVector(offset) - offset;
        }
        // The matrix is updated even when no player is found, so the next change measures only its
        // own step.
        myLastWorldMatrix = aWorld;
    }
}
