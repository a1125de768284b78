#pragma once
#include <Korvel/layers/Layer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Korvel
{
    struct LayerStackOp
    {
        enum : int32_t
        {
            PushLayer = 0,
            PushOverlay = 1,
            PopLayer = 2,
            MoveLayerUp = 3,
            MoveLayerDown = 4,
        };

        int32_t op = PushLayer;
        std::unique_ptr<Layer> newLayer;
        // Compared by address only; never dereferenced before it is found.
        Layer* target = nullptr;
    };

    // Layers from index 0 (bottom) up. Indices below the insert index are the
    // layer section, the rest the overlays. Every change is queued and applied
    // by ProcessPending at the end of the frame.
    //
    // The stack belongs to the main thread, but level loader threads queue
    // operations and dispatch events: the queue has its own mutex, and the
    // layer vector is changed only under an exclusive lock that dispatches
    // share. No lock is held while OnAttach or OnDetach runs, since a level
    // layer's OnDetach waits for its loader thread.
    class LayerStack
    {
    public:
        LayerStack() = default;
        LayerStack(const LayerStack&) = delete;
        LayerStack& operator=(const LayerStack&) = delete;
        ~LayerStack();

        template <typename T, typename... Args>
        T* PushLayer(Args&&... aArgs)
        {
            auto layer = std::make_unique<T>(std::forward<Args>(aArgs)...);
            T* result = layer.get();
            Queue(LayerStackOp::PushLayer, std::move(layer), nullptr);
            return result;
        }

        template <typename T, typename... Args>
        T* PushOverlay(Args&&... aArgs)
        {
            auto layer = std::make_unique<T>(std::forward<Args>(aArgs)...);
            T* result = layer.get();
            Queue(LayerStackOp::PushOverlay, std::move(layer), nullptr);
            return result;
        }

        void PopLayer(Layer* aLayer);
        void MoveLayerUp(Layer* aLayer);
        void MoveLayerDown(Layer* aLayer);
        void ClearLayers();

        void Update(float aDeltaTime);
        void LateUpdate(float aDeltaTime);
        void Render(RenderQueue& aQueue);
        void OnEvent(Event& aEvent);
        void ProcessPending();
        void DetachAll();

        size_t GetLayerCount() const;
        size_t GetInsertIndex() const;
        // The layer at an index (0 is the bottom), or null past the top.
        Layer* GetLayer(size_t aIndex) const;

    private:
        void Queue(int32_t aOp, std::unique_ptr<Layer> aLayer, Layer* aTarget);
        void Apply(LayerStackOp& aOp);
        ptrdiff_t Find(const Layer* aLayer) const;

        std::vector<std::unique_ptr<Layer>> myLayers;
        size_t myInsertIndex = 0;
        std::vector<LayerStackOp> myPending;

        mutable std::shared_mutex myLayersMutex;
        std::mutex myPendingMutex;
    };
}
