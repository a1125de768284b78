/*
 * Reads config.json into an ApplicationConfig and writes the user-adjustable settings back.
 * LoadConfigFile first sets fixed defaults, then loads the document and copies each member that is
 * present with the accepted kind of value through the small readers below, leaving every other
 * field as it was. SaveConfigFile does not reuse a loaded document: it reads the file again,
 * changes only the three volumes and vsync in sections that already exist, and saves it. Both go
 * through JsonDocument, and a file that failed to load is never written.
 */
#include <Korvel/core/ApplicationConfig.h>

#include <Korvel/core/JsonDocument.h>

#include <fmt/core.h>
#include <fmt/std.h>

#include <limits>
#include <string>
#include <system_error>

namespace Korvel
{
    namespace
    {
        // Null when the member is absent, so callers test presence and kind in one condition.
        const JsonValue* FindMember(const JsonValue& aObject, const char* aName)
        {
            auto it = aObject.FindMember(aName);
            return it != aObject.MemberEnd() ? &it->value : nullptr;
        }

        void ReadString(const JsonValue& aSection, const char* aName, std::string& aOut)
        {
            const JsonValue* value = FindMember(aSection, aName);
            if (value && value->IsString())
            {
                // Assigned with the explicit length, so a string holding a NUL byte is copied
                // whole rather than cut at it.
                aOut.assign(value->GetString(), value->GetStringLength());
            }
        }

        // Any number that fits a float counts: a user's "MasterVolume": 0 is a
        // volume of 0, not a value to replace by the default.
        void ReadVolume(const JsonValue& aSection, const char* aName, float& aOut)
        {
            const JsonValue* value = FindMember(aSection, aName);
            if (value && value->IsNumber())
            {
                const double d = value->GetDouble();
                // Out of float range keeps the current value: 1e39 is refused, while -0.5 or 250
                // are taken as they are.
                if (d >= -static_cast<double>(std::numeric_limits<float>::max()) && d <= static_cast<double>(std::numeric_limits<float>::max()))
                {
                    aOut = static_cast<float>(d);
                }
            }
        }

        // Two integers, exactly; anything else keeps the default.
        void ReadPair(const JsonValue& aSection, const char* aName, CommonUtilities::Vector2<int>& aOut)
        {
            const JsonValue* value = FindMember(aSection, aName);
            // [1280, 720] is taken; [1280.0, 720] is not, since 1280.0 is held as a double, and
            // neither is a three-element array.
            if (value && value->IsArray() && value->Size() == 2 && (*value)[0].IsInt() && (*value)[1].IsInt())
            {
                aOut = { (*value)[0].GetInt(), (*value)[1].GetInt() };
            }
        }
    }

    void LoadConfigFile(const std::filesystem::path& aPath, ApplicationConfig& aConfig)
    {
        // Only these five are reset; startScene, vsync and the volumes keep whatever aConfig held
        // on entry when the file does not set them.
        aConfig.name = L"Korvel";
        aConfig.relativeAssets = "../../Assets";
        aConfig.resolution = { 1920, 1080 };
        aConfig.size = { 1920, 1080 };
        aConfig.windowTitle = "Korvel";

        // A missing file is the usual case and says nothing; one that is
        // there but cannot be used says why, and is left as it is.
        JsonDocument document;
        if (!document.LoadFromFile(aPath.string()))
        {
            // The error_code overload keeps exists from throwing; when it fails, the file counts
            // as missing and nothing is printed.
            std::error_code error;
            // A nonzero parse error means the bytes were read but are not valid JSON.
            if (document.GetParseError() != 0)
            {
                fmt::print("Korvel: {} is {}; the defaults are used and the file is left as it is.\n", aPath, document.DescribeLoadFailure());
            }
            else if (std::filesystem::exists(aPath, error))
            {
                fmt::print("Korvel: {} cannot be read; the defaults are used.\n", aPath);
            }
            return;
        }
        const JsonValue& root = document.GetRoot();
        if (!root.IsObject())
        {
            fmt::print("Korvel: {} does not hold a JSON object; the defaults are used and the file is left as it is.\n", aPath);
            return;
        }

        const JsonValue* application = FindMember(root, "Application");
        if (application && application->IsObject())
        {
            const JsonValue* name = FindMember(*application, "Name");
            if (name && name->IsString())
            {
                // Each byte widened to one unit; the name is not decoded.
                aConfig.name.clear();
                // Plain ASCII such as "Korvel" comes through unchanged, but a UTF-8 é, two bytes,
                // becomes two wide units rather than one.
                for (rapidjson::SizeType i = 0; i < name->GetStringLength(); ++i)
                {
                    aConfig.name += static_cast<wchar_t>(static_cast<unsigned char>(name->GetString()[i]));
                }
            }
            ReadString(*application, "RelativeAssets", aConfig.relativeAssets);
            ReadString(*application, "StartScene", aConfig.startScene);
            ReadVolume(*application, "MasterVolume", aConfig.masterVolume);
            ReadVolume(*application, "MusicVolume", aConfig.musicVolume);
            ReadVolume(*application, "SFXVolume", aConfig.sfxVolume);
        }

        const JsonValue* window = FindMember(root, "Window");
        if (window && window->IsObject())
        {
            ReadString(*window, "Title", aConfig.windowTitle);
            const JsonValue* vsync = FindMember(*window, "Vsync");
            if (vsync && vsync->IsBool())
            {
                aConfig.vsync = vsync->GetBool();
            }
            ReadPair(*window, "Resolution", aConfig.resolution);
            ReadPair(*window, "Size", aConfig.size);
        }
    }

    bool SaveConfigFile(const std::filesystem::path& aPath, const ConfigWriteBack& aValues)
    {
        JsonDocument document;
        // Read again from disk, so every member other than the four set below is written back
        // exactly as the file holds it now.
        if (!document.LoadFromBinaryFile(aPath.string()))
        {
            return false;
        }
        JsonValue& root = document.GetRoot();
        if (!root.IsObject())
        {
            // Not a configuration this reads: the user's file stays untouched.
            return false;
        }
        {
            auto application = root.FindMember("Application");
            if (application != root.MemberEnd() && application->value.IsObject())
            {
                // Each Set replaces a member of that name or adds one; a replaced member is
                // removed and appended, so its place in the section can change.
                document.SetFloat("MasterVolume", aValues.masterVolume, application->value);
                document.SetFloat("MusicVolume", aValues.musicVolume, application->value);
                document.SetFloat("SFXVolume", aValues.sfxVolume, application->value);
            }
            auto window = root.FindMember("Window");
            if (window != root.MemberEnd() && window->value.IsObject())
            {
                // A missing section is not created, so a file without a Window object gets no
                // Vsync member.
                document.SetBool("Vsync", aValues.vsync, window->value);
            }
        }
        // Written through a temporary file that replaces the target, so a
        // crash never leaves it half-written.
        return document.SaveToFile(aPath.string());
    }
}
