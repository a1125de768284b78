#include <Korvel/components/ScriptComponent.h>

#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/ecs/Scene.h>
#include <Korvel/scripting/ScriptGraphBuilder.h>

#include <fmt/core.h>

#include <array>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string_view>

namespace Korvel
{
	namespace
	{
		// Fired on every update, in this order.
		constexpr std::array<std::string_view, 15> theFrameEvents{
			"TickEvent",
			"InputEventW", "InputEventA", "InputEventS", "InputEventD",
			"InputEventSPACE", "InputEventRETURN", "InputEventESCAPE",
			"UI_Up", "UI_Down", "UI_Right", "UI_Left", "UI_Confirm", "UI_Back", "UI_Pause",
		};
	}

	ScriptComponent::ScriptComponent()
		: myArguments(std::make_unique<ScriptGraphArguments>())
	{
	}

	ScriptComponent::~ScriptComponent()
	{
		Release();
	}

	ScriptComponent::ScriptComponent(ScriptComponent&& aOther) noexcept
		: Component(std::move(aOther))
		, myHasStarted(aOther.myHasStarted)
		, myArguments(std::move(aOther.myArguments))
		, myGraphs(std::move(aOther.myGraphs))
	{
		aOther.myGraphs.clear();
	}

	ScriptComponent& ScriptComponent::operator=(ScriptComponent&& aOther) noexcept
	{
		if (this != &aOther)
		{
			Release();
			Component::operator=(std::move(aOther));
			myHasStarted = aOther.myHasStarted;
			myArguments = std::move(aOther.myArguments);
			myGraphs = std::move(aOther.myGraphs);
			aOther.myGraphs.clear();
		}
		return *this;
	}

	void ScriptComponent::Release()
	{
		// Graphs first: deleting one joins its delay workers, which may still
		// read the map they were started with.
		myGraphs.clear();
		myArguments.reset();
	}

	ScriptGraphArguments& ScriptComponent::GetArguments()
	{
		// Only a moved-from shell lacks a map; it gets a fresh one if used.
		if (!myArguments)
		{
			myArguments = std::make_unique<ScriptGraphArguments>();
		}
		return *myArguments;
	}

	ScriptComponent::Place ScriptComponent::FindPlace() const
	{
		Place place{ GetActor().GetScene(), GetActor().GetID(), false };
		place.pooled = place.scene != nullptr && place.scene->GetPool<ScriptComponent>().Find(place.id) == this;
		return place;
	}

	ScriptComponent* ScriptComponent::Relocate(const Place& aPlace, ScriptComponent* aSelf)
	{
		return aPlace.pooled ? aPlace.scene->GetPool<ScriptComponent>().Find(aPlace.id) : aSelf;
	}

	void ScriptComponent::Fire(std::string_view aName, ScriptGraphArguments& aArguments)
	{
		// By position, with the size read anew each time: a graph may add a
		// script to this component while it runs, which grows the list. It
		// may also add script components to the scene, which moves this one
		// when the pool grows: it is looked up again after every run.
		const Place place = FindPlace();
		ScriptComponent* self = this;
		for (std::size_t i = 0; self != nullptr && i < self->myGraphs.size(); ++i)
		{
			ScriptGraph& graph = *self->myGraphs[i];
			if (graph.HasEntryPoint(aName))
			{
				graph.RunEntryPoint(aName, &aArguments);
				self = Relocate(place, self);
			}
		}
	}

	void ScriptComponent::OnStart()
	{
		ScriptGraphArguments& arguments = GetArguments();
		arguments.Set<Actor>("Self", GetActor());
		const Place place = FindPlace();
		Fire("StartEvent", arguments);
		// Set after the events: a script added by a start chain is reached by
		// the loop above rather than started a second time.
		if (ScriptComponent* self = Relocate(place, this))
		{
			self->myHasStarted = true;
		}
	}

	void ScriptComponent::Update(float aDeltaTime)
	{
		// The map lives on the heap and stays where it is when this
		// component moves; the component itself is looked up after each run.
		ScriptGraphArguments& arguments = GetArguments();
		arguments.Set<float>("Delta Time", aDeltaTime);
		const Place place = FindPlace();
		ScriptComponent* self = this;
		for (std::size_t i = 0; self != nullptr && i < self->myGraphs.size(); ++i)
		{
			self->myGraphs[i]->RunPendingResumes();
			self = Relocate(place, self);
		}
		for (const std::string_view event : theFrameEvents)
		{
			if (self == nullptr)
			{
				return;
			}
			self->Fire(event, arguments);
			self = Relocate(place, self);
		}
	}

	void ScriptComponent::TriggerEvent(std::string_view aName, ScriptGraphArguments& aArguments)
	{
		Fire(aName, aArguments);
	}


	ScriptGraph* ScriptComponent::AppendGraph(const std::shared_ptr<ScriptAsset>& aAsset)
	{
		if (!aAsset)
		{
			return nullptr;
		}
		myGraphs.push_back(std::make_unique<ScriptGraph>());
		ScriptGraph* graph = myGraphs.back().get();
		try
		{
			// The builder reads the asset's bytes; a hot reload must not swap
			// them meanwhile.
			std::shared_lock lock(aAsset->GetBytesMutex());
			ScriptGraphBuilder(graph).Load(std::shared_ptr<GraphData>(aAsset));
		}
		catch (const std::exception& e)
		{
			// The graph stays as the builder left it, like one whose document
			// did not load.
			fmt::print("Script \"{}\" could not be loaded: {}\n", aAsset->GetName(), e.what());
			std::fflush(stdout);
		}
		return graph;
	}

	void ScriptComponent::StartIfRunning(ScriptGraph& aGraph)
	{
		if (myHasStarted && aGraph.HasEntryPoint("StartEvent"))
		{
			aGraph.RunEntryPoint("StartEvent", &GetArguments());
		}
	}

	void ScriptComponent::AddScript(const std::shared_ptr<ScriptAsset>& aAsset)
	{
		if (ScriptGraph* graph = AppendGraph(aAsset))
		{
			StartIfRunning(*graph);
		}
	}

	void ScriptComponent::AddScriptWithVariables(const std::shared_ptr<ScriptAsset>& aAsset, const JsonValue& aVariables)
	{
		if (ScriptGraph* graph = AppendGraph(aAsset))
		{
			ApplyVariables(aVariables, *graph);
			StartIfRunning(*graph);
		}
	}
}
