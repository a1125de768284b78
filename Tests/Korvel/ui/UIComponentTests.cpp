/*
 * Checks how UI components read their JSON records and what they submit for drawing. Sprite, text,
 * slider, button and multi-sprite records are loaded through each component's LoadFromJson and
 * then inspected through getters or through SubmitUIComponents. SubmitUIComponents writes the
 * layer depth into the high 16 bits of each sprite's z-order word and pushes multi-sprites,
 * sprites and texts into a RenderQueue, in that order. Other tests cover re-adding a component,
 * which reuses it and reruns OnCreate, multi-sprites keeping their sprites through pool removals
 * and growth, and per-sprite material instances.
 */
#include "UITestSupport.h"

#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/ui/UIElements.h>
#include <Korvel/ui/UISubmit.h>

#include <array>

using namespace Korvel;
using Vec2 = CommonUtilities::Vector2<float>;

namespace
{
    // Builds a sprite record whose position, z-order, rotation, pivot, material and texture are
    // fixed, so only the size, size multiplier and texture rectangle vary between cases. The
    // arguments are JSON fragments pasted in as they are.
    std::string SpriteText(const std::string& aSize, const std::string& aMultiplier, const std::string& aRect,
                       const std::string& aRectMultiplier)
    {
        std::string text = R"({"Type": "Sprite", "Position": {"x": 0.25, "y": 0.75}, "ZOrder": 7, "Size": )" + aSize +
                           R"(, "SizeMultiplier": )" + aMultiplier + R"(, "Rotation": 45, "Pivot": {"x": 0, "y": 1},
            "TextureRect": )" + aRect + R"(, "BaseMaterial": "M_Sprite", "Texture": "T_Icon_C")";
        // An empty argument leaves the key out entirely, so the reader's default rectangle
        // multiplier is what gets used.
        if (!aRectMultiplier.empty())
        {
            text += R"(, "TextureRectMultiplier": )" + aRectMultiplier;
        }
        return text + "}";
    }
}

TEST_F(UITest, SpriteReaderMultipliesSizeAndTextureRectangle)
{
    struct Case
    {
        const char* size;
        const char* multiplier;
        const char* rect;
        const char* rectMultiplier;
        Vec2 drawnSize;
        Vec2 baseSize;
        std::array<float, 4> drawnRect;
    };
    // Drawn size is base size times multiplier on each axis: (0.2 × 2, 0.1 × 0.5) = (0.4, 0.05).
    // The rectangle reads as (min x, min y, max x, max y) and is multiplied element by element, so
    // (0.25, 0, 0.5, 1) times (2, 1, 2, 1) gives (0.5, 0, 1, 1). In the last case the missing
    // multiplier x is also 0, so the drawn size is (0.3 × 0, 0 × 4) = (0, 0) while the base size
    // keeps (0.3, 0).
    const Case cases[] = {
        {R"({"x": 0.2, "y": 0.1})", R"({"x": 2, "y": 0.5})", R"({"Min": {"x": 0, "y": 0}, "Max": {"x": 1, "y": 1}})", "",
         {0.4f, 0.05f}, {0.2f, 0.1f}, {0, 0, 1, 1}},
        {R"({"x": 0.2, "y": 0.1})", R"({"x": 1, "y": 1})", R"({"Min": {"x": 0.25, "y": 0}, "Max": {"x": 0.5, "y": 1}})", "",
         {0.2f, 0.1f}, {0.2f, 0.1f}, {0.25f, 0, 0.5f, 1}},
        {R"({"x": 0.2, "y": 0.1})", R"({"x": 1, "y": 1})", R"({"Min": {"x": 0.25, "y": 0}, "Max": {"x": 0.5, "y": 1}})",
         R"({"Min": {"x": 2, "y": 1}, "Max": {"x": 2, "y": 1}})", {0.2f, 0.1f}, {0.2f, 0.1f}, {0.5f, 0, 1, 1}},
        // A missing coordinate reads 0.
        {R"({"x": 0.3})", R"({"y": 4})", R"({"Min": {"x": 0.5}, "Max": {"y": 0.5}})", "", {0, 0}, {0.3f, 0}, {0.5f, 0, 0, 0.5f}},
    };
    // All cases share one scene but each gets a new actor and sprite, so no case sees values
    // loaded by an earlier one.
    Scene& scene = NewScene();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.size) + " x " + c.multiplier + " rect " + c.rect + " " + c.rectMultiplier);
        const Actor actor = CreateUIElementActor(scene, "Icon");
        UISpriteComponent* sprite = actor.AddUISprite();
        UISpriteComponent::LoadFromJson(*sprite, Json(SpriteText(c.size, c.multiplier, c.rect, c.rectMultiplier)));
        const Korvel::Sprite& drawn = sprite->GetSprite();
        EXPECT_FLOAT_EQ(drawn.mySize.x, c.drawnSize.x);
        EXPECT_FLOAT_EQ(drawn.mySize.y, c.drawnSize.y);
        EXPECT_FLOAT_EQ(sprite->GetBaseSize().x, c.baseSize.x);
        EXPECT_FLOAT_EQ(sprite->GetBaseSize().y, c.baseSize.y);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(drawn.myTextureRect[i], c.drawnRect[static_cast<size_t>(i)]) << "rect " << i;
        }
        EXPECT_EQ(drawn.myPosition, (Vec2{0.25f, 0.75f}));
        EXPECT_EQ(drawn.myPivot, (Vec2{0.0f, 1.0f}));
        EXPECT_EQ(drawn.myRotation, 45.0f);
        EXPECT_EQ(drawn.myZOrder, 7u);
        EXPECT_EQ(sprite->GetBaseMaterialName(), "M_Sprite");
        EXPECT_EQ(sprite->GetTextureName(), "T_Icon_C");
    }
}

TEST_F(UITest, SpriteCreationDefaultsComeBackWhenAddedAgain)
{
    Scene& scene = NewScene();
    const Actor actor = CreateUIElementActor(scene, "Icon");
    UISpriteComponent* sprite = actor.AddUISprite();
    UISpriteComponent::LoadFromJson(*sprite, Json(SpriteText(R"({"x": 0.2, "y": 0.1})", R"({"x": 2, "y": 2})",
                                                         R"({"Min": {"x": 0.5, "y": 0.5}, "Max": {"x": 1, "y": 1}})", "")));
    // Adding again reuses the component and runs OnCreate on it.
    sprite = actor.AddUISprite();
    const Korvel::Sprite& drawn = sprite->GetSprite();
    // Everything the record set, including the (2, 2) multiplier and the (0.5, 0.5) to (1, 1)
    // rectangle, is back to its creation value.
    EXPECT_EQ(drawn.myPosition, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(drawn.mySize, (Vec2{0.01f, 0.01f}));
    EXPECT_EQ(drawn.myPivot, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(drawn.myZOrder, 0u);
    EXPECT_EQ(drawn.myRotation, 0.0f);
    EXPECT_EQ(sprite->GetBaseSize(), (Vec2{0.01f, 0.01f}));
    EXPECT_EQ(sprite->GetSizeMultiplier(), (Vec2{1.0f, 1.0f}));
    const float full[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drawn.myTextureRect[i], full[i]);
        EXPECT_EQ(sprite->GetTextureRectMultiplier()[i], 1.0f);
    }
    // The scene's pool still holds one sprite, so the second AddUISprite returned the existing
    // component rather than adding another.
    EXPECT_EQ(scene.GetPool<UISpriteComponent>().GetComponents().size(), 1u);
}

TEST_F(UITest, ZOrderWordsKeepTheirLowBitsUnderTheLayerDepth)
{
    struct Case
    {
        const char* zOrder;
        uint32_t word;
        uint32_t submitted;  // with depth 2
    };
    // Only a JSON integer from 0 to 4294967295 is taken as the word; negatives, fractions,
    // strings, null and 2^32 all read 0. Submission keeps the low 16 bits under the depth: 70000
    // is 65536 + 4464, so with depth 2 it becomes (2 << 16) | 4464, and 0xFFFFFFFF keeps 0xFFFF.
    const Case cases[] = {
        {"5", 5u, (2u << 16) | 5u},
        {"-3", 0u, 2u << 16},
        {"2.5", 0u, 2u << 16},
        {"\"4\"", 0u, 2u << 16},
        {"null", 0u, 2u << 16},
        {"70000", 70000u, (2u << 16) | 4464u},
        {"4294967295", 0xFFFFFFFFu, (2u << 16) | 0xFFFFu},
        {"4294967296", 0u, 2u << 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zOrder);
        Scene& scene = NewScene();
        const Actor actor = CreateUIElementActor(scene, "Icon");
        UISpriteComponent* sprite = actor.AddUISprite();
        UISpriteComponent::LoadFromJson(*sprite, Json(std::string(R"({"Type": "Sprite", "ZOrder": )") + c.zOrder + "}"));
        EXPECT_EQ(sprite->GetSprite().myZOrder, c.word);

        const Actor label = CreateUIElementActor(scene, "Label");
        UITextComponent* text = label.AddUIText();
        UITextComponent::LoadFromJson(*text, Json(std::string(R"({"Type": "Text", "Text": "Hi", "Position": {"x": 3, "y": 4}, "ZOrder": )") + c.zOrder + "}"));
        // The text component reads its ZOrder by the same rule but keeps it as a float.
        EXPECT_EQ(text->GetText().GetZOrder(), static_cast<float>(c.word));

        RenderQueue queue;
        SubmitUIComponents(scene, queue, 2);
        ASSERT_EQ(queue.GetSprites().size(), 1u);
        EXPECT_EQ(queue.GetSprites()[0]->myZOrder, c.submitted);
        // The rewritten word stays in the component; a later depth replaces it.
        SubmitUIComponents(scene, queue, 1);
        EXPECT_EQ(sprite->GetSprite().myZOrder, (1u << 16) | (c.submitted & 0xFFFFu));
    }
}

TEST_F(UITest, MultiSpriteDrawsOnlyItsActiveSprite)
{
    const std::string sprites = "[" + SpriteRecord(10) + ", " + SpriteRecord(11) + ", " +
                                SpriteRecord(12) + "]";
    struct Case
    {
        const char* activeIndex;  // null: absent
        int expectedZOrder;       // -1: nothing drawn
    };
    // Each case pairs an ActiveIndex with the z-order expected on screen. The sprite at index n
    // comes from SpriteRecord(10 + n), and the cases expect it to draw with z-order 10 + n.
    // Indexes past the end or below zero draw nothing, and a missing ActiveIndex selects index 0.
    const Case cases[] = {{"1", 11}, {"3", -1}, {"-1", -1}, {nullptr, 10}, {"2", 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.activeIndex ? c.activeIndex : "absent");
        Scene& scene = NewScene();
        const Actor actor = CreateUIElementActor(scene, "Health");
        auto* multi = actor.AddComponent<UIMultiSpriteComponent>();
        std::string record = R"({"Type": "MultiSprite", "Sprites": )" + sprites;
        if (c.activeIndex)
        {
            record += std::string(R"(, "ActiveIndex": )") + c.activeIndex;
        }
        UIMultiSpriteComponent::LoadFromJson(*multi, Json(record + "}"));
        // The count is three whatever the index, so an invalid index affects only drawing, not
        // loading.
        ASSERT_EQ(multi->GetSpriteCount(), 3u);
        RenderQueue queue;
        SubmitUIComponents(scene, queue, 1);
        if (c.expectedZOrder < 0)
        {
            EXPECT_TRUE(queue.GetSprites().empty());
        }
        else
        {
            ASSERT_EQ(queue.GetSprites().size(), 1u);
            EXPECT_EQ(queue.GetSprites()[0]->myZOrder, (1u << 16) | static_cast<uint32_t>(c.expectedZOrder));
        }
    }
}

TEST_F(UITest, SecondMultiSpriteRecordAppendsItsSprites)
{
    Scene& scene = NewScene();
    const Actor actor = CreateUIElementActor(scene, "Health");
    auto* multi = actor.AddComponent<UIMultiSpriteComponent>();
    UIMultiSpriteComponent::LoadFromJson(*multi, Json(R"({"Type": "MultiSprite", "Sprites": [)" + SpriteRecord(1) + "]}"));
    multi = actor.AddComponent<UIMultiSpriteComponent>();
    UIMultiSpriteComponent::LoadFromJson(*multi, Json(R"({"Type": "MultiSprite", "ActiveIndex": 1, "Sprites": [)" + SpriteRecord(2) + "]}"));
    ASSERT_EQ(multi->GetSpriteCount(), 2u);
    // Adding the component again ran its OnCreate, which puts the sprites it
    // already owned back to their creation defaults; they stay in front.
    EXPECT_EQ(multi->GetSprite(0)->GetSprite().myZOrder, 0u);
    EXPECT_EQ(multi->GetSprite(0)->GetSprite().mySize, (Vec2{0.01f, 0.01f}));
    EXPECT_EQ(multi->GetSprite(1)->GetSprite().myZOrder, 2u);
    // ActiveIndex 1 from the second record indexes the combined list, so it picks the appended
    // sprite.
    EXPECT_EQ(multi->GetActiveSprite(), multi->GetSprite(1));
    // A multi-sprite without "Sprites" owns none and draws nothing.
    const Actor empty = CreateUIElementActor(scene, "Empty");
    auto* none = empty.AddComponent<UIMultiSpriteComponent>();
    UIMultiSpriteComponent::LoadFromJson(*none, Json(R"({"Type": "MultiSprite"})"));
    EXPECT_EQ(none->GetSpriteCount(), 0u);
    // With no sprites there is no active sprite, so the result is a null pointer.
    EXPECT_EQ(none->GetActiveSprite(), nullptr);
}

TEST_F(UITest, RemovingOneMultiSpriteLeavesTheOthersTheirSprites)
{
    Scene& scene = NewScene();
    std::vector<Actor> actors;
    for (int i = 0; i < 4; ++i)
    {
        actors.push_back(CreateUIElementActor(scene, "Element" + std::to_string(i)));
        auto* multi = actors.back().AddComponent<UIMultiSpriteComponent>();
        std::string list;
        // Element i owns i + 1 sprites with z-orders i * 10 + s, so each sprite's word identifies
        // both its owner and its place in the list.
        for (int s = 0; s <= i; ++s)
        {
            list += (s ? ", " : "") + SpriteRecord(i * 10 + s);
        }
        UIMultiSpriteComponent::LoadFromJson(*multi, Json(R"({"Type": "MultiSprite", "Sprites": [)" + list + "]}"));
    }
    auto& pool = scene.GetPool<UIMultiSpriteComponent>();
    // The first element's slot takes the last one's component.
    pool.Remove(actors[0].GetID());
    pool.Remove(actors[2].GetID());
    for (int i : {1, 3})
    {
        // After the removals moved components between slots, elements 1 and 3 must still be found
        // by ID and hold exactly their own sprites in their original order.
        UIMultiSpriteComponent* multi = pool.Find(actors[static_cast<size_t>(i)].GetID());
        ASSERT_NE(multi, nullptr);
        ASSERT_EQ(multi->GetSpriteCount(), static_cast<size_t>(i + 1));
        for (int s = 0; s <= i; ++s)
        {
            EXPECT_EQ(multi->GetSprite(static_cast<size_t>(s))->GetSprite().myZOrder, static_cast<uint32_t>(i * 10 + s));
        }
    }
    // The pool's growth moves components too; the sprites move with them.
    for (int i = 0; i < 1100; ++i)
    {
        CreateUIElementActor(scene, "Filler").AddComponent<UIMultiSpriteComponent>();
    }
    // Element 3 still finds its four sprites after the fillers are added.
    EXPECT_EQ(pool.Find(actors[3].GetID())->GetSpriteCount(), 4u);
}

TEST_F(UITest, ButtonTakesItsFirstBoxFromASpriteThenFromHitbox)
{
    Scene& scene = NewScene();
    const Actor actor = CreateUIElementActor(scene, "Play");
    // The sprite is loaded before the button is added, because the button takes its first box from
    // the sprite when it is added. The expected box is that of a centred sprite at (0.5, 0.5) with
    // size (0.2, 0.1): 0.5 ± 0.1 across and 0.5 ± 0.05 up.
    UISpriteComponent::LoadFromJson(*actor.AddUISprite(), Json(SpriteRecord()));
    UIButtonComponent* button = actor.AddUIButton();
    EXPECT_FLOAT_EQ(button->GetHitboxMin().x, 0.4f);
    EXPECT_FLOAT_EQ(button->GetHitboxMin().y, 0.45f);
    EXPECT_FLOAT_EQ(button->GetHitboxMax().x, 0.6f);
    EXPECT_FLOAT_EQ(button->GetHitboxMax().y, 0.55f);
    UIButtonComponent::LoadFromJson(*button, Json(R"({"Type": "Button", "Hitbox": {"Min": {"x": 0.1, "y": 0.2}, "Max": {"x": 0.3}}})"));
    EXPECT_EQ(button->GetHitboxMin(), (Vec2{0.1f, 0.2f}));
    // A Hitbox record replaces the box outright, and its missing Max y reads 0 rather than keeping
    // the sprite's 0.55.
    EXPECT_EQ(button->GetHitboxMax(), (Vec2{0.3f, 0.0f}));
    EXPECT_FALSE(button->IsHovered());

    // Without a sprite the box stays as it was (zero for a new button).
    const Actor bare = CreateUIElementActor(scene, "Bare");
    EXPECT_EQ(bare.AddUIButton()->GetHitboxMax(), (Vec2{0, 0}));
}

TEST_F(UITest, TextSliderAndDisplayNameReadTheirRecords)
{
    Scene& scene = NewScene();
    const Actor actor = CreateUIElementActor(scene, "Score");
    // CreateUIElementActor gives the actor a display-name component holding the given name, and no
    // transform.
    EXPECT_EQ(actor.GetComponent<UIDisplayNameComponent>()->GetDisplayName(), "Score");
    EXPECT_FALSE(actor.HasComponent<TransformComponent>());

    UITextComponent* text = actor.AddUIText();
    // A new text takes its name from the display name plus " text", and starts with the font and
    // size checked here.
    EXPECT_EQ(text->GetText().GetName(), "Score text");
    EXPECT_EQ(text->GetText().GetFontName(), "king");
    EXPECT_EQ(text->GetText().GetSize(), 25.0f);
    UITextComponent::LoadFromJson(*text, Json(R"({"Type": "Text", "Text": "1200", "Position": {"x": 100, "y": 40}, "ZOrder": 9})"));
    EXPECT_EQ(text->GetText().GetText(), "1200");
    EXPECT_EQ(text->GetText().GetPosition(), (Vec2{100.0f, 40.0f}));
    EXPECT_EQ(text->GetText().GetZOrder(), 9.0f);
    // Row 3, column 0 holds the x position, 100; row 1, column 1 is the y scale, which is the size
    // 25 times 1.3333334, negated.
    EXPECT_FLOAT_EQ(text->GetText().GetTransform()(3, 0), 100.0f);
    EXPECT_FLOAT_EQ(text->GetText().GetTransform()(1, 1), -25.0f * 1.3333334f);
    // Canvas texts are laid out in pixels of a 1920 x 1080 screen and drawn
    // scaled with the output; "Anchor" places the text by its block.
    EXPECT_EQ(text->GetText().GetLayoutSize(), (Vec2{1920.0f, 1080.0f}));
    // At an output of 960 × 540, half the 1920 × 1080 layout, the x position 100 scales to 50.
    EXPECT_FLOAT_EQ(text->GetText().GetOutputTransform(960.0f, 540.0f)(3, 0), 50.0f);
    EXPECT_FALSE(text->GetText().IsAnchored());
    UITextComponent::LoadFromJson(*text, Json(R"({"Type": "Text", "Text": "OK", "Position": {"x": 960, "y": 540}, "Anchor": {"x": 0.5, "y": 1}, "ZOrder": 9})"));
    // Loading a record with Anchor switches the text to anchored, whereas the earlier record
    // without one left it unanchored.
    EXPECT_TRUE(text->GetText().IsAnchored());
    EXPECT_EQ(text->GetText().GetAnchor(), (Vec2{0.5f, 1.0f}));

    UISliderComponent* slider = actor.AddUISlider();
    // A new slider starts full, at progress 1.
    EXPECT_EQ(slider->GetProgress(), 1.0f);
    UISliderComponent::LoadFromJson(*slider, Json(R"({"Type": "Slider", "Progress": 0.3, "SliderSpriteIndex": 2})"));
    EXPECT_FLOAT_EQ(slider->GetProgress(), 0.3f);
    EXPECT_EQ(slider->GetSliderSpriteIndex(), 2);

    // A new conditional sprite starts with condition 0.
    EXPECT_EQ(actor.AddUIConditionalSprite()->GetCondition(), 0);
}

TEST_F(UITest, SubmissionOrderIsMultiSpritesThenSpritesThenTexts)
{
    Scene& scene = NewScene();
    const Actor first = CreateUIElementActor(scene, "First");
    UISpriteComponent::LoadFromJson(*first.AddUISprite(), Json(SpriteRecord(1)));
    UITextComponent* text = first.AddUIText();
    const Actor second = CreateUIElementActor(scene, "Second");
    auto* multi = second.AddComponent<UIMultiSpriteComponent>();
    UIMultiSpriteComponent::LoadFromJson(*multi, Json(R"({"Type": "MultiSprite", "Sprites": [)" + SpriteRecord(2) + "]}"));
    // Inactive actors are drawn all the same.
    second.Deactivate();
    first.Deactivate();

    RenderQueue queue;
    SubmitUIComponents(scene, queue, 3);
    ASSERT_EQ(queue.GetSprites().size(), 2u);
    // Queue entries point at the sprites inside the components, so both order and identity are
    // checked by address.
    EXPECT_EQ(queue.GetSprites()[0], &multi->GetSprite(0)->GetSprite());
    EXPECT_EQ(queue.GetSprites()[1], &first.GetComponent<UISpriteComponent>()->GetSprite());
    // Depth 3 goes above the record's z-order 1.
    EXPECT_EQ(queue.GetSprites()[1]->myZOrder, (3u << 16) | 1u);
    ASSERT_EQ(queue.GetTexts().size(), 1u);
    EXPECT_EQ(queue.GetTexts()[0], &text->GetText());

    // A scene without UI components submits nothing.
    RenderQueue empty;
    SubmitUIComponents(NewScene(), empty, 1);
    EXPECT_TRUE(empty.GetSprites().empty());
    EXPECT_TRUE(empty.GetTexts().empty());
}

TEST_F(UITest, AddingToAnActorWithoutSceneThrows)
{
    // A default-constructed Actor has no scene, so each Add call throws instead of creating a
    // component.
    const Actor nowhere;
    EXPECT_THROW(nowhere.AddUISprite(), std::runtime_error);
    EXPECT_THROW(nowhere.AddUIButton(), std::runtime_error);
    EXPECT_THROW(nowhere.AddUIText(), std::runtime_error);
}

TEST_F(UITest, EverySpriteGetsAMaterialInstanceOfItsOwnEvenWithoutItsParent)
{
    // No material named "M_Sprite" exists here: the instances stay unfilled
    // but are attached, one per sprite, replacing what the sprite had.
    Scene& scene = NewScene();
    const std::string record = SpriteText(R"({"x": 0.2, "y": 0.1})", R"({"x": 1, "y": 1})",
                                          R"({"Min": {"x": 0, "y": 0}, "Max": {"x": 1, "y": 1}})", "");
    UISpriteComponent* first = CreateUIElementActor(scene, "First").AddUISprite();
    UISpriteComponent* second = CreateUIElementActor(scene, "Second").AddUISprite();
    UISpriteComponent::LoadFromJson(*first, Json(record));
    UISpriteComponent::LoadFromJson(*second, Json(record));
    // Instances are compared by pointer: two sprites loaded from the same record must still get
    // distinct instances.
    const auto firstMaterial = first->GetSprite().myMaterial;
    ASSERT_NE(firstMaterial, nullptr);
    ASSERT_NE(second->GetSprite().myMaterial, nullptr);
    EXPECT_NE(firstMaterial, second->GetSprite().myMaterial);
    // With no material of that name, the instance has no parent.
    EXPECT_EQ(firstMaterial->GetParent(), nullptr);

    UISpriteComponent::LoadFromJson(*first, Json(record));
    EXPECT_NE(first->GetSprite().myMaterial, firstMaterial) << "a second read makes a new instance";
}
