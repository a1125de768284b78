/*
 * Implements a layer that shows one canvas and decides each frame, from a layer stack, whether it
 * is blocked and at what depth to draw. OnUpdate and OnRender fetch the application's stack and
 * pass it to UpdateIn and RenderIn, so the same logic can run against any stack. UpdateIn stores
 * the blocked state in myBlocked and RenderIn reads it, so RenderIn sees the result of the most
 * recent update. Depth counts down from the top of the stack, so higher layers get smaller depths.
 */
#include <Korvel/layers/UILayer.h>

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/core/Application.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/input/Window.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/ui/UISubmit.h>

#include <limits>

namespace Korvel
{
    namespace
    {
        // Null when no application exists; the layer then behaves as if it had no stack: never
        // blocked, drawn at depth 0.
        const LayerStack* GetApplicationStack()
        {
            Application* application = Application::Get();
            return application != nullptr ? &application->GetLayerStack() : nullptr;
        }

        // The layer's index from the bottom, or the layer count when absent.
        size_t FindIndex(const LayerStack& aStack, const Layer* aLayer, size_t aCount)
        {
            for (size_t i = 0; i < aCount; ++i)
            {
                if (aStack.GetLayer(i) == aLayer)
                {
                    return i;
                }
            }
            // The count doubles as the "not found" value, which IsBlockedIn and GetDepthIn both
            // compare against.
            return aCount;
        }
    }

    UILayer::UILayer(std::shared_ptr<CanvasAsset> aCanvas)
        : myCanvas(std::move(aCanvas))
    {
    }

    UILayer::~UILayer() = default;

    void UILayer::OnAttach()
    {
        if (myScene && myCanvas)
        {
            myCanvas->Instantiate(*myScene);
        }
        if (myBlockUpdatesBelow)
        {
            SetRelativeMouseMode(false);
        }
        SceneLayer::OnAttach();
    }

    std::string_view UILayer::GetName() const
    {
        return myCanvas ? myCanvas->GetName() : std::string_view();
    }

    bool UILayer::IsBlockedIn(const LayerStack& aStack, const Layer* aLayer)
    {
        const size_t count = aStack.GetLayerCount();
        const size_t index = FindIndex(aStack, aLayer, count);
        // From the top down to just above aLayer (all layers when it is absent).
        for (size_t i = count; i > 0 && i - 1 != index; --i)
        {
            // Only UI layers can block, so other layer types are skipped by the cast. Example:
            // stack [Game, HUD, Pause] with Pause blocking; for HUD (index 1) the loop starts at
            // index 2, finds Pause and returns true. For Pause itself (index 2) the loop stops at
            // once, so a layer never blocks itself.
            const auto* above = dynamic_cast<const UILayer*>(aStack.GetLayer(i - 1));
            if (above != nullptr && above->myBlockUpdatesBelow)
            {
                return true;
            }
        }
        return false;
    }

    uint16_t UILayer::GetDepthIn(const LayerStack& aStack, const Layer* aLayer)
    {
        const size_t count = aStack.GetLayerCount();
        const size_t index = FindIndex(aStack, aLayer, count);
        if (index == count)
        {
            return 0;
        }
        // Example: with 3 layers, index 2 (top) gives depth 1 and index 0 gives depth 3. Depths
        // above 65535 are clamped to 65535.
        const size_t depth = count - index;
        return depth > std::numeric_limits<uint16_t>::max() ? std::numeric_limits<uint16_t>::max() : static_cast<uint16_t>(depth);
    }

    void UILayer::UpdateIn(const LayerStack* aStack, float aDeltaTime)
    {
        // Recomputed on every update and kept for RenderIn and IsBlocked. A null stack never
        // blocks.
        myBlocked = aStack != nullptr && IsBlockedIn(*aStack, this);
        if (myBlocked || !myScene)
        {
            return;
        }
        myScene->Update(aDeltaTime);
    }

    void UILayer::RenderIn(const LayerStack* aStack, RenderQueue& aQueue)
    {
        // A blocked layer still draws unless its hide-when-blocked flag is set.
        if ((myHideWhenBlocked && myBlocked) || !myScene)
        {
            return;
        }
        const uint16_t depth = aStack != nullptr ? GetDepthIn(*aStack, this) : 0;
        SubmitUIComponents(*myScene, aQueue, depth);
    }

    void UILayer::OnUpdate(float aDeltaTime)
    {
        UpdateIn(GetApplicationStack(), aDeltaTime);
    }

    void UILayer::OnRender(RenderQueue& aQueue)
    {
        RenderIn(GetApplicationStack(), aQueue);
    }
}
