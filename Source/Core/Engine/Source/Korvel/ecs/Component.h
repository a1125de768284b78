#pragma once

#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Actor.h>

#include <CommonUtilities/Matrix4x4.h>
#include <CommonUtilities/Vector3.h>

namespace Korvel
{
    // Base of every component. Pools store components by value and call these
    // hooks: OnCreate right after the owner is set, OnStart at the scene's
    // start (or at once when it has started), Update/PostUpdate/LateUpdate
    // every frame while active.
    class Component
    {
    public:
        Component() = default;
        Component(const Component&) = default;
        Component(Component&&) = default;
        Component& operator=(const Component&) = default;
        Component& operator=(Component&&) = default;
        virtual ~Component() = default;

        virtual void Update(float /*aDeltaTime*/) {}
        virtual void LateUpdate(float /*aDeltaTime*/) {}
        virtual void PostUpdate(float /*aDeltaTime*/) {}
        virtual void OnCreate() {}
        virtual void OnStart() {}
        virtual bool IsActive() const { return myIsActive; }
        virtual void Activate() { myIsActive = true; }
        virtual void Deactivate() { myIsActive = false; }
        // The level loader hands each component its entry and the actor's matrix.
        virtual void Deserialize(const JsonValue& /*aEntry*/, const CommonUtilities::Matrix4x4<float>& /*aTransform*/) {}
        virtual void LoadLevelSettings(const JsonDocument& /*aSettings*/) {}
        virtual const char* GetName() const { return "Component"; }
        // Display colour, three values 0 to 255.
        virtual CommonUtilities::Vector3<int> GetColor() const { return { 60, 160, 255 }; }

        const Actor& GetActor() const { return myActor; }
        void SetActor(const Actor& aActor) { myActor = aActor; }

    private:
        bool myIsActive = true;
        Actor myActor;
    };
}
