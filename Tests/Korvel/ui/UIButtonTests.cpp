/*
 * Exercises the button's pointer handling: strict hit-testing of a box in normalised screen
 * coordinates, the reaction flags returned frame by frame, the pointer's position inside the box,
 * and reading the pointer from the global Input instance. The fixture gives each test a new scene
 * holding one button whose box spans (0.4, 0.45) to (0.6, 0.55). Pointer builds the per-frame
 * pointer states that are fed to Contains, HandlePointer and GetHoverLocation.
 */
#include "UITestSupport.h"

#include <Korvel/input/Input.h>
#include <Korvel/input/PlatformEvent.h>
#include <Korvel/ui/UIElements.h>

#include <cmath>

using namespace Korvel;
using Vec2 = CommonUtilities::Vector2<float>;

namespace
{
    // Mouse coordinates are window pixels with y growing downwards, and the client size is what
    // the button divides by to reach normalised coordinates.
    UIPointerState Pointer(uint32_t aWidth, uint32_t aHeight, int aX, int aY, bool aPressed = false)
    {
        UIPointerState pointer;
        pointer.clientWidth = aWidth;
        pointer.clientHeight = aHeight;
        pointer.mouse = {aX, aY};
        pointer.leftPressed = aPressed;
        return pointer;
    }

    class UIButtonTest : public UITest
    {
    protected:
        void SetUp() override
        {
            UITest::SetUp();
            // A new scene per test keeps hover state and other buttons from one test out of the
            // next.
            myButton = CreateUIElementActor(NewScene(), "Play").AddUIButton();
            // The box a (0.5, 0.5) sprite of size (0.2, 0.1) gives.
            myButton->SetHitbox({0.4f, 0.45f}, {0.6f, 0.55f});
        }

        UIButtonComponent* myButton = nullptr;
    };
}

TEST_F(UIButtonTest, InsideIsStrictAtEveryEdge)
{
    struct Case
    {
        const char* what;
        int x;
        int y;
        bool inside;
    };
    // Client 1000 x 1000: u = x / 1000, v = (1000 - y) / 1000.
    const Case cases[] = {
        {"centre", 500, 500, true},
        {"left edge u = 0.4", 400, 500, false},
        {"just inside the left edge", 410, 500, true},
        {"right edge u = 0.6", 600, 500, false},
        {"just inside the right edge", 599, 500, true},
        {"bottom edge v = 0.45", 500, 550, false},
        {"just inside the bottom edge", 500, 549, true},
        {"top edge v = 0.55", 500, 450, false},
        {"just inside the top edge", 500, 451, true},
        {"corner", 400, 450, false},
        {"far outside", 0, 0, false},
        {"mouse left of the window", -50, 500, false},
    };
    // Traced through the mapping above: (410, 500) gives u = 0.41 and is inside, while (400, 500)
    // lands exactly on u = 0.4 and is outside. Likewise (500, 550) gives v = 0.45, the bottom
    // edge, so it is outside too.
    for (const Case& c : cases)
    {
        EXPECT_EQ(myButton->Contains(Pointer(1000, 1000, c.x, c.y)), c.inside) << c.what;
    }
    // Top-left pixel of 1920 x 1080 is (u, v) = (0, 1); the centre (0.5, 0.5).
    myButton->SetHitbox({-0.01f, 0.99f}, {0.01f, 1.01f});
    // The top-left pixel sits exactly on u = 0 and v = 1, so only a box that straddles both values
    // can contain it.
    EXPECT_TRUE(myButton->Contains(Pointer(1920, 1080, 0, 0)));
    myButton->SetHitbox({0.49f, 0.49f}, {0.51f, 0.51f});
    // (960, 540) maps to u = 960 / 1920 = 0.5 and v = (1080 - 540) / 1080 = 0.5.
    EXPECT_TRUE(myButton->Contains(Pointer(1920, 1080, 960, 540)));
}

TEST_F(UIButtonTest, HoverLeaveAndPressSequences)
{
    using R = UIButtonComponent;
    const UIPointerState outside = Pointer(1000, 1000, 100, 100);
    const UIPointerState inside = Pointer(1000, 1000, 500, 500);
    const UIPointerState insidePress = Pointer(1000, 1000, 500, 500, true);
    const UIPointerState outsidePress = Pointer(1000, 1000, 100, 100, true);
    struct Step
    {
        UIPointerState pointer;
        // These are bit flags, so one frame can report several reactions at once, combined with |.
        uint8_t reaction;
        bool hovered;
    };
    struct Sequence
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"enter, stay, leave, stay out",
         {{outside, R::None, false}, {inside, R::Entered, true}, {inside, R::None, true}, {outside, R::Left, false},
          {outside, R::None, false}}},
        {"press in the frame the cursor arrives: enter first, then press",
         {{insidePress, R::Entered | R::Pressed, true}, {inside, R::None, true}}},
        {"press while hovered, then again",
         {{inside, R::Entered, true}, {insidePress, R::Pressed, true}, {insidePress, R::Pressed, true}}},
        {"press outside does nothing",
         {{outsidePress, R::None, false}, {inside, R::Entered, true}, {outsidePress, R::Left, false}}},
        // A minimised window: nothing changes, not even a leave.
        {"zero client size freezes the state",
         {{inside, R::Entered, true}, {Pointer(0, 1000, 100, 100, true), R::None, true},
          {Pointer(1000, 0, 100, 100), R::None, true}, {outside, R::Left, false}}},
    };
    for (const Sequence& sequence : sequences)
    {
        SCOPED_TRACE(sequence.name);
        // OnCreate puts the button back to not hovered before each sequence. Without it the third
        // sequence ends hovered, and the fourth would open with Left instead of None.
        myButton->OnCreate();
        int index = 0;
        for (const Step& step : sequence.steps)
        {
            EXPECT_EQ(myButton->HandlePointer(step.pointer), step.reaction) << "step " << index;
            EXPECT_EQ(myButton->IsHovered(), step.hovered) << "step " << index;
            ++index;
        }
    }
}

TEST_F(UIButtonTest, OverlappingButtonsBothReact)
{
    UIButtonComponent* other = CreateUIElementActor(*myScenes.back(), "Options").AddUIButton();
    other->SetHitbox({0.3f, 0.3f}, {0.7f, 0.7f});
    const UIPointerState press = Pointer(1000, 1000, 500, 500, true);
    // Buttons do not shield one another: both boxes contain the centre, and each reports its own
    // enter and press for the same pointer.
    EXPECT_EQ(myButton->HandlePointer(press), UIButtonComponent::Entered | UIButtonComponent::Pressed);
    EXPECT_EQ(other->HandlePointer(press), UIButtonComponent::Entered | UIButtonComponent::Pressed);
}

TEST_F(UIButtonTest, HoverLocationWithinTheBox)
{
    struct Case
    {
        const char* what;
        Vec2 min;
        Vec2 max;
        UIPointerState pointer;
        Vec2 expected;
    };
    const Case cases[] = {
        {"screen centre", {0.4f, 0.45f}, {0.6f, 0.55f}, Pointer(1920, 1080, 960, 540), {0.5f, 0.5f}},
        {"left bottom corner", {0.4f, 0.45f}, {0.6f, 0.55f}, Pointer(1000, 1000, 400, 550), {0.0f, 0.0f}},
        {"right top corner", {0.4f, 0.45f}, {0.6f, 0.55f}, Pointer(1000, 1000, 600, 450), {1.0f, 1.0f}},
        {"outside is not clamped", {0.4f, 0.45f}, {0.6f, 0.55f}, Pointer(1000, 1000, 200, 500), {-1.0f, 0.5f}},
        {"zero-width box", {0.5f, 0.45f}, {0.5f, 0.55f}, Pointer(1000, 1000, 500, 500), {0.0f, 0.0f}},
        {"upside-down box", {0.4f, 0.55f}, {0.6f, 0.45f}, Pointer(1000, 1000, 500, 500), {0.0f, 0.0f}},
        {"zero client width", {0.4f, 0.45f}, {0.6f, 0.55f}, Pointer(0, 1000, 500, 500), {0.0f, 0.0f}},
        {"zero client height", {0.4f, 0.45f}, {0.6f, 0.55f}, Pointer(1000, 0, 500, 500), {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        myButton->SetHitbox(c.min, c.max);
        // Expected values follow (u - min) / (max - min) on each axis: at the screen centre (0.5 -
        // 0.4) / 0.2 = 0.5 and (0.5 - 0.45) / 0.1 = 0.5, and at u = 0.2 the result is (0.2 - 0.4)
        // / 0.2 = -1. A box with no positive extent on either axis, or a zero client size, yields
        // (0, 0) on both axes.
        const Vec2 location = myButton->GetHoverLocation(c.pointer);
        // A division by a zero extent or a zero client size would show up here as an infinity or
        // NaN before the value checks run.
        ASSERT_TRUE(std::isfinite(location.x) && std::isfinite(location.y));
        EXPECT_NEAR(location.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(location.y, c.expected.y, 1e-5f);
    }
}

TEST_F(UIButtonTest, PointerComesFromTheInputState)
{
    Input input;
    // Installs a stack-allocated Input as the global instance; it is cleared at the end so that no
    // later test reaches the destroyed object.
    Input::SetInstance(&input);
    PlatformEvent motion;
    motion.type = PlatformEvent::Type::MouseMotion;
    motion.x = 480.0f;
    motion.y = 270.0f;
    input.ProcessEvent(motion);
    PlatformEvent down;
    down.type = PlatformEvent::Type::MouseButtonDown;
    down.button = 1;  // SDL's left button
    input.ProcessEvent(down);

    UIPointerState pointer = UIPointerState::Read();
    EXPECT_EQ(pointer.mouse, (CommonUtilities::Vector2<int>{480, 270}));
    EXPECT_TRUE(pointer.leftPressed);
    // Without a renderer there is no client area: the button keeps still,
    // and the hover location has nothing to divide by.
    EXPECT_EQ(pointer.clientWidth, 0u);
    // Update takes no pointer, so it acts on what the Input instance reports. With a zero client
    // width it leaves the hover state unchanged, as the zero-size sequence above also shows.
    myButton->Update(0.016f);
    EXPECT_FALSE(myButton->IsHovered());
    EXPECT_EQ(myButton->GetHoverLocation(), (Vec2{0.0f, 0.0f}));

    // Holding the button down is one press.
    input.EndFrame();
    // No button-up event was sent, yet after EndFrame leftPressed reads false: it reports only the
    // button-down of the current frame.
    EXPECT_FALSE(UIPointerState::Read().leftPressed);
    Input::SetInstance(nullptr);
}
