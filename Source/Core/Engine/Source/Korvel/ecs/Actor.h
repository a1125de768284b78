#pragma once

#include <Korvel/ecs/EcsTypes.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

namespace Korvel
{
    class Scene;
    class TransformComponent;
    class UIButtonComponent;
    class UIConditionalSpriteComponent;
    class UISliderComponent;
    class UISpriteComponent;
    class UITextComponent;

    // A value handle {id, scene}: an actor has no behaviour of its own, only
    // the components attached to it. The null actor is {-1, no scene}.
    class Actor
    {
    public:
        constexpr Actor() = default;
        constexpr Actor(ActorID aID, Scene* aScene) : myID(aID), myScene(aScene) {}

        constexpr bool operator==(const Actor&) const = default;

        // Allocated in the process registry and owned by this handle's scene.
        bool IsValid() const;
        void Activate() const;
        void Deactivate() const;

        constexpr ActorID GetID() const { return myID; }
        constexpr Scene* GetScene() const { return myScene; }
        void SetScene(Scene* aScene) { myScene = aScene; }

        // Typed component access; defined with Scene (include Korvel/ecs/Scene.h).
        // Constructor arguments, if any, go to a new component; an actor that
        // already has a T keeps it as it is.
        template <typename T, typename... Args> T* AddComponent(Args&&... aArgs) const;
        template <typename T> T* GetComponent() const;
        template <typename T> bool HasComponent() const;
        template <typename T> T* GetOrAddComponent() const;

        // Canvas element components; defined with the UI (Korvel/ui/UIElements.h).
        UISpriteComponent* AddUISprite() const;
        // Takes its first hit box from a sprite already on the actor.
        UIButtonComponent* AddUIButton() const;
        // Its text mesh is named "<actor name> text".
        UITextComponent* AddUIText() const;
        UISliderComponent* AddUISlider() const;
        UIConditionalSpriteComponent* AddUIConditionalSprite() const;

        // Placement through the actor's TransformComponent; these throw like
        // GetComponent when the actor has no scene or no transform.
        TransformComponent* GetTransform() const;
        CommonUtilities::Vector3<float> GetWorldPosition() const;
        const CommonUtilities::Matrix4x4<float>& GetLocalMatrix() const;
        const CommonUtilities::Matrix4x4<float>& GetWorldMatrix() const;
        void SetWorldPosition(const CommonUtilities::Vector3<float>& aPosition) const;
        void SetWorldRotationEuler(const CommonUtilities::Vector3<float>& aAngles) const;

    private:
        // The throws of typed access, out of line so that the access inlines.
        [[noreturn]] static void ThrowNotInScene();
        [[noreturn]] static void ThrowMissingComponent();

        ActorID myID = InvalidActorID;
        Scene* myScene = nullptr;
    };
}
