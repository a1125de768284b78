/*
 * Tests loading and saving config.json for the application config. Each test gets its own
 * temporary folder. Loading is checked to keep defaults on any missing, malformed or wrongly typed
 * value, and to report an unusable file in one line. Saving is checked to rewrite only the volumes
 * and vsync into an existing, valid file: in a compact form, in a fixed member order, with
 * shortest round-tripping decimals, and through a temporary file that is renamed over the target.
 */
#include <Korvel/core/ApplicationConfig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

using namespace Korvel;
namespace fs = std::filesystem;

namespace
{
    class ConfigTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process id and the test name make the folder unique, so tests running at the
            // same time never share a config file. Any leftover from an earlier run is removed
            // first.
            myFolder = fs::temp_directory_path() / ("korvel-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(myFolder);
            fs::create_directories(myFolder);
            myPath = myFolder / "config.json";
        }
        void TearDown() override { fs::remove_all(myFolder); }

        void Write(const std::string& aText)
        {
            // Binary mode writes the text byte for byte, so byte offsets in parse errors and exact
            // write-back comparisons do not depend on newline translation.
            std::ofstream(myPath, std::ios::binary) << aText;
        }
        std::string Read() const
        {
            std::ifstream in(myPath, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        // Starts from a default config, so any field the file does not set keeps its default.
        ApplicationConfig Load(const std::string& aText)
        {
            Write(aText);
            ApplicationConfig config;
            LoadConfigFile(myPath, config);
            return config;
        }
        // Counts every entry in the test folder. Saving must leave only config.json behind, with
        // no temporary file.
        size_t FileCount() const
        {
            return static_cast<size_t>(std::distance(fs::directory_iterator(myFolder), fs::directory_iterator()));
        }

        fs::path myFolder;
        fs::path myPath;
    };
}

TEST_F(ConfigTest, MissingOrMalformedFileGivesTheDefaults)
{
    // Empty, truncated, trailing-comma and commented text all fail to parse, and every field must
    // then keep its default.
    for (const char* text : { "", "{", "[1, 2", "{\"Window\": {\"Title\": \"X\",}}", "// comment\n{}" })
    {
        const ApplicationConfig config = Load(text);
        EXPECT_EQ(config.name, L"Korvel") << text;
        EXPECT_EQ(config.relativeAssets, "../../Assets") << text;
        EXPECT_EQ(config.windowTitle, "Korvel") << text;
        EXPECT_EQ(config.resolution, (CommonUtilities::Vector2<int>{ 1920, 1080 })) << text;
        EXPECT_EQ(config.size, (CommonUtilities::Vector2<int>{ 1920, 1080 })) << text;
        EXPECT_TRUE(config.vsync) << text;
        EXPECT_EQ(config.masterVolume, 1.0f) << text;
    }
    fs::remove(myPath);
    ApplicationConfig config;
    LoadConfigFile(myPath, config);
    EXPECT_EQ(config.windowTitle, "Korvel");
}

TEST_F(ConfigTest, OnlyTheAcceptedKindOfValueIsTaken)
{
    struct Case { const char* json; float master; bool vsync; CommonUtilities::Vector2<int> resolution; };
    const Case cases[] = {
        // Integers are numbers too: a user's 0 stays 0.
        { R"({"Application":{"MasterVolume":1}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Application":{"MasterVolume":0}})", 0.0f, true, { 1920, 1080 } },
        { R"({"Application":{"MasterVolume":0.0}})", 0.0f, true, { 1920, 1080 } },
        { R"({"Application":{"MasterVolume":5e-1}})", 0.5f, true, { 1920, 1080 } },
        { R"({"Application":{"MasterVolume":1e300}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Application":{"MasterVolume":"0.5"}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Window":{"Vsync":0}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Window":{"Vsync":false}})", 1.0f, false, { 1920, 1080 } },
        { R"({"Window":{"Resolution":[1280,720]}})", 1.0f, true, { 1280, 720 } },
        { R"({"Window":{"Resolution":[1280,720,1]}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Window":{"Resolution":{"x":1280,"y":720}}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Window":{"Resolution":[1280.5,720]}})", 1.0f, true, { 1920, 1080 } },
        { R"({"Window":{"Resolution":["1280",720]}})", 1.0f, true, { 1920, 1080 } },
        // A broken section does not stop the other one.
        { R"({"Application":5,"Window":{"Vsync":false}})", 1.0f, false, { 1920, 1080 } },
        { R"({"Application":{"MasterVolume":0.25},"Window":[]})", 0.25f, true, { 1920, 1080 } },
    };
    for (const Case& c : cases)
    {
        const ApplicationConfig config = Load(c.json);
        EXPECT_EQ(config.masterVolume, c.master) << c.json;
        EXPECT_EQ(config.vsync, c.vsync) << c.json;
        EXPECT_EQ(config.resolution, c.resolution) << c.json;
    }
}

TEST_F(ConfigTest, ReadsEveryMember)
{
    const ApplicationConfig config = Load(
        "{\"Application\":{\"Name\":\"G\xC3\xA9\",\"RelativeAssets\":\"Data\",\"StartScene\":\"L_1\","
        "\"MasterVolume\":0.5,\"MusicVolume\":0.25,\"SFXVolume\":0.75},"
        "\"Window\":{\"Title\":\"T\",\"Vsync\":false,\"Resolution\":[800,600],\"Size\":[640,480]},\"Other\":1}");
    // The name is widened byte by byte, not decoded.
    EXPECT_EQ(config.name, (std::wstring{ L'G', wchar_t(0xC3), wchar_t(0xA9) }));
    EXPECT_EQ(config.relativeAssets, "Data");
    EXPECT_EQ(config.startScene, "L_1");
    EXPECT_EQ(config.masterVolume, 0.5f);
    EXPECT_EQ(config.musicVolume, 0.25f);
    EXPECT_EQ(config.sfxVolume, 0.75f);
    EXPECT_EQ(config.windowTitle, "T");
    EXPECT_FALSE(config.vsync);
    EXPECT_EQ(config.resolution, (CommonUtilities::Vector2<int>{ 800, 600 }));
    EXPECT_EQ(config.size, (CommonUtilities::Vector2<int>{ 640, 480 }));
}

TEST_F(ConfigTest, WriteBackIsExactAndCompact)
{
    struct Case { const char* before; ConfigWriteBack values; const char* after; };
    const Case cases[] = {
        // Members in table order: each set moves the section's last member
        // into the freed place and appends the new one.
        { R"({"Application": {"Name": "Korvel", "RelativeAssets": "../../Assets", "StartScene": "",
              "MasterVolume": 1.0, "MusicVolume": 1.0, "SFXVolume": 1.0},
             "Window": {"Title": "Korvel", "Vsync": true, "Resolution": [1920, 1080], "Size": [1920, 1080]}})",
          { 0.7f, 1.0f, 0.5f, false },
          R"({"Application":{"Name":"Korvel","RelativeAssets":"../../Assets","StartScene":"","MusicVolume":1.0,"MasterVolume":0.7,"SFXVolume":0.5},"Window":{"Title":"Korvel","Size":[1920,1080],"Resolution":[1920,1080],"Vsync":false}})" },
        // No "Window" section: none is added. A missing volume is appended.
        { R"({"Application":{"MasterVolume":1,"Extra":[1,2]},"Keep":{"a":null}})",
          { 0.8f, 0.25f, 1.0f, true },
          R"({"Application":{"Extra":[1,2],"MasterVolume":0.8,"MusicVolume":0.25,"SFXVolume":1.0},"Keep":{"a":null}})" },
        // Sections that are not objects are left as they are.
        { R"({"Application":[1],"Window":"w"})", { 0.5f, 0.5f, 0.5f, false }, R"({"Application":[1],"Window":"w"})" },
    };
    for (const Case& c : cases)
    {
        Write(c.before);
        EXPECT_TRUE(SaveConfigFile(myPath, c.values)) << c.before;
        EXPECT_EQ(Read(), c.after) << c.before;
    }
    // Only the target remains: the temporary file was renamed over it.
    EXPECT_EQ(FileCount(), 1u);
}

// Each volume is saved as the shortest decimal that reads back to the same
// float: a user who wrote 0.3 finds 0.3, not the float widened to a double.
TEST_F(ConfigTest, VolumesAreSavedAsTheirShortestDecimal)
{
    const std::pair<float, std::string> cases[] = {
        { 0.3f, "0.3" },
        { 0.1f, "0.1" },
        { 0.7f, "0.7" },
        { 1.0f, "1.0" },
        { 0.0f, "0.0" },
        { -0.75f, "-0.75" },
        { 1.0f / 3.0f, "0.33333334" },
        { 0.001030276f, "0.001030276" },
        { 1e-7f, "1e-7" },
        { 1e-45f, "1e-45" },
        { 16777216.0f, "16777216.0" },
        { 1e20f, "1e20" },
        { 3.4e38f, "3.4e38" },
        // The largest float's shortest decimal, 3.4028235e38, lies beyond
        // the float range as a double and would read back as no volume.
        { std::numeric_limits<float>::max(), "3.4028234663852886e38" },
        // Shortest decimals that lie exactly halfway between two floats and
        // would read back as the even neighbour: these stay widened.
        { std::bit_cast<float>(0x15ae43fdu), "7.038530691851209e-26" },
        { -std::bit_cast<float>(0x15ae43fdu), "-7.038530691851209e-26" },
    };
    for (const auto& [volume, text] : cases)
    {
        SCOPED_TRACE(text);
        // Starting with MasterVolume alone means it is rewritten first, and MusicVolume is then
        // appended after it. So the saved value is always followed by a comma, and the search can
        // match the number exactly.
        Write(R"({"Application":{"MasterVolume":0.5}})");
        ASSERT_TRUE(SaveConfigFile(myPath, { volume, 1.0f, 1.0f, true }));
        EXPECT_NE(Read().find("\"MasterVolume\":" + text + ","), std::string::npos) << Read();
        ApplicationConfig config;
        LoadConfigFile(myPath, config);
        // The saved text must read back to the very same float, and not only match the expected
        // text.
        EXPECT_EQ(config.masterVolume, volume);
    }
}

TEST_F(ConfigTest, RoundTripKeepsWhatWasRead)
{
    Write(R"({"Application":{"MasterVolume":0.5,"MusicVolume":0.25,"SFXVolume":0.75},"Window":{"Vsync":false}})");
    ApplicationConfig config;
    LoadConfigFile(myPath, config);
    ASSERT_TRUE(SaveConfigFile(myPath, { config.masterVolume, config.musicVolume, config.sfxVolume, config.vsync }));
    ApplicationConfig again;
    LoadConfigFile(myPath, again);
    EXPECT_EQ(again.masterVolume, 0.5f);
    EXPECT_EQ(again.musicVolume, 0.25f);
    EXPECT_EQ(again.sfxVolume, 0.75f);
    EXPECT_FALSE(again.vsync);

    // Integer volumes read as numbers, so a user's muted master stays muted.
    Write(R"({"Application":{"MasterVolume":0,"MusicVolume":1,"SFXVolume":0.5}})");
    ApplicationConfig integers;
    LoadConfigFile(myPath, integers);
    ASSERT_TRUE(SaveConfigFile(myPath, { integers.masterVolume, integers.musicVolume, integers.sfxVolume, integers.vsync }));
    EXPECT_EQ(Read(), R"({"Application":{"MusicVolume":1.0,"MasterVolume":0.0,"SFXVolume":0.5}})");
}

TEST_F(ConfigTest, MissingOrMalformedFileIsNotWritten)
{
    // With no file on disk, saving returns false and does not create one.
    EXPECT_FALSE(SaveConfigFile(myPath, {}));
    EXPECT_FALSE(fs::exists(myPath));

    for (const std::string malformed : { std::string("{\"Application\": {\"MasterVolume\": 0.5,}\n"), std::string("{\"Application\": {\"Mas"), std::string("[1, 2]") })
    {
        Write(malformed);
        EXPECT_FALSE(SaveConfigFile(myPath, {})) << malformed;
        // A failed save must leave the malformed file byte for byte as it was, and must not leave
        // a temporary file beside it.
        EXPECT_EQ(Read(), malformed);
        EXPECT_EQ(FileCount(), 1u);
    }
}

// A file that is there but cannot be used says so in one line naming it and
// the fault; a missing file is the usual case and says nothing.
TEST_F(ConfigTest, AnUnusableFileIsReportedInOneLine)
{
    struct Case { const char* text; const char* fault; };
    const Case cases[] = {
        { "\x01\x02garbage", "at byte 0 (Invalid value)" },
        { "{\"Application\": {\"MasterVolume\": 0.", "at byte 35" },
        { "{\"Window\": {\"Title\": \"X\",}}", "at byte 25" },
        { "[1, 2]", "does not hold a JSON object" },
    };
    for (const Case& c : cases)
    {
        Write(c.text);
        ApplicationConfig config;
        testing::internal::CaptureStdout();
        LoadConfigFile(myPath, config);
        const std::string output = testing::internal::GetCapturedStdout();
        // Exactly one newline: the report is a single line that names the file path and the fault.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find(myPath.string()), std::string::npos) << output;
        EXPECT_NE(output.find(c.fault), std::string::npos) << output;
        EXPECT_EQ(config.windowTitle, "Korvel");
    }

    fs::remove(myPath);
    ApplicationConfig config;
    testing::internal::CaptureStdout();
    LoadConfigFile(myPath, config);
    // A missing file loads the defaults without printing anything.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A folder where the file should be cannot be read.
    fs::create_directory(myPath);
    testing::internal::CaptureStdout();
    LoadConfigFile(myPath, config);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("cannot be read"), std::string::npos) << output;
}
