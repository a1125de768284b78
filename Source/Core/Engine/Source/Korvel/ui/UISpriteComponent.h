#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/rendering/Sprite.h>

#include <CommonUtilities/Vector2.h>

#include <string>

namespace Korvel
{
    // One sprite of a canvas element. What is drawn is the sprite record;
    // the base values keep what the canvas file said, so that
    // size = base size x size multiplier and
    // texture rectangle = base rectangle x rectangle multiplier.
    class UISpriteComponent : public Component
    {
    public:
        UISpriteComponent() = default;
        ~UISpriteComponent() override = default;
        UISpriteComponent(const UISpriteComponent&) = default;
        UISpriteComponent(UISpriteComponent&&) = default;
        UISpriteComponent& operator=(const UISpriteComponent&) = default;
        UISpriteComponent& operator=(UISpriteComponent&&) = default;

        // Puts the sprite back to its creation defaults; the material stays.
        void OnCreate() override;
        const char* GetName() const override { return "UISpriteComponent"; }

        // A "Sprite" record of a canvas (also the entries of a multi-sprite).
        static void LoadFromJson(UISpriteComponent& aComponent, const JsonValue& aEntry);

        Sprite& GetSprite() { return mySprite; }
        const Sprite& GetSprite() const { return mySprite; }
        CommonUtilities::Vector2<float> GetBaseSize() const { return myBaseSize; }
        CommonUtilities::Vector2<float> GetSizeMultiplier() const { return mySizeMultiplier; }
        const float* GetBaseTextureRect() const { return myBaseTextureRect; }
        const float* GetTextureRectMultiplier() const { return myTextureRectMultiplier; }

        // The material the canvas names for the sprite ("BaseMaterial") and
        // its texture ("Texture"); the sprite's own material instance,
        // "MI_Sprite", is made from them.
        const std::string& GetBaseMaterialName() const { return myBaseMaterialName; }
        const std::string& GetTextureName() const { return myTextureName; }

        static constexpr const char* MaterialInstanceName = "MI_Sprite";

    private:
        Sprite mySprite;
        CommonUtilities::Vector2<float> myBaseSize{ 0.01f, 0.01f };
        CommonUtilities::Vector2<float> mySizeMultiplier{ 1.0f, 1.0f };
        float myBaseTextureRect[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
        float myTextureRectMultiplier[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        std::string myBaseMaterialName;
        std::string myTextureName;
    };
}
