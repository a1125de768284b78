#pragma once
#include <Korvel/core/Event.h>

namespace Korvel
{
    struct Camera;

    // Asks the layers for the active camera: a layer that owns it copies its
    // camera into the one the event points at and marks the event handled.
    struct GetCameraEvent : EventBase<GetCameraEvent>
    {
        explicit GetCameraEvent(Camera* aCamera) : camera(aCamera) {}
        std::string ToString() const override { return "Get Active Camera"; }
        Camera* camera;
    };
}
