#include <Korvel/core/InputEvents.h>

#include <gtest/gtest.h>

using namespace Korvel;

TEST(Events, TextForms)
{
    EXPECT_EQ(KeyDownEvent(65).ToString(), "KeyDownEvent: 65");
    EXPECT_EQ(KeyPressedEvent(1).ToString(), "KeyPressedEvent: 1");
    EXPECT_EQ(KeyReleasedEvent(252).ToString(), "KeyReleasedEvent: 252");
    EXPECT_EQ(MouseMoveEvent(10, -20).ToString(), "MouseMoveEvent: 10, -20");
    EXPECT_EQ(AnimationEvent("Footstep").ToString(), "Footstep");
    // Events without a text of their own answer their type name.
    WindowResizeEvent resize(1, 2);
    EXPECT_EQ(resize.ToString(), resize.GetName());
}

TEST(Events, DispatchTakesOnlyItsOwnClass)
{
    // Same payload layout, different classes: the tags differ.
    KeyPressedEvent pressed(65);
    bool called = false;
    DispatchEvent<KeyDownEvent>(pressed, [&](KeyDownEvent&) { called = true; return true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(pressed.handled);
    EXPECT_NE(EventBase<KeyDownEvent>::GetStaticType(), EventBase<KeyPressedEvent>::GetStaticType());
    EXPECT_EQ(pressed.GetEventType(), EventBase<KeyPressedEvent>::GetStaticType());
}

TEST(Events, HandlerResultBecomesHandledAndStopsLaterHandlers)
{
    KeyDownEvent down(65);
    int calls = 0;
    DispatchEvent<KeyDownEvent>(down, [&](KeyDownEvent& e) { ++calls; EXPECT_EQ(e.key, 65); return false; });
    EXPECT_FALSE(down.handled);
    DispatchEvent<KeyDownEvent>(down, [&](KeyDownEvent&) { ++calls; return true; });
    EXPECT_TRUE(down.handled);
    DispatchEvent<KeyDownEvent>(down, [&](KeyDownEvent&) { ++calls; return false; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(down.handled);
}
