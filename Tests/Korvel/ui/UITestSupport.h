#pragma once
// The scene fixture of the entity tests, plus JSON records from text.

#include "../ecs/EcsTestFixture.h"

#include <Korvel/core/JsonDocument.h>

#include <memory>
#include <string>
#include <vector>

class UITest : public EcsTest
{
protected:
    // The parsed record; the document lives as long as the test.
    const Korvel::JsonValue& Json(const std::string& aText)
    {
        myDocuments.push_back(std::make_unique<Korvel::JsonDocument>());
        EXPECT_TRUE(myDocuments.back()->Parse(aText)) << aText;
        return myDocuments.back()->GetRoot();
    }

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
