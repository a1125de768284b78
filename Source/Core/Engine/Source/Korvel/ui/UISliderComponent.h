#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Component.h>

#include <cstdint>

namespace Korvel
{
    // Slider data: a progress value and the index of the sprite that shows it.
    class UISliderComponent : public Component
    {
    public:
        void OnCreate() override { myProgress = 1.0f; }
        const char* GetName() const override { return "UISliderComponent"; }

        static void LoadFromJson(UISliderComponent& aComponent, const JsonValue& aEntry);

        float GetProgress() const { return myProgress; }
        void SetProgress(float aProgress) { myProgress = aProgress; }
        int32_t GetSliderSpriteIndex() const { return mySliderSpriteIndex; }

    private:
        float myProgress = 1.0f;
        int32_t mySliderSpriteIndex = 0;
    };
}
