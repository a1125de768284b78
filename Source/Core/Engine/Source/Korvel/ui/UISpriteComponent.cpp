/*
 * Sets a canvas sprite's creation defaults and fills it from a canvas record. The drawn size and
 * texture rectangle are derived as base value times multiplier, and each sprite gets a material
 * instance of its own.
 */
#include <Korvel/ui/UISpriteComponent.h>

#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/ui/UIJson.h>

#include <memory>

namespace Korvel
{
    void UISpriteComponent::OnCreate()
    {
        // Base values and multipliers are reset along with the drawn values so the products still
        // match: 0.01 × 1 = 0.01, and the full rectangle × 1 is the full rectangle.
        mySprite.myPosition = { 0.5f, 0.5f };
        mySprite.myZOrder = 0;
        mySprite.mySize = { 0.01f, 0.01f };
        mySprite.myPivot = { 0.5f, 0.5f };
        mySprite.myRotation = 0.0f;
        const float fullRect[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
        for (int i = 0; i < 4; ++i)
        {
            mySprite.myTextureRect[i] = fullRect[i];
            myBaseTextureRect[i] = fullRect[i];
            myTextureRectMultiplier[i] = 1.0f;
        }
        myBaseSize = mySprite.mySize;
        mySizeMultiplier = { 1.0f, 1.0f };
    }

    void UISpriteComponent::LoadFromJson(UISpriteComponent& aComponent, const JsonValue& aEntry)
    {
        Sprite& sprite = aComponent.mySprite;
        sprite.myPosition = UIJson::ReadVector2(aEntry, "Position");
        sprite.myZOrder = UIJson::ReadZOrder(aEntry, "ZOrder");

        aComponent.myBaseSize = UIJson::ReadVector2(aEntry, "Size");
        // Unlike the rectangle multiplier, this is read unconditionally: a record without it reads
        // (0, 0) and the drawn size becomes zero. Size (0.2, 0.1) with multiplier (0.5, 1) gives
        // (0.1, 0.1).
        aComponent.mySizeMultiplier = UIJson::ReadVector2(aEntry, "SizeMultiplier");
        sprite.mySize = { aComponent.myBaseSize.x * aComponent.mySizeMultiplier.x,
                          aComponent.myBaseSize.y * aComponent.mySizeMultiplier.y };

        sprite.myRotation = UIJson::ReadFloat(aEntry, "Rotation");
        // A missing pivot reads (0, 0), not the (0.5, 0.5) that OnCreate sets.
        sprite.myPivot = UIJson::ReadVector2(aEntry, "Pivot");

        UIJson::ReadRect(aEntry, "TextureRect", aComponent.myBaseTextureRect);
        // When the member is absent, the multiplier already held stays: either the one set by
        // OnCreate or the one from an earlier load.
        if (aEntry.IsObject() && aEntry.HasMember("TextureRectMultiplier"))
        {
            UIJson::ReadRect(aEntry, "TextureRectMultiplier", aComponent.myTextureRectMultiplier);
        }
        for (int i = 0; i < 4; ++i)
        {
            // The product is taken element by element: base {0, 0, 0.5, 1} with multiplier {1, 1,
            // 0.5, 1} gives {0, 0, 0.25, 1}.
            sprite.myTextureRect[i] = aComponent.myBaseTextureRect[i] * aComponent.myTextureRectMultiplier[i];
        }

        aComponent.myBaseMaterialName = UIJson::ReadString(aEntry, "BaseMaterial");
        aComponent.myTextureName = UIJson::ReadString(aEntry, "Texture");

        // Every sprite draws through an instance of its own, so one sprite's
        // parameters never reach another's. It replaces the old one even when
        // the parent can't be found.
        auto instance = std::make_shared<MaterialInstanceAsset>();
        instance->LoadFromJson(MaterialInstanceName, aEntry);
        sprite.myMaterial = std::move(instance);
    }
}
