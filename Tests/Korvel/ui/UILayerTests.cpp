/*
 * Runs UILayer inside a LayerStack, where each layer builds its own scene from the Menu canvas. A
 * UI layer set to block updates stops the scene updates of every UI layer below it, and a blocked
 * layer still renders unless it is set to hide. A layer's depth from the top of the stack goes
 * into its sprites' z-order words. The fixture installs an actor registry and loads the canvas;
 * Push queues a layer, attaches it with ProcessPending and plants an UpdateCounter actor in its
 * scene, and Frame mimics one application frame.
 */
#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/UILayer.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/ui/UIElements.h>
#include <Korvel/ui/UIMultiSpriteComponent.h>
#include <Korvel/ui/UISpriteComponent.h>
#include <Korvel/ui/UITextComponent.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Korvel;

namespace
{
    // Counts the scene updates of the layer it sits in.
    class UpdateCounter : public Component
    {
    public:
        void Update(float) override { ++count; }
        int count = 0;
    };

    class PlainLayer : public Layer
    {
    public:
        std::string_view GetName() const override { return "Plain"; }
    };

    class UILayerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            SetActorRegistry(&myRegistry);
            myCanvas = std::make_shared<CanvasAsset>();
            myCanvas->SetName("Menu_Canvas");
            ASSERT_TRUE(myCanvas->Load(std::filesystem::path(KORVEL_TEST_DATA_DIR) / "Menu_Canvas.json"));
        }

        void TearDown() override
        {
            // The stack, with every layer's scene, is destroyed while the registry is still
            // installed, and only then is the registry cleared.
            myStack.reset();
            SetActorRegistry(nullptr);
        }

        // Pushes and attaches a UI layer with an update counter in its scene.
        UILayer* Push(bool aBlocks, bool aHides = false)
        {
            UILayer* layer = myStack->PushLayer<UILayer>(myCanvas);
            layer->SetBlockUpdatesBelow(aBlocks);
            layer->SetHideWhenBlocked(aHides);
            // Pushes wait until ProcessPending, so the layer is attached, and its scene built,
            // before the counter actor goes into that scene.
            myStack->ProcessPending();
            // Counters are kept in push order, so Updates(i) is the update count of the i-th layer
            // from the bottom.
            myCounters.push_back(layer->GetScene()->CreateActorWithoutTransform("Counter").AddComponent<UpdateCounter>()->GetActor());
            return layer;
        }

        int Updates(size_t aIndex) { return myCounters[aIndex].GetComponent<UpdateCounter>()->count; }

        // One frame as the application runs it, against this stack.
        void Frame(RenderQueue& aQueue)
        {
            // All UI layers update before any of them renders, so each layer's blocked state is
            // settled for this frame before it decides whether to submit. Non-UI layers are
            // skipped in both passes.
            aQueue.Clear();
            for (size_t i = 0; i < myStack->GetLayerCount(); ++i)
            {
                if (auto* ui = dynamic_cast<UILayer*>(myStack->GetLayer(i)))
                {
                    ui->UpdateIn(myStack.get(), 0.016f);
                }
            }
            for (size_t i = 0; i < myStack->GetLayerCount(); ++i)
            {
                if (auto* ui = dynamic_cast<UILayer*>(myStack->GetLayer(i)))
                {
                    ui->RenderIn(myStack.get(), aQueue);
                }
            }
        }

        ActorRegistry myRegistry;
        std::shared_ptr<CanvasAsset> myCanvas;
        std::unique_ptr<LayerStack> myStack = std::make_unique<LayerStack>();
        std::vector<Actor> myCounters;
    };
}

TEST_F(UILayerTest, UpperBlockingLayersBlockEveryUILayerBelowThem)
{
    struct Case
    {
        const char* name;
        std::vector<bool> blocks;   // bottom first
        std::vector<bool> blocked;  // expected
    };
    // A layer is blocked when any UI layer above it blocks, and its own flag never affects itself.
    // In "middle blocks" only the bottom layer is below a blocker, and in "bottom blocks" nothing
    // is.
    const Case cases[] = {
        {"three, upper two block", {false, true, true}, {true, true, false}},
        {"middle blocks", {false, true, false}, {true, false, false}},
        {"bottom blocks nothing below", {true, false, false}, {false, false, false}},
        {"none block", {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        myStack = std::make_unique<LayerStack>();
        myCounters.clear();
        std::vector<UILayer*> layers;
        for (bool blocks : c.blocks)
        {
            layers.push_back(Push(blocks));
        }
        RenderQueue queue;
        Frame(queue);
        for (size_t i = 0; i < layers.size(); ++i)
        {
            EXPECT_EQ(layers[i]->IsBlocked(), c.blocked[i]) << "layer " << i;
            // A blocked layer's scene is not updated at all in the frame, so its counter stays 0,
            // while each free layer's counter records the single frame.
            EXPECT_EQ(Updates(i), c.blocked[i] ? 0 : 1) << "layer " << i;
        }
    }
}

TEST_F(UILayerTest, BlockedLayersRenderUnlessTheyHide)
{
    UILayer* shown = Push(false, false);
    UILayer* hidden = Push(false, true);
    Push(true);
    RenderQueue queue;
    Frame(queue);
    EXPECT_TRUE(shown->IsBlocked());
    EXPECT_TRUE(hidden->IsBlocked());
    EXPECT_EQ(Updates(0), 0);
    // Each Menu canvas submits two sprites (one plain, the active one of its
    // multi-sprite) and one text: the hidden layer adds none.
    EXPECT_EQ(queue.GetSprites().size(), 4u);
    EXPECT_EQ(queue.GetTexts().size(), 2u);
}

TEST_F(UILayerTest, NonUILayersAboveNeverBlock)
{
    UILayer* ui = Push(false);
    // A plain layer and an overlay sit above the UI layer but do not block it.
    myStack->PushLayer<PlainLayer>();
    myStack->PushOverlay<PlainLayer>();
    myStack->ProcessPending();
    RenderQueue queue;
    Frame(queue);
    EXPECT_FALSE(ui->IsBlocked());
    EXPECT_EQ(Updates(0), 1);
}

TEST_F(UILayerTest, DepthCountsFromTheTop)
{
    UILayer* lower = Push(false);
    UILayer* upper = Push(false);
    // Depth is 1 for the top layer and grows downwards, while a layer that is not in the stack
    // gets 0.
    EXPECT_EQ(UILayer::GetDepthIn(*myStack, upper), 1);
    EXPECT_EQ(UILayer::GetDepthIn(*myStack, lower), 2);
    PlainLayer outside;
    EXPECT_EQ(UILayer::GetDepthIn(*myStack, &outside), 0);

    RenderQueue queue;
    Frame(queue);
    // Each layer submits two sprites, lower layer first, so indexes 1 and 3 are the same canvas
    // sprite at depths 2 and 1.
    ASSERT_EQ(queue.GetSprites().size(), 4u);
    // Lower layer first (stack order), each sprite keeping its own low bits.
    EXPECT_EQ(queue.GetSprites()[1]->myZOrder, (2u << 16) | 3u);
    EXPECT_EQ(queue.GetSprites()[3]->myZOrder, (1u << 16) | 3u);
}

TEST_F(UILayerTest, PoppedBlockerStopsBlockingAfterThePop)
{
    UILayer* below = Push(false);
    UILayer* blocker = Push(true);
    RenderQueue queue;
    Frame(queue);
    EXPECT_TRUE(below->IsBlocked());
    myStack->PopLayer(blocker);
    Frame(queue);
    // PopLayer only queues the removal, so until ProcessPending the blocker stays in the stack and
    // keeps blocking.
    EXPECT_TRUE(below->IsBlocked());
    myStack->ProcessPending();
    Frame(queue);
    EXPECT_FALSE(below->IsBlocked());
    // Only the frame after ProcessPending updated the lower layer's scene, since the two frames
    // before were blocked.
    EXPECT_EQ(Updates(0), 1);
}

TEST_F(UILayerTest, LayersBuildTheirOwnCanvasCopies)
{
    UILayer* first = Push(false);
    UILayer* second = Push(false);
    EXPECT_EQ(first->GetName(), "Menu_Canvas");
    EXPECT_TRUE(first->GetScene()->IsStarted());
    const Actor a = first->GetScene()->FindActor("PlayButton");
    const Actor b = second->GetScene()->FindActor("PlayButton");
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    // The two layers share one canvas but have separate scenes, so each has its own PlayButton
    // actor with its own ID.
    EXPECT_NE(a.GetID(), b.GetID());
    EXPECT_EQ(a.GetScene(), first->GetScene());

    // A layer not in any stack is never blocked and submits with depth 0.
    UILayer loose(myCanvas);
    loose.OnAttach();
    RenderQueue queue;
    loose.UpdateIn(myStack.get(), 0.016f);
    EXPECT_FALSE(loose.IsBlocked());
    loose.RenderIn(myStack.get(), queue);
    ASSERT_FALSE(queue.GetSprites().empty());
    // The high 16 bits of the z-order word hold the depth, here 0.
    EXPECT_EQ(queue.GetSprites()[0]->myZOrder >> 16, 0u);
    loose.OnDetach();
}

// A level scene's layer gathers the UI components of its scene too: every
// sprite of a multi-sprite (not only the shown one), sprites and UI texts,
// each only while its component is active.
TEST_F(UILayerTest, SceneGatheringTakesEverySpriteOfAMultiSprite)
{
    // The parsed documents are held by unique_ptr for the whole test, so the roots passed to
    // LoadFromJson stay alive while they are read.
    auto parse = [](const std::string& aText) {
        auto document = std::make_unique<JsonDocument>();
        EXPECT_TRUE(document->Parse(aText)) << aText;
        return document;
    };
    const std::string sprite = R"({"Type": "Sprite", "Position": {"x": 0.5, "y": 0.5}, "Size": {"x": 0.2, "y": 0.1}})";
    Scene scene;
    const Actor health = CreateUIElementActor(scene, "Health");
    auto* multi = health.AddComponent<UIMultiSpriteComponent>();
    const auto multiRecord = parse(R"({"Type": "MultiSprite", "ActiveIndex": 1, "Sprites": [)" + sprite + "," + sprite + "," + sprite + "]}");
    UIMultiSpriteComponent::LoadFromJson(*multi, multiRecord->GetRoot());
    ASSERT_EQ(multi->GetSpriteCount(), 3u);
    const auto spriteRecord = parse(sprite);
    const Actor icon = CreateUIElementActor(scene, "Icon");
    UISpriteComponent::LoadFromJson(*icon.AddUISprite(), spriteRecord->GetRoot());
    const Actor hidden = CreateUIElementActor(scene, "Hidden");
    UISpriteComponent::LoadFromJson(*hidden.AddUISprite(), spriteRecord->GetRoot());
    hidden.GetComponent<UISpriteComponent>()->Deactivate();
    const auto textRecord = parse(R"({"Type": "Text", "Text": "Hi"})");
    const Actor label = CreateUIElementActor(scene, "Label");
    UITextComponent::LoadFromJson(*label.AddUIText(), textRecord->GetRoot());

    RenderQueue queue;
    // SubmitMultiSprites gives all three sprites in list order, even though ActiveIndex is 1.
    SceneLayer::SubmitMultiSprites(scene, queue);
    ASSERT_EQ(queue.GetSprites().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(queue.GetSprites()[i], &multi->GetSprite(i)->GetSprite()) << i;
    queue.Clear();
    SceneLayer::SubmitSprites(scene, queue);
    ASSERT_EQ(queue.GetSprites().size(), 1u) << "the inactive sprite is left out";
    EXPECT_EQ(queue.GetSprites()[0], &icon.GetComponent<UISpriteComponent>()->GetSprite());
    SceneLayer::SubmitUITexts(scene, queue);
    ASSERT_EQ(queue.GetTexts().size(), 1u);
    // Deactivating the multi-sprite component itself removes every one of its sprites from the
    // gathering.
    multi->Deactivate();
    queue.Clear();
    SceneLayer::SubmitMultiSprites(scene, queue);
    EXPECT_TRUE(queue.GetSprites().empty());
    scene.Clear();
}
