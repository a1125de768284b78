/*
 * Owns the SDL window and turns SDL's event queue into engine events. PollEvents translates each
 * SDL event and lets the Input state process it first. It then sends the matching engine event to
 * the callback. After the queue is drained, it sends a pressed event for each held mouse button.
 * EndFrame picks the cursor for the last-used input source and then ends the input frame. Show,
 * fullscreen and size queries only reach SDL after a successful Create. Destroy, which the
 * destructor also calls, tears down the window and SDL only once.
 */
#include <Korvel/input/Window.h>

#include <Korvel/assets/CursorAsset.h>
#include <Korvel/core/InputEvents.h>
#include <Korvel/input/KeyCodes.h>

#include <SDL.h>

namespace Korvel
{
    namespace
    {
        // Maps SDL's left, right and middle buttons to engine codes 1, 2 and 4, the codes
        // InputMap::BindMouseButton maps back. Other buttons give 252.
        uint8_t MouseButtonToKey(uint32_t aSdlButton)
        {
            switch (aSdlButton)
            {
            case SDL_BUTTON_LEFT: return 1;
            case SDL_BUTTON_RIGHT: return 2;
            case SDL_BUTTON_MIDDLE: return 4;
            default: return 252;
            }
        }
    }

    Window::Window(const WindowSettings& aSettings) : mySettings(aSettings)
    {
        // Registers this window's input as the global instance, then adds the two built-in maps,
        // Gameplay first.
        Input::SetInstance(&myInput);
        myInput.AddInputMap(MakeGameplayInputMap());
        myInput.AddInputMap(MakeUIInputMap());
    }

    Window::~Window()
    {
        Destroy();
    }

    void Window::SetEventCallback(EventCallback aCallback)
    {
        // One copy stays here for the engine events the window builds. The other is moved into the
        // input's own callback.
        myEventCallback = aCallback;
        myInput.SetEventCallback(std::move(aCallback));
    }

    bool Window::Create()
    {
        Uint32 flags;
        switch (mySettings.windowMode)
        {
        // Not maximised: a window manager would stretch a maximised window
        // over the screen, whatever size the configuration asks for.
        case 0: flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI; break;
        // Mode 1 adds a borderless window; mode 0 and any other value get the same decorated
        // window.
        case 1: flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI; break;
        default: flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI; break;
        }
        // The graphics device renders through an OpenGL context on this window.
        flags |= SDL_WINDOW_OPENGL;

        myWindow = SDL_CreateWindow(mySettings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
            mySettings.size.x, mySettings.size.y, flags);
        if (!myWindow)
        {
            return false;
        }
        SDL_SetWindowPosition(myWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        myNativeHandle = myWindow;
        // Caches the drawable size in pixels, which can exceed the requested size when high-DPI is
        // allowed.
        myPixelSize = GetPixelSize();
        return true;
    }

    void Window::Show()
    {
        if (myWindow)
        {
            SDL_ShowWindow(myWindow);
        }
    }

    void Window::SetFullscreen(bool aOn)
    {
        // A repeated call with the same state does nothing. Before Create, only the flag changes
        // and no SDL call is made.
        if (aOn == myFullscreen)
        {
            return;
        }
        myFullscreen = aOn;
        if (myWindow)
        {
            // No display mode is set: desktop (borderless) fullscreen.
            SDL_SetWindowFullscreen(myWindow, aOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
    }

    bool Window::CoversDisplay() const
    {
        if (!myWindow)
        {
            return false;
        }
        const int display = SDL_GetWindowDisplayIndex(myWindow);
        SDL_Rect bounds{};
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
        {
            return false;
        }
        // Compares the configured size, not the window's current size: 1920x1080 on a 1920x1080
        // display is true, and 1600x900 is false.
        return mySettings.size.x >= bounds.w && mySettings.size.y >= bounds.h;
    }

    CommonUtilities::Vector2<int> Window::GetPixelSize() const
    {
        CommonUtilities::Vector2<int> size{ 0, 0 };
        if (myWindow)
        {
            SDL_GetWindowSizeInPixels(myWindow, &size.x, &size.y);
        }
        return size;
    }

    void Window::SetCursor(std::shared_ptr<CursorAsset> aCursor, InputSource aSlot)
    {
        // A null cursor is ignored, so any earlier cursor for that slot stays in place.
        if (!aCursor)
        {
            return;
        }
        myCursors[aSlot] = std::move(aCursor);
    }

    void Window::Send(Event& aEvent)
    {
        if (myEventCallback)
        {
            myEventCallback(aEvent);
        }
    }

    bool Window::PollEvents()
    {
        SDL_Event sdlEvent;
        while (SDL_PollEvent(&sdlEvent))
        {
            // Each event goes through HandleEvent, and a quit stops the loop at once.
            if (!HandleEvent(TranslateSdlEvent(sdlEvent)))
            {
                // Events behind the quit stay queued.
                return false;
            }
        }
        // Held buttons are sent only when no quit was seen during this poll.
        SendHeldButtonEvents();
        return true;
    }

    bool Window::HandleEvent(const PlatformEvent& aEvent)
    {
        using Type = PlatformEvent::Type;
        if (aEvent.type == Type::Quit)
        {
            return false;
        }

        // Input sees every non-quit event, including the types the switch below ignores, before
        // any engine event is sent.
        myInput.ProcessEvent(aEvent);

        switch (aEvent.type)
        {
        case Type::WindowResized:
        {
            myPixelSize = GetPixelSize();
            WindowResizeEvent event(myPixelSize.x, myPixelSize.y);
            Send(event);
            break;
        }
        case Type::KeyDown:
        {
            const uint8_t key = SdlKeycodeToVirtualKey(aEvent.keycode);
            // SDL's repeat flag picks the event: the first press sends KeyDownEvent, and
            // auto-repeats send KeyPressedEvent.
            if (aEvent.repeat)
            {
                KeyPressedEvent event(key);
                Send(event);
            }
            else
            {
                KeyDownEvent event(key);
                Send(event);
            }
            break;
        }
        case Type::KeyUp:
        {
            KeyReleasedEvent event(SdlKeycodeToVirtualKey(aEvent.keycode));
            Send(event);
            break;
        }
        case Type::MouseMotion:
        {
            // Fractions are truncated toward zero, so an x of 10.7 becomes 10.
            MouseMoveEvent event(static_cast<int32_t>(aEvent.x), static_cast<int32_t>(aEvent.y));
            Send(event);
            break;
        }
        case Type::MouseButtonDown:
        {
            // Mouse buttons go out as key events with codes 1, 2 and 4, so layers handle them like
            // keys. Unmapped buttons arrive as 252.
            KeyDownEvent event(MouseButtonToKey(aEvent.button));
            Send(event);
            break;
        }
        case Type::MouseButtonUp:
        {
            KeyReleasedEvent event(MouseButtonToKey(aEvent.button));
            Send(event);
            break;
        }
        default:
            break;
        }
        return true;
    }

    void Window::SendHeldButtonEvents()
    {
        // A held mouse button reports once per frame, unlike keys, which
        // only repeat at SDL's key-repeat rate.
        static constexpr struct { uint32_t sdlButton; uint8_t key; } heldOrder[] = {
            { SDL_BUTTON_LEFT, 1 }, { SDL_BUTTON_RIGHT, 2 }, { SDL_BUTTON_MIDDLE, 4 } };
        for (const auto& button : heldOrder)
        {
            // With left and middle held, two KeyPressedEvents go out each poll, left first.
            if (myInput.IsMouseButtonHeld(button.sdlButton))
            {
                KeyPressedEvent event(button.key);
                Send(event);
            }
        }
    }

    void Window::EndFrame()
    {
        // When no cursor is set for the last input source, the previous cursor stays current.
        auto it = myCursors.find(myInput.GetLastInputSource());
        if (it != myCursors.end())
        {
            myCurrentCursor = it->second;
        }
        // Set every frame; a cursor whose bitmap failed to load has none.
        if (myCurrentCursor && myCurrentCursor->GetCursor())
        {
            SDL_SetCursor(myCurrentCursor->GetCursor());
        }
        myInput.EndFrame();
    }

    void Window::Destroy()
    {
        // Both an explicit call and the destructor reach this point, so the flag makes the second
        // call return early and SDL_Quit runs once per window.
        if (myDestroyed)
        {
            return;
        }
        myDestroyed = true;
        if (myWindow)
        {
            SDL_HideWindow(myWindow);
            SDL_DestroyWindow(myWindow);
        }
        myWindow = nullptr;
        myNativeHandle = nullptr;
        SDL_Quit();
        myCurrentCursor.reset();
        myCursors.clear();
    }

    void SetCursorVisible(bool aShow)
    {
        SDL_ShowCursor(aShow ? SDL_ENABLE : SDL_DISABLE);
    }

    void SetRelativeMouseMode(bool aOn)
    {
        SDL_SetRelativeMouseMode(aOn ? SDL_TRUE : SDL_FALSE);
    }
}
