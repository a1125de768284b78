#pragma once
#include <Korvel/layers/UILayer.h>

#include <atomic>
#include <memory>

namespace Korvel
{
    // Tells the holders of a layer whether it still exists: the layer clears
    // the link when it is destroyed, whoever destroys it (its own pop, Clear
    // Layers, a level change, the stack going, or a push that never ran).
    struct LayerLink
    {
        std::atomic<Layer*> layer{ nullptr };
        // The stack the layer was queued on; used only while the layer exists.
        LayerStack* stack = nullptr;
    };

    // Holds one countdown layer for its owner: the layer is reached through
    // the link only while it exists, and is popped when the owner lets go of
    // it (or goes itself). Move-only.
    class CountdownLayerHandle
    {
    public:
        CountdownLayerHandle() = default;
        CountdownLayerHandle(const CountdownLayerHandle&) = delete;
        CountdownLayerHandle& operator=(const CountdownLayerHandle&) = delete;
        CountdownLayerHandle(CountdownLayerHandle&&) noexcept = default;
        CountdownLayerHandle& operator=(CountdownLayerHandle&& aOther) noexcept;
        ~CountdownLayerHandle() { Release(); }

        // Queues a new countdown layer on aStack, letting go of any held before.
        void Push(LayerStack& aStack, std::shared_ptr<CanvasAsset> aCanvas);
        // Queues the pop of the held layer, if it still exists, and holds nothing.
        void Release();
        // The layer while it exists (pushed, or queued for pushing); else null.
        Layer* Get() const { return myLink ? myLink->layer.load() : nullptr; }

    private:
        std::shared_ptr<LayerLink> myLink;
    };

    // The UI layer a gated moving platform shows its countdown canvas on.
    class CountdownLayer : public UILayer
    {
    public:
        CountdownLayer(std::shared_ptr<CanvasAsset> aCanvas, std::shared_ptr<LayerLink> aLink);
        ~CountdownLayer() override;

    private:
        std::shared_ptr<LayerLink> myLink;
    };
}
