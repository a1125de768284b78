/*
 * Walks a UI scene's multi-sprite, sprite and text pools and queues what they draw. On the way, it
 * stamps the layer depth into each sprite's z-order word.
 */
#include <Korvel/ui/UISubmit.h>

#include <Korvel/ecs/Scene.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>
#include <Korvel/ui/UISpriteComponent.h>
#include <Korvel/ui/UITextComponent.h>

namespace Korvel
{
    namespace
    {
        void SubmitWithDepth(Sprite& aSprite, RenderQueue& aQueue, uint16_t aDepth)
        {
            // The sprite's own word is overwritten: depth 2 over 0x00010005 keeps the low 0x0005
            // and gives 0x00020005.
            aSprite.myZOrder = (static_cast<uint32_t>(aDepth) << 16) | (aSprite.myZOrder & 0xFFFFu);
            aQueue.SubmitSprite(&aSprite);
        }
    }

    void SubmitUIComponents(Scene& aScene, RenderQueue& aQueue, uint16_t aDepth)
    {
        for (UIMultiSpriteComponent& multiSprite : aScene.GetPool<UIMultiSpriteComponent>().GetComponents())
        {
            // Only the active sprite of a multi-sprite is queued; the other sprites and
            // out-of-range indexes add nothing.
            if (UISpriteComponent* sprite = multiSprite.GetActiveSprite())
            {
                SubmitWithDepth(sprite->GetSprite(), aQueue, aDepth);
            }
        }
        for (UISpriteComponent& sprite : aScene.GetPool<UISpriteComponent>().GetComponents())
        {
            SubmitWithDepth(sprite.GetSprite(), aQueue, aDepth);
        }
        for (UITextComponent& text : aScene.GetPool<UITextComponent>().GetComponents())
        {
            aQueue.SubmitText(&text.GetText());
        }
    }
}
