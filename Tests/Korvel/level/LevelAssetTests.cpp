/*
 * Tests how a LevelAsset accepts level files and how Instantiate turns their Actors array into
 * scene actors, using the LevelTest fixture. MakeLevel turns a name and JSON text into a loaded
 * level and can report whether loading succeeded; NewScene supplies fresh scenes. BP_Recording_C
 * entries become a RecordingComponent that records how it was deserialized, so tests can read back
 * names, counts and transforms. Malformed input must cost only the bad entry and print one line to
 * stdout, which the tests capture and inspect.
 */
#include "LevelTestSupport.h"

#include <Korvel/ecs/TransformComponent.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
	using namespace KorvelTest;
	using Matrix = CommonUtilities::Matrix4x4<float>;

	// Compares against a default-constructed Matrix, which these tests treat as the identity.
	bool IsIdentity(const Matrix& aMatrix)
	{
		return aMatrix == Matrix();
	}

	TEST_F(LevelTest, LoadAcceptsOnlyLevelNamesAndLevelDocuments)
	{
		struct Case
		{
			const char* name;
			const char* text;
			bool loads;
		};
		// Loading needs a name ending in exactly "_Level", so Forest_level and a bare Level fail.
		// The text must also parse to an object whose Actors member is an array: broken JSON, a
		// misspelled Actors, an array root and an Actors object all fail.
		const Case cases[] = {
			{ "Forest_Level", "{\"Actors\":[]}", true },
			{ "Forest_level", "{\"Actors\":[]}", false },
			{ "Level", "{\"Actors\":[]}", false },
			{ "Broken_Level", "{\"Actors\":[", false },
			{ "NoActors_Level", "{\"Actor\":[]}", false },
			{ "ArrayRoot_Level", "[{\"Actors\":[]}]", false },
			{ "ObjectActors_Level", "{\"Actors\":{}}", false },
		};
		for (const Case& test : cases)
		{
			bool loaded = false;
			MakeLevel(test.name, test.text, &loaded);
			EXPECT_EQ(loaded, test.loads) << test.name;
		}

		auto missing = std::make_shared<Korvel::LevelAsset>();
		missing->SetName("Missing_Level");
		// A path with no file behind it fails as well.
		EXPECT_FALSE(missing->Load(myFolder.Root() / "Missing_Level.json"));
	}

	TEST_F(LevelTest, FailedReloadKeepsTheDocumentOfTheLastGoodLoad)
	{
		auto level = MakeLevel("Keep_Level", "{\"Actors\":[" + ActorJson("First") + "]}");
		// Overwriting the level's file with broken JSON makes this reload fail.
		const auto path = myFolder.Write("Levels/Keep_Level.json", "{\"Actors\":[");
		EXPECT_FALSE(level->Load(path));

		Korvel::Scene& scene = NewScene();
		// Instantiate still uses the last good document, so First exists.
		level->Instantiate(scene);
		EXPECT_TRUE(scene.FindActor("First").IsValid());
	}

	TEST_F(LevelTest, EmptyLevelNamesTheSceneAndStillAppliesItsSettings)
	{
		// Here the settings for Empty_Level live in Level/Empty_Settings.json. Its Skybox reaches
		// LevelSky even though the level has no actors.
		myFolder.Write("Level/Empty_Settings.json", "{\"Skybox\":\"T_CM_Empty\"}");
		auto level = MakeLevel("Empty_Level", "{\"Actors\":[]}");
		Korvel::Scene& scene = NewScene();
		level->Instantiate(scene);
		EXPECT_EQ(scene.GetName(), "Empty_Level");
		EXPECT_TRUE(scene.GetActors().empty());
		EXPECT_EQ(Korvel::LevelSky::Get().environmentTexture, "T_CM_Empty");
	}

	TEST_F(LevelTest, ActorsGetTheirTransformsComponentsAndOnlyKnownLoaders)
	{
		// Door's BP_Recording_C entries are mixed with entries that have no known loader: another
		// class, TypeIDs 9 and -2, and an empty object.
		const std::string text = R"({"Actors":[
			{"Name":"Door","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 100,200,300,1],
			 "Components":[
				{"TypeID":-1,"CustomType":"BP_Recording_C","Name":"First"},
				{"TypeID":-1,"CustomType":"VS_Door","Name":"Vars"},
				{"TypeID":-1,"CustomType":"BP_Nobody_C"},
				{"TypeID":9},{"TypeID":-2},{},
				{"TypeID":-1,"CustomType":"BP_Recording_C","Name":"Second"}
			 ],
			 "Tags":["player","Player ","Unknown"]},
			{"Name":"Lamp","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]},
			{"Name":"Switch","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],
			 "Components":[{"TypeID":-1,"CustomType":"BP_recording_C"}]}
		]})";
		auto level = MakeLevel("Castle_Keep_Level", text);
		Korvel::Scene& scene = NewScene();
		testing::internal::CaptureStdout();
		level->Instantiate(scene);
		// Entries without a loader are dropped silently, so nothing may be printed.
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

		ASSERT_EQ(scene.GetActors().size(), 3u);
		Korvel::Actor door = scene.FindActor("Door");
		ASSERT_TRUE(door.IsValid());
		const Matrix& local = door.GetTransform()->GetLocalMatrix();
		// The file translation (100, 200, 300) lands as engine (200, 300, 100): file Y becomes
		// engine X, file Z becomes engine Y, and file X becomes engine Z.
		EXPECT_FLOAT_EQ(local(3, 0), 200.0f);
		EXPECT_FLOAT_EQ(local(3, 1), 300.0f);
		EXPECT_FLOAT_EQ(local(3, 2), 100.0f);

		// Both entries of one class feed the one component, in file order.
		ASSERT_TRUE(door.HasComponent<RecordingComponent>());
		const RecordingComponent* recording = door.GetComponent<RecordingComponent>();
		// Two entries were deserialized into one component, and the name left is the last entry's.
		EXPECT_EQ(recording->myDeserializeCount, 2);
		EXPECT_EQ(recording->myEntryName, "Second");

		EXPECT_FALSE(scene.FindActor("Lamp").HasComponent<RecordingComponent>());
		// Class names match case-sensitively.
		EXPECT_FALSE(scene.FindActor("Switch").HasComponent<RecordingComponent>());
	}

	TEST_F(LevelTest, ComponentTransformsComeFromParentAndWorldTransform)
	{
		struct Case
		{
			const char* component;
			float expectedX; // engine translation x of the component transform; NaN: identity expected
		};
		const std::string actorTransform = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1]";
		// The parent's own transform 5,6,7 gives engine X 6, taken from file Y. With only a world
		// transform, the matrix is that transform relative to the actor's, so 11,20,30 under
		// 10,20,30 leaves engine X at 0 and puts the one unit on engine Z.
		const Case cases[] = {
			// No parent, or an empty one: the identity even with a "Transform".
			{ R"({"TypeID":-1,"CustomType":"BP_Recording_C","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]})", -1 },
			{ R"({"TypeID":-1,"CustomType":"BP_Recording_C","Parent":"","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]})", -1 },
			// A parent with its own matrix, relative to the actor.
			{ R"({"TypeID":-1,"CustomType":"BP_Recording_C","Parent":"Root","Transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]})", 6 },
			// A world transform equal to the actor's gives the identity.
			{ R"({"TypeID":-1,"CustomType":"BP_Recording_C","Parent":"Root","TransformBreakdown":{"WorldTransform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1]}})", -1 },
			// World (file) 11,20,30 under the actor at 10,20,30: one unit along file X, engine Z.
			{ R"({"TypeID":-1,"CustomType":"BP_Recording_C","Parent":"Root","TransformBreakdown":{"WorldTransform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 11,20,30,1]}})", 0 },
		};
		int index = 0;
		for (const Case& test : cases)
		{
			// Each case needs its own level name, and that name must still end in _Level.
			const std::string name = "Case" + std::to_string(index++) + "_Level";
			auto level = MakeLevel(name, "{\"Actors\":[{\"Name\":\"A\",\"Transform\":" + actorTransform + ",\"Components\":[" + test.component + "]}]}");
			Korvel::Scene& scene = NewScene();
			level->Instantiate(scene);
			const Korvel::Actor actor = scene.FindActor("A");
			ASSERT_TRUE(actor.HasComponent<RecordingComponent>()) << test.component;
			const Matrix& transform = actor.GetComponent<RecordingComponent>()->myTransform;
			// A negative expectedX selects the identity check instead of comparing engine X.
			if (test.expectedX < 0)
			{
				EXPECT_TRUE(IsIdentity(transform)) << test.component;
			}
			else
			{
				EXPECT_FLOAT_EQ(transform(3, 0), test.expectedX) << test.component;
			}
		}
		// The last case's offset lies along engine Z.
		const Matrix& last = myScenes.back()->FindActor("A").GetComponent<RecordingComponent>()->myTransform;
		// The offset is derived from two matrices rather than read from the file, so it is
		// compared within a tolerance.
		EXPECT_NEAR(last(3, 2), 1.0f, 1e-5f);
	}

	TEST_F(LevelTest, MalformedEntriesAreSkippedWithOneLineAndTheRestLoads)
	{
		struct Case
		{
			std::string actor;
			bool actorCreated;
			bool componentCreated;
			const char* message;
		};
		const std::string identity = "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]";
		const std::string recording = R"({"TypeID":-1,"CustomType":"BP_Recording_C"})";
		// Each case puts one bad actor before a good one. A missing or non-string Name, or a
		// Transform that is not sixteen numbers, skips the whole actor. Problems in Components or
		// Tags keep the actor but drop the bad part, and a non-object component entry is skipped
		// while the recording entry after it still loads.
		const Case cases[] = {
			{ "{\"Transform\":" + identity + "}", false, false, "no string \"Name\"" },
			{ "{\"Name\":5,\"Transform\":" + identity + "}", false, false, "no string \"Name\"" },
			{ "3", false, false, "no string \"Name\"" },
			{ R"({"Name":"Bad"})", false, false, "\"Transform\" is not an array of 16 numbers" },
			{ R"({"Name":"Bad","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]})", false, false, "\"Transform\" is not an array of 16 numbers" },
			{ R"({"Name":"Bad","Transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,"1"]})", false, false, "\"Transform\" is not an array of 16 numbers" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + ",\"Components\":" + recording + "}", true, false, "\"Components\" is not an array" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + ",\"Components\":[1," + recording + "]}", true, true, "not an object is skipped" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":"-1","CustomType":"BP_Recording_C"}]})", true, false, "\"TypeID\" is not an integer" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":-1.5,"CustomType":"BP_Recording_C"}]})", true, false, "\"TypeID\" is not an integer" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":-1}]})", true, false, "without a string \"CustomType\"" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":-1,"CustomType":7}]})", true, false, "without a string \"CustomType\"" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":-1,"CustomType":"BP_Recording_C","Parent":"P"}]})", true, false, "no 16-number" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":-1,"CustomType":"BP_Recording_C","Parent":"P","TransformBreakdown":{"WorldTransform":[1,2]}}]})", true, false, "no 16-number" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + ",\"Tags\":\"Player\"}", true, false, "\"Tags\" is not an array" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + ",\"Tags\":[1]}", true, false, "a tag that is not a string" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":1,"Mesh":"SM_Nowhere"}]})", true, false, "no mesh asset \"SM_Nowhere\"" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":3,"Color":[1,1,1,1],"AttenuationRadius":-5}]})", true, false, "attenuation radius -5 is not a distance" },
			{ "{\"Name\":\"Bad\",\"Transform\":" + identity + R"(,"Components":[{"TypeID":5,"Color":"white"}]})", true, false, "\"Color\" is not an array of four numbers" },
		};
		int index = 0;
		for (const Case& test : cases)
		{
			const std::string name = "Malformed" + std::to_string(index++) + "_Level";
			auto level = MakeLevel(name, "{\"Actors\":[" + test.actor + "," + ActorJson("Good") + "]}");
			Korvel::Scene& scene = NewScene();
			testing::internal::CaptureStdout();
			level->Instantiate(scene);
			const std::string output = testing::internal::GetCapturedStdout();
			EXPECT_NE(output.find(test.message), std::string::npos) << test.actor << "\n" << output;
			// Exactly one newline is allowed, so each problem prints one line and no more.
			EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << test.actor << "\n" << output;
			EXPECT_TRUE(scene.FindActor("Good").IsValid()) << test.actor;
			const Korvel::Actor bad = scene.FindActor("Bad");
			// Bad can exist only when its case creates the actor and the actor's text names it
			// Bad; the nameless and non-object cases never produce it.
			EXPECT_EQ(bad.IsValid(), test.actorCreated && test.actor.find("\"Bad\"") != std::string::npos) << test.actor;
			EXPECT_EQ(bad.HasComponent<RecordingComponent>(), test.componentCreated) << test.actor;
		}
	}

	// Level files are parsed without recursion: nesting that would exhaust
	// the loader thread's stack (an "Actors" member nested 300,000 arrays
	// deep, 600 KB of text) is just another malformed entry.
	TEST_F(LevelTest, DeeplyNestedActorsDoNotExhaustTheStack)
	{
		constexpr int depth = 300000;
		// 300,000 opening brackets and as many closing ones make actor 0 a deeply nested array,
		// with Good following as actor 1.
		const std::string text = "{\"Actors\":[" + std::string(depth, '[') + std::string(depth, ']') + "," + ActorJson("Good") + "]}";
		auto level = MakeLevel("Deep_Level", text);
		Korvel::Scene& scene = NewScene();
		testing::internal::CaptureStdout();
		level->Instantiate(scene);
		const std::string output = testing::internal::GetCapturedStdout();
		// The nested entry is reported like any other entry that is not an actor object.
		EXPECT_NE(output.find("actor 0 skipped"), std::string::npos) << output;
		EXPECT_TRUE(scene.FindActor("Good").IsValid());

		// Numbers are read as every other JSON file of the engine reads them: exactly.
		auto precise = MakeLevel("Precise_Level", "{\"Actors\":[],\"Value\":40440000000408739219433242.9878}");
		// The long decimal must parse to exactly the double that strtod gives for the same text.
		EXPECT_EQ((*precise->GetDocument())["Value"].GetDouble(), std::strtod("40440000000408739219433242.9878", nullptr));
	}
}
