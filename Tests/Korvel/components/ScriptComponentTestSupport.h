#pragma once
// Script nodes that write what they see into one log, graph documents made
// in code, and a fixture with a scene and an asset folder of scripts.
#include "../assets/AssetTestSupport.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/components/ScriptComponent.h>
#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/EngineNodes/EngineScriptNodes.h>
#include <Korvel/scripting/ScriptGraphEngineTypes.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace KorvelTest
{
	using Json = nlohmann::json;

	// Lines written by TestLog nodes, with the thread each ran on.
	class ScriptLog
	{
	public:
		static void Add(std::string aLine)
		{
			std::lock_guard lock(ourMutex);
			ourLines.push_back(std::move(aLine));
			ourThreads.push_back(std::this_thread::get_id());
		}
		static std::vector<std::string> Lines()
		{
			std::lock_guard lock(ourMutex);
			return ourLines;
		}
		static std::vector<std::thread::id> Threads()
		{
			std::lock_guard lock(ourMutex);
			return ourThreads;
		}
		static void Clear()
		{
			std::lock_guard lock(ourMutex);
			ourLines.clear();
			ourThreads.clear();
		}

	private:
		static inline std::mutex ourMutex;
		static inline std::vector<std::string> ourLines;
		static inline std::vector<std::thread::id> ourThreads;
	};

	// The entry points the component fires, one event class each.
	inline constexpr std::array<std::string_view, 18> theTestEvents{
		"StartEvent", "TickEvent",
		"InputEventW", "InputEventA", "InputEventS", "InputEventD", "InputEventSPACE", "InputEventRETURN", "InputEventESCAPE",
		"UI_Up", "UI_Down", "UI_Right", "UI_Left", "UI_Confirm", "UI_Back", "UI_Pause",
		"OnShapeHit", "OnTrigger",
	};

	// An event node for theTestEvents[N], registered as "Test" + its name.
	// It offers the arguments the component writes: "Self", "Delta Time"
	// and "Hit By".
	template <std::size_t N>
	class TestEvent : public ScriptGraphEventNode
	{
	public:
		TestEvent()
			: ScriptGraphEventNode(true)
		{
			AddDataPin("Self", typeid(Korvel::Actor), ScriptGraphPinDirection::Output, false);
			AddDataPin("Delta Time", typeid(float), ScriptGraphPinDirection::Output, false);
			AddDataPin("Hit By", typeid(Korvel::Actor), ScriptGraphPinDirection::Output, false);
		}
		std::string_view GetTitle() const override { return theTestEvents[N]; }
		std::string_view GetEventName() const override { return theTestEvents[N]; }
	};

	// Logs "Tag", then " b=", " f=" or " a=" (actor id) for each of its
	// "Bool", "Float" and "Actor" inputs that is linked, and " #n" with its
	// own run count, which shows that a graph keeps its state.
	class TestLog : public ScriptGraphNode
	{
	public:
		TestLog()
		{
			AddExecPin("Input", ScriptGraphPinDirection::Input, false);
			AddExecPin("Output", ScriptGraphPinDirection::Output, false);
			AddDataPin("Tag", typeid(std::string), ScriptGraphPinDirection::Input, false);
			AddDataPin("Float", typeid(float), ScriptGraphPinDirection::Input, false);
			AddDataPin("Bool", typeid(bool), ScriptGraphPinDirection::Input, false);
			AddDataPin("Actor", typeid(Korvel::Actor), ScriptGraphPinDirection::Input, false);
		}
		std::string_view GetTitle() const override { return "Log"; }
		std::string_view GetCategory() const override { return "Test"; }
		ScriptGraphNodeResult Execute() override
		{
			std::string tag;
			if (!GetPinData("Tag", tag))
				return ScriptGraphNodeResult::Failure();
			std::string line = tag;
			float number = 0.0f;
			bool flag = false;
			Korvel::Actor actor;
			if (IsLinked("Bool") && GetPinData("Bool", flag))
				line += fmt::format(" b={}", flag ? 1 : 0);
			if (IsLinked("Float") && GetPinData("Float", number))
				line += fmt::format(" f={}", number);
			if (IsLinked("Actor") && GetPinData("Actor", actor))
				line += fmt::format(" a={}", actor.GetID());
			line += fmt::format(" #{}", ++myRuns);
			ScriptLog::Add(std::move(line));
			return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
		}

	private:
		bool IsLinked(std::string_view aPin) { return !GetPin(aPin).GetEdges().empty(); }
		int myRuns = 0;
	};

	// Adds the script named by "Script" to the script component of "Self",
	// as an engine node acting on its own actor would.
	class TestAddScript : public ScriptGraphNode
	{
	public:
		TestAddScript()
		{
			AddExecPin("Input", ScriptGraphPinDirection::Input, false);
			AddExecPin("Output", ScriptGraphPinDirection::Output, false);
			AddDataPin("Self", typeid(Korvel::Actor), ScriptGraphPinDirection::Input, false);
			AddDataPin("Script", typeid(std::string), ScriptGraphPinDirection::Input, false);
		}
		std::string_view GetTitle() const override { return "Add Script"; }
		std::string_view GetCategory() const override { return "Test"; }
		ScriptGraphNodeResult Execute() override
		{
			Korvel::Actor self;
			std::string script;
			if (!GetPinData("Self", self) || !GetPinData("Script", script))
				return ScriptGraphNodeResult::Failure();
			self.GetComponent<Korvel::ScriptComponent>()->AddScript(Korvel::AssetManager::Get()->GetAsset<Korvel::ScriptAsset>(script));
			return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
		}
	};

	// Fires "Event" on the script component of "Self" with the component's
	// own arguments, as the engine's call-event node does.
	class TestTrigger : public ScriptGraphNode
	{
	public:
		TestTrigger()
		{
			AddExecPin("Input", ScriptGraphPinDirection::Input, false);
			AddExecPin("Output", ScriptGraphPinDirection::Output, false);
			AddDataPin("Self", typeid(Korvel::Actor), ScriptGraphPinDirection::Input, false);
			AddDataPin("Event", typeid(std::string), ScriptGraphPinDirection::Input, false);
		}
		std::string_view GetTitle() const override { return "Trigger"; }
		std::string_view GetCategory() const override { return "Test"; }
		ScriptGraphNodeResult Execute() override
		{
			Korvel::Actor self;
			std::string event;
			if (!GetPinData("Self", self) || !GetPinData("Event", event))
				return ScriptGraphNodeResult::Failure();
			auto* component = self.GetComponent<Korvel::ScriptComponent>();
			component->TriggerEvent(event, component->GetArguments());
			return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
		}
	};

	template <std::size_t... N>
	void RegisterTestEvents(ScriptGraphRegistry& aRegistry, std::index_sequence<N...>)
	{
		(aRegistry.RegisterNode<TestEvent<N>>("Test" + std::string(theTestEvents[N])), ...);
	}

	// The start-up registrations, then the test nodes; once per process.
	inline void RegisterComponentTestNodes()
	{
		static const bool registered = [] {
			RegisterScriptGraphBuiltins();
			RegisterEngineScriptNodes();
			ScriptGraphRegistry& registry = GetScriptGraphRegistry();
			RegisterTestEvents(registry, std::make_index_sequence<theTestEvents.size()>());
			registry.RegisterNode<TestLog>("TestLog");
			registry.RegisterNode<TestAddScript>("TestAddScript");
			registry.RegisterNode<TestTrigger>("TestTrigger");
			return true;
		}();
		(void)registered;
	}

	inline Json TextBytes(std::string_view aText)
	{
		Json bytes = Json::array();
		for (const char c : aText)
			bytes.push_back(static_cast<unsigned char>(c));
		return bytes;
	}

	// A graph document built node by node.
	class GraphDoc
	{
	public:
		// An event node of the entry point aEvent; returns its id.
		int Event(std::string_view aEvent) { return AddNode("Test" + std::string(aEvent), Json::array()); }

		// A TestLog node tagged aTag, run from aFrom's "Output".
		int Log(int aFrom, std::string_view aTag) { return Then(aFrom, "TestLog", { Pin("Tag", TextBytes(aTag)) }); }

		// A node of aType run from aFrom's "Output".
		int Then(int aFrom, const std::string& aType, Json aPins)
		{
			const int id = AddNode(aType, std::move(aPins));
			Link(aFrom, "Output", id, "Input");
			return id;
		}

		// An event that logs aTag.
		void On(std::string_view aEvent, std::string_view aTag) { Log(Event(aEvent), aTag); }

		void Link(int aFromNode, const char* aFromPin, int aToNode, const char* aToPin)
		{
			myEdges.push_back({ { "fromPin", aFromPin }, { "fromNode", aFromNode }, { "toPin", aToPin }, { "toNode", aToNode } });
		}

		void Variable(const char* aName, const char* aType, Json aBytes)
		{
			myVariables.push_back({ { "name", aName }, { "type", aType }, { "value", std::move(aBytes) } });
		}

		// A getter node of a variable; its output pin is "Get <name>".
		int GetVariable(const char* aName)
		{
			const int id = myNextId++;
			myNodes.push_back({ { "id", id }, { "type", "INTERNAL_GenericGetVariable" }, { "var", aName }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } });
			return id;
		}

		// A node of aType, linked to nothing yet.
		int Add(const std::string& aType, Json aPins) { return AddNode(aType, std::move(aPins)); }

		static Json Pin(const char* aName, Json aBytes) { return { { "name", aName }, { "dynamic", false }, { "value", std::move(aBytes) } }; }

		std::vector<std::uint8_t> ToBson() const
		{
			return Json::to_bson(Json{ { "nodes", myNodes }, { "edges", myEdges }, { "variables", myVariables } });
		}

	private:
		int AddNode(const std::string& aType, Json aPins)
		{
			const int id = myNextId++;
			myNodes.push_back({ { "id", id }, { "type", aType }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", std::move(aPins) } });
			return id;
		}

		Json myNodes = Json::array();
		Json myEdges = Json::array();
		Json myVariables = Json::array();
		int myNextId = 1;
	};

	// A temporary asset folder holding ".script" files, the manager over it
	// with script assets registered, and a fresh actor registry.
	class ScriptComponentTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			RegisterComponentTestNodes();
			ScriptLog::Clear();
			Korvel::SetActorRegistry(&myRegistry);
		}

		void TearDown() override
		{
			myScenes.clear();
			Korvel::AssetManager::Destroy();
			Korvel::SetActorRegistry(nullptr);
		}

		// Registers the script type on the manager without starting it (no
		// watcher thread).
		void UseScriptAssets()
		{
			Korvel::AssetManager::Get()->GetRegistry().RegisterAssetType<Korvel::ScriptAsset>({ ".script" });
		}

		// Writes Scripts/<name>.script and makes it known to the registry.
		std::filesystem::path WriteScript(const std::string& aName, const std::vector<std::uint8_t>& aBytes)
		{
			const std::filesystem::path path = myFolder.Write("Scripts/" + aName + ".script", std::string(aBytes.begin(), aBytes.end()));
			Korvel::AssetManager::Get()->GetRegistry().RegisterFile(path);
			return path;
		}
		std::filesystem::path WriteScript(const std::string& aName, const GraphDoc& aDoc) { return WriteScript(aName, aDoc.ToBson()); }

		static std::shared_ptr<Korvel::ScriptAsset> Script(std::string_view aName)
		{
			return Korvel::AssetManager::Get()->GetAsset<Korvel::ScriptAsset>(aName);
		}

		Korvel::Scene& NewScene()
		{
			myScenes.push_back(std::make_unique<Korvel::Scene>());
			return *myScenes.back();
		}

		TempAssetFolder myFolder;
		Korvel::ActorRegistry myRegistry;
		std::vector<std::unique_ptr<Korvel::Scene>> myScenes;
	};

	using Lines = std::vector<std::string>;
}
