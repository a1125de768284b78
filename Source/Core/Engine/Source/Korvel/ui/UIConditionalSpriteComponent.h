#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Component.h>

#include <cstdint>

namespace Korvel
{
    // A marker the canvas can carry ("Conditional"); it reads nothing, has
    // no update and is not drawn.
    class UIConditionalSpriteComponent : public Component
    {
    public:
        void OnCreate() override { myCondition = 0; }
        const char* GetName() const override { return "UIConditionalSpriteComponent"; }

        static void LoadFromJson(UIConditionalSpriteComponent& aComponent, const JsonValue& aEntry)
        {
            (void)aComponent;
            (void)aEntry;
        }

        int32_t GetCondition() const { return myCondition; }

    private:
        int32_t myCondition = 0;
    };
}
