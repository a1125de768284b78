#pragma once

#include <Korvel/core/JsonDocument.h>
#include <Korvel/ecs/Component.h>
#include <Korvel/ecs/EcsTypes.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphArguments.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace Korvel
{
	class Scene;
	class ScriptAsset;

	// Runs script graphs on an actor. It owns its graphs and one argument map
	// that every graph and every event of the component shares; entries of
	// the map are never removed, so a value written once ("Hit By") reaches
	// every later event until it is overwritten.
	//
	// The map lives on the heap: the pool moves components when it grows or
	// swap-removes, and whoever holds the map's address (a caller filling it
	// for TriggerEvent, a graph) keeps a valid one across such a move.
	// Graphs are deleted before the map: deleting a graph joins its delay
	// workers, so none of them outlives the map.
	//
	// One thread at a time: the thread that builds the scene (a level's
	// loader thread) adds scripts and starts it; the main thread updates it.
	class ScriptComponent : public Component
	{
	public:
		ScriptComponent();
		~ScriptComponent() override;
		ScriptComponent(ScriptComponent&& aOther) noexcept;
		ScriptComponent& operator=(ScriptComponent&& aOther) noexcept;
		ScriptComponent(const ScriptComponent&) = delete;
		ScriptComponent& operator=(const ScriptComponent&) = delete;

		// "Delta Time", then the resumes that delay workers handed in, then
		// "TickEvent", the seven key events and the seven UI events, each on
		// every graph before the next event.
		void Update(float aDeltaTime) override;
		// "Self", then "StartEvent" on every graph. May run again when the
		// component is added again to a started scene.
		void OnStart() override;
		const char* GetName() const override { return "Script Component"; }

		// One graph per asset; an empty reference adds nothing. A graph whose
		// document did not load stays and runs the entry points it has. Once
		// the component has started, the new graph alone gets "StartEvent"
		// at once (after its variables are set).
		void AddScript(const std::shared_ptr<ScriptAsset>& aAsset);
		void AddScriptWithVariables(const std::shared_ptr<ScriptAsset>& aAsset, const JsonValue& aVariables);

		// Fires aName on every graph that has it, in the order they were added.
		// A graph may add script components to the scene meanwhile, which
		// can move this one within its pool: the firing follows it.
		void TriggerEvent(std::string_view aName, ScriptGraphArguments& aArguments);


		// Readers: a canvas element's "Script" component object, and a level
		// actor's entry with its script component's entry.
		void LoadScriptAssets(const JsonValue& aComponent);
		void LoadFromLevel(const JsonValue& aActor, const JsonValue& aComponent);
		// Writes each {"Name", "Value"} setting into the graph variable of
		// that name, converted to the variable's type.
		static void ApplyVariables(const JsonValue& aVariables, ScriptGraph& aGraph);

		// Other engine code fills this before calling TriggerEvent with it.
		ScriptGraphArguments& GetArguments();
		bool HasStarted() const { return myHasStarted; }
		std::size_t GetGraphCount() const { return myGraphs.size(); }
		ScriptGraph& GetGraph(std::size_t aIndex) { return *myGraphs[aIndex]; }

	private:
		// Where a component sits: its scene and actor, and whether it is the
		// one its scene's pool holds for that actor.
		struct Place
		{
			Scene* scene = nullptr;
			ActorID id = InvalidActorID;
			bool pooled = false;
		};
		Place FindPlace() const;
		// The component as it is now: where its pool has moved it since
		// aPlace was found (null once removed), or aSelf outside a pool.
		static ScriptComponent* Relocate(const Place& aPlace, ScriptComponent* aSelf);

		// Appends and loads a graph; null for an empty asset reference.
		ScriptGraph* AppendGraph(const std::shared_ptr<ScriptAsset>& aAsset);
		void StartIfRunning(ScriptGraph& aGraph);
		void Fire(std::string_view aName, ScriptGraphArguments& aArguments);
		void Release();

		bool myHasStarted = false;
		std::unique_ptr<ScriptGraphArguments> myArguments;
		std::vector<std::unique_ptr<ScriptGraph>> myGraphs;
	};
}
