/*
 * Checks LayerStack's deferred model: pushes, pops, moves, clears and queued calls only record
 * requests, and ProcessPending applies them in the order they were made, attaching, detaching and
 * deleting layers. LogLayer writes each hook into a shared Strings log, so a test can compare the
 * exact order of hooks and destructor calls. The fixture's Frame runs Update, LateUpdate and
 * Render before ProcessPending, as a main loop does. Order lists layer names from bottom to top,
 * and GetInsertIndex marks where ordinary layers end and overlays begin.
 */
#include <Korvel/core/InputEvents.h>
#include <Korvel/layers/LayerStack.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The stack only passes the queue through by reference; these tests need an
// object to pass.
namespace Korvel
{
    class RenderQueue
    {
    };
}

using namespace Korvel;
using Strings = std::vector<std::string>;

namespace
{
    // Logs every hook it receives as "<name>.<hook>"; optional actions run
    // inside the hooks.
    class LogLayer : public Layer
    {
    public:
        // The log is held by reference and must outlive the layer, which is why LayerStackLifetime
        // keeps its Strings outside the stack's scope.
        LogLayer(std::string aName, Strings& aLog) : myName(std::move(aName)), myLog(aLog) {}
        // Logging the deletion lets tests see when the stack destroys a layer, separately from
        // OnDetach.
        ~LogLayer() override { myLog.push_back(myName + ".delete"); }

        void OnAttach() override { Log("attach"); if (onAttach) onAttach(); }
        std::string_view GetName() const override { return myName; }
        void OnEvent(Event& aEvent) override
        {
            Log("event");
            // Setting handled from this flag is what stops the stack's top-down dispatch at this
            // layer.
            aEvent.handled = handles;
        }
        void OnUpdate(float) override { Log("update"); if (onUpdate) onUpdate(); }
        void OnLateUpdate(float) override { Log("late"); }
        void OnRender(RenderQueue&) override { Log("render"); }
        void OnDetach() override { Log("detach"); }

        std::function<void()> onAttach;
        std::function<void()> onUpdate;
        bool handles = false;

    private:
        void Log(const char* aHook) { myLog.push_back(myName + "." + aHook); }

        std::string myName;
        Strings& myLog;
    };

    class LayerStackTest : public ::testing::Test
    {
    protected:
        void Frame()
        {
            RenderQueue queue;
            myStack.Update(0.016f);
            myStack.LateUpdate(0.016f);
            myStack.Render(queue);
            // Pending operations are applied last, so pushes and pops requested during the hooks
            // take effect only after this frame's Render.
            myStack.ProcessPending();
        }

        Strings Order() const
        {
            Strings names;
            // Indexes run from the bottom, so the names come out bottom to top.
            for (size_t i = 0; i < myStack.GetLayerCount(); ++i)
            {
                names.emplace_back(myStack.GetLayer(i)->GetName());
            }
            return names;
        }

        Strings myLog;
        LayerStack myStack;
    };
}

TEST_F(LayerStackTest, QueuedPushTakesPartFromTheNextFrame)
{
    myStack.PushLayer<LogLayer>("a", myLog);
    // The push is only queued: no layer counts until ProcessPending runs.
    EXPECT_EQ(myStack.GetLayerCount(), 0u);
    Frame();
    myStack.PushLayer<LogLayer>("b", myLog);
    Frame();
    // b is attached in the second frame's ProcessPending, after that frame's hooks, so it has no
    // update, late or render lines yet.
    EXPECT_EQ(myLog, (Strings{ "a.attach", "a.update", "a.late", "a.render", "b.attach" }));
    EXPECT_EQ(Order(), (Strings{ "a", "b" }));
    // Two ordinary layers and no overlays put the border at 2.
    EXPECT_EQ(myStack.GetInsertIndex(), 2u);
}

TEST_F(LayerStackTest, LayerPoppingItselfFinishesItsFrame)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    // Popping from inside its own OnUpdate only queues the pop. a still gets LateUpdate and Render
    // before ProcessPending detaches and deletes it.
    a->onUpdate = [&] { myStack.PopLayer(a); };
    myStack.ProcessPending();
    myLog.clear();
    Frame();
    EXPECT_EQ(myLog, (Strings{ "a.update", "a.late", "a.render", "a.detach", "a.delete" }));
    EXPECT_EQ(myStack.GetLayerCount(), 0u);
    EXPECT_EQ(myStack.GetInsertIndex(), 0u);
}

TEST_F(LayerStackTest, PushFromOnAttachWaitsForTheFollowingCall)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    // A push made while ProcessPending is applying the queue waits for the next call instead of
    // joining the one that is running.
    a->onAttach = [&] { myStack.PushLayer<LogLayer>("b", myLog); };
    myStack.ProcessPending();
    EXPECT_EQ(Order(), (Strings{ "a" }));
    myStack.ProcessPending();
    EXPECT_EQ(Order(), (Strings{ "a", "b" }));
}

TEST_F(LayerStackTest, SecondPopOfTheSameLayerFindsNothing)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    myStack.PushLayer<LogLayer>("b", myLog);
    myStack.ProcessPending();
    myLog.clear();
    myStack.PopLayer(a);
    // After the first pop, the same pointer and nullptr find nothing, so a is detached and deleted
    // exactly once.
    myStack.PopLayer(a);
    myStack.PopLayer(nullptr);
    myStack.ProcessPending();
    EXPECT_EQ(myLog, (Strings{ "a.detach", "a.delete" }));
    EXPECT_EQ(Order(), (Strings{ "b" }));
}

TEST_F(LayerStackTest, PushAndPopInOneFrameAttachesThenDeletes)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    // A push and a pop queued together are applied in order: a is attached, then immediately
    // detached and deleted.
    myStack.PopLayer(a);
    myStack.ProcessPending();
    EXPECT_EQ(myLog, (Strings{ "a.attach", "a.detach", "a.delete" }));
}

TEST_F(LayerStackTest, ClearLayersPopsTopFirstAndKeepsLaterPushes)
{
    // Clearing an empty stack queues nothing that logs.
    myStack.ClearLayers();
    myStack.ProcessPending();
    EXPECT_TRUE(myLog.empty());

    myStack.PushLayer<LogLayer>("a", myLog);
    myStack.PushLayer<LogLayer>("b", myLog);
    myStack.ProcessPending();
    myLog.clear();
    // ClearLayers pops top-down, b before a. c is pushed after it and applied after those pops, so
    // it survives.
    myStack.ClearLayers();
    myStack.PushLayer<LogLayer>("c", myLog);
    myStack.ProcessPending();
    EXPECT_EQ(myLog, (Strings{ "b.detach", "b.delete", "a.detach", "a.delete", "c.attach" }));
    EXPECT_EQ(Order(), (Strings{ "c" }));
}

// A layer pushed for an owner (a level's canvases) goes with it, before it
// and topmost first, whoever pops the owner; one whose owner left before its
// push was applied is never attached. Layers of other owners stay.
TEST_F(LayerStackTest, OwnedLayersGoWithTheirOwner)
{
    LogLayer* level = myStack.PushLayer<LogLayer>("level", myLog);
    myStack.ProcessPending();
    myStack.PushLayerOwnedBy<LogLayer>(level, "hud", myLog);
    myStack.PushLayerOwnedBy<LogLayer>(level, "pause", myLog);
    LogLayer* other = myStack.PushLayer<LogLayer>("other", myLog);
    myStack.PushLayerOwnedBy<LogLayer>(other, "otherHud", myLog);
    myStack.ProcessPending();
    EXPECT_EQ(Order(), (Strings{ "level", "hud", "pause", "other", "otherHud" }));
    myLog.clear();

    // Popping the owner removes its owned layers topmost first, pause and then hud, and then the
    // owner itself; other and otherHud stay.
    myStack.PopLayer(level);
    myStack.ProcessPending();
    EXPECT_EQ(myLog, (Strings{ "pause.detach", "pause.delete", "hud.detach", "hud.delete", "level.detach", "level.delete" }));
    EXPECT_EQ(Order(), (Strings{ "other", "otherHud" }));
    myLog.clear();

    // The owner leaves before its layer's queued push is applied (a loader
    // thread's canvas for a level that was left meanwhile).
    myStack.PopLayer(other);
    // The pop was queued before this push, so by the time the push is applied its owner is gone:
    // late is deleted without being attached or detached.
    myStack.PushLayerOwnedBy<LogLayer>(other, "late", myLog);
    myStack.ProcessPending();
    EXPECT_EQ(myLog, (Strings{ "otherHud.detach", "otherHud.delete", "other.detach", "other.delete", "late.delete" }));
    EXPECT_EQ(Order(), Strings{});
}

TEST_F(LayerStackTest, OverlaysStayAboveAndMovesNeverCrossTheBorder)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    // Overlays stay above all ordinary layers whatever order they are pushed in, so b lands below
    // o1.
    LogLayer* o1 = myStack.PushOverlay<LogLayer>("o1", myLog);
    LogLayer* b = myStack.PushLayer<LogLayer>("b", myLog);
    LogLayer* o2 = myStack.PushOverlay<LogLayer>("o2", myLog);
    myStack.ProcessPending();
    ASSERT_EQ(Order(), (Strings{ "a", "b", "o1", "o2" }));
    ASSERT_EQ(myStack.GetInsertIndex(), 2u);

    struct Step { std::function<void()> queue; Strings order; size_t insertIndex; };
    // Each step queues one operation, applies it, and checks the order and the border. The first
    // four moves would cross the border or leave the stack, so they change nothing. Popping b
    // lowers the border to 1, c then lands at the top of the layer section and raises it to 2, and
    // popping an overlay leaves it at 2.
    const Step steps[] = {
        { [&] { myStack.MoveLayerUp(b); }, { "a", "b", "o1", "o2" }, 2 },    // topmost layer-section layer
        { [&] { myStack.MoveLayerDown(o1); }, { "a", "b", "o1", "o2" }, 2 }, // lowest overlay
        { [&] { myStack.MoveLayerUp(o2); }, { "a", "b", "o1", "o2" }, 2 },   // topmost layer
        { [&] { myStack.MoveLayerDown(a); }, { "a", "b", "o1", "o2" }, 2 },  // bottom layer
        { [&] { myStack.MoveLayerUp(a); }, { "b", "a", "o1", "o2" }, 2 },
        { [&] { myStack.MoveLayerDown(o2); }, { "b", "a", "o2", "o1" }, 2 },
        { [&] { myStack.PopLayer(b); }, { "a", "o2", "o1" }, 1 },
        { [&] { myStack.PushLayer<LogLayer>("c", myLog); }, { "a", "c", "o2", "o1" }, 2 },
        { [&] { myStack.PopLayer(o1); }, { "a", "c", "o2" }, 2 },
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        steps[i].queue();
        myStack.ProcessPending();
        EXPECT_EQ(Order(), steps[i].order) << "step " << i;
        EXPECT_EQ(myStack.GetInsertIndex(), steps[i].insertIndex) << "step " << i;
    }
}

TEST_F(LayerStackTest, EventsGoTopDownUntilHandled)
{
    myStack.PushLayer<LogLayer>("a", myLog);
    LogLayer* b = myStack.PushLayer<LogLayer>("b", myLog);
    myStack.PushLayer<LogLayer>("c", myLog);
    myStack.ProcessPending();
    myLog.clear();

    KeyDownEvent unhandled(65);
    // Left unhandled, the event visits every layer, from the top (c) to the bottom (a).
    myStack.OnEvent(unhandled);
    EXPECT_EQ(myLog, (Strings{ "c.event", "b.event", "a.event" }));
    EXPECT_FALSE(unhandled.handled);

    myLog.clear();
    b->handles = true;
    KeyDownEvent handled(65);
    // Once b marks the event handled, a never sees it.
    myStack.OnEvent(handled);
    EXPECT_EQ(myLog, (Strings{ "c.event", "b.event" }));
    EXPECT_TRUE(handled.handled);
}

TEST(LayerStackLifetime, DetachAllThenDestructionOrder)
{
    Strings log;
    {
        LayerStack stack;
        stack.PushLayer<LogLayer>("a", log);
        stack.PushLayer<LogLayer>("b", log);
        stack.ProcessPending();
        stack.PushLayer<LogLayer>("queued", log);
        log.clear();
        // DetachAll calls OnDetach top-down but keeps both layers in the stack and leaves the
        // queued one untouched.
        stack.DetachAll();
        EXPECT_EQ(log, (Strings{ "b.detach", "a.detach" }));
        EXPECT_EQ(stack.GetLayerCount(), 2u);
        log.clear();
    }
    // Queued layers are deleted first, never attached or detached; then the
    // layers from the bottom up.
    EXPECT_EQ(log, (Strings{ "queued.delete", "a.delete", "b.delete" }));
}

TEST_F(LayerStackTest, LayersAreLiveFromTheirQueuedPushUntilTheirPop)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    // PushLayer also takes an already-built unique_ptr and returns the pointer it stores.
    Layer* b = myStack.PushLayer(std::make_unique<LogLayer>("b", myLog));
    LogLayer outside("outside", myLog);
    // A layer counts as live from its queued push; a layer never given to the stack, and nullptr,
    // do not.
    EXPECT_TRUE(myStack.IsLive(a)) << "queued";
    EXPECT_FALSE(myStack.IsLive(&outside));
    EXPECT_FALSE(myStack.IsLive(nullptr));
    Frame();
    EXPECT_TRUE(myStack.IsLive(b));
    // FindLayer returns the matching layer, or nullptr when the predicate matches none.
    EXPECT_EQ(myStack.FindLayer([](const Layer& aLayer) { return aLayer.GetName() == "b"; }), b);
    EXPECT_EQ(myStack.FindLayer([](const Layer&) { return false; }), nullptr);

    myStack.PopLayer(a);
    EXPECT_TRUE(myStack.IsLive(a)) << "still there until the end of the frame";
    Frame();
    // Once ProcessPending has applied the pop, a is no longer live, and VisitLive returns false
    // without calling the visitor; for b it calls the visitor and returns true.
    EXPECT_FALSE(myStack.IsLive(a));
    Strings visited;
    EXPECT_FALSE(myStack.VisitLive(a, [&](Layer& aLayer) { visited.emplace_back(aLayer.GetName()); }));
    EXPECT_TRUE(myStack.VisitLive(b, [&](Layer& aLayer) { visited.emplace_back(aLayer.GetName()); }));
    EXPECT_EQ(visited, (Strings{ "b" }));
}

TEST_F(LayerStackTest, QueuedCallsRunInOrderWithTheLayerOperations)
{
    LogLayer* a = myStack.PushLayer<LogLayer>("a", myLog);
    // Each call logs what it observes. Seeing a live and counted, and later seeing it gone, shows
    // that queued calls keep their place among the layer operations.
    myStack.QueueCall([&] { myLog.push_back(myStack.IsLive(a) && myStack.GetLayerCount() == 1 ? "call after push" : "call early"); });
    myStack.PopLayer(a);
    myStack.QueueCall([&] { myLog.push_back(myStack.IsLive(a) ? "call early" : "call after pop"); });
    // The thread this test runs on counts as the stack's owner thread.
    EXPECT_TRUE(myStack.IsOwnerThread());
    myStack.ProcessPending();
    EXPECT_EQ(myLog, (Strings{ "a.attach", "call after push", "a.detach", "a.delete", "call after pop" }));
}
