/*
 * Ties a countdown UI layer to its holder through a shared LayerLink. The layer writes itself into
 * the link when built and clears it when destroyed, and the handle reads the link to pop the layer
 * or to see that it is gone.
 */
#include <Korvel/components/CountdownLayer.h>

#include <Korvel/layers/LayerStack.h>

namespace Korvel
{
    CountdownLayer::CountdownLayer(std::shared_ptr<CanvasAsset> aCanvas, std::shared_ptr<LayerLink> aLink)
        : UILayer(std::move(aCanvas)), myLink(std::move(aLink))
    {
        if (myLink)
        {
            // Set in the constructor so Get sees the layer while its push is still only queued.
            myLink->layer = this;
        }
    }

    CountdownLayer::~CountdownLayer()
    {
        if (myLink)
        {
            myLink->layer = nullptr;
        }
    }

    CountdownLayerHandle& CountdownLayerHandle::operator=(CountdownLayerHandle&& aOther) noexcept
    {
        if (this != &aOther)
        {
            Release();
            myLink = std::move(aOther.myLink);
        }
        return *this;
    }

    void CountdownLayerHandle::Push(LayerStack& aStack, std::shared_ptr<CanvasAsset> aCanvas)
    {
        Release();
        myLink = std::make_shared<LayerLink>();
        myLink->stack = &aStack;
        aStack.PushLayer<CountdownLayer>(std::move(aCanvas), myLink);
    }

    void CountdownLayerHandle::Release()
    {
        if (!myLink)
        {
            return;
        }
        if (Layer* layer = myLink->layer.load(); layer != nullptr && myLink->stack != nullptr)
        {
            myLink->stack->PopLayer(layer);
        }
        // The layer keeps its own share of the link, so its later destructor still has a live link
        // to clear.
        myLink.reset();
    }
}
