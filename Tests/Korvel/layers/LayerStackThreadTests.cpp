#include <Korvel/core/InputEvents.h>
#include <Korvel/layers/LayerStack.h>

#include <gtest/gtest.h>

#include <atomic>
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
