#pragma once
#include <Korvel/ecs/Component.h>

#include <string>
#include <string_view>

namespace Korvel
{
    // The display name of a canvas element; every element's actor has one.
    class UIDisplayNameComponent : public Component
    {
    public:
        // Takes the actor's name in its scene.
        void OnCreate() override;
        const char* GetName() const override { return "UIDisplayNameComponent"; }

        const std::string& GetDisplayName() const { return myName; }
        void SetDisplayName(std::string_view aName) { myName = aName; }

    private:
        std::string myName;
    };
}
