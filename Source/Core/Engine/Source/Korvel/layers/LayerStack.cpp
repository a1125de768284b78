#include <Korvel/layers/LayerStack.h>

#include <Korvel/core/Event.h>

namespace Korvel
{
    LayerStack::~LayerStack()
    {
        // Queued operations go first (deleting the layers they still own),
        // then the layers from the bottom up.
        myPending.clear();
        for (auto& layer : myLayers)
        {
            layer.reset();
        }
        myLayers.clear();
    }

    void LayerStack::Queue(int32_t aOp, std::unique_ptr<Layer> aLayer, Layer* aTarget)
    {
        LayerStackOp op;
        op.op = aOp;
        op.newLayer = std::move(aLayer);
        op.target = aTarget;
        std::lock_guard lock(myPendingMutex);
        myPending.push_back(std::move(op));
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
            myLayers[i - 1]->OnEvent(aEvent);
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
            Layer* layer = aOp.newLayer.get();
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
            ptrdiff_t index = Find(aOp.target);
            if (index < 0)
            {
                return;
            }
            myLayers[static_cast<size_t>(index)]->OnDetach();
            std::unique_ptr<Layer> removed;
            {
                std::unique_lock lock(myLayersMutex);
                // OnDetach may not change the vector, but look again rather
                // than trust the index across a call into layer code.
                index = Find(aOp.target);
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
            removed.reset();
            return;
        }
        case LayerStackOp::MoveLayerUp:
        {
            std::unique_lock lock(myLayersMutex);
            ptrdiff_t index = Find(aOp.target);
            if (index < 0)
            {
                return;
            }
            size_t i = static_cast<size_t>(index);
            if (i + 1 >= myLayers.size() || i + 1 == myInsertIndex)
            {
                return;
            }
            std::swap(myLayers[i], myLayers[i + 1]);
            return;
        }
        case LayerStackOp::MoveLayerDown:
        {
            std::unique_lock lock(myLayersMutex);
            ptrdiff_t index = Find(aOp.target);
            if (index < 0)
            {
                return;
            }
            size_t i = static_cast<size_t>(index);
            if (i == 0 || i == myInsertIndex)
            {
                return;
            }
            std::swap(myLayers[i], myLayers[i - 1]);
            return;
        }
        default:
            return;
        }
    }

    void LayerStack::DetachAll()
    {
        for (size_t i = myLayers.size(); i > 0; --i)
        {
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
