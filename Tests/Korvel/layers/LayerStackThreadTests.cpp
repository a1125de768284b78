#include <Korvel/core/InputEvents.h>
#include <Korvel/layers/LayerStack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
