/*
 * Flattens an SDL2 event into one PlatformEvent record. The switch sets the type and copies only
 * the fields that kind of event uses, leaving the others at their defaults. Any event kind not
 * listed comes back with type None, so callers can test the type alone.
 */
#include <Korvel/input/PlatformEvent.h>

#include <SDL.h>

namespace Korvel
{
    PlatformEvent TranslateSdlEvent(const SDL_Event& aEvent)
    {
        PlatformEvent e;
        switch (aEvent.type)
        {
        case SDL_QUIT:
            e.type = PlatformEvent::Type::Quit;
            break;
        // Other window events, such as focus or move, leave the type at None.
        case SDL_WINDOWEVENT:
            // SDL2 reports every size change (also those the program makes,
            // such as going fullscreen) as SIZE_CHANGED; RESIZED only
            // follows changes made from outside and would double them.
            if (aEvent.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                e.type = PlatformEvent::Type::WindowResized;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            e.type = aEvent.type == SDL_KEYDOWN ? PlatformEvent::Type::KeyDown : PlatformEvent::Type::KeyUp;
            e.keycode = aEvent.key.keysym.sym;
            // A nonzero repeat marks an auto-repeated press. The window turns such presses into
            // pressed events rather than down events.
            e.repeat = aEvent.key.repeat != 0;
            break;
        case SDL_MOUSEMOTION:
            e.type = PlatformEvent::Type::MouseMotion;
            // Integer positions and relative motions are widened to float here. The window
            // truncates them again when it builds move events.
            e.x = static_cast<float>(aEvent.motion.x);
            e.y = static_cast<float>(aEvent.motion.y);
            e.xRelative = static_cast<float>(aEvent.motion.xrel);
            e.yRelative = static_cast<float>(aEvent.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.type = aEvent.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Type::MouseButtonDown : PlatformEvent::Type::MouseButtonUp;
            // For mouse events this field holds SDL's button number, and for controller events the
            // gamepad button. The type tells which one applies.
            e.button = aEvent.button.button;
            e.x = static_cast<float>(aEvent.button.x);
            e.y = static_cast<float>(aEvent.button.y);
            break;
        case SDL_MOUSEWHEEL:
            e.type = PlatformEvent::Type::MouseWheel;
            // preciseY keeps fractional wheel steps that the integer y field would drop.
            e.wheelY = aEvent.wheel.preciseY;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            e.type = PlatformEvent::Type::GamepadAdded;
            e.device = aEvent.cdevice.which;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            e.type = PlatformEvent::Type::GamepadRemoved;
            e.device = aEvent.cdevice.which;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            e.type = aEvent.type == SDL_CONTROLLERBUTTONDOWN ? PlatformEvent::Type::GamepadButtonDown : PlatformEvent::Type::GamepadButtonUp;
            e.device = aEvent.cbutton.which;
            e.button = aEvent.cbutton.button;
            break;
        case SDL_CONTROLLERAXISMOTION:
            e.type = PlatformEvent::Type::GamepadAxisMotion;
            e.device = aEvent.caxis.which;
            e.axis = aEvent.caxis.axis;
            // This is the raw signed value, copied without normalising. Whoever reads it does any
            // scaling.
            e.axisValue = aEvent.caxis.value;
            break;
        default:
            break;
        }
        return e;
    }
}
