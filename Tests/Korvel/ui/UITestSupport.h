#pragma once
// A process actor registry and a scene per test, and JSON records from text.

#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class UITest : public testing::Test
{
protected:
    void SetUp() override { Korvel::SetActorRegistry(&myRegistry); }
    void TearDown() override
    {
        myScenes.clear();
        Korvel::SetActorRegistry(nullptr);
    }

    Korvel::Scene& NewScene()
    {
        myScenes.push_back(std::make_unique<Korvel::Scene>());
        return *myScenes.back();
    }

    // The parsed record; the document lives as long as the test.
    const Korvel::JsonValue& Json(const std::string& aText)
    {
        myDocuments.push_back(std::make_unique<Korvel::JsonDocument>());
        EXPECT_TRUE(myDocuments.back()->Parse(aText)) << aText;
        return myDocuments.back()->GetRoot();
    }

    Korvel::ActorRegistry myRegistry;
    std::vector<std::unique_ptr<Korvel::Scene>> myScenes;
    std::vector<std::unique_ptr<Korvel::JsonDocument>> myDocuments;
};

// A complete "Sprite" record: position (0.5, 0.5), size (0.2, 0.1), pivot (0.5, 0.5).
inline std::string SpriteRecord(int aZOrder = 0)
{
    return R"({"Type": "Sprite", "Position": {"x": 0.5, "y": 0.5}, "ZOrder": )" + std::to_string(aZOrder) + R"(,
        "Size": {"x": 0.2, "y": 0.1}, "SizeMultiplier": {"x": 1, "y": 1}, "Rotation": 0,
        "Pivot": {"x": 0.5, "y": 0.5}, "TextureRect": {"Min": {"x": 0, "y": 0}, "Max": {"x": 1, "y": 1}},
        "BaseMaterial": "M_Sprite"})";
}
