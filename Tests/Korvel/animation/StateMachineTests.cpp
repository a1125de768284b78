#include "../assets/AssetTestSupport.h"
#include "AnimationComponentFixture.h"

#include <Korvel/animation/StateMachineAsset.h>
#include <Korvel/animation/StateMachineComponent.h>
#include <Korvel/animation/StateMachineData.h>
#include <Korvel/assets/AssetManager.h>

#include <gtest/gtest.h>

#include <string>

using namespace AnimationTest;
using Korvel::StateMachineComponent;

namespace
{
	const char* theMachine = R"({
		"parameters": {"Walking": {"type": "bool"}, "Speed": {"type": "float"}, "Hits": {"type": "int"},
			"Attack": {"type": "trigger"}, "Armed": {"type": "bool"}, "Calm": {"type": "bool"}},
		"nodes": [
			{"name": "Idle", "animation": "Idle", "transitions": [
				{"Destination": "Walk", "BlendTime": 0.3, "Conditions": [{"VariableType": "Bool", "VariableName": "Walking", "Condition": "True"}]},
				{"Destination": "Attack", "Conditions": [{"VariableType": "Trigger", "VariableName": "Attack", "Condition": "True"},
					{"VariableType": "Bool", "VariableName": "Armed", "Condition": "True"}]}]},
			{"name": "Walk", "animation": "Walk", "transitions": [
				{"Destination": "Idle", "Conditions": [{"VariableType": "Bool", "VariableName": "Walking", "Condition": "False"}]}]},
			{"name": "Attack", "animation": "Attack", "transitions": [{"Destination": "Idle"}]}
		],
		"anyStateNode": {"transitions": [{"Destination": "Attack", "BlendTime": 1.0, "Conditions": [{"VariableType": "Bool", "VariableName": "Calm", "Condition": "False"},
			{"VariableType": "Int", "VariableName": "Hits", "Condition": "Less", "Value": -1}]}]},
		"entryPoint": {"transitions": [{"Destination": "Idle"}]}
	})";

	class StateMachineTest : public AnimationComponentTest
	{
	protected:
		void SetUp() override
		{
			myFolder = std::make_unique<KorvelTest::TempAssetFolder>();
			myFolder->Write("Machines/Hero_StateMachine.json", theMachine);
			Korvel::AssetManager::Get()->Init();
			AnimationComponentTest::SetUp();
			MakeAnimated(myActor);
		}

		void TearDown() override
		{
			AnimationComponentTest::TearDown();
			Korvel::AssetManager::Destroy();
			myFolder.reset();
		}

		// Idle and Walk loop; Attack is a one-shot of 0.2 seconds.
		void MakeAnimated(Korvel::Actor aActor)
		{
			Korvel::AnimationComponent* animation = aActor.GetOrAddComponent<Korvel::AnimationComponent>();
			auto mesh = std::make_shared<TestSkeletonMesh>(Chain(2));
			auto model = std::make_shared<Korvel::AnimatedModel>();
			model->Init("Hero", mesh);
			animation->GetRenderItem().model = model;
			animation->GetRenderItem().interpolated = true;
			for (const auto& [name, loop] : { std::pair{ "Idle", true }, std::pair{ "Walk", true }, std::pair{ "Attack", false } })
			{
				model->SetAnimation(name, MakeClip(SlidingFrames(Chain(2), 3, 1.0f)));
				Korvel::AnimationEntry entry;
				entry.name = name;
				entry.loop = loop;
				animation->GetRenderItem().animations[name] = entry;
			}
		}

		StateMachineComponent& Machine(Korvel::Actor aActor) { return *aActor.GetComponent<StateMachineComponent>(); }
		StateMachineComponent& Machine() { return Machine(myActor); }

		// One frame: the animation samples, then the machine looks at its state.
		void Step(float aDeltaTime, Korvel::Actor aActor)
		{
			aActor.GetComponent<Korvel::AnimationComponent>()->Update(aDeltaTime);
			Machine(aActor).Update(aDeltaTime);
		}
		void Step(float aDeltaTime) { Step(aDeltaTime, myActor); }
		std::string State() { return Machine().GetCurrentState() ? Machine().GetCurrentState()->GetName() : "none"; }

		std::unique_ptr<KorvelTest::TempAssetFolder> myFolder;
	};
}

TEST_F(StateMachineTest, ParametersAndTriggersDriveTransitionsWithCrossFades)
{
	StateMachineComponent* machine = myActor.AddComponent<StateMachineComponent>("Hero_StateMachine");
	ASSERT_TRUE(machine->GetAsset());
	myScene->Start();
	EXPECT_EQ(State(), "Idle");
	EXPECT_EQ(Component().GetCurrentAnimationName(), "Idle");
	EXPECT_EQ(Machine().GetParameters().size(), 6u);

	Step(0.05f);
	EXPECT_EQ(State(), "Idle");
	Machine().SetBool("Walking", true);
	Step(0.05f);
	EXPECT_EQ(State(), "Walk");
	EXPECT_EQ(Component().GetCurrentAnimationName(), "Walk");
	EXPECT_EQ(Component().GetPreviousAnimationName(), "Idle");

	// Back to Idle; a trigger whose transition also needs Armed is consumed without being taken.
	Machine().SetBool("Walking", false);
	Step(0.05f);
	EXPECT_EQ(State(), "Idle");
	Machine().SetTrigger("Attack", true);
	Step(0.05f);
	EXPECT_EQ(State(), "Idle");
	EXPECT_FALSE(Korvel::GetParameter<Trigger>(Machine().GetParameters(), "Attack").set);

	// Armed and triggered: Attack, a one-shot held until its clip has finished.
	Machine().SetBool("Armed", true);
	Machine().SetTrigger("Attack", true);
	Step(0.05f);
	EXPECT_EQ(State(), "Attack");
	Step(0.1f);
	EXPECT_EQ(State(), "Attack");
	Step(0.2f); // the clip ends in this frame: seen, not yet left
	EXPECT_TRUE(Component().IsFinished());
	EXPECT_EQ(State(), "Attack");
	Step(0.01f);
	EXPECT_EQ(State(), "Idle");
}

TEST_F(StateMachineTest, NearestSamplingOneShotsStillLetTheStateGo)
{
	Component().GetRenderItem().interpolated = false;
	myActor.AddComponent<StateMachineComponent>("Hero_StateMachine");
	myScene->Start();
	Machine().SetBool("Armed", true);
	Machine().SetTrigger("Attack", true);
	Step(0.01f);
	ASSERT_EQ(State(), "Attack");
	Step(0.25f); // the clip stops
	EXPECT_EQ(Component().GetCurrentAnimationName(), "");
	Step(0.01f);
	EXPECT_EQ(State(), "Idle");
}

TEST_F(StateMachineTest, MayLeaveBelongsToEachActor)
{
	Korvel::Actor other = myScene->CreateActor("Knight");
	MakeAnimated(other);
	myActor.AddComponent<StateMachineComponent>("Hero_StateMachine");
	other.AddComponent<StateMachineComponent>("Hero_StateMachine");
	myScene->Start();
	// The knight attacks (a one-shot, held); the hero walks (looping).
	Machine(other).SetBool("Armed", true);
	Machine(other).SetTrigger("Attack", true);
	Step(0.01f, other);
	ASSERT_EQ(Machine(other).GetCurrentState()->GetName(), "Attack");
	Machine().SetBool("Walking", true);
	Step(0.01f);
	EXPECT_EQ(State(), "Walk");
	EXPECT_TRUE(Machine().MayLeave());
	EXPECT_FALSE(Machine(other).MayLeave());
	Step(0.01f, other);
	EXPECT_EQ(Machine(other).GetCurrentState()->GetName(), "Attack");
}

TEST_F(StateMachineTest, ConditionsOfEveryKind)
{
	const auto data = Korvel::AssetManager::Get()->GetAsset<Korvel::StateMachineAsset>("Hero_StateMachine")->GetData();
	ASSERT_TRUE(data);
	using Korvel::Condition;
	Korvel::StateMachineParameters parameters{ { "b", true }, { "i", 3 }, { "f", 2.5f }, { "t", Trigger{ true } } };
	struct Case { const char* what; std::function<bool()> evaluate; bool holds; };
	const Case cases[] = {
		{ "int below, less", [&] { return Condition<int>("i", 4, true).Evaluate(parameters); }, true },
		{ "int equal, less", [&] { return Condition<int>("i", 3, true).Evaluate(parameters); }, false },
		{ "int equal, not less", [&] { return Condition<int>("i", 3, false).Evaluate(parameters); }, true },
		{ "float below, less", [&] { return Condition<float>("f", 3.0f, true).Evaluate(parameters); }, true },
		{ "float above, not less", [&] { return Condition<float>("f", 2.0f, false).Evaluate(parameters); }, true },
		{ "bool true", [&] { return Condition<bool>("b", false, true).Evaluate(parameters); }, true },
		{ "bool false", [&] { return Condition<bool>("b", false, false).Evaluate(parameters); }, false },
		{ "trigger expected unset", [&] { return Condition<Trigger>("t", {}, false).Evaluate(parameters); }, false },
		{ "trigger set: holds and consumes", [&] { return Condition<Trigger>("t", {}, true).Evaluate(parameters); }, true },
		{ "trigger consumed", [&] { return Condition<Trigger>("t", {}, true).Evaluate(parameters); }, false },
		{ "missing parameter", [&] { return Condition<bool>("nope", false, false).Evaluate(parameters); }, false },
		{ "an int condition on a float parameter", [&] { return Condition<int>("f", 10, true).Evaluate(parameters); }, false },
		{ "a float condition on a bool parameter", [&] { return Condition<float>("b", 10.0f, true).Evaluate(parameters); }, false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.evaluate(), c.holds);
	}

	// SetBool turns an int parameter into a bool: int conditions on it no longer hold, and nothing throws.
	Korvel::SetBoolParameter(parameters, "i", true);
	EXPECT_TRUE(std::holds_alternative<bool>(parameters.at("i")));
	EXPECT_FALSE(Condition<int>("i", 100, true).Evaluate(parameters));
	EXPECT_THROW(Korvel::GetParameter<int>(parameters, "i"), std::bad_variant_access);
	Korvel::SetBoolParameter(parameters, "undeclared", true);
	EXPECT_FALSE(Korvel::HasParameter(parameters, "undeclared"));
}

TEST_F(StateMachineTest, FirstHoldingTransitionWinsAnyStateIncluded)
{
	const auto data = Korvel::AssetManager::Get()->GetAsset<Korvel::StateMachineAsset>("Hero_StateMachine")->GetData();
	const Korvel::StateMachineState* idle = data->FindState("Idle");
	ASSERT_NE(idle, nullptr);
	// Two own transitions, then the machine's one any-state transition
	// (blend time always 0), kept once for every state.
	ASSERT_EQ(idle->GetTransitions().size(), 2u);
	EXPECT_FLOAT_EQ(idle->GetTransitions()[0]->blendTime, 0.3f);
	EXPECT_FLOAT_EQ(idle->GetTransitions()[1]->blendTime, 0.2f);
	ASSERT_EQ(data->GetAnyStateTransitions().size(), 1u);
	EXPECT_FLOAT_EQ(data->GetAnyStateTransitions()[0]->blendTime, 0.0f);
	for (const auto& state : data->GetStates())
		EXPECT_EQ(&state->GetAnyStateTransitions(), &data->GetAnyStateTransitions()) << state->GetName();
	EXPECT_EQ(data->GetEntryState(), idle);

	Korvel::StateMachineParameters parameters{ { "Walking", false }, { "Calm", false }, { "Hits", -5 }, { "Attack", Trigger{} }, { "Armed", false } };
	float blend = -1.0f;
	EXPECT_EQ(Korvel::StateMachineData::EvaluateTransitions(*idle, parameters, blend), data->FindState("Attack"));
	EXPECT_EQ(blend, 0.0f);
	std::get<bool>(parameters["Walking"]) = true;
	EXPECT_EQ(Korvel::StateMachineData::EvaluateTransitions(*idle, parameters, blend), data->FindState("Walk"));
	EXPECT_FLOAT_EQ(blend, 0.3f);
	std::get<bool>(parameters["Walking"]) = false;
	std::get<int>(parameters["Hits"]) = 0;
	blend = -1.0f;
	EXPECT_EQ(Korvel::StateMachineData::EvaluateTransitions(*idle, parameters, blend), idle);
	EXPECT_EQ(blend, -1.0f);
}

TEST_F(StateMachineTest, FileReadingRules)
{
	struct Case { const char* what; const char* text; std::function<void(const Korvel::StateMachineData&)> check; };
	const Case cases[] = {
		{ "a parameter declared twice under one type keeps one entry, two types declare both",
			R"({"parameters": {"A": {"type": "bool"}, "B": {"type": "int"}, "C": {"type": "Bool"}}, "nodes": []})",
			[](const Korvel::StateMachineData& aData) {
				EXPECT_EQ(aData.GetBoolParameters().size(), 1u);
				EXPECT_EQ(aData.GetIntParameters().size(), 1u);
				EXPECT_EQ(aData.GetEntryState(), nullptr);
			} },
		{ "lower-case condition types are dropped, other texts read false",
			R"({"nodes": [{"name": "S", "animation": "a", "transitions": [{"Destination": "S", "Conditions": [
				{"VariableType": "bool", "VariableName": "x", "Condition": "True"},
				{"VariableType": "Bool", "VariableName": "x", "Condition": "true"},
				{"VariableType": "Int", "VariableName": "y", "Condition": "More", "Value": 2.9}]}]}]})",
			[](const Korvel::StateMachineData& aData) {
				const auto& conditions = aData.GetStates()[0]->GetTransitions()[0]->conditions;
				ASSERT_EQ(conditions.size(), 2u);
				EXPECT_FALSE(static_cast<const Korvel::Condition<bool>&>(*conditions[0]).GetFlag());
				EXPECT_FALSE(static_cast<const Korvel::Condition<int>&>(*conditions[1]).GetFlag());
				EXPECT_EQ(static_cast<const Korvel::Condition<int>&>(*conditions[1]).GetValue(), 2);
			} },
		{ "two states of one name: the first is found; an entry naming no state starts nothing",
			R"({"nodes": [{"name": "S", "animation": "first"}, {"name": "S", "animation": "second"}], "entryPoint": {"transitions": [{"Destination": "T"}]}})",
			[](const Korvel::StateMachineData& aData) {
				EXPECT_EQ(aData.FindState("S")->GetAnimation(), "first");
				EXPECT_EQ(aData.GetEntryState(), nullptr);
			} },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		Korvel::JsonDocument document;
		ASSERT_TRUE(document.Parse(c.text));
		Korvel::StateMachineData data;
		testing::internal::CaptureStdout();
		ASSERT_TRUE(data.Load(document.GetRoot(), "Test_StateMachine"));
		testing::internal::GetCapturedStdout();
		c.check(data);
	}
}

TEST_F(StateMachineTest, MalformedFilesAreRefusedWithALine)
{
	struct Case { const char* text; const char* line; };
	const Case cases[] = {
		{ R"([1])", "not a JSON object" },
		{ R"({"nodes": {}})", "\"nodes\" is not an array" },
		{ R"({"nodes": [{"name": "S"}]})", "no string \"name\" and \"animation\"" },
		{ R"({"nodes": [{"name": "S", "animation": "a", "transitions": [{"BlendTime": 1}]}]})", "no string \"Destination\"" },
		{ R"({"nodes": [{"name": "S", "animation": "a", "transitions": [{"Destination": "Nowhere"}]}]})", "\"Nowhere\", which is not a state" },
		{ R"({"nodes": [{"name": "S", "animation": "a"}], "anyStateNode": {"transitions": [{"Destination": "Gone"}]}})", "\"Gone\", which is not a state" },
		{ R"({"nodes": [{"name": "S", "animation": "a", "transitions": [{"Destination": "S", "Conditions": [{"VariableType": "Bool", "Condition": "True"}]}]}]})", "needs the strings" },
		{ R"({"nodes": [{"name": "S", "animation": "a", "transitions": [{"Destination": "S", "Conditions": [{"VariableType": "Int", "VariableName": "x", "Condition": "Less", "Value": "2"}]}]}]})", "needs the strings" },
		{ R"({"nodes": [{"name": "S", "animation": "a"}], "entryPoint": {"transitions": []}})", "no first transition" },
	};
	int index = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		const std::string name = "Bad" + std::to_string(index++) + "_StateMachine";
		myFolder->Write("Machines/" + name + ".json", c.text);
		Korvel::AssetManager::Get()->GetRegistry().RegisterFile(myFolder->Root() / ("Machines/" + name + ".json"));
		testing::internal::CaptureStdout();
		EXPECT_FALSE(Korvel::AssetManager::Get()->GetAsset<Korvel::StateMachineAsset>(name));
		EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos);
	}
}

TEST_F(StateMachineTest, ReloadReplacesTheMachineAndComponentsFollowIt)
{
	myActor.AddComponent<StateMachineComponent>("Hero_StateMachine");
	myScene->Start();
	Machine().SetBool("Walking", true);
	Step(0.01f);
	ASSERT_EQ(State(), "Walk");
	const auto asset = Machine().GetAsset();

	// The same file read again: one copy of every state and transition.
	ASSERT_TRUE(Korvel::AssetManager::Get()->GetRegistry().Reload("Hero_StateMachine"));
	EXPECT_EQ(asset->GetData()->GetStates().size(), 3u);
	EXPECT_EQ(asset->GetData()->FindState("Idle")->GetTransitions().size(), 2u);
	EXPECT_EQ(asset->GetData()->GetAnyStateTransitions().size(), 1u);
	Step(0.01f);
	EXPECT_EQ(State(), "Walk");
	EXPECT_EQ(Machine().GetCurrentState(), asset->GetData()->FindState("Walk"));
	EXPECT_TRUE(Korvel::GetParameter<bool>(Machine().GetParameters(), "Walking"));

	// A broken edit keeps the machine that runs.
	myFolder->Rewrite("Machines/Hero_StateMachine.json", R"({"nodes": [{"name": "Idle"}]})");
	testing::internal::CaptureStdout();
	EXPECT_FALSE(Korvel::AssetManager::Get()->GetRegistry().Reload("Hero_StateMachine"));
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(asset->GetData()->GetStates().size(), 3u);

	// A machine without the current state starts over at its entry.
	myFolder->Rewrite("Machines/Hero_StateMachine.json", R"({"parameters": {"Jump": {"type": "trigger"}}, "nodes": [{"name": "Rest", "animation": "Idle"}], "entryPoint": {"transitions": [{"Destination": "Rest"}]}})");
	ASSERT_TRUE(Korvel::AssetManager::Get()->GetRegistry().Reload("Hero_StateMachine"));
	Step(0.01f);
	EXPECT_EQ(State(), "Rest");
	EXPECT_EQ(Component().GetCurrentAnimationName(), "Idle");
	EXPECT_TRUE(Korvel::HasParameter(Machine().GetParameters(), "Jump"));
}

TEST_F(StateMachineTest, UnknownMachinesDriveNothing)
{
	testing::internal::CaptureStdout();
	StateMachineComponent* machine = myActor.AddComponent<StateMachineComponent>("Nobody_StateMachine");
	EXPECT_NE(testing::internal::GetCapturedStdout().find("not found"), std::string::npos);
	myScene->Start();
	machine = &Machine();
	machine->SetBool("Walking", true);
	machine->Update(0.1f);
	EXPECT_EQ(machine->GetCurrentState(), nullptr);
	EXPECT_TRUE(machine->GetParameters().empty());
	EXPECT_EQ(Component().GetCurrentAnimationName(), "");
}
