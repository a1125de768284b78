/*
 * Checks how ScriptComponent reads scripts and their variable settings from JSON: inline settings
 * lists, canvas component entries and level actor entries. The fixture writes the VS_Plain and
 * VS_Vars script assets before each test. Each case then builds a fresh component, or a fresh
 * scene holding one, so that no graph or log line carries over between cases. Graphs report
 * through ScriptLog when the scene starts, and the tests compare those lines with the expected
 * start order.
 */
#include "ScriptReaderSupport.h"

#include <Korvel/core/JsonDocument.h>
#include <Korvel/scripting/ScriptGraphTypes.h>

#include <CommonUtilities/Vector2.h>

#include <functional>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
	using namespace KorvelTest;
	using Korvel::ScriptComponent;
	using Vec3 = CommonUtilities::Vector3<float>;

	class ScriptReaders : public ScriptComponentTest
	{
	protected:
		void SetUp() override
		{
			// The base fixture has to finish its own setup before the script assets are chosen and
			// the two scripts are written.
			ScriptComponentTest::SetUp();
			UseScriptAssets();
			WriteScript("VS_Plain", PlainScript());
			WriteScript("VS_Vars", VarsScript());
		}

		// Loads a JSON fixture from the test data folder. A failed load is recorded as a test
		// failure but does not stop the test, so the caller then gets whatever the document holds
		// after the failed load.
		static Korvel::JsonDocument Fixture(const char* aFile)
		{
			Korvel::JsonDocument document;
			EXPECT_TRUE(document.LoadFromFile(std::string(KORVEL_TEST_DATA_DIR) + "/" + aFile)) << aFile;
			return document;
		}

		// A graph of VS_Vars after one setting {"Name": aName, "Value": aValueJson}.
		ScriptGraph& Applied(ScriptComponent& aComponent, const std::string& aSettingsJson)
		{
			Korvel::JsonDocument settings;
			EXPECT_TRUE(settings.Parse(aSettingsJson)) << aSettingsJson;
			aComponent.AddScriptWithVariables(Script("VS_Vars"), settings.GetRoot());
			return aComponent.GetGraph(aComponent.GetGraphCount() - 1);
		}

		// Dereferences FindVariable's result without a check, so every name passed here must be a
		// variable that VS_Vars declares.
		static const ScriptGraphValue& Value(ScriptGraph& aGraph, const char* aName) { return aGraph.FindVariable(aName)->GetValue(); }
	};

	TEST_F(ScriptReaders, VariableValuesAreConvertedToTheVariablesTypes)
	{
		// One variable, the JSON text assigned to it, and a check on the value that results.
		struct Case
		{
			const char* variable;
			const char* value;
			std::function<void(const ScriptGraphValue&)> check;
		};
		// Each of these factories captures the expected value and returns the check for one type,
		// so a case only has to name the type and the value.
		const auto isBool = [](bool aExpected) { return [=](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<bool>(), aExpected); }; };
		const auto isInt = [](int aExpected) { return [=](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<int>(), aExpected); }; };
		const auto isFloat = [](float aExpected) { return [=](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<float>(), aExpected); }; };
		const auto isText = [](const char* aExpected) { return [=](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<std::string>(), aExpected); }; };
		const auto isVector = [](Vec3 aExpected) {
			return [=](const ScriptGraphValue& v) {
				const Vec3& got = v.Get<Vec3>();
				EXPECT_EQ(got.x, aExpected.x);
				EXPECT_EQ(got.y, aExpected.y);
				EXPECT_EQ(got.z, aExpected.z);
			};
		};
		// Where a check expects 7, "def", {"d"} or 9,9,9, it expects the variable's own value from
		// VS_Vars. These are kept when the JSON kind does not convert, so a wrong kind leaves the
		// variable as it was. "Speed" with true shows that a bool does convert to a float, as 1.0.
		const Case cases[] = {
			{ "Flag", "true", isBool(true) },
			{ "Flag", "1", isBool(false) },
			{ "Flag", "null", isBool(false) },
			{ "Flag", "\"\\u0001\"", isBool(true) }, // a string is the type's file bytes
			{ "Count", "5", isInt(5) },
			{ "Count", "-3", isInt(-3) },
			{ "Count", "4294967301", isInt(5) }, // the low 32 bits
			{ "Count", "2.5", isInt(7) },        // no conversion: unchanged
			{ "Count", "\"abc\"", isInt(0x636261) },
			{ "Speed", "3", isFloat(3.0f) },
			{ "Speed", "2.5", isFloat(2.5f) },
			{ "Speed", "true", isFloat(1.0f) },
			{ "Label", "\"hello\"", isText("hello") },
			{ "Label", "5", isText("def") },
			{ "Dir", "{\"x\": 1}", isVector({ 1, 0, 0 }) },
			{ "Dir", "{\"x\": 1, \"y\": \"2\", \"z\": -4.5}", isVector({ 1, 0, -4.5f }) },
			{ "Dir", "[1, 2, 3]", isVector({ 9, 9, 9 }) },
			{ "Path", "[{\"x\": 1, \"y\": 2, \"z\": 3}, {\"z\": 4}, 7]",
				[](const ScriptGraphValue& v) {
					// The array keeps all three entries: an entry that is not an object (7) still
					// gives a zero vector, and an object that lacks a component gives that
					// component 0.
					const auto& list = v.Get<ScriptGraphVector3List>();
					ASSERT_EQ(list.size(), 3u);
					EXPECT_EQ(list[0].y, 2.0f);
					EXPECT_EQ(list[1].z, 4.0f);
					EXPECT_EQ(list[2].x, 0.0f);
				} },
			{ "Names", "[\"a\", 3, \"b\"]", [](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<ScriptGraphStringList>(), (ScriptGraphStringList{ "a", "b" })); } },
			{ "Names", "{}", [](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<ScriptGraphStringList>(), (ScriptGraphStringList{ "d" })); } },
			// Types without a conversion get a fresh default, not the file's.
			{ "Offset", "{\"x\": 1}",
				[](const ScriptGraphValue& v) {
					EXPECT_EQ(v.Get<CommonUtilities::Vector2<float>>().x, 0.0f);
					EXPECT_EQ(v.Get<CommonUtilities::Vector2<float>>().y, 0.0f);
				} },
			{ "Target", "7", [](const ScriptGraphValue& v) { EXPECT_EQ(v.Get<Korvel::Actor>(), Korvel::Actor()); } },
		};
		// A fresh component per case keeps one case's graph and value from leaking into the next.
		for (const Case& c : cases)
		{
			// Names the variable and the assigned JSON in any failure, because the same variable
			// appears in several cases.
			SCOPED_TRACE(std::string(c.variable) + " <- " + c.value);
			ScriptComponent component;
			// The doubled braces are literal braces for fmt, so "Count" and "5" give [{"Name":
			// "Count", "Value": 5}].
			ScriptGraph& graph = Applied(component, fmt::format("[{{\"Name\": \"{}\", \"Value\": {}}}]", c.variable, c.value));
			c.check(Value(graph, c.variable));
		}

		// The file's defaults stay; a later setting wins; odd settings are skipped.
		ScriptComponent component;
		// Speed is set twice, so the later 6 must replace the earlier 2. The entries that follow
		// lack a name, have a non-string name, are not an object, or name a variable the script
		// does not have, and each must be skipped without disturbing the rest.
		ScriptGraph& graph = Applied(component, R"([
			{"Name": "Speed", "Value": 2}, {"Name": "Speed", "Value": 6},
			{"Name": "Nobody", "Value": 1}, {"Value": 1}, {"Name": 3, "Value": 1}, 5,
			{"Name": "Count"}, {"Name": "Label", "Value": "x"}])");
		EXPECT_EQ(Value(graph, "Speed").Get<float>(), 6.0f);
		// Settings change only the current value: the default stays the one from the script file.
		EXPECT_EQ(graph.FindVariable("Speed")->GetDefaultValue().Get<float>(), 1.0f);
		// The {"Name": "Count"} entry has no Value, so Count keeps its own 7.
		EXPECT_EQ(Value(graph, "Count").Get<int>(), 7);
		EXPECT_EQ(Value(graph, "Label").Get<std::string>(), "x");
		EXPECT_EQ(graph.FindVariable("Label")->GetDefaultValue().Get<std::string>(), "def");
	}

	TEST_F(ScriptReaders, CanvasComponentsAddTheirScriptsInOrder)
	{
		// Each named member of the fixture is the script-assets JSON of one canvas element.
		const Korvel::JsonDocument canvas = Fixture("ScriptCanvasComponents.json");
		struct Case
		{
			const char* component;
			std::vector<const char*> starts; // what the started graphs log, in order
		};
		const Case cases[] = {
			{ "StringThenObject", { "plain #1", "vars b=0 f=2.5 #1" } },
			{ "ObjectWithoutVariables", { "vars b=0 f=1 #1" } },
			{ "Malformed", { "vars b=0 f=1 #1" } },
			{ "NoScriptAssets", {} },
			{ "ScriptAssetsNotAnArray", {} },
		};
		for (const Case& c : cases)
		{
			SCOPED_TRACE(c.component);
			// ScriptLog is shared between cases, so it is cleared before each scene starts.
			ScriptLog::Clear();
			Korvel::Scene& scene = NewScene();
			ScriptComponent* component = scene.CreateActorWithoutTransform("Element").AddComponent<ScriptComponent>();
			CaptureStdout();
			// Loading only records the graphs; the first check confirms that no graph runs until
			// scene.Start().
			component->LoadScriptAssets(canvas.GetRoot()[c.component]);
			EXPECT_TRUE(ScriptLog::Lines().empty()) << "nothing starts before the scene";
			scene.Start();
			// Even the malformed and non-array entries must load without printing anything.
			EXPECT_EQ(GetCapturedStdout(), "");
			EXPECT_EQ(component->GetGraphCount(), c.starts.size());
			EXPECT_EQ(ScriptLog::Lines(), Lines(c.starts.begin(), c.starts.end()));
		}
	}

	TEST_F(ScriptReaders, LevelComponentsNameTheirScriptAndTakeVariablesFromTheSameNamedEntry)
	{
		const Korvel::JsonDocument level = Fixture("Scripted_Level.json");
		// Listed in the same order as the "Actors" array of the level file; the size check and the
		// name check keep the two aligned.
		const std::pair<const char*, std::vector<const char*>> expected[] = {
			{ "Door", { "vars b=1 f=4 #1" } },
			{ "Plain", { "vars b=0 f=1 #1" } },
			{ "NoType", {} },
			{ "FirstTypeNotText", {} },
			{ "MissingAsset", {} },
			{ "NoProperties", {} },
		};
		const auto& actors = level.GetRoot()["Actors"];
		ASSERT_EQ(actors.Size(), std::size(expected));
		for (rapidjson::SizeType i = 0; i < actors.Size(); ++i)
		{
			const auto& [name, starts] = expected[i];
			SCOPED_TRACE(name);
			ASSERT_STREQ(actors[i]["Name"].GetString(), name);
			ScriptLog::Clear();
			Korvel::Scene& scene = NewScene();
			ScriptComponent* component = scene.CreateActor(name).AddComponent<ScriptComponent>();
			CaptureStdout();
			// Only component entries whose CustomType is "UBP_ScriptComponent_C" are passed to
			// LoadFromLevel, together with their actor, so that variables can be looked up in the
			// actor's own entry.
			for (const auto& entry : actors[i]["Components"].GetArray())
			{
				if (entry["CustomType"] == "UBP_ScriptComponent_C")
					component->LoadFromLevel(actors[i], entry);
			}
			scene.Start();
			EXPECT_EQ(GetCapturedStdout(), "");
			EXPECT_EQ(component->GetGraphCount(), starts.size());
			EXPECT_EQ(ScriptLog::Lines(), Lines(starts.begin(), starts.end()));
		}
	}
}
