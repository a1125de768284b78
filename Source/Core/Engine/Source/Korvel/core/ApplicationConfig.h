#pragma once
#include <CommonUtilities/Vector2.h>

#include <filesystem>
#include <string>

namespace Korvel
{
    // The values config.json configures, with the application's defaults.
    struct ApplicationConfig
    {
        std::wstring name = L"Application";
        std::string relativeAssets;
        std::string startScene;
        std::string windowTitle;
        CommonUtilities::Vector2<int> resolution{ 0, 0 };
        CommonUtilities::Vector2<int> size{ 0, 0 };
        bool vsync = true;
        float masterVolume = 1.0f;
        float musicVolume = 1.0f;
        float sfxVolume = 1.0f;
    };

    // What goes back into the file at exit.
    struct ConfigWriteBack
    {
        float masterVolume = 1.0f;
        float musicVolume = 1.0f;
        float sfxVolume = 1.0f;
        bool vsync = true;
    };

    // Reads the file into aConfig: first the file defaults (name, asset root,
    // resolution, size, title), then every member that is present with the
    // accepted kind of value. A missing or malformed file leaves the defaults.
    void LoadConfigFile(const std::filesystem::path& aPath, ApplicationConfig& aConfig);

    // Re-reads the file, sets the three volumes and the vsync flag in their
    // sections (only sections that exist as objects) and rewrites it
    // compactly. A missing or malformed file is left alone and nothing is
    // created. False when nothing was written.
    bool SaveConfigFile(const std::filesystem::path& aPath, const ConfigWriteBack& aValues);
}
