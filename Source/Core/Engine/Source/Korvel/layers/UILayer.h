#pragma once
#include <Korvel/layers/SceneLayer.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace Korvel
{
    class CanvasAsset;
    class LayerStack;

    // The scene layer that shows one canvas (menus, the in-game overlay, the
    // pause menu). A UI layer whose block-updates-below flag is set stops the
    // UI layers under it from updating; those that hide when blocked also
    // stop rendering.
    class UILayer : public SceneLayer
    {
    public:
        // A UI layer is always built on an existing canvas.
        explicit UILayer(std::shared_ptr<CanvasAsset> aCanvas);
        ~UILayer() override;

        // Builds the canvas into the scene, frees the mouse when this layer
        // blocks, then starts the scene.
        void OnAttach() override;
        // The canvas asset's name.
        std::string_view GetName() const override;
        // Updates the scene unless a blocking UI layer sits above this one
        // in the application's layer stack.
        void OnUpdate(float aDeltaTime) override;
        // Submits the UI components with this layer's depth, unless hidden.
        void OnRender(RenderQueue& aQueue) override;

        // The same two steps against a given stack (null: no stack).
        void UpdateIn(const LayerStack* aStack, float aDeltaTime);
        void RenderIn(const LayerStack* aStack, RenderQueue& aQueue);

        // Whether a UI layer above aLayer in aStack blocks updates below it;
        // a layer not in the stack is below every layer.
        static bool IsBlockedIn(const LayerStack& aStack, const Layer* aLayer);
        // The number of layers minus aLayer's index: 1 for the topmost, 0 if absent.
        static uint16_t GetDepthIn(const LayerStack& aStack, const Layer* aLayer);

        const std::shared_ptr<CanvasAsset>& GetCanvas() const { return myCanvas; }
        bool GetBlockUpdatesBelow() const { return myBlockUpdatesBelow; }
        void SetBlockUpdatesBelow(bool aBlock) { myBlockUpdatesBelow = aBlock; }
        bool GetHideWhenBlocked() const { return myHideWhenBlocked; }
        void SetHideWhenBlocked(bool aHide) { myHideWhenBlocked = aHide; }
        // As computed by the last update.
        bool IsBlocked() const { return myBlocked; }

    private:
        std::shared_ptr<CanvasAsset> myCanvas;
        bool myBlockUpdatesBelow = false;
        bool myHideWhenBlocked = false;
        bool myBlocked = false;
    };
}
