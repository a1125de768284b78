#pragma once
#include <Korvel/layers/Layer.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_set>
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
            // Runs `call` on the main thread, in order with the others.
            Call = 5,
        };

        int32_t op = PushLayer;
        std::unique_ptr<Layer> newLayer;
        // Compared by address only; never dereferenced before it is found.
        Layer* target = nullptr;
        // For a push: the layer the new one belongs to (see PushLayerOwnedBy).
        Layer* owner = nullptr;
        std::function<void()> call;
    };

    // Layers from index 0 (bottom) up. Indices below the insert index are the
    // layer section, the rest the overlays. Every change is queued and applied
    // by ProcessPending at the end of the frame.
    //
    // The stack belongs to the main thread, but level loader threads queue
    // operations and dispatch events: the queue has its own mutex, and the
    // layer vector is changed only under an exclusive lock that dispatches
    // share. No lock is held while OnAttach or OnDetach runs, since a level
    // layer's OnDetach waits for its loader thread, which may dispatch.
    // Before a layer's OnDetach runs it is closed to events under that
    // exclusive lock, so no dispatch is inside it while it tears down and
    // none enters it afterwards; the layers below still receive them.
    //
    // A layer pointer held elsewhere (a script graph's "Layer" value) may
    // outlive its layer: IsLive and VisitLive tell whether it still names a
    // layer of this stack before anything reads through it.
    class LayerStack
    {
    public:
        // The thread that makes the stack is its owner (the main thread).
        LayerStack();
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

        // A layer that belongs to aOwner (a level's canvases and loading
        // screen): it is popped with aOwner, before it, and not pushed at all
        // when aOwner has left the stack by the time the push is applied.
        template <typename T, typename... Args>
        T* PushLayerOwnedBy(Layer* aOwner, Args&&... aArgs)
        {
            auto layer = std::make_unique<T>(std::forward<Args>(aArgs)...);
            T* result = layer.get();
            Queue(LayerStackOp::PushLayer, std::move(layer), nullptr, aOwner);
            return result;
        }

        // Queues the push of a layer made elsewhere; returns it.
        Layer* PushLayer(std::unique_ptr<Layer> aLayer)
        {
            Layer* result = aLayer.get();
            Queue(LayerStackOp::PushLayer, std::move(aLayer), nullptr);
            return result;
        }

        void PopLayer(Layer* aLayer);
        void MoveLayerUp(Layer* aLayer);
        void MoveLayerDown(Layer* aLayer);
        void ClearLayers();
        // Queues a call that ProcessPending makes on the owner thread, in
        // order with the layer operations: how other threads (level loaders,
        // delay workers) change what belongs to the main thread.
        void QueueCall(std::function<void()> aCall);
        bool IsOwnerThread() const { return std::this_thread::get_id() == myOwnerThread; }

        // Whether aLayer is on the stack or waiting to be pushed; a popped
        // layer has been deleted and is not.
        bool IsLive(const Layer* aLayer) const;
        // Calls aVisit with aLayer if it is live, keeping it from being
        // deleted meanwhile; false without a call otherwise. aVisit must not
        // call this stack.
        bool VisitLive(const Layer* aLayer, const std::function<void(Layer&)>& aVisit) const;
        // The lowest layer on the stack that aTest accepts, or null. aTest
        // runs under the stack's lock and must not call it.
        Layer* FindLayer(const std::function<bool(const Layer&)>& aTest) const;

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
        void Queue(int32_t aOp, std::unique_ptr<Layer> aLayer, Layer* aTarget, Layer* aOwner = nullptr);
        void Apply(LayerStackOp& aOp);
        void Pop(const Layer* aLayer);
        ptrdiff_t Find(const Layer* aLayer) const;
        // Waits for the dispatches in progress to leave, then keeps events
        // from aLayer from now on.
        void CloseToEvents(const Layer* aLayer);

        std::vector<std::unique_ptr<Layer>> myLayers;
        size_t myInsertIndex = 0;
        std::vector<LayerStackOp> myPending;
        // Each owned layer on the stack with its owner; main thread only.
        std::vector<std::pair<const Layer*, const Layer*>> myOwners;
        // Every layer queued to be pushed or on the stack; a layer leaves it
        // before it is deleted.
        std::unordered_set<const Layer*> myLive;
        // Layers being detached (or detached at shutdown): still in the
        // vector, offered no events. Guarded by myLayersMutex.
        std::vector<const Layer*> myClosed;
        std::thread::id myOwnerThread;

        mutable std::shared_mutex myLayersMutex;
        std::mutex myPendingMutex;
        mutable std::mutex myLiveMutex;
    };
}
