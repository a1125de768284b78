#include <Korvel/core/JsonDocument.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Korvel::JsonDocument;

namespace
{
    class JsonDocumentFiles : public testing::Test
    {
    protected:
        void SetUp() override
        {
            myFolder = fs::temp_directory_path() /
                       ("korvel-json-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(myFolder);
            fs::create_directories(myFolder);
        }
        void TearDown() override { fs::remove_all(myFolder); }

        std::string Write(const std::string& aName, const std::string& aText)
        {
            const fs::path path = myFolder / aName;
            std::ofstream(path, std::ios::binary) << aText;
            return path.string();
        }

        static std::string Read(const std::string& aPath)
        {
            std::ifstream file(aPath, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            return text.str();
        }

        fs::path myFolder;
    };

    JsonDocument Parsed(const std::string& aText)
    {
        JsonDocument document;
        EXPECT_TRUE(document.Parse(aText)) << aText;
        return document;
    }
}

TEST_F(JsonDocumentFiles, MalformedFilesFailAndKeepThePreviousRoot)
{
    const char* malformed[] = {
        "   \n\t ",
        "{\"a\":1}{\"b\":2}",
        "{\"a\":1,}",
        "{\"a\":1 // comment\n}",
        "{\"a\":NaN}",
        "",
        "\xEF\xBB\xBF{}", // a byte-order mark is not whitespace
    };
    for (const char* text : malformed)
    {
        SCOPED_TRACE(text);
        JsonDocument document;
        ASSERT_TRUE(document.LoadFromFile(Write("good.json", "{\"kept\":7}")));
        EXPECT_FALSE(document.LoadFromFile(Write("bad.json", text)));
        EXPECT_NE(document.GetParseError(), 0);
        EXPECT_EQ(document.GetInt("kept"), 7);
    }

    JsonDocument fresh;
    EXPECT_FALSE(fresh.LoadFromFile(Write("bad.json", "[1,2")));
    EXPECT_TRUE(fresh.GetRoot().IsNull());
    EXPECT_FALSE(fresh.LoadFromFile((myFolder / "missing.json").string()));
}

TEST_F(JsonDocumentFiles, MissingFileLeavesDocumentUntouched)
{
    JsonDocument document;
    ASSERT_TRUE(document.LoadFromFile(Write("good.json", "{\"kept\":7}")));
    EXPECT_FALSE(document.LoadFromBinaryFile((myFolder / "missing.json").string()));
    EXPECT_EQ(document.GetInt("kept"), 7);
    EXPECT_EQ(document.GetParseError(), 0);
}

TEST_F(JsonDocumentFiles, SaveRefusedAfterFailedLoadUntilALaterLoadSucceeds)
{
    const std::string target = Write("target.json", "original");
    JsonDocument document;
    ASSERT_TRUE(document.LoadFromFile(Write("good.json", "{\"a\":1}")));
    ASSERT_FALSE(document.LoadFromFile(Write("bad.json", "{")));
    EXPECT_FALSE(document.SaveToFile(target));
    EXPECT_EQ(Read(target), "original");

    ASSERT_TRUE(document.LoadFromFile(Write("good2.json", "{ \"b\" : [1, 2.5, \"x\", null, true] }")));
    EXPECT_TRUE(document.SaveToFile(target));
    EXPECT_EQ(Read(target), "{\"b\":[1,2.5,\"x\",null,true]}");
}

TEST_F(JsonDocumentFiles, SaveReplacesAtomicallyAndKeepsPermissions)
{
    const std::string target = Write("config.json", "{\"old\":true}");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    JsonDocument document = Parsed("{\"new\":1}");
    ASSERT_TRUE(document.SaveToFile(target));
    EXPECT_EQ(Read(target), "{\"new\":1}");
    struct stat info
    {
    };
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // no temporary file is left beside it
    EXPECT_EQ(std::distance(fs::directory_iterator(myFolder), fs::directory_iterator()), 1);

    // a target that cannot be written (a folder) fails and leaves nothing behind
    fs::create_directories(myFolder / "folder");
    EXPECT_FALSE(document.SaveToFile((myFolder / "folder").string()));
    EXPECT_FALSE(document.SaveToFile((myFolder / "no-such-dir" / "x.json").string()));
    EXPECT_EQ(std::distance(fs::directory_iterator(myFolder), fs::directory_iterator()), 2);
}

TEST_F(JsonDocumentFiles, UnwritableValueFailsWithoutTouchingTheTarget)
{
    const std::string target = Write("config.json", "{\"old\":true}");
    JsonDocument document = Parsed("{}");
    document.SetFloat("Volume", std::numeric_limits<float>::quiet_NaN(), document.GetRoot());
    EXPECT_FALSE(document.SaveToFile(target));
    EXPECT_EQ(Read(target), "{\"old\":true}");
    EXPECT_EQ(std::distance(fs::directory_iterator(myFolder), fs::directory_iterator()), 1);
}

TEST_F(JsonDocumentFiles, DeepNestingLoadsAndSavesWithoutExhaustingTheStack)
{
    const int depth = 200000;
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    JsonDocument document;
    ASSERT_TRUE(document.LoadFromFile(Write("deep.json", text)));
    EXPECT_TRUE(document.GetRoot().IsArray());
    const std::string target = (myFolder / "out.json").string();
    ASSERT_TRUE(document.SaveToFile(target));
    EXPECT_EQ(Read(target), text);

    // unbalanced deep input is a parse error, not a crash
    EXPECT_FALSE(document.LoadFromFile(Write("deep-bad.json", std::string(depth, '{'))));
}

TEST(JsonDocument, TypedGetters)
{
    const JsonDocument document = Parsed(R"({
        "int": 5, "double5": 5.0, "big": 3000000000, "negative": -2147483648, "tenth": 0.1,
        "text": "hello", "flag": true, "nothing": null, "inexact": 16777217, "huge": 1e39,
        "nul": "ab\u0000cd", "list": [1, 2, 3], "object": {"inner": {"value": 2.5}}
    })");

    EXPECT_EQ(document.GetInt("int"), 5);
    EXPECT_EQ(document.GetInt("double5"), 0);
    EXPECT_EQ(document.GetInt("big"), 0);
    EXPECT_EQ(document.GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(document.GetInt("text"), 0);

    EXPECT_EQ(document.GetFloat("int"), 5.0f);
    EXPECT_EQ(document.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(document.GetFloat("text"), 0.0f);
    EXPECT_EQ(document.GetFloat("flag"), 0.0f);
    EXPECT_EQ(document.GetFloat("inexact"), 0.0f);
    EXPECT_EQ(document.GetFloat("huge"), 0.0f);
    EXPECT_EQ(document.GetFloat("object/inner/value"), 2.5f);

    EXPECT_EQ(document.GetString("text"), "hello");
    EXPECT_EQ(document.GetString("nothing"), "");
    EXPECT_EQ(document.GetString("missing"), "");
    EXPECT_EQ(document.GetString("nul"), "ab");

    EXPECT_EQ(document.GetArray("list").Size(), 3u);
    EXPECT_EQ(document.GetArray("text").Size(), 0u);
    EXPECT_EQ(document.GetObject("object").MemberCount(), 1u);
    // a missing path gives the whole root object
    EXPECT_EQ(document.GetObject("missing").MemberCount(), 13u);
}

TEST(JsonDocument, GetObjectOfNonObjectRootIsEmpty)
{
    const JsonDocument document = Parsed("[1, 2]");
    EXPECT_EQ(document.GetObject("a").MemberCount(), 0u);
    EXPECT_EQ(document.GetArray("").Size(), 2u);
    EXPECT_EQ(document.GetInt("a"), 0);
    const JsonDocument empty;
    EXPECT_EQ(empty.GetObject("").MemberCount(), 0u);
    EXPECT_EQ(empty.GetFloat("x"), 0.0f);
}

TEST(JsonDocument, PathWalkFallsBackToTheRoot)
{
    const JsonDocument document = Parsed(R"({"x": 3, "a": {"b": {"c": 1}}, "": {"y": 9}})");
    struct Case
    {
        const char* path;
        bool has;
        bool isRoot;
    };
    const Case cases[] = {
        { "", true, true },
        { "x", true, false },
        { "x/y", true, true },       // walk stops at the number; HasPath passes over it
        { "z", false, true },
        { "a/b/c", true, false },
        { "a//b", false, true },     // empty middle segment
        { "a/b/", true, false },     // trailing slash adds nothing
        { "/x", false, true },       // leading slash: empty first segment, then "x" missing below it
        { "/y", true, false },       // the member named "" exists
        { "A", false, true },        // case matters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(document.HasPath(c.path), c.has);
        EXPECT_EQ(&document.GetAtPath(c.path) == &document.GetRoot(), c.isRoot);
    }
    EXPECT_EQ(document.GetFloat("x/y"), 0.0f);
    EXPECT_EQ(document.GetInt("a/b/c"), 1);
}

TEST(JsonDocument, DuplicateMembersFirstWins)
{
    const JsonDocument document = Parsed(R"({"a": 1, "a": 2})");
    EXPECT_EQ(document.GetInt("a"), 1);
}

TEST_F(JsonDocumentFiles, SettersReplaceByMovingTheLastMember)
{
    JsonDocument document = Parsed(R"({"MasterVolume":1.0,"Music":0.5,"Vsync":false})");
    Korvel::JsonValue& root = document.GetMutableAtPath("");
    Korvel::JsonValue& value = document.SetFloat("MasterVolume", 0.8f, root);
    EXPECT_EQ(value.GetDouble(), 0.8) << "the float's shortest decimal";
    document.SetBool("Fullscreen", true, root);
    document.SetFloat("One", 1.0f, root);
    const std::string target = (myFolder / "config.json").string();
    ASSERT_TRUE(document.SaveToFile(target));
    EXPECT_EQ(Read(target), "{\"Vsync\":false,\"Music\":0.5,\"MasterVolume\":0.8,\"Fullscreen\":true,\"One\":1.0}");

    // a value that is not an object is left alone
    Korvel::JsonValue& number = document.GetMutableAtPath("Music");
    document.SetBool("x", true, number);
    EXPECT_EQ(document.GetFloat("Music"), 0.5f);
}

// Numbers read correctly rounded: each is the double nearest its text, so a
// document saved and read again keeps every value. Read with rapidjson's
// default rounding, the first number came back different on each save.
TEST_F(JsonDocumentFiles, NumbersKeepTheirValueThroughRepeatedSaves)
{
    // Exactly halfway between 1 and the next double (1 + 2^-53) up to the
    // 800th digit, then above it: rounds up.
    const std::string longNumber = "1.00000000000000011102230246251565404236316680908203125" + std::string(745, '0') + "1";
    const std::string numbers[] = { "40440000000408739219433242.9878", "0.1", "2.2250738585072011e-308", "1.7976931348623157e308",
        "9007199254740993", "123456789012345678901234567890", "4.9406564584124654e-324", "0.30000000000000004", "0e39", "-0.000e300",
        "1e-400", "-2.5E+3", longNumber };
    for (const std::string& number : numbers)
    {
        SCOPED_TRACE(number);
        const std::string path = Write("number.json", "{\"Value\":" + number + "}");
        JsonDocument document;
        ASSERT_TRUE(document.LoadFromFile(path));
        const double expected = std::strtod(number.c_str(), nullptr);
        EXPECT_EQ(document.GetAtPath("Value").GetDouble(), expected);
        std::string saved;
        for (int round = 0; round < 4; ++round)
        {
            ASSERT_TRUE(document.SaveToFile(path));
            ASSERT_TRUE(document.LoadFromFile(path));
            EXPECT_EQ(document.GetAtPath("Value").GetDouble(), expected) << "after save " << round + 1;
            if (round > 0)
            {
                EXPECT_EQ(Read(path), saved);
            }
            saved = Read(path);
        }
    }
}

// Integers keep the kinds rapidjson gives them; a number too large for a
// double is a parse error.
TEST(JsonDocument, NumberKindsAndNumbersTooLarge)
{
    JsonDocument document;
    ASSERT_TRUE(document.Parse(R"({"i":-2147483648,"u":4294967295,"l":-2147483649,"ul":18446744073709551615,"d":18446744073709551616,"z":-0,"r":-0.0})"));
    const Korvel::JsonValue& root = document.GetRoot();
    EXPECT_TRUE(root["i"].IsInt());
    EXPECT_EQ(root["i"].GetInt(), INT32_MIN);
    EXPECT_TRUE(root["u"].IsUint());
    EXPECT_FALSE(root["u"].IsInt());
    EXPECT_TRUE(root["l"].IsInt64());
    EXPECT_FALSE(root["l"].IsInt());
    EXPECT_TRUE(root["ul"].IsUint64());
    EXPECT_FALSE(root["ul"].IsInt64());
    EXPECT_TRUE(root["d"].IsDouble());
    EXPECT_EQ(root["d"].GetDouble(), 18446744073709551616.0);
    EXPECT_TRUE(root["z"].IsInt());
    EXPECT_TRUE(root["r"].IsDouble());
    EXPECT_TRUE(std::signbit(root["r"].GetDouble()));

    EXPECT_FALSE(document.Parse(R"({"Value":1e400})"));
    EXPECT_EQ(document.GetParseError(), rapidjson::kParseErrorNumberTooBig);
    // A number followed by characters that could continue one: the exact
    // reading stops at the number's own end (it once read the rest as
    // exponent digits and overflowed), then the parse fails on the rest.
    for (const char* text : { R"({"Value":3e0-14113331311114})", R"([3e-0000-000000000000002045835029987863809])", "[1.5e+7+99999999999]" })
    {
        EXPECT_FALSE(document.Parse(text)) << text;
    }
    EXPECT_TRUE(document.GetRoot().HasMember("i")) << "a failed parse keeps the previous root";
}
