#include <Korvel/layers/LayerStack.h>

#include <Korvel/core/Event.h>

#include <algorithm>

namespace Korvel
{
    LayerStack::LayerStack()
        : myOwnerThread(std::this_thread::get_id())
    {
    }

    LayerStack::~LayerStack()
    {
        {
            std::lock_guard lock(myLiveMutex);
            myLive.clear();
        }
        // Queued operations go first (deleting the layers they still own),
        // then the layers from the bottom up.
        myPending.clear();
        for (auto& layer : myLayers)
        {
            layer.reset();
        }
        myLayers.clear();
    }

    void LayerStack::Queue(int32_t aOp, std::unique_ptr<Layer> aLayer, Layer* aTarget, Layer* aOwner)
    {
        LayerStackOp op;
        op.op = aOp;
        op.newLayer = std::move(aLayer);
        op.target = aTarget;
        op.owner = aOwner;
        if (op.newLayer)
        {
            std::lock_guard lock(myLiveMutex);
            myLive.insert(op.newLayer.get());
        }
        std::lock_guard lock(myPendingMutex);
        myPending.push_back(std::move(op));
    }

    void LayerStack::QueueCall(std::function<void()> aCall)
    {
        LayerStackOp op;
        op.op = LayerStackOp::Call;
        op.call = std::move(aCall);
        std::lock_guard lock(myPendingMutex);
        myPending.push_back(std::move(op));
    }

    bool LayerStack::IsLive(const Layer* aLayer) const
    {
        if (aLayer == nullptr)
        {
            return false;
        }
        std::lock_guard lock(myLiveMutex);
        return myLive.count(aLayer) != 0;
    }

    bool LayerStack::VisitLive(const Layer* aLayer, const std::function<void(Layer&)>& aVisit) const
    {
        if (aLayer == nullptr)
        {
            return false;
        }
        std::lock_guard lock(myLiveMutex);
        if (myLive.count(aLayer) == 0)
        {
            return false;
        }
        // Only a set member is handed out, so the cast removes no real const.
        aVisit(const_cast<Layer&>(*aLayer));
        return true;
    }

    Layer* LayerStack::FindLayer(const std::function<bool(const Layer&)>& aTest) const
    {
        std::shared_lock lock(myLayersMutex);
        for (const auto& layer : myLayers)
        {
            if (aTest(*layer))
            {
                return layer.get();
            }
        }
        return nullptr;
    }

    void LayerStack::PopLayer(Layer* aLayer) { Queue(LayerStackOp::PopLayer, nullptr, aLayer); }
    void LayerStack::MoveLayerUp(Layer* aLayer) { Queue(LayerStackOp::MoveLayerUp, nullptr, aLayer); }
    void LayerStack::MoveLayerDown(Layer* aLayer) { Queue(LayerStackOp::MoveLayerDown, nullptr, aLayer); }

    void LayerStack::ClearLayers()
    {
        std::vector<Layer*> targets;
        {
            std::shared_lock lock(myLayersMutex);
            for (size_t i = myInsertIndex; i > 0; --i)
            {
                targets.push_back(myLayers[i - 1].get());
            }
        }
        for (Layer* target : targets)
        {
            PopLayer(target);
        }
    }

    // Updates and renders run on the main thread, the only thread that
    // changes the layer vector, so they need no lock.
    void LayerStack::Update(float aDeltaTime)
    {
        for (size_t i = 0; i < myLayers.size(); ++i)
        {
            myLayers[i]->OnUpdate(aDeltaTime);
        }
    }

    void LayerStack::LateUpdate(float aDeltaTime)
    {
        for (size_t i = 0; i < myLayers.size(); ++i)
        {
            myLayers[i]->OnLateUpdate(aDeltaTime);
        }
    }

    void LayerStack::Render(RenderQueue& aQueue)
    {
        for (size_t i = 0; i < myLayers.size(); ++i)
        {
            myLayers[i]->OnRender(aQueue);
        }
    }

    void LayerStack::OnEvent(Event& aEvent)
    {
        std::shared_lock lock(myLayersMutex);
        for (size_t i = myLayers.size(); i > 0; --i)
        {
            Layer* layer = myLayers[i - 1].get();
            if (!myClosed.empty() && std::find(myClosed.begin(), myClosed.end(), layer) != myClosed.end())
            {
                continue;
            }
            layer->OnEvent(aEvent);
            if (aEvent.handled)
            {
                break;
            }
        }
    }

    void LayerStack::ProcessPending()
    {
        std::vector<LayerStackOp> taken;
        {
            std::lock_guard lock(myPendingMutex);
            taken.swap(myPending);
        }
        for (LayerStackOp& op : taken)
        {
            Apply(op);
        }
        // Operations that were never applied still own their layers and
        // delete them here.
        std::lock_guard lock(myLiveMutex);
        for (const LayerStackOp& op : taken)
        {
            if (op.newLayer)
            {
                myLive.erase(op.newLayer.get());
            }
        }
    }

    ptrdiff_t LayerStack::Find(const Layer* aLayer) const
    {
        for (size_t i = 0; i < myLayers.size(); ++i)
        {
            if (myLayers[i].get() == aLayer)
            {
                return static_cast<ptrdiff_t>(i);
            }
        }
        return -1;
    }

    void LayerStack::Apply(LayerStackOp& aOp)
    {
        switch (aOp.op)
        {
        case LayerStackOp::PushLayer:
        case LayerStackOp::PushOverlay:
        {
            if (!aOp.newLayer)
            {
                return;
            }
            // A layer whose owner has gone is never pushed; ProcessPending
            // deletes it with the operation.
            if (aOp.owner != nullptr && Find(aOp.owner) < 0)
            {
                return;
            }
            Layer* layer = aOp.newLayer.get();
            if (aOp.owner != nullptr)
            {
                myOwners.emplace_back(layer, aOp.owner);
            }
            {
                std::unique_lock lock(myLayersMutex);
                if (aOp.op == LayerStackOp::PushLayer)
                {
                    myLayers.insert(myLayers.begin() + static_cast<ptrdiff_t>(myInsertIndex), std::move(aOp.newLayer));
                    ++myInsertIndex;
                }
                else
                {
                    myLayers.push_back(std::move(aOp.newLayer));
                }
            }
            layer->OnAttach();
            return;
        }
        case LayerStackOp::PopLayer:
        {
            Pop(aOp.target);
            return;
        }
        case LayerStackOp::Call:
        {
            if (aOp.call)
            {
                aOp.call();
            }
            return;
        }
        case LayerStackOp::MoveLayerUp:
        case LayerStackOp::MoveLayerDown:
        {
            std::unique_lock lock(myLayersMutex);
            ptrdiff_t index = Find(aOp.target);
            if (index < 0)
            {
                return;
            }
            // The upper of the two places that swap; a layer never crosses
            // into the overlays, nor an overlay into the layers.
            const size_t upper = static_cast<size_t>(index) + (aOp.op == LayerStackOp::MoveLayerUp ? 1 : 0);
            if (upper == 0 || upper >= myLayers.size() || upper == myInsertIndex)
            {
                return;
            }
            std::swap(myLayers[upper - 1], myLayers[upper]);
            return;
        }
        default:
            return;
        }
    }

    void LayerStack::CloseToEvents(const Layer* aLayer)
    {
        std::unique_lock lock(myLayersMutex);
        myClosed.push_back(aLayer);
    }

    void LayerStack::Pop(const Layer* aLayer)
    {
        // The layers it owns go first, the topmost first.
        for (size_t i = myLayers.size(); i > 0; --i)
        {
            if (i > myLayers.size())
            {
                continue;
            }
            const Layer* layer = myLayers[i - 1].get();
            if (std::find(myOwners.begin(), myOwners.end(), std::make_pair(layer, aLayer)) != myOwners.end())
            {
                Pop(layer);
            }
        }
        ptrdiff_t index = Find(aLayer);
        if (index < 0)
        {
            return;
        }
        CloseToEvents(aLayer);
        // No lock is held here: the layer may join a thread that is
        // dispatching, and that dispatch passes it by.
        myLayers[static_cast<size_t>(index)]->OnDetach();
        std::unique_ptr<Layer> removed;
        {
            std::unique_lock lock(myLayersMutex);
            std::erase(myClosed, aLayer);
            // OnDetach may not change the vector, but look again rather
            // than trust the index across a call into layer code.
            index = Find(aLayer);
            if (index < 0)
            {
                return;
            }
            if (static_cast<size_t>(index) < myInsertIndex)
            {
                --myInsertIndex;
            }
            removed = std::move(myLayers[static_cast<size_t>(index)]);
            myLayers.erase(myLayers.begin() + index);
        }
        myOwners.erase(std::remove_if(myOwners.begin(), myOwners.end(),
            [aLayer](const std::pair<const Layer*, const Layer*>& aEntry) { return aEntry.first == aLayer; }), myOwners.end());
        {
            // Waits for a visit in progress on another thread.
            std::lock_guard lock(myLiveMutex);
            myLive.erase(removed.get());
        }
        removed.reset();
    }

    void LayerStack::DetachAll()
    {
        // Each layer is closed just before its own detach, so the ones below
        // still answer a loader that the detach waits for.
        for (size_t i = myLayers.size(); i > 0; --i)
        {
            CloseToEvents(myLayers[i - 1].get());
            myLayers[i - 1]->OnDetach();
        }
    }

    size_t LayerStack::GetLayerCount() const
    {
        std::shared_lock lock(myLayersMutex);
        return myLayers.size();
    }

    size_t LayerStack::GetInsertIndex() const
    {
        std::shared_lock lock(myLayersMutex);
        return myInsertIndex;
    }

    Layer* LayerStack::GetLayer(size_t aIndex) const
    {
        std::shared_lock lock(myLayersMutex);
        return aIndex < myLayers.size() ? myLayers[aIndex].get() : nullptr;
    }
}
