#include <Korvel/core/InputEvents.h>
#include <Korvel/layers/LayerStack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

using namespace Korvel;

namespace
{
    class CountingLayer : public Layer
    {
    public:
        explicit CountingLayer(std::atomic<int>& aEvents) : myEvents(aEvents) {}
        std::string_view GetName() const override { return "counting"; }
        void OnEvent(Event&) override { ++myEvents; }

    private:
        std::atomic<int>& myEvents;
    };
}

// A level loader thread queues layer operations and dispatches events while
// the main thread applies the queue; neither may see the other's changes
// half done.
TEST(LayerStackThreads, LoaderQueuesAndDispatchesWhileMainApplies)
{
    LayerStack stack;
    std::atomic<int> events{ 0 };
    std::atomic<bool> done{ false };
    constexpr int Rounds = 300;

    std::thread loader([&] {
        for (int i = 0; i < Rounds; ++i)
        {
            Layer* layer = stack.PushLayer<CountingLayer>(events);
            KeyDownEvent event(1);
            stack.OnEvent(event);
            if (i % 2 == 1)
            {
                stack.PopLayer(layer);
            }
        }
        done = true;
    });

    while (!done)
    {
        stack.ProcessPending();
        KeyDownEvent event(2);
        stack.OnEvent(event);
    }
    loader.join();
    stack.ProcessPending();
    stack.ProcessPending();
    ASSERT_EQ(stack.GetLayerCount(), static_cast<size_t>(Rounds / 2));
    events = 0;
    KeyDownEvent last(3);
    stack.OnEvent(last);
    EXPECT_EQ(events.load(), Rounds / 2);
}

// A loader thread hands work to the main thread through queued calls, which
// run there, in order, when the queue is applied; a layer it checks stays
// alive while it looks.
TEST(LayerStackThreads, QueuedCallsRunOnTheOwnerThread)
{
    LayerStack stack;
    std::atomic<int> events{ 0 };
    Layer* layer = stack.PushLayer<CountingLayer>(events);
    stack.ProcessPending();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<bool> checked{ false };
    std::thread loader([&] {
        EXPECT_FALSE(stack.IsOwnerThread());
        for (int i = 0; i < 3; ++i)
        {
            stack.QueueCall([&order, &threads, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        stack.PopLayer(layer);
        for (int i = 0; i < 200; ++i)
        {
            stack.VisitLive(layer, [](Layer& aLayer) { EXPECT_EQ(aLayer.GetName(), "counting"); });
        }
        checked = true;
    });
    while (!checked)
    {
        stack.ProcessPending();
    }
    loader.join();
    stack.ProcessPending();
    EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2 }));
    for (const std::thread::id& thread : threads)
    {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    EXPECT_FALSE(stack.IsLive(layer));
}

namespace
{
    // Shaped like a scene layer: its event handler reads what OnDetach frees.
    // A handler may linger, and a worker thread (like a level loader) may
    // dispatch through the stack until OnDetach stops and joins it.
    class OwningLayer : public Layer
    {
    public:
        OwningLayer(LayerStack& aStack, std::atomic<int>& aInsideAtDetach) : myStack(aStack), myInsideAtDetach(aInsideAtDetach) {}
        std::string_view GetName() const override { return "owning"; }

        void OnEvent(Event&) override
        {
            ++myEntered;
            if (myLinger)
            {
                // Long enough for the main thread to start its pop.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            mySum += myData->front();
            --myEntered;
        }

        void OnDetach() override
        {
            myInsideAtDetach += myEntered.load();
            if (myWorker.joinable())
            {
                myWorker.request_stop();
                myWorker.join();
            }
            myData.reset();
        }

        void StartWorker(std::atomic<int>& aDispatched)
        {
            myWorker = std::jthread([this, &aDispatched](std::stop_token aStop) {
                while (!aStop.stop_requested() || aDispatched.load() < 20)
                {
                    KeyDownEvent event(4);
                    myStack.OnEvent(event);
                    ++aDispatched;
                    std::this_thread::yield();
                }
                // A loader goes on dispatching after the stop request until
                // it reaches a point where it checks it.
                for (int i = 0; i < 20; ++i)
                {
                    KeyDownEvent event(5);
                    myStack.OnEvent(event);
                }
            });
        }

        std::atomic<bool> myLinger{ false };
        std::atomic<int> myEntered{ 0 };
        std::atomic<int> mySum{ 0 };

    private:
        LayerStack& myStack;
        std::atomic<int>& myInsideAtDetach;
        std::unique_ptr<std::vector<int>> myData = std::make_unique<std::vector<int>>(1, 1);
        std::jthread myWorker;
    };
}

// A pop waits until a dispatch on another thread has left the layer: its
// OnDetach never frees what that handler still reads.
TEST(LayerStackThreads, PopWaitsForADispatchInsideTheLayer)
{
    LayerStack stack;
    std::atomic<int> insideAtDetach{ 0 };
    OwningLayer* layer = stack.PushLayer<OwningLayer>(stack, insideAtDetach);
    stack.ProcessPending();
    layer->myLinger = true;
    std::thread loader([&] {
        KeyDownEvent event(1);
        stack.OnEvent(event);
    });
    while (layer->myEntered.load() == 0)
    {
        std::this_thread::yield();
    }
    stack.PopLayer(layer);
    stack.ProcessPending();
    loader.join();
    EXPECT_EQ(insideAtDetach.load(), 0);
    EXPECT_EQ(stack.GetLayerCount(), 0u);
}

// A layer whose OnDetach joins a thread that dispatches events (a level
// layer's loader) neither deadlocks nor receives those events while it is
// being detached, by a pop or at shutdown; the layers below still do.
TEST(LayerStackThreads, DetachJoinsAThreadThatDispatches)
{
    for (const bool atShutdown : { false, true })
    {
        SCOPED_TRACE(atShutdown ? "DetachAll" : "PopLayer");
        LayerStack stack;
        std::atomic<int> below{ 0 };
        std::atomic<int> insideAtDetach{ 0 };
        std::atomic<int> dispatched{ 0 };
        stack.PushLayer<CountingLayer>(below);
        OwningLayer* layer = stack.PushLayer<OwningLayer>(stack, insideAtDetach);
        stack.ProcessPending();
        layer->StartWorker(dispatched);
        while (dispatched.load() < 20)
        {
            std::this_thread::yield();
        }
        if (atShutdown)
        {
            stack.DetachAll();
            EXPECT_EQ(stack.GetLayerCount(), 2u);
        }
        else
        {
            stack.PopLayer(layer);
            stack.ProcessPending();
            EXPECT_EQ(stack.GetLayerCount(), 1u);
        }
        EXPECT_EQ(insideAtDetach.load(), 0);
        // Every event reached the layer below: the worker's last twenty,
        // sent after the stop request, too.
        EXPECT_EQ(below.load(), dispatched.load() + 20);
    }
}
