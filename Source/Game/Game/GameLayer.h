#pragma once
// The layer that plays one level of the game: a loading video covers the
// load, the level's camera and player are set up, its music starts, the
// in-game canvas appears once it is loaded; a blocking UI layer above (the
// pause menu, whose canvas the layer holds so that a failed edit of it keeps
// the last good menu) pauses it, and the mouse orbits the camera.
#include <Korvel/ecs/Actor.h>
#include <Korvel/layers/LevelLayer.h>

#include <memory>

namespace Korvel
{
	struct Camera;
	class Layer;
	class LayerStack;
	class CanvasAsset;
	class LevelAsset;
}

class GameLayer : public Korvel::LevelLayer
{
public:
	explicit GameLayer(std::shared_ptr<Korvel::LevelAsset> aLevel);

	void OnAttach() override;
	void OnEvent(Korvel::Event& aEvent) override;
	void OnUpdate(float aDeltaTime) override;
	void OnLateUpdate(float aDeltaTime) override;
	void OnRender(Korvel::RenderQueue& aQueue) override;
	void OnDetach() override;
	void OnPreSceneStart() override;
	void OnPostSceneStart() override {}
	void OnLevelLoaded() override;

	// The update against a given stack (null: none): paused while a
	// blocking UI layer lies above this layer there; "Pause" pushes the pause
	// menu onto it.
	void UpdateIn(Korvel::LayerStack* aStack, float aDeltaTime);
	bool IsPaused() const { return myIsPaused; }
	// Set once the level is loaded: the scene's "BP_Player", or the null actor.
	Korvel::Actor GetPlayer() const { return IsLoaded() ? myPlayer : Korvel::Actor(); }
	Korvel::Actor GetCameraActor() const { return IsLoaded() ? myCameraActor : Korvel::Actor(); }

	// The effect templates every game level plays, registered by OnAttach.
	static void RegisterEffectTemplates();
	// The player's feet follow the ground while it stands on it.
	static void SetupPlayerFootSolvers(Korvel::Actor aPlayer);

private:
	bool myIsPaused = false;
	Korvel::Actor myPlayer;
	Korvel::Actor myCameraActor;
	// Set once the set-up has found or made the camera actor.
	bool myHasCamera = false;
	Korvel::Layer* myLoadingScreenLayer = nullptr;
	// The pause menu's canvas, held from attach to detach.
	std::shared_ptr<Korvel::CanvasAsset> myPauseCanvas;
};

// Hands the engine's script nodes what they need of the game: how to make a
// game layer and the player's health. Called once at start-up.
void RegisterGameServices();
