#pragma once
#include <Korvel/ecs/Actor.h>

#include <string_view>

namespace Korvel
{
    class Application;
    class Window;
    class Camera;

    // Process-wide accessors over the engine-global application.
    float GetDeltaTime();
    double GetTotalTime();
    Window* GetWindow();
    Camera* GetActiveCamera();
    // The actor the topmost scene layer that knows the name answers with, or
    // the null actor.
    Actor GetActorByName(std::string_view aName);

    // The level's camera actor. Written by a level loader thread and read on
    // the main thread, so copies in and out are guarded.
    Actor GetMainCameraActor();
    void SetMainCameraActor(Actor aActor);

    // Stores the application and its actor registry as the engine-global ones.
    void SetEngineGlobals(Application* aApplication);
}
