#pragma once
// Reading canvas component records: the shapes their members take and the
// check that a record has every member its reader needs.
#include <Korvel/core/JsonDocument.h>

#include <CommonUtilities/Vector2.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Korvel::UIJson
{
    // {"x", "y"}; a missing or non-number coordinate reads 0, and so does a
    // member that is absent or not an object.
    CommonUtilities::Vector2<float> ReadVector2(const JsonValue& aObject, const char* aMember);
    // {"Min": vector, "Max": vector} into min x, min y, max x, max y.
    void ReadRect(const JsonValue& aObject, const char* aMember, float aOut[4]);
    // A number member as float; 0 when absent or not a number.
    float ReadFloat(const JsonValue& aObject, const char* aMember);
    // An integer member; aDefault when absent or not an integer that fits.
    int32_t ReadInt(const JsonValue& aObject, const char* aMember, int32_t aDefault);
    // A z-order word: a non-negative integer that fits in 32 bits, else 0.
    uint32_t ReadZOrder(const JsonValue& aObject, const char* aMember);
    // A string member; empty when absent or not a string.
    std::string ReadString(const JsonValue& aObject, const char* aMember);

    // What is wrong with a component record of a known "Type" (for example
    // `has no number "Rotation"`), or empty when its reader can read it.
    // Records of unknown types are never malformed: they add nothing.
    std::string FindMalformedMember(std::string_view aType, const JsonValue& aRecord);
}
