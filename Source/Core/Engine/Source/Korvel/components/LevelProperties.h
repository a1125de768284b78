#pragma once
// Readers of the "Properties" array that level entries of editor classes
// carry: records {"Name", "Value"}, compared by exact name. Vectors there are
// objects {"x", "y", "z"} in the editor's axes (engine x from "y", y from
// "z", z from "x"); angles are degrees.
#include <Korvel/core/JsonDocument.h>

#include <CommonUtilities/Vector3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvel::LevelProperties
{
    // Calls aVisit(name, value) for each record of aEntry's "Properties" that
    // is an object with a string "Name", in file order; value is null when
    // the record has no "Value". An entry without a "Properties" array has none.
    template <typename Visit>
    void ForEach(const JsonValue& aEntry, Visit&& aVisit)
    {
        if (!aEntry.IsObject())
        {
            return;
        }
        const auto properties = aEntry.FindMember("Properties");
        if (properties == aEntry.MemberEnd() || !properties->value.IsArray())
        {
            return;
        }
        for (const JsonValue& record : properties->value.GetArray())
        {
            if (!record.IsObject())
            {
                continue;
            }
            const auto name = record.FindMember("Name");
            if (name == record.MemberEnd() || !name->value.IsString())
            {
                continue;
            }
            const auto value = record.FindMember("Value");
            aVisit(std::string_view(name->value.GetString(), name->value.GetStringLength()),
                   value != record.MemberEnd() ? &value->value : nullptr);
        }
    }

    // True only for the JSON value true.
    bool IsTrue(const JsonValue* aValue);

    // The readers below leave aOut alone and return false, with one line on
    // stdout naming the component and the property, when the value is missing
    // or of another kind.
    bool ReadNumber(const JsonValue* aValue, float& aOut, std::string_view aComponent, std::string_view aName);
    // An integer, or a number with no fraction that fits 32 bits.
    bool ReadInt(const JsonValue* aValue, int32_t& aOut, std::string_view aComponent, std::string_view aName);
    bool ReadString(const JsonValue* aValue, std::string& aOut, std::string_view aComponent, std::string_view aName);
    // An editor vector in engine axes: (value."y", value."z", value."x").
    bool ReadVector(const JsonValue* aValue, CommonUtilities::Vector3<float>& aOut, std::string_view aComponent, std::string_view aName);
}
