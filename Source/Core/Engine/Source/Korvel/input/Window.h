#pragma once
#include <Korvel/core/Event.h>
#include <Korvel/input/Input.h>

#include <CommonUtilities/Vector2.h>

#include <memory>
#include <string>
#include <unordered_map>

struct SDL_Window;

namespace Korvel
{
    class CursorAsset;

    struct WindowSettings
    {
        std::string title;
        CommonUtilities::Vector2<int> resolution{ 1920, 1080 };
        CommonUtilities::Vector2<int> size{ 1920, 1080 };
        int windowMode = 0;
        bool vsync = true;
    };

    // The process's one SDL window with its input state and cursors. SDL must
    // be initialised (video, game controller, events) before construction.
    // Main thread only.
    class Window
    {
    public:
        explicit Window(const WindowSettings& aSettings);
        ~Window();
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        // Where the engine events built here go (the application's OnEvent).
        void SetEventCallback(EventCallback aCallback);

        bool Create();
        void Show();
        void SetFullscreen(bool aOn);
        bool IsFullscreen() const { return myFullscreen; }
        // Whether the configured size is at least the size of the display the
        // window is on (false before Create or when SDL cannot tell).
        bool CoversDisplay() const;
        CommonUtilities::Vector2<int> GetPixelSize() const;
        // The SDL window the graphics device builds its context on; null
        // before Create.
        void* GetNativeHandle() const { return myNativeHandle; }
        SDL_Window* GetSdlWindow() const { return myWindow; }

        void SetCursor(std::shared_ptr<CursorAsset> aCursor, InputSource aSlot);
        const std::shared_ptr<CursorAsset>& GetCurrentCursor() const { return myCurrentCursor; }

        // Drains SDL's queue; false when a quit was requested.
        bool PollEvents();
        // One event as PollEvents handles it; false for a quit. PollEvents
        // uses it for every SDL event; it also takes events whose mouse
        // coordinates carry fractions.
        bool HandleEvent(const PlatformEvent& aEvent);
        void EndFrame();
        void Destroy();

        Input& GetInput() { return myInput; }
        const WindowSettings& GetSettings() const { return mySettings; }

    private:
        void Send(Event& aEvent);
        void SendHeldButtonEvents();

        WindowSettings mySettings;
        Input myInput;
        SDL_Window* myWindow = nullptr;
        std::unordered_map<InputSource, std::shared_ptr<CursorAsset>> myCursors;
        std::shared_ptr<CursorAsset> myCurrentCursor;
        void* myNativeHandle = nullptr;
        CommonUtilities::Vector2<int> myPixelSize{};
        bool myFullscreen = false;
        bool myDestroyed = false;
        EventCallback myEventCallback;
    };

    // Shows or hides the mouse cursor.
    void SetCursorVisible(bool aShow);
    // Relative mouse mode: the cursor is hidden and held while motions
    // still report relative movement.
    void SetRelativeMouseMode(bool aOn);

    // The two built-in maps the window adds, "Gameplay" then "UI".
    std::shared_ptr<InputMap> MakeGameplayInputMap();
    std::shared_ptr<InputMap> MakeUIInputMap();
}
