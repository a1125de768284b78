#include <Korvel/input/Window.h>

#include <SDL.h>

namespace Korvel
{
    std::shared_ptr<InputMap> MakeGameplayInputMap()
    {
        auto map = std::make_shared<InputMap>("Gameplay");
        map->BindKeyAxis("MoveForward", 'W', 'S');
        map->BindGamepadAxis("MoveForward", SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
        map->BindKeyAxis("MoveRight", 'D', 'A');
        map->BindGamepadAxis("MoveRight", SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
        map->BindGamepadAxis("LookRight", SDL_CONTROLLER_AXIS_RIGHTX, 1.0f);
        map->BindGamepadAxis("LookUp", SDL_CONTROLLER_AXIS_RIGHTY, 1.0f);
        map->BindKey("Jump", 32, 1.0f);
        map->BindGamepadButton("Jump", SDL_CONTROLLER_BUTTON_A, 1.0f);
        map->BindKey("Dash", 17, 1.0f);
        map->BindGamepadButton("Dash", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1.0f);
        map->BindGamepadAxis("Dash", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
        map->BindKey("Charge", 16, 1.0f);
        map->BindGamepadButton("Charge", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1.0f);
        map->BindGamepadAxis("Charge", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f);
        map->BindMouseButton("Aim", 2, 1.0f);
        map->BindGamepadButton("Aim", SDL_CONTROLLER_BUTTON_GUIDE, 1.0f);
        map->BindKey("Pause", 27, 1.0f);
        map->BindGamepadButton("Pause", SDL_CONTROLLER_BUTTON_START, 1.0f);
        return map;
    }

    std::shared_ptr<InputMap> MakeUIInputMap()
    {
        auto map = std::make_shared<InputMap>("UI");
        map->BindKeyAxis("UI Up", 'W', 'S');
        map->BindKeyAxis("UI Up", 38, 40);
        map->BindGamepadButton("UI Up", SDL_CONTROLLER_BUTTON_DPAD_UP, 1.0f);
        map->BindGamepadAxis("UI Up", SDL_CONTROLLER_AXIS_LEFTY, -1.0f);
        map->BindKeyAxis("UI Down", 'S', 'W');
        map->BindKeyAxis("UI Down", 40, 38);
        map->BindGamepadButton("UI Down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1.0f);
        map->BindGamepadAxis("UI Down", SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
        map->BindKeyAxis("UI Right", 'D', 'A');
        map->BindKeyAxis("UI Right", 39, 37);
        map->BindGamepadButton("UI Right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1.0f);
        map->BindGamepadAxis("UI Right", SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
        map->BindKeyAxis("UI Left", 'A', 'D');
        map->BindKeyAxis("UI Left", 37, 39);
        map->BindGamepadButton("UI Left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1.0f);
        map->BindGamepadAxis("UI Left", SDL_CONTROLLER_AXIS_LEFTX, -1.0f);
        map->BindKey("UI Confirm", 13, 1.0f);
        map->BindKey("UI Confirm", 32, 1.0f);
        map->BindGamepadButton("UI Confirm", SDL_CONTROLLER_BUTTON_A, 1.0f);
        map->BindKey("UI Back", 27, 1.0f);
        map->BindGamepadButton("UI Back", SDL_CONTROLLER_BUTTON_B, 1.0f);
        return map;
    }
}
