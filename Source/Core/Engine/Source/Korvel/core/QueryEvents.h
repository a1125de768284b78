#pragma once
#include <Korvel/core/Event.h>
#include <Korvel/ecs/Actor.h>

#include <string>

namespace Korvel
{
    class Camera;

    // Asks the scene layers for an actor by name. A layer that knows the name
    // writes the actor and marks the event handled; one that does not writes
    // the null actor and lets the event go on down.
    struct GetActorEvent : EventBase<GetActorEvent>
    {
        explicit GetActorEvent(std::string aName) : name(std::move(aName)) {}
        std::string ToString() const override { return "Get Actor: " + name; }
        std::string name;
        Actor actor;
    };

    // Asks the layers for the active camera: a layer that owns it copies its
    // camera into the one the event points at and marks the event handled.
    struct GetCameraEvent : EventBase<GetCameraEvent>
    {
        explicit GetCameraEvent(Camera* aCamera) : camera(aCamera) {}
        std::string ToString() const override { return "Get Active Camera"; }
        Camera* camera;
    };
}
