/*
 * Implements the typed readers for level property values. Each one checks the JSON kind before
 * reading. On a mismatch it prints a line through Report and leaves the output untouched, so the
 * caller's default stays in place. Vector axes are read one at a time through Component, which
 * accepts only a named numeric member.
 */
#include <Korvel/components/LevelProperties.h>

#include <fmt/core.h>

#include <cmath>
#include <limits>

namespace Korvel::LevelProperties
{
    namespace
    {
        void Report(std::string_view aComponent, std::string_view aName, std::string_view aExpected)
        {
            fmt::print("{}: property \"{}\" is not {}; its default is kept\n", aComponent, aName, aExpected);
        }

        bool Component(const JsonValue& aObject, const char* aAxis, float& aOut)
        {
            const auto member = aObject.FindMember(aAxis);
            // Both integers and floating values pass IsNumber, and both are read through
            // GetDouble.
            if (member == aObject.MemberEnd() || !member->value.IsNumber())
            {
                return false;
            }
            aOut = static_cast<float>(member->value.GetDouble());
            return true;
        }
    }

    bool IsTrue(const JsonValue* aValue)
    {
        // A number 1 or the string "true" counts as false here.
        return aValue != nullptr && aValue->IsTrue();
    }

    bool ReadNumber(const JsonValue* aValue, float& aOut, std::string_view aComponent, std::string_view aName)
    {
        if (aValue == nullptr || !aValue->IsNumber())
        {
            Report(aComponent, aName, "a number");
            return false;
        }
        aOut = static_cast<float>(aValue->GetDouble());
        return true;
    }

    bool ReadInt(const JsonValue* aValue, int32_t& aOut, std::string_view aComponent, std::string_view aName)
    {
        if (aValue != nullptr && aValue->IsInt())
        {
            aOut = aValue->GetInt();
            return true;
        }
        if (aValue != nullptr && aValue->IsNumber())
        {
            const double number = aValue->GetDouble();
            // 3.0 is accepted as 3, while 3.5 and 3e10 are rejected. The range test comes before
            // the cast because converting a double outside int32 range is undefined.
            if (std::trunc(number) == number && number >= std::numeric_limits<int32_t>::min() &&
                number <= std::numeric_limits<int32_t>::max())
            {
                aOut = static_cast<int32_t>(number);
                return true;
            }
        }
        Report(aComponent, aName, "an integer");
        return false;
    }

    bool ReadString(const JsonValue* aValue, std::string& aOut, std::string_view aComponent, std::string_view aName)
    {
        if (aValue == nullptr || !aValue->IsString())
        {
            Report(aComponent, aName, "a string");
            return false;
        }
        // Copying by length keeps any embedded NUL characters of the JSON string.
        aOut.assign(aValue->GetString(), aValue->GetStringLength());
        return true;
    }

    bool ReadVector(const JsonValue* aValue, CommonUtilities::Vector3<float>& aOut, std::string_view aComponent, std::string_view aName)
    {
        CommonUtilities::Vector3<float> result;
        // Reading into a local first means a missing third axis cannot leave aOut half written.
        // For example, {"x":1,"y":2,"z":3} becomes (2, 3, 1).
        if (aValue == nullptr || !aValue->IsObject() || !Component(*aValue, "y", result.x) || !Component(*aValue, "z", result.y) ||
            !Component(*aValue, "x", result.z))
        {
            Report(aComponent, aName, "a vector of numbers \"x\", \"y\" and \"z\"");
            return false;
        }
        aOut = result;
        return true;
    }
}
