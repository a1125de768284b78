// The player's and the knight's models, clips and animation sets as the
// engine imports them: the bones and sockets the game names, the skin bound
// to the skeleton, clips in centimetres and in the engine's axes.
#include "GameAssetSupport.h"

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/animation/FootSolverComponent.h>
#include <Korvel/animation/IKSolver.h>
#include <Korvel/assets/AnimationAsset.h>
#include <Korvel/assets/SkeletonMeshAsset.h>
#include <Korvel/ecs/Scene.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace GameAssetTest;

namespace
{
	class CharacterAssets : public RepositoryAssets
	{
	protected:
		void SetUp() override { myScene = std::make_unique<Korvel::Scene>(); }
		void TearDown() override { myScene.reset(); }

		std::shared_ptr<Korvel::SkeletonMeshAsset> Skeleton(const char* aName)
		{
			auto mesh = Manager().GetAsset<Korvel::SkeletonMeshAsset>(aName);
			EXPECT_TRUE(mesh) << aName;
			return mesh;
		}

		// An actor with the animated model a level's entry would give it.
		Korvel::AnimationComponent& Animated(const char* aMesh)
		{
			Korvel::Actor actor = myScene->CreateActor(aMesh);
			Korvel::JsonDocument entry;
			EXPECT_TRUE(entry.Parse(std::string(R"({"Mesh": ")") + aMesh + R"(", "Name": "Model"})"));
			actor.AddComponent<Korvel::AnimationComponent>()->Deserialize(entry.GetRoot(), Matrix());
			return *actor.GetComponent<Korvel::AnimationComponent>();
		}

		// The mesh's bounds in the pose the component sampled last.
		static std::pair<Vector3, Vector3> SkinnedBounds(const Korvel::AnimationComponent& aComponent)
		{
			const Korvel::AnimatedRenderItem& item = aComponent.GetRenderItem();
			const Korvel::Mesh& mesh = item.model->GetMeshAsset()->GetRenderMesh();
			Vector3 low{ 1e9f, 1e9f, 1e9f }, high{ -1e9f, -1e9f, -1e9f };
			for (const Korvel::MeshVertex& v : mesh.GetVertices())
			{
				Vector3 p{};
				for (int k = 0; k < 4; ++k)
				{
					const Matrix& bone = item.bones[v.jointIds[k]];
					const float w = k == 0 ? v.skinWeights.x : k == 1 ? v.skinWeights.y : k == 2 ? v.skinWeights.z : v.skinWeights.w;
					p.x += w * (v.position.x * bone(0, 0) + v.position.y * bone(1, 0) + v.position.z * bone(2, 0) + bone(3, 0));
					p.y += w * (v.position.x * bone(0, 1) + v.position.y * bone(1, 1) + v.position.z * bone(2, 1) + bone(3, 1));
					p.z += w * (v.position.x * bone(0, 2) + v.position.y * bone(1, 2) + v.position.z * bone(2, 2) + bone(3, 2));
				}
				low = { std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z) };
				high = { std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z) };
			}
			return { low, high };
		}

		static Vector3 BindPosition(const Korvel::AnimatedModel::Skeleton& aSkeleton, const std::string& aBone)
		{
			return Matrix::GetInverse(aSkeleton.bones.at(static_cast<size_t>(aSkeleton.boneIndices.at(aBone))).offset).GetTranslation();
		}

		std::unique_ptr<Korvel::Scene> myScene;
	};

	// A skeleton evaluates from bone 0 through the children lists, so every
	// bone must hang below bone 0 with its parent before it.
	void ExpectOneTree(const Korvel::AnimatedModel::Skeleton& aSkeleton)
	{
		ASSERT_FALSE(aSkeleton.bones.empty());
		EXPECT_LE(aSkeleton.bones.size(), 128u);
		EXPECT_EQ(aSkeleton.bones[0].parent, -1);
		for (size_t i = 1; i < aSkeleton.bones.size(); ++i)
		{
			EXPECT_GE(aSkeleton.bones[i].parent, 0) << aSkeleton.bones[i].name;
			EXPECT_LT(aSkeleton.bones[i].parent, static_cast<int32_t>(i)) << aSkeleton.bones[i].name;
		}
	}
}

TEST_F(CharacterAssets, ThePlayerHasTheLegsAndFeetTheFootSolverNames)
{
	const auto player = Skeleton("SK_Player");
	ASSERT_TRUE(player);
	const Korvel::AnimatedModel::Skeleton& skeleton = player->GetSkeleton();
	ExpectOneTree(skeleton);
	struct Foot { const char* leg; const char* knee; const char* foot; float side; };
	for (const Foot& f : { Foot{ "Player_LeftLeg1", "Player_LeftLeg2", "Player_LeftFoot1", -1.0f }, Foot{ "Player_RightLeg1", "Player_RightLeg2", "Player_RightFoot1", 1.0f } })
	{
		SCOPED_TRACE(f.foot);
		// The solver's chain runs hip, knee, ankle.
		Korvel::IKSolver solver;
		solver.SetChain(f.leg, f.foot, skeleton);
		ASSERT_EQ(solver.GetChain().size(), 3u);
		EXPECT_EQ(skeleton.bones[solver.GetChain()[1]].name, f.knee);
		// The model faces +Z with +Y up: its left foot stands at -X, the hip
		// above the knee above the ankle, the toes ahead of the ankle.
		const Vector3 hip = BindPosition(skeleton, f.leg), knee = BindPosition(skeleton, f.knee), ankle = BindPosition(skeleton, f.foot);
		EXPECT_GT(ankle.x * f.side, 3.0f);
		EXPECT_GT(hip.y, knee.y + 20.0f);
		EXPECT_GT(knee.y, ankle.y + 20.0f);
		EXPECT_LT(ankle.y, 15.0f);
		const std::string toe = std::string(f.foot).replace(std::string(f.foot).size() - 1, 1, "2");
		EXPECT_GT(BindPosition(skeleton, toe).z, ankle.z + 5.0f);
	}
}

TEST_F(CharacterAssets, TheKnightCarriesTheSocketsTheEnemyReads)
{
	const auto knight = Skeleton("SK_LivingArmor");
	ASSERT_TRUE(knight);
	const Korvel::AnimatedModel::Skeleton& skeleton = knight->GetSkeleton();
	ExpectOneTree(skeleton);
	const std::map<std::string, std::string> sockets = {
		{ "head_socket", "Head" },
		{ "r_foreArm_socket", "r_foreArm" }, { "r_Leg_socket", "r_Leg" }, { "r_shoulder_socket", "r_shoulder" }, { "r_upLeg_socket", "r_upLeg" },
		{ "l_upLeg_socket", "l_upLeg" }, { "l_Leg_socket", "l_Leg" }, { "l_shoulder_socket", "l_shoulder" }, { "l_foreArm_socket", "l_foreArm" },
	};
	EXPECT_EQ(skeleton.sockets.size(), sockets.size());
	for (const auto& [socket, bone] : sockets)
	{
		SCOPED_TRACE(socket);
		const auto found = skeleton.sockets.find(socket);
		ASSERT_NE(found, skeleton.sockets.end());
		ASSERT_GE(found->second.parent, 0);
		const Korvel::AnimatedModel::Bone& owner = skeleton.bones[static_cast<size_t>(found->second.parent)];
		EXPECT_EQ(owner.name, bone);
		// A bone publishes one socket: each has a bone of its own.
		EXPECT_EQ(owner.socketName, socket);
	}
	// Right-hand sockets on the knight's right (+X when facing +Z).
	EXPECT_GT(BindPosition(skeleton, "r_foreArm").x, 10.0f);
	EXPECT_LT(BindPosition(skeleton, "l_foreArm").x, -10.0f);
}

TEST_F(CharacterAssets, TheKnightsHeadSocketLooksWhereItFaces)
{
	Korvel::AnimationComponent& knight = Animated("SK_LivingArmor");
	// Sight reads the socket before the first update.
	EXPECT_NO_THROW(knight.GetSocketMatrix("head_socket"));
	for (const char* animation : { "Idle", "Patrol", "Chase", "Search" })
	{
		SCOPED_TRACE(animation);
		knight.PlayAnimation(animation, false, 0.0f);
		knight.Update(0.1f);
		const Matrix& head = knight.GetSocketMatrix("head_socket");
		// The sight sense's forward is the socket's z row; with no turn it is the model's +Z.
		EXPECT_GT(head.GetForward().GetNormalized().Dot({ 0.0f, 0.0f, 1.0f }), 0.8f);
		EXPECT_NEAR(head.GetTranslation().y, 160.0f, 15.0f) << "at the neck of a 190 cm knight";
		for (const char* smoke : { "r_foreArm_socket", "l_Leg_socket", "r_upLeg_socket", "l_shoulder_socket" })
			EXPECT_GT(knight.GetSocketMatrix(smoke).GetTranslation().y, 5.0f) << smoke;
	}
}

TEST_F(CharacterAssets, SkinsAreBoundToTheirSkeletons)
{
	struct Case { const char* mesh; float height; };
	for (const Case& c : { Case{ "SK_Player", 158.8f }, Case{ "SK_LivingArmor", 202.0f } })
	{
		SCOPED_TRACE(c.mesh);
		const auto asset = Skeleton(c.mesh);
		ASSERT_TRUE(asset);
		const Korvel::Mesh& mesh = asset->GetRenderMesh();
		const size_t bones = asset->GetSkeleton().bones.size();
		ASSERT_EQ(mesh.GetSubMeshes().size(), 1u) << "one material slot";
		for (const Korvel::MeshVertex& v : mesh.GetVertices())
		{
			EXPECT_NEAR(v.skinWeights.x + v.skinWeights.y + v.skinWeights.z + v.skinWeights.w, 1.0f, 1e-4f);
			const float weights[4] = { v.skinWeights.x, v.skinWeights.y, v.skinWeights.z, v.skinWeights.w };
			for (int k = 0; k < 4; ++k)
				EXPECT_TRUE(weights[k] == 0.0f || v.jointIds[k] < bones);
		}
		// Feet on the origin, in centimetres.
		EXPECT_NEAR(mesh.GetBox()[1], 0.0f, 0.01f);
		EXPECT_NEAR(mesh.GetBox()[4], c.height, 0.5f);
		EXPECT_EQ(CountInsideOutTriangles(mesh, mesh.GetSubMeshes()[0]), 0u);
	}
}

TEST_F(CharacterAssets, ClipsHaveTheirFramesForEveryBone)
{
	for (const char* character : { "SK_Player", "SK_LivingArmor" })
	{
		const Korvel::JsonValue& entry = Catalogue().GetRoot()[character];
		const auto skeleton = Skeleton(character);
		ASSERT_TRUE(skeleton);
		for (const auto& clip : entry["Clips"].GetObject())
		{
			const std::string name = clip.name.GetString();
			SCOPED_TRACE(name);
			const auto asset = Manager().GetAsset<Korvel::AnimationAsset>(name);
			ASSERT_TRUE(asset);
			const auto& frames = asset->GetFrames();
			ASSERT_EQ(frames.size(), clip.value["Frames"].GetUint());
			EXPECT_FLOAT_EQ(asset->GetFrameRate(), 30.0f);
			EXPECT_NEAR(asset->GetDuration(), clip.value["Seconds"].GetFloat(), 1e-4f);
			for (const auto& bone : skeleton->GetSkeleton().bones)
				EXPECT_TRUE(frames.front().boneTransforms.contains(bone.name)) << bone.name;
			if (clip.value["Loops"].GetBool())
			{
				// A loop's last frame is its first, so wrapping shows no jump.
				for (const auto& [bone, first] : frames.front().boneTransforms)
				{
					const Matrix& last = frames.back().boneTransforms.at(bone);
					for (int i = 0; i < 16; ++i)
						EXPECT_NEAR(first(i / 4, i % 4), last(i / 4, i % 4), 1e-3f) << bone;
				}
			}
		}
	}
}

TEST_F(CharacterAssets, AnimationSetsPlayEveryClipInCentimetresOnTheGround)
{
	struct Case { const char* mesh; size_t animations; float height; };
	for (const Case& c : { Case{ "SK_Player", 17, 158.8f }, Case{ "SK_LivingArmor", 8, 202.0f } })
	{
		SCOPED_TRACE(c.mesh);
		Korvel::AnimationComponent& model = Animated(c.mesh);
		const Korvel::AnimatedRenderItem& item = model.GetRenderItem();
		ASSERT_TRUE(item.model);
		EXPECT_TRUE(item.interpolated) << "one-shot states wait for their clip's finished flag";
		ASSERT_EQ(item.animations.size(), c.animations);
		for (const auto& [name, animation] : item.animations)
		{
			SCOPED_TRACE(name);
			ASSERT_TRUE(item.model->HasAnimation(name));
			for (const float time : { 0.0f, 0.25f, 0.6f })
			{
				model.PlayAnimation(name, false, 0.0f);
				model.Update(time);
				// Poses stay the size of the character and stand on the
				// ground (a wrong unit or axis in a clip throws them far off).
				const auto [low, high] = SkinnedBounds(model);
				EXPECT_GT(low.y, -6.0f) << time;
				EXPECT_LT(low.y, 20.0f) << time;
				EXPECT_LT(high.y, c.height * 1.2f) << time;
				EXPECT_GT(high.y, 30.0f) << time;
				EXPECT_LT(std::max({ -low.x, high.x, -low.z, high.z }), c.height) << time;
			}
		}
		EXPECT_EQ(item.animations.at("Idle").loop, true);
	}
	// Running legs under the channelling upper body.
	Korvel::AnimationComponent& player = Animated("SK_Player");
	const Korvel::AnimationEntry& runChannel = player.GetRenderItem().animations.at("RunChannel");
	ASSERT_EQ(runChannel.layers.size(), 1u);
	EXPECT_EQ(runChannel.layers[0].clip, "Channel");
	EXPECT_EQ(runChannel.layers[0].bone, "Player_Spine1");
}

TEST_F(CharacterAssets, TheDeathPoseLiesOnTheGround)
{
	Korvel::AnimationComponent& player = Animated("SK_Player");
	player.PlayAnimation("Death", false, 0.0f);
	player.Update(2.0f);
	EXPECT_TRUE(player.IsFinished());
	const auto [low, high] = SkinnedBounds(player);
	EXPECT_LT(high.y, 60.0f);
	EXPECT_GT(low.y, -6.0f);
}

TEST_F(CharacterAssets, FeetFollowTheGroundWithTheGamesFootSolver)
{
	Korvel::AnimationComponent& player = Animated("SK_Player");
	player.PlayAnimation("Idle", false, 0.0f);
	player.Update(0.0f);
	Korvel::AnimatedRenderItem& item = const_cast<Korvel::AnimatedRenderItem&>(player.GetRenderItem());
	const Korvel::AnimatedModel::Skeleton& skeleton = item.model->GetSkeleton();
	const auto world = [&](const char* aBone) {
		const size_t bone = static_cast<size_t>(skeleton.boneIndices.at(aBone));
		const Vector3 local = Matrix::GetInverse(skeleton.bones[bone].offset).GetTranslation();
		const CommonUtilities::Vector4<float> p = CommonUtilities::Vector4<float>{ local.x, local.y, local.z, 1.0f } * item.bones[bone] * item.world;
		return Vector3{ p.x, p.y, p.z };
	};
	const Vector3 leftAnkle = world("Player_LeftFoot1"), rightAnkle = world("Player_RightFoot1"), leftKnee = world("Player_LeftLeg2");

	// The game's set-up: rays of 25, feet probed from 20 above the ankles.
	Korvel::FootSolverComponent* feet = player.GetActor().AddComponent<Korvel::FootSolverComponent>();
	feet->SetRayLength(25.0f);
	feet->AddFoot("Player_LeftLeg1", "Player_LeftFoot1", 20.0f);
	feet->AddFoot("Player_RightLeg1", "Player_RightFoot1", 20.0f);
	// A step 6 high under the left foot (the player's left is -X), the floor
	// at 0 under the right.
	feet->SetGroundRay([](const Vector3& aOrigin, const Vector3&, float aLength, uint32_t, Vector3& aHit) {
		const float ground = aOrigin.x < 0.0f ? 6.0f : 0.0f;
		if (ground > aOrigin.y || ground < aOrigin.y - aLength)
			return false;
		aHit = { aOrigin.x, ground, aOrigin.z };
		return true;
	});
	feet->PostUpdate(1.0f / 60.0f);
	EXPECT_NEAR(item.world(3, 1), 0.0f, 1e-4f) << "the model stands on the lower ground";
	EXPECT_NEAR(world("Player_LeftFoot1").y, leftAnkle.y + 6.0f, 0.6f);
	EXPECT_NEAR(world("Player_RightFoot1").y, rightAnkle.y, 0.6f);
	EXPECT_NEAR(world("Player_LeftFoot1").x, leftAnkle.x, 1.0f);
	// The lifted leg bends its knee forward, as the hint ahead of the knee asks.
	EXPECT_GT(world("Player_LeftLeg2").z, leftKnee.z + 1.0f);
}
