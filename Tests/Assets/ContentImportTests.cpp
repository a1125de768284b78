// Every model and clip file the model tools made, read by our FBX reader as
// the exporter wrote it: no failure, no note, and no line on stdout when the
// engine loads them with the characters' animation sets and state machines.
#include "GameAssetSupport.h"

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/animation/StateMachineAsset.h>
#include <Korvel/assets/AnimationAsset.h>
#include <Korvel/assets/FbxLoader.h>
#include <Korvel/assets/MeshAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
#include <Korvel/ecs/Scene.h>

#include <string>

using namespace GameAssetTest;

namespace
{
	// The fixture adds nothing to RepositoryAssets, so both tests share one asset manager and
	// actor registry, set up before the suite's first test and torn down after its last.
	class ContentImport : public RepositoryAssets
	{
	};

	// Builds the failure message from the result's code and error text, then one " note N xC" per
	// note and its count; a result with code 2 and note 5 seen three times ends in " note 5 x3".
	std::string Describe(const Korvel::FbxImportResult& aResult)
	{
		std::string text = "code " + std::to_string(aResult.code) + " " + aResult.error;
		for (const auto& [note, count] : aResult.notes)
			text += " note " + std::to_string(note) + " x" + std::to_string(count);
		return text;
	}
}

// Reads each catalogue entry's File as a mesh and, when it lists Clips, each clip from the same
// folder; every read must give code 0 and no notes.
TEST_F(ContentImport, EveryModelAndClipReadsWithoutNotes)
{
	const std::filesystem::path assets = theRepository / "Assets";
	size_t models = 0, clips = 0;
	for (const auto& model : Catalogue().GetRoot().GetObject())
	{
		// Catalogue paths are relative to the repository's Assets folder.
		const std::filesystem::path file = assets / model.value["File"].GetString();
		SCOPED_TRACE(file.string());
		Korvel::FbxMeshData mesh;
		const Korvel::FbxImportResult result = Korvel::FbxLoader::ImportMesh(file, mesh, false, true);
		EXPECT_EQ(result.code, 0) << Describe(result);
		EXPECT_TRUE(result.notes.empty()) << Describe(result);
		++models;
		// Entries without Clips skip the clip loop here, while the next test reads Clips from
		// every entry not prefixed SM_ without such a check.
		if (!model.value.HasMember("Clips"))
			continue;
		for (const auto& clip : model.value["Clips"].GetObject())
		{
			// A clip's name is its file stem beside the model: clip Walk for Assets/X/Model.fbx is
			// read from Assets/X/Walk.fbx.
			const std::filesystem::path clipFile = file.parent_path() / (std::string(clip.name.GetString()) + ".fbx");
			SCOPED_TRACE(clipFile.string());
			Korvel::FbxAnimationData animation;
			const Korvel::FbxImportResult clipResult = Korvel::FbxLoader::ImportAnimation(clipFile, animation);
			EXPECT_EQ(clipResult.code, 0) << Describe(clipResult);
			EXPECT_TRUE(clipResult.notes.empty()) << Describe(clipResult);
			++clips;
		}
	}
	// The lower bounds keep the test from passing with an empty or shrunken catalogue, where the
	// loops would check nothing.
	EXPECT_GE(models, 25u);
	EXPECT_GE(clips, 23u);
}

TEST_F(ContentImport, TheEngineLoadsTheContentSilently)
{
	// Capture starts before any asset is requested, so anything printed while loading meshes,
	// clips, state machines or animation components fails the final comparison.
	testing::internal::CaptureStdout();
	for (const auto& model : Catalogue().GetRoot().GetObject())
	{
		const std::string name = model.name.GetString();
		// The SM_ prefix marks a static mesh; every other entry loads as a skeletal mesh whose
		// clips are fetched by their catalogue names.
		if (name.starts_with("SM_"))
		{
			EXPECT_TRUE(Manager().GetAsset<Korvel::MeshAsset>(name)) << name;
			continue;
		}
		EXPECT_TRUE(Manager().GetAsset<Korvel::SkeletonMeshAsset>(name)) << name;
		for (const auto& clip : model.value["Clips"].GetObject())
			EXPECT_TRUE(Manager().GetAsset<Korvel::AnimationAsset>(clip.name.GetString())) << clip.name.GetString();
	}
	for (const char* machine : { "SE_Player_StateMachine", "SE_LivingArmor_StateMachine" })
		EXPECT_TRUE(Manager().GetAsset<Korvel::StateMachineAsset>(machine)) << machine;
	// The animated models with their animation sets, as a level's entry makes them.
	Korvel::Scene scene;
	for (const char* mesh : { "SK_Player", "SK_LivingArmor" })
	{
		Korvel::Actor actor = scene.CreateActor(mesh);
		Korvel::JsonDocument entry;
		// The entry reads {"Mesh": "SK_Player", "Name": "Model"} for the first actor.
		ASSERT_TRUE(entry.Parse(std::string(R"({"Mesh": ")") + mesh + R"(", "Name": "Model"})"));
		actor.AddComponent<Korvel::AnimationComponent>()->Deserialize(entry.GetRoot(), Matrix());
		// A non-empty animation list shows the component resolved the mesh's animation set from
		// the entry.
		EXPECT_FALSE(actor.GetComponent<Korvel::AnimationComponent>()->GetRenderItem().animations.empty()) << mesh;
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
