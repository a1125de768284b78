// The player's and the knight's state machines on their real models, driven
// the way the game sets their parameters frame by frame.
#include "GameAssetSupport.h"

#include <Korvel/animation/AnimationComponent.h>
#include <Korvel/animation/StateMachineAsset.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/animation/StateMachineData.h>
#include <Korvel/ecs/Scene.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace GameAssetTest;
using Korvel::StateMachineComponent;

namespace
{
	// Every parameter the game's code sets, by kind.
	const std::vector<std::string> thePlayerBools = { "isOnWall", "IsDashing", "IsGrounded", "isAirborne", "isRising", "IsFalling", "IsRunning", "ChannelAbility" };
	const std::vector<std::string> thePlayerTriggers = { "HardLanding", "Jump", "onLedge", "StartDash", "Respawn", "TakeDamage", "Death", "WallBonk",
		"CastAbility", "CancelAbility", "StartScriptedEvent" };
	const std::vector<std::string> theKnightBools = { "IsPatroling", "IsSuspicious", "IsChasing", "IsAlert", "IsHit", "IsInMeleeRange", "IsFalling", "IshitbyFireball" };

	constexpr float theFrame = 1.0f / 60.0f;

	class CharacterMachines : public RepositoryAssets
	{
	protected:
		void SetUp() override { myScene = std::make_unique<Korvel::Scene>(); }
		void TearDown() override { myScene.reset(); }

		void Spawn(const char* aMesh, const char* aMachine)
		{
			myActor = myScene->CreateActor("Character");
			Korvel::JsonDocument entry;
			ASSERT_TRUE(entry.Parse(std::string(R"({"Mesh": ")") + aMesh + R"(", "Name": "Model"})"));
			myActor.AddComponent<Korvel::AnimationComponent>()->Deserialize(entry.GetRoot(), Matrix());
			ASSERT_TRUE(myActor.AddComponent<StateMachineComponent>(aMachine)->GetAsset());
			myScene->Start();
		}

		StateMachineComponent& Machine() { return *myActor.GetComponent<StateMachineComponent>(); }
		std::string State() { return Machine().GetCurrentState() ? Machine().GetCurrentState()->GetName() : "none"; }
		std::string Playing() { return myActor.GetComponent<Korvel::AnimationComponent>()->GetCurrentAnimationName(); }

		// Frames of the game: the player code sets its parameters, then the
		// animation samples and the machine looks at its state.
		void Run(float aSeconds, const std::function<void()>& aEachFrame = {})
		{
			for (float t = 0.0f; t < aSeconds; t += theFrame)
			{
				if (aEachFrame)
					aEachFrame();
				myActor.GetComponent<Korvel::AnimationComponent>()->Update(theFrame);
				Machine().Update(theFrame);
			}
		}

		// The player controller's per-frame flags.
		void Ground(bool aRunning = false)
		{
			Machine().SetBool("IsGrounded", true);
			Machine().SetBool("isAirborne", false);
			Machine().SetBool("IsFalling", false);
			Machine().SetBool("isRising", false);
			Machine().SetBool("IsRunning", aRunning);
		}

		void Air(bool aRising)
		{
			Machine().SetBool("IsGrounded", false);
			Machine().SetBool("isAirborne", true);
			Machine().SetBool("IsFalling", !aRising);
			Machine().SetBool("isRising", aRising);
		}

		void Fire(const char* aName) { Machine().SetTrigger(aName, true); }
		bool IsSet(const char* aName) { return Korvel::GetParameter<::Trigger>(Machine().GetParameters(), aName).set; }

		std::unique_ptr<Korvel::Scene> myScene;
		Korvel::Actor myActor;
	};
}

TEST_F(CharacterMachines, MachinesDeclareEveryParameterTheGameSets)
{
	struct Case { const char* machine; const std::vector<std::string>* bools; const std::vector<std::string>* triggers; size_t states; };
	const std::vector<std::string> none;
	for (const Case& c : { Case{ "SE_Player_StateMachine", &thePlayerBools, &thePlayerTriggers, 17 }, Case{ "SE_LivingArmor_StateMachine", &theKnightBools, &none, 8 } })
	{
		SCOPED_TRACE(c.machine);
		const auto asset = Manager().GetAsset<Korvel::StateMachineAsset>(c.machine);
		ASSERT_TRUE(asset);
		const auto data = asset->GetData();
		ASSERT_TRUE(data);
		for (const std::string& name : *c.bools)
			EXPECT_TRUE(data->GetBoolParameters().contains(name)) << name;
		for (const std::string& name : *c.triggers)
			EXPECT_TRUE(data->GetTriggerParameters().contains(name)) << name;
		EXPECT_EQ(data->GetBoolParameters().size(), c.bools->size());
		EXPECT_EQ(data->GetTriggerParameters().size(), c.triggers->size());
		ASSERT_EQ(data->GetStates().size(), c.states);
		ASSERT_NE(data->GetEntryState(), nullptr);
		EXPECT_EQ(data->GetEntryState()->GetName(), "Idle");
		for (const auto& state : data->GetStates())
			EXPECT_FALSE(state->GetTransitions().empty() && state->GetAnyStateTransitions().empty()) << state->GetName() << " can be left";
	}
}

TEST_F(CharacterMachines, PlayerRunsJumpsFallsAndLands)
{
	Spawn("SK_Player", "SE_Player_StateMachine");
	EXPECT_EQ(State(), "Idle");
	Run(0.1f, [&] { Ground(true); });
	EXPECT_EQ(State(), "Run");
	EXPECT_EQ(Playing(), "Run");
	Run(0.1f, [&] { Ground(false); });
	EXPECT_EQ(State(), "Idle");

	// A jump: the take-off clip, then the fall once it has played and the player sinks.
	Fire("Jump");
	Run(0.2f, [&] { Air(true); });
	EXPECT_EQ(State(), "Jump");
	Run(0.25f, [&] { Air(false); });
	EXPECT_EQ(State(), "Fall");
	// The second jump in the air, and a third press that finds no jump left does nothing more.
	Fire("Jump");
	Run(0.05f, [&] { Air(true); });
	EXPECT_EQ(State(), "Jump");
	Run(0.4f, [&] { Air(true); });
	Fire("Jump");
	Run(0.05f, [&] { Air(true); });
	EXPECT_EQ(State(), "DoubleJump");
	Run(0.5f, [&] { Air(false); });
	EXPECT_EQ(State(), "Fall");

	// Landing: the short land clip, then back to standing.
	Run(0.05f, [&] { Ground(); });
	EXPECT_EQ(State(), "Land");
	Run(0.3f, [&] { Ground(); });
	EXPECT_EQ(State(), "Idle");

	// A landing after a long fall.
	Run(0.1f, [&] { Air(false); });
	ASSERT_EQ(State(), "Fall");
	Fire("HardLanding");
	Run(0.05f, [&] { Ground(); });
	EXPECT_EQ(State(), "HardLand");
	Run(0.6f, [&] { Ground(true); });
	EXPECT_EQ(State(), "Run");
}

TEST_F(CharacterMachines, LedgeClimbUsesUpItsTriggers)
{
	Spawn("SK_Player", "SE_Player_StateMachine");
	Run(0.1f, [&] { Air(false); Machine().SetBool("isOnWall", true); });
	ASSERT_EQ(State(), "WallSlide");
	// The probe finds the ledge; next frame the ledge jump fires "onLedge"
	// again, and the jump follows a frame later.
	Fire("onLedge");
	Run(theFrame, [&] { Air(false); });
	EXPECT_EQ(State(), "LedgeGrab");
	Fire("onLedge");
	Run(theFrame, [&] { Air(true); Machine().SetBool("isOnWall", false); });
	Fire("Jump");
	Run(0.6f, [&] { Air(false); });
	EXPECT_EQ(State(), "Fall");
	EXPECT_FALSE(IsSet("onLedge"));
	EXPECT_FALSE(IsSet("Jump"));
	// The next wall is slid down, not climbed.
	Run(0.1f, [&] { Air(false); Machine().SetBool("isOnWall", true); });
	EXPECT_EQ(State(), "WallSlide");
	// A wall jump.
	Fire("Jump");
	Run(0.05f, [&] { Air(true); Machine().SetBool("isOnWall", false); });
	EXPECT_EQ(State(), "Jump");
}

TEST_F(CharacterMachines, DamageDeathAndRespawn)
{
	Spawn("SK_Player", "SE_Player_StateMachine");
	Run(0.1f, [&] { Ground(); });
	Fire("TakeDamage");
	Run(0.05f, [&] { Ground(); });
	EXPECT_EQ(State(), "Hit");
	Run(0.4f, [&] { Ground(); });
	EXPECT_EQ(State(), "Idle");

	Fire("Death");
	Run(0.05f, [&] { Ground(); });
	EXPECT_EQ(State(), "Death");
	// Dead: nothing but the respawn moves the player out of the pose.
	Fire("Jump");
	Fire("TakeDamage");
	Run(1.5f, [&] { Ground(true); Machine().SetBool("ChannelAbility", true); });
	EXPECT_EQ(State(), "Death");
	Fire("Respawn");
	Run(0.05f, [&] { Ground(); Machine().SetBool("ChannelAbility", false); });
	EXPECT_EQ(State(), "Idle");

	// A respawn fired without a death (a death volume) is used up, so the
	// next death is not cut short.
	Fire("Respawn");
	Run(0.05f, [&] { Ground(); });
	EXPECT_FALSE(IsSet("Respawn"));
}

TEST_F(CharacterMachines, DashBonkChannelAndCast)
{
	Spawn("SK_Player", "SE_Player_StateMachine");
	Run(0.1f, [&] { Ground(); });
	Fire("StartDash");
	Run(0.1f, [&] { Air(true); Machine().SetBool("IsDashing", true); });
	EXPECT_EQ(State(), "Dash");
	Fire("WallBonk");
	Run(0.05f, [&] { Air(false); Machine().SetBool("IsDashing", false); });
	EXPECT_EQ(State(), "Bonk");
	Run(0.6f, [&] { Ground(); });
	EXPECT_EQ(State(), "Idle");

	// A dash whose trigger was missed while nothing dashed does not start a dash later.
	Fire("StartDash");
	Run(0.1f, [&] { Ground(); });
	EXPECT_EQ(State(), "Idle");

	Run(0.1f, [&] { Ground(); Machine().SetBool("ChannelAbility", true); });
	EXPECT_EQ(State(), "Channel");
	Run(0.1f, [&] { Ground(true); Machine().SetBool("ChannelAbility", true); });
	EXPECT_EQ(State(), "RunChannel");
	EXPECT_EQ(Playing(), "RunChannel");
	// Released after a full charge: the throw.
	Fire("CastAbility");
	Run(0.05f, [&] { Ground(true); Machine().SetBool("ChannelAbility", false); });
	EXPECT_EQ(State(), "Cast");
	Run(0.4f, [&] { Ground(true); });
	EXPECT_EQ(State(), "Run");
	// Released early: the charge is dropped.
	Run(0.1f, [&] { Ground(); Machine().SetBool("ChannelAbility", true); });
	Fire("CancelAbility");
	Run(0.3f, [&] { Ground(); Machine().SetBool("ChannelAbility", false); });
	EXPECT_EQ(State(), "Idle");

	// The scroll: the pick-up pose while the camera rail plays.
	Fire("StartScriptedEvent");
	Run(0.05f, [&] { Ground(); });
	EXPECT_EQ(State(), "PickUp");
	Run(1.6f, [&] { Ground(); });
	EXPECT_EQ(State(), "Idle");
}

TEST_F(CharacterMachines, KnightFollowsItsBehaviourFlags)
{
	Spawn("SK_LivingArmor", "SE_LivingArmor_StateMachine");
	auto flags = [&](std::vector<std::string> aSet) {
		return [this, aSet] {
			for (const std::string& name : theKnightBools)
				Machine().SetBool(name.c_str(), std::find(aSet.begin(), aSet.end(), name) != aSet.end());
		};
	};
	struct Step { std::vector<std::string> set; float seconds; const char* state; };
	// A patrol, the player spotted, the chase, the blow and its pause, the
	// search, a fireball, a fall and back to rest.
	const Step steps[] = {
		{ { "IsPatroling" }, 0.3f, "Patrol" },
		{ { "IsAlert" }, 0.3f, "Alert" },
		{ { "IsAlert", "IsChasing" }, 0.3f, "Alert" },   // the startle plays to its end
		{ { "IsAlert", "IsChasing" }, 0.6f, "Chase" },
		{ { "IsInMeleeRange" }, 0.3f, "Attack" },
		{ { "IsHit" }, 0.5f, "Attack" },                 // the swing plays out
		{ { "IsHit" }, 0.5f, "Idle" },
		{ { "IsSuspicious", "IsAlert" }, 0.3f, "Search" },
		{ { "IshitbyFireball", "IsSuspicious" }, 0.3f, "Hit" },
		{ { "IsFalling", "IshitbyFireball" }, 0.7f, "Fall" },
		{ {}, 0.4f, "Idle" },
	};
	for (const Step& s : steps)
	{
		Run(s.seconds, flags(s.set));
		EXPECT_EQ(State(), s.state) << "after " << (s.set.empty() ? std::string("nothing") : s.set.front());
	}
}
