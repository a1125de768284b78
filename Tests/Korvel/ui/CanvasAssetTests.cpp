/*
 * Tests CanvasAsset: loading canvas JSON files from the test data folder, building UI actors from
 * their elements with Instantiate, reporting malformed records, and reloading a changed file.
 * CanvasTest::Load names the asset before loading, because the cases show that the name's ending
 * decides whether a load is accepted. It stores Load's result in myLoaded. ActorNames lists a
 * scene's actor names in GetActors order, which the tests compare against expected lists. Scenes
 * come from the UITest fixture's NewScene.
 */
#include "UITestSupport.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/ecs/TransformComponent.h>
#include <Korvel/ui/UIElements.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <unistd.h>

using namespace Korvel;
using testing::HasSubstr;

namespace
{
    std::filesystem::path DataFile(const std::string& aName)
    {
        // KORVEL_TEST_DATA_DIR names the folder that holds the JSON canvas files.
        return std::filesystem::path(KORVEL_TEST_DATA_DIR) / aName;
    }

    class CanvasTest : public UITest
    {
    protected:
        // A canvas asset loaded as the registry would: named, then loaded.
        std::shared_ptr<CanvasAsset> Load(const std::string& aName, const std::string& aFile)
        {
            auto canvas = std::make_shared<CanvasAsset>();
            canvas->SetName(aName);
            // myLoaded is overwritten by every call, so it reflects only the latest Load.
            myLoaded = canvas->Load(DataFile(aFile));
            return canvas;
        }

        bool myLoaded = false;
    };

    std::vector<std::string> ActorNames(const Scene& aScene)
    {
        std::vector<std::string> names;
        for (ActorID id : aScene.GetActors())
        {
            names.emplace_back(aScene.GetActorName(id));
        }
        return names;
    }
}

TEST_F(CanvasTest, LoadAcceptsOnlyCanvasNamesWithElements)
{
    struct Case
    {
        const char* name;
        const char* file;
        bool loads;
    };
    // The cases expect a load to succeed only for a name ending in "_Canvas" exactly and a file
    // that exists, parses and has elements; an empty element list still loads.
    const Case cases[] = {
        {"Menu_Canvas", "Menu_Canvas.json", true},
        {"Empty_Canvas", "Empty_Canvas.json", true},
        {"NotACanvas", "NotACanvas.json", false},        // the name's ending decides, not the content
        {"Menu_canvas", "Menu_Canvas.json", false},      // compared byte for byte
        {"Missing_Canvas", "Missing_Canvas.json", false},
        {"Broken_Canvas", "Broken_Canvas.json", false},  // parse error
        {"NoElements_Canvas", "NoElements_Canvas.json", false},
    };
    for (const Case& c : cases)
    {
        const auto canvas = Load(c.name, c.file);
        EXPECT_EQ(myLoaded, c.loads) << c.name;
        // Each case loads into a new asset, so GetDocument is non-null exactly when that load
        // succeeded.
        EXPECT_EQ(canvas->GetDocument() != nullptr, c.loads) << c.name;
    }
}

TEST_F(CanvasTest, EmptyElementsBuildNothing)
{
    const auto canvas = Load("Empty_Canvas", "Empty_Canvas.json");
    Scene& scene = NewScene();
    // An empty element list produces no actors.
    canvas->Instantiate(scene);
    EXPECT_TRUE(scene.GetActors().empty());
}

TEST_F(CanvasTest, ElementsBecomeActorsWithTheirComponentsInOrder)
{
    const auto canvas = Load("Menu_Canvas", "Menu_Canvas.json");
    ASSERT_TRUE(myLoaded);
    Scene& scene = NewScene();
    canvas->Instantiate(scene);
    // Three actors are expected, in this order, in GetActors order.
    ASSERT_EQ(ActorNames(scene), (std::vector<std::string>{"PlayButton", "Background", "Health"}));

    const Actor play = scene.FindActor("PlayButton");
    // UI element actors get no TransformComponent.
    EXPECT_FALSE(play.HasComponent<TransformComponent>());
    EXPECT_EQ(play.GetComponent<UIDisplayNameComponent>()->GetDisplayName(), "PlayButton");
    const UISpriteComponent* sprite = play.GetComponent<UISpriteComponent>();
    EXPECT_EQ(sprite->GetSprite().myZOrder, 3u);
    EXPECT_EQ(sprite->GetBaseMaterialName(), "M_Sprite_Default");
    EXPECT_EQ(sprite->GetTextureName(), "T_PlayButton_C");
    // The box first came from the sprite; "Hitbox" replaced it.
    const UIButtonComponent* button = play.GetComponent<UIButtonComponent>();
    EXPECT_FLOAT_EQ(button->GetHitboxMin().x, 0.41f);
    EXPECT_FLOAT_EQ(button->GetHitboxMax().y, 0.54f);
    const UITextComponent* text = play.GetComponent<UITextComponent>();
    EXPECT_EQ(text->GetText().GetName(), "PlayButton text");
    EXPECT_EQ(text->GetText().GetText(), "Play");
    EXPECT_EQ(text->GetText().GetZOrder(), 4.0f);

    // An element without "Components" carries its display name only.
    const Actor background = scene.FindActor("Background");
    EXPECT_TRUE(background.HasComponent<UIDisplayNameComponent>());
    EXPECT_FALSE(background.HasComponent<UISpriteComponent>());
    EXPECT_FALSE(background.HasComponent<UIButtonComponent>());
    EXPECT_FALSE(background.HasComponent<UITextComponent>());

    // Exact type names only: "ConditionalSprite" and "sprite" add nothing.
    const Actor health = scene.FindActor("Health");
    auto* multi = health.GetComponent<UIMultiSpriteComponent>();
    EXPECT_EQ(multi->GetSpriteCount(), 2u);
    EXPECT_EQ(multi->GetActiveIndex(), 1);
    EXPECT_FLOAT_EQ(multi->GetSprite(1)->GetSprite().mySize.x, 0.1f);
    EXPECT_FLOAT_EQ(health.GetComponent<UISliderComponent>()->GetProgress(), 0.25f);
    EXPECT_EQ(health.GetComponent<UISliderComponent>()->GetSliderSpriteIndex(), 1);
    EXPECT_TRUE(health.HasComponent<UIConditionalSpriteComponent>());
    EXPECT_FALSE(health.HasComponent<UISpriteComponent>());
    // The pool count checks that exactly one conditional sprite component exists in the whole
    // scene.
    EXPECT_EQ(scene.GetPool<UIConditionalSpriteComponent>().GetComponents().size(), 1u);
}

TEST_F(CanvasTest, TwoBuildsAreIndependent)
{
    const auto canvas = Load("Menu_Canvas", "Menu_Canvas.json");
    Scene& first = NewScene();
    Scene& second = NewScene();
    canvas->Instantiate(first);
    canvas->Instantiate(second);
    const Actor a = first.FindActor("PlayButton");
    const Actor b = second.FindActor("PlayButton");
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    // Each Instantiate creates new actors; their ids differ, and changing one sprite's z-order
    // leaves the other at the file's 3, so the two builds share no component data.
    EXPECT_NE(a.GetID(), b.GetID());
    a.GetComponent<UISpriteComponent>()->GetSprite().myZOrder = 99;
    EXPECT_EQ(b.GetComponent<UISpriteComponent>()->GetSprite().myZOrder, 3u);
}

TEST_F(CanvasTest, MalformedElementsAndRecordsAreReportedAndSkipped)
{
    const auto canvas = Load("Malformed_Canvas", "Malformed_Canvas.json");
    ASSERT_TRUE(myLoaded);
    Scene& scene = NewScene();
    testing::internal::CaptureStdout();
    canvas->Instantiate(scene);
    const std::string output = testing::internal::GetCapturedStdout();

    // Only the element with a display name is built, with the one record that reads.
    ASSERT_EQ(ActorNames(scene), std::vector<std::string>{"Kept"});
    const Actor kept = scene.FindActor("Kept");
    EXPECT_FALSE(kept.HasComponent<UISpriteComponent>());
    EXPECT_FALSE(kept.HasComponent<UIButtonComponent>());
    EXPECT_FALSE(kept.HasComponent<UITextComponent>());
    EXPECT_FALSE(kept.HasComponent<UIMultiSpriteComponent>());
    ASSERT_TRUE(kept.HasComponent<UISliderComponent>());
    EXPECT_EQ(kept.GetComponent<UISliderComponent>()->GetSliderSpriteIndex(), 2);

    // Each expected line is matched as a substring, so the later lines only need their distinctive
    // part; the messages give the canvas name, the element index, and for component faults the
    // component index and type.
    const char* expected[] = {
        "Canvas \"Malformed_Canvas\": element 0 has no string \"DisplayName\"; the element is skipped.",
        "Canvas \"Malformed_Canvas\": element 1 has no string \"DisplayName\"",
        "Canvas \"Malformed_Canvas\": element 2 has no string \"DisplayName\"",
        "element \"Kept\": component 0 has no string \"Type\"; it is skipped.",
        "component 1 has no string \"Type\"",
        "component 2 has no string \"Type\"",
        "component 3 (\"Sprite\") has no object \"Size\" with \"x\" and \"y\"; it is skipped.",
        "component 4 (\"Button\") has no object \"Hitbox\" with \"Min\" and \"Max\"",
        "component 5 (\"Slider\") has no number \"Progress\"",
        "component 6 (\"Text\") has no string \"Text\"",
        "component 7 (\"MultiSprite\") has a sprite 0 that has no \"ZOrder\"",
        "component 8 (\"MultiSprite\") has a \"Sprites\" that is not an array",
        "component 9 (\"Text\") has no object \"Anchor\" with \"x\" and \"y\"",
    };
    for (const char* line : expected)
    {
        EXPECT_THAT(output, HasSubstr(line));
    }
    // The report must stop at component 9.
    EXPECT_THAT(output, testing::Not(HasSubstr("component 10")));
}

TEST_F(CanvasTest, FailedReloadKeepsTheEarlierTreeAndBuiltCanvasesStay)
{
    // A folder named with the process id under the temp directory, so test runs in parallel
    // processes don't write to the same file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("korvel_canvas_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Live_Canvas.json";
    // overwrite_existing lets the copy succeed even if a folder with the same name is already
    // there.
    std::filesystem::copy_file(DataFile("Menu_Canvas.json"), file, std::filesystem::copy_options::overwrite_existing);

    CanvasAsset canvas;
    canvas.SetName("Live_Canvas");
    ASSERT_TRUE(canvas.Load(file));
    Scene& shown = NewScene();
    canvas.Instantiate(shown);

    // A broken edit fails and keeps the tree.
    std::ofstream(file) << R"({"Elements": [ {"DisplayName": "Half")";
    EXPECT_FALSE(canvas.Load(file));
    // So does a file that parses but has no "Elements".
    std::ofstream(file) << R"({"Things": []})";
    EXPECT_FALSE(canvas.Load(file));
    Scene& again = NewScene();
    canvas.Instantiate(again);
    // Three actors, the count from Menu_Canvas, show that both failed loads kept the earlier tree.
    EXPECT_EQ(ActorNames(again).size(), 3u);

    // A good edit changes only the builds that follow.
    std::ofstream(file) << R"({"Elements": [ {"DisplayName": "Only"} ]})";
    ASSERT_TRUE(canvas.Load(file));
    Scene& after = NewScene();
    canvas.Instantiate(after);
    EXPECT_EQ(ActorNames(after), std::vector<std::string>{"Only"});
    // The scene built before the reload still has its three actors, so a successful load does not
    // change scenes that were already built.
    EXPECT_EQ(ActorNames(shown).size(), 3u);
    std::filesystem::remove_all(folder);
}
