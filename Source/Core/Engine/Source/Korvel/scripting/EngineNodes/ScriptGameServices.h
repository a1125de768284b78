#pragma once
// What the engine's script nodes need of the game, which the engine cannot
// name: the layer that plays a level, and the player's health. The game
// hands them over at start-up, before any graph runs. Until it has, "Set Game
// Level" fails saying so and no actor counts as having a player controller.
#include <Korvel/ecs/Actor.h>
#include <Korvel/ecs/EcsTypes.h>

#include <functional>
#include <memory>
#include <optional>

namespace Korvel
{
	class Layer;
	class LayerStack;
	class LevelAsset;

	struct ScriptGameServices
	{
		// A new game layer that plays aLevel once it is pushed.
		std::function<std::unique_ptr<Layer>(std::shared_ptr<LevelAsset> aLevel)> makeGameLayer;
		// Whether a layer on the stack is a game layer.
		std::function<bool(const Layer& aLayer)> isGameLayer;
		// The component type id of the player controller, and the current
		// health of an actor that has one.
		std::optional<ComponentTypeID> playerControllerType;
		std::function<int(const Actor& aActor)> readPlayerHealth;
		// Called when a level to start has no file: the game puts back what
		// the player came from (its main menu) on aStack.
		std::function<void(LayerStack& aStack)> levelMissing;
	};

	// Replaces the services; an empty record takes them away again.
	void SetScriptGameServices(ScriptGameServices aServices);
	const ScriptGameServices& GetScriptGameServices();
}
