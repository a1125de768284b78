#pragma once
// What the engine node tests share: the start-up registrations, a layer
// stack the nodes act on, an asset folder for canvases, levels and scripts,
// single nodes run outside any graph, and graph documents written in code.
#include "../../components/ScriptComponentTestSupport.h"

#include <Korvel/assets/CanvasAsset.h>
#include <Korvel/layers/LayerStack.h>
#include <Korvel/layers/SceneLayer.h>
#include <Korvel/level/LevelAsset.h>
#include <Korvel/scripting/EngineNodes/EngineNodeSupport.h>
#include <Korvel/scripting/EngineNodes/ScriptGameServices.h>
#include <Korvel/scripting/ScriptGraph.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace EngineNodeTest
{
	using Json = nlohmann::json;
	using KorvelTest::TextBytes;

	// What one run of a node outside any graph gave: the exec output it
	// left through ("" for none), or its failure text.
	struct Outcome
	{
		std::string exit;
		std::string error;
		bool operator==(const Outcome&) const = default;
	};

	inline std::ostream& operator<<(std::ostream& aStream, const Outcome& aOutcome)
	{
		return aStream << "{exit \"" << aOutcome.exit << "\", error \"" << aOutcome.error << "\"}";
	}

	inline Outcome Exit(std::string aPin) { return { std::move(aPin), "" }; }
	inline Outcome Failed(std::string aText) { return { "", std::move(aText) }; }

	// A node's inputs are its own pins while it is in no graph.
	inline Outcome RunNode(ScriptGraphNode& aNode)
	{
		const ScriptGraphNodeResult result = aNode.DoOperation(0, false);
		if (result.myCode == ScriptGraphNodeResult::Code::Error)
			return Failed(std::string(aNode.GetErrorText()));
		const ScriptGraphPin* pin = result.myPin != 0 ? aNode.FindPinById(result.myPin) : nullptr;
		return Exit(pin != nullptr ? pin->GetName() : "");
	}

	// A registered node class by its registered name, outside any graph.
	inline std::unique_ptr<ScriptGraphNode> Make(std::string_view aName)
	{
		const ScriptGraphTypeEntry* entry = GetScriptGraphRegistry().FindTypeByName(aName);
		EXPECT_NE(entry, nullptr) << aName;
		return std::unique_ptr<ScriptGraphNode>(entry != nullptr ? static_cast<ScriptGraphNode*>(entry->myCreate()) : nullptr);
	}

	template <class T>
	T Output(ScriptGraphNode& aNode, std::string_view aPin)
	{
		return aNode.GetPin(aPin).GetValue().Get<T>();
	}

	// Makes the pin hold a value of another type, as a retyped source would.
	inline void Retype(ScriptGraphNode& aNode, std::string_view aPin) { aNode.GetPin(aPin).SetValueType(typeid(std::nullptr_t)); }
	inline void RemovePin(ScriptGraphNode& aNode, std::string_view aPin) { aNode.RemovePin(aNode.GetPin(aPin).GetId()); }

	// A scene layer the tests push; its scene is started when it attaches.
	class TestSceneLayer : public Korvel::SceneLayer
	{
	public:
		explicit TestSceneLayer(std::string aName = "Test Scene") : myName(std::move(aName)) {}
		std::string_view GetName() const override { return myName; }

	private:
		std::string myName;
	};

	// Stands in for the game's layer that plays a level.
	class StandInGameLayer : public Korvel::Layer
	{
	public:
		explicit StandInGameLayer(std::shared_ptr<Korvel::LevelAsset> aLevel) : myLevel(std::move(aLevel)) {}
		std::string_view GetName() const override { return "Stand-in Game Layer"; }
		void OnAttach() override { ourAttached.emplace_back(myLevel->GetName()); }
		void OnDetach() override { ourDetached.emplace_back(myLevel->GetName()); }

		static inline std::vector<std::string> ourAttached;
		static inline std::vector<std::string> ourDetached;

	private:
		std::shared_ptr<Korvel::LevelAsset> myLevel;
	};

	inline Korvel::ScriptGameServices StandInGame()
	{
		Korvel::ScriptGameServices services;
		services.makeGameLayer = [](std::shared_ptr<Korvel::LevelAsset> aLevel) { return std::make_unique<StandInGameLayer>(std::move(aLevel)); };
		services.isGameLayer = [](const Korvel::Layer& aLayer) { return dynamic_cast<const StandInGameLayer*>(&aLayer) != nullptr; };
		return services;
	}

	// A graph document built node by node; nodes are named by their
	// registered names and pins by their own names.
	class Doc
	{
	public:
		int Node(const std::string& aType, Json aPins = Json::array())
		{
			const int id = myNextId++;
			myNodes.push_back({ { "id", id }, { "type", aType }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", std::move(aPins) } });
			return id;
		}

		// A node run from aFrom's exec output aFromPin.
		int Then(int aFrom, const std::string& aType, Json aPins = Json::array(), const char* aFromPin = "Output")
		{
			const int id = Node(aType, std::move(aPins));
			Link(aFrom, aFromPin, id, "Input");
			return id;
		}

		int Custom(const std::string& aName)
		{
			const int id = myNextId++;
			myNodes.push_back({ { "id", id }, { "type", "CustomEventNode" }, { "evt", aName }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } });
			return id;
		}

		// The variable's getter (output "Get <name>") and setter (input
		// "Set <name>", run from aFrom).
		int GetVariable(const std::string& aName) { return VariableNode("INTERNAL_GenericGetVariable", aName); }
		int SetVariable(int aFrom, const std::string& aName)
		{
			const int id = VariableNode("INTERNAL_GenericSetVariable", aName);
			Link(aFrom, "Output", id, "Input");
			return id;
		}
		void Variable(const std::string& aName, const std::string& aType)
		{
			myVariables.push_back({ { "name", aName }, { "type", aType }, { "value", Json::array() } });
		}

		// A TestLog node tagged aTag, run from aFrom's aFromPin.
		int Log(int aFrom, const std::string& aTag, const char* aFromPin = "Output")
		{
			return Then(aFrom, "TestLog", { Pin("Tag", TextBytes(aTag)) }, aFromPin);
		}

		void Link(int aFromNode, const std::string& aFromPin, int aToNode, const std::string& aToPin)
		{
			myEdges.push_back({ { "fromPin", aFromPin }, { "fromNode", aFromNode }, { "toPin", aToPin }, { "toNode", aToNode } });
		}

		static Json Pin(const char* aName, Json aBytes) { return { { "name", aName }, { "dynamic", false }, { "value", std::move(aBytes) } }; }
		static Json Text(const char* aName, std::string_view aText) { return Pin(aName, TextBytes(aText)); }

		std::vector<std::uint8_t> ToBson() const
		{
			return Json::to_bson(Json{ { "nodes", myNodes }, { "edges", myEdges }, { "variables", myVariables } });
		}

	private:
		int VariableNode(const char* aType, const std::string& aName)
		{
			const int id = myNextId++;
			myNodes.push_back({ { "id", id }, { "type", aType }, { "var", aName }, { "pos", { { "x", 0 }, { "y", 0 } } }, { "pins", nullptr } });
			return id;
		}

		Json myNodes = Json::array();
		Json myEdges = Json::array();
		Json myVariables = Json::array();
		int myNextId = 1;
	};

	// The script component fixture, plus a layer stack the nodes use and the
	// canvas and level asset types.
	class EngineNodeFixture : public KorvelTest::ScriptComponentTest
	{
	protected:
		void SetUp() override
		{
			ScriptComponentTest::SetUp();
			UseScriptAssets();
			Korvel::AssetRegistry& registry = Korvel::AssetManager::Get()->GetRegistry();
			registry.RegisterAssetType<Korvel::CanvasAsset>({ ".json" });
			registry.RegisterAssetType<Korvel::LevelAsset>({ ".json" });
			myStack = std::make_unique<Korvel::LayerStack>();
			Korvel::SetScriptLayerStack(myStack.get());
			StandInGameLayer::ourAttached.clear();
			StandInGameLayer::ourDetached.clear();
		}

		void TearDown() override
		{
			Korvel::SetScriptGameServices({});
			Korvel::SetScriptLayerStack(nullptr);
			if (myStack)
				myStack->DetachAll();
			myStack.reset();
			ScriptComponentTest::TearDown();
		}

		// Writes an asset file below the folder and makes it known.
		void WriteAsset(const std::string& aRelative, const std::string& aText)
		{
			Korvel::AssetManager::Get()->GetRegistry().RegisterFile(myFolder.Write(aRelative, aText));
		}
		void WriteScript(const std::string& aName, const Doc& aDoc) { ScriptComponentTest::WriteScript(aName, aDoc.ToBson()); }

		// A canvas whose elements each carry aComponents (a JSON list).
		void WriteCanvas(const std::string& aName, const std::vector<std::pair<std::string, std::string>>& aElements)
		{
			std::string text = R"({"Elements": [)";
			for (std::size_t i = 0; i < aElements.size(); ++i)
				text += (i ? "," : "") + fmt::format(R"({{"DisplayName": "{}", "Components": {}}})", aElements[i].first, aElements[i].second);
			WriteAsset("Canvases/" + aName + ".json", text + "]}");
		}
		void WriteLevel(const std::string& aName) { WriteAsset("Levels/" + aName + ".json", R"({"Actors": []})"); }

		// Pushes a layer and applies the queue, as the end of a frame does.
		template <class T, class... Args>
		T* Attach(Args&&... aArgs)
		{
			T* layer = myStack->PushLayer<T>(std::forward<Args>(aArgs)...);
			myStack->ProcessPending();
			return layer;
		}

		// The names of the layers on the stack, bottom first.
		std::vector<std::string> LayerNames() const
		{
			std::vector<std::string> names;
			for (std::size_t i = 0; i < myStack->GetLayerCount(); ++i)
				names.emplace_back(myStack->GetLayer(i)->GetName());
			return names;
		}

		std::unique_ptr<Korvel::LayerStack> myStack;
	};

	using Names = std::vector<std::string>;
}
