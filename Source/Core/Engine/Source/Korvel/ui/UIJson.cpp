/*
 * Reads UI records from JSON leniently and checks them strictly. The Read functions never fail: a
 * missing member, a parent that is not an object, or a value of the wrong kind gives zero, an
 * empty string or the given default. FindMalformedMember instead returns a phrase naming the first
 * member of a record that is missing or of the wrong kind. It returns empty when the record passes
 * or when its type is not one it checks. Both paths go through FindMember, which treats any
 * non-object as having no members.
 */
#include <Korvel/ui/UIJson.h>

#include <fmt/format.h>


namespace Korvel::UIJson
{
    namespace
    {
        const JsonValue* FindMember(const JsonValue& aObject, const char* aMember)
        {
            // Because non-objects have no members, callers can pass any value, including the
            // static null in ReadRect.
            if (!aObject.IsObject())
            {
                return nullptr;
            }
            const auto it = aObject.FindMember(aMember);
            return it == aObject.MemberEnd() ? nullptr : &it->value;
        }

        float NumberOrZero(const JsonValue* aValue)
        {
            // Any JSON number, integer or not, is read as a float; anything else reads as 0.
            return aValue != nullptr && aValue->IsNumber() ? aValue->GetFloat() : 0.0f;
        }

        // Every check returns the complaint, or empty.
        std::string NeedNumber(const JsonValue& aRecord, const char* aMember)
        {
            const JsonValue* value = FindMember(aRecord, aMember);
            return value != nullptr && value->IsNumber() ? std::string() : fmt::format("has no number \"{}\"", aMember);
        }

        std::string NeedInteger(const JsonValue& aRecord, const char* aMember)
        {
            const JsonValue* value = FindMember(aRecord, aMember);
            return value != nullptr && value->IsInt() ? std::string() : fmt::format("has no integer \"{}\"", aMember);
        }

        std::string NeedString(const JsonValue& aRecord, const char* aMember)
        {
            const JsonValue* value = FindMember(aRecord, aMember);
            return value != nullptr && value->IsString() ? std::string() : fmt::format("has no string \"{}\"", aMember);
        }

        std::string NeedPresent(const JsonValue& aRecord, const char* aMember)
        {
            return FindMember(aRecord, aMember) != nullptr ? std::string() : fmt::format("has no \"{}\"", aMember);
        }

        std::string NeedVector(const JsonValue& aRecord, const char* aMember)
        {
            const JsonValue* value = FindMember(aRecord, aMember);
            // Only the kind of the member is checked here; "x" and "y" themselves are not, and
            // ReadVector2 reads a missing one as 0.
            return value != nullptr && value->IsObject() ? std::string() : fmt::format("has no object \"{}\" with \"x\" and \"y\"", aMember);
        }

        std::string NeedRect(const JsonValue& aRecord, const char* aMember)
        {
            const JsonValue* value = FindMember(aRecord, aMember);
            // A rect must be an object whose "Min" and "Max" are both objects; any failure gives
            // the same complaint, naming the rect.
            if (value == nullptr || !value->IsObject() || !NeedVector(*value, "Min").empty() || !NeedVector(*value, "Max").empty())
            {
                return fmt::format("has no object \"{}\" with \"Min\" and \"Max\"", aMember);
            }
            return {};
        }

        std::string CheckSprite(const JsonValue& aRecord)
        {
            // All checks run, but only the first complaint in this order is returned. A record
            // missing both "Size" and "Rotation" reports "Size".
            const std::string checks[] = {
                NeedVector(aRecord, "Position"),
                NeedPresent(aRecord, "ZOrder"),
                NeedVector(aRecord, "Size"),
                NeedVector(aRecord, "SizeMultiplier"),
                NeedNumber(aRecord, "Rotation"),
                NeedVector(aRecord, "Pivot"),
                NeedRect(aRecord, "TextureRect"),
                FindMember(aRecord, "TextureRectMultiplier") ? NeedRect(aRecord, "TextureRectMultiplier") : std::string(),
                NeedString(aRecord, "BaseMaterial"),
            };
            for (const std::string& complaint : checks)
            {
                if (!complaint.empty())
                {
                    return complaint;
                }
            }
            return {};
        }

        std::string CheckMultiSprite(const JsonValue& aRecord)
        {
            const JsonValue* sprites = FindMember(aRecord, "Sprites");
            // A multi-sprite without "Sprites" passes, while one present but not an array fails.
            if (sprites == nullptr)
            {
                return {};
            }
            if (!sprites->IsArray())
            {
                return "has a \"Sprites\" that is not an array";
            }
            for (rapidjson::SizeType i = 0; i < sprites->Size(); ++i)
            {
                const JsonValue& sprite = (*sprites)[i];
                const std::string complaint = sprite.IsObject() ? CheckSprite(sprite) : std::string("is not an object");
                if (!complaint.empty())
                {
                    // For example: has a sprite 2 that has no string "BaseMaterial".
                    return fmt::format("has a sprite {} that {}", i, complaint);
                }
            }
            return {};
        }
    }

    CommonUtilities::Vector2<float> ReadVector2(const JsonValue& aObject, const char* aMember)
    {
        const JsonValue* vector = FindMember(aObject, aMember);
        if (vector == nullptr)
        {
            // An absent member gives (0, 0), and so does one that is not an object, since
            // FindMember finds no "x" or "y" in it.
            return {};
        }
        return { NumberOrZero(FindMember(*vector, "x")), NumberOrZero(FindMember(*vector, "y")) };
    }

    void ReadRect(const JsonValue& aObject, const char* aMember, float aOut[4])
    {
        // A default-constructed value is not an object, so a missing rect reads as four zeros.
        static const JsonValue null;
        const JsonValue* rect = FindMember(aObject, aMember);
        const CommonUtilities::Vector2<float> min = ReadVector2(rect ? *rect : null, "Min");
        const CommonUtilities::Vector2<float> max = ReadVector2(rect ? *rect : null, "Max");
        aOut[0] = min.x;
        aOut[1] = min.y;
        aOut[2] = max.x;
        aOut[3] = max.y;
    }

    float ReadFloat(const JsonValue& aObject, const char* aMember)
    {
        return NumberOrZero(FindMember(aObject, aMember));
    }

    int32_t ReadInt(const JsonValue& aObject, const char* aMember, int32_t aDefault)
    {
        const JsonValue* value = FindMember(aObject, aMember);
        // A member that is not an integer, such as 2.5, gives aDefault.
        return value != nullptr && value->IsInt() ? value->GetInt() : aDefault;
    }

    uint32_t ReadZOrder(const JsonValue& aObject, const char* aMember)
    {
        const JsonValue* value = FindMember(aObject, aMember);
        // A negative, fractional or missing z-order reads as 0.
        return value != nullptr && value->IsUint() ? value->GetUint() : 0u;
    }

    std::string ReadString(const JsonValue& aObject, const char* aMember)
    {
        const JsonValue* value = FindMember(aObject, aMember);
        // The stored length is passed, so embedded null characters are kept.
        return value != nullptr && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
    }

    std::string FindMalformedMember(std::string_view aType, const JsonValue& aRecord)
    {
        if (aType == "Sprite")
        {
            return CheckSprite(aRecord);
        }
        if (aType == "MultiSprite")
        {
            return CheckMultiSprite(aRecord);
        }
        if (aType == "Button")
        {
            return NeedRect(aRecord, "Hitbox");
        }
        if (aType == "Slider")
        {
            std::string complaint = NeedNumber(aRecord, "Progress");
            // A slider needs a number "Progress" first, then an integer "SliderSpriteIndex".
            return complaint.empty() ? NeedInteger(aRecord, "SliderSpriteIndex") : complaint;
        }
        if (aType == "Text")
        {
            std::string complaint = NeedString(aRecord, "Text");
            if (complaint.empty())
            {
                complaint = NeedVector(aRecord, "Position");
            }
            // "Anchor" is optional, but when present it must be an object.
            if (complaint.empty() && FindMember(aRecord, "Anchor") != nullptr)
            {
                complaint = NeedVector(aRecord, "Anchor");
            }
            return complaint.empty() ? NeedPresent(aRecord, "ZOrder") : complaint;
        }
        if (aType == "Script")
        {
            const JsonValue* assets = FindMember(aRecord, "ScriptAssets");
            return assets != nullptr && assets->IsArray() ? std::string() : std::string("has no array \"ScriptAssets\"");
        }
        // Any other type, such as "Conditional", passes unchecked.
        return {};
    }
}
