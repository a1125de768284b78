/*
 * Holds a fixed three-level cycle: each entry names a level, its music, the level after it and
 * that level's music, and the last entry wraps to the first. FindLevelEntry looks a name up.
 * ChangeToNextLevelIn replaces the level layers below the stack's insert index with a GameLayer
 * for the next level, then passes its music to a callback, which ChangeToNextLevel sends to the
 * audio manager between frames.
 */
#include "Game/LevelTable.h"

#include "Game/GameLayer.h"
#include "Game/MainThread.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/audio/AudioManager.h>
#include <Korvel/core/Application.h>
#include <Korvel/layers/LevelLayer.h>
#include <Korvel/level/LevelAsset.h>

#include <array>

namespace
{
	// Each nextMusic equals the music of the entry named as next, so changing one means changing
	// the other.
	constexpr std::array<LevelEntry, 3> theLevels{ {
		{ "L_Level_01_Level", "event:/Music_level_1", "L_Level2_Level", "event:/Music_level_2" },
		{ "L_Level2_Level", "event:/Music_level_2", "L_Level_03_Level", "event:/Music_level_3" },
		{ "L_Level_03_Level", "event:/Music_level_3", "L_Level_01_Level", "event:/Music_level_1" },
	} };
}

const LevelEntry* FindLevelEntry(std::string_view aLevel)
{
	for (const LevelEntry& entry : theLevels)
	{
		// Exact comparison; an unknown name gives null.
		if (entry.level == aLevel)
		{
			return &entry;
		}
	}
	return nullptr;
}

bool ChangeToNextLevel(std::string_view aCurrentLevel)
{
	Korvel::Application* application = Korvel::Application::Get();
	if (application == nullptr)
	{
		return false;
	}
	return ChangeToNextLevelIn(application->GetLayerStack(), aCurrentLevel, [](std::string_view aMusic) {
		// The view is copied into an owned string, so the queued task does not depend on the
		// caller's storage.
		RunBetweenFrames([music = std::string(aMusic)]() { Korvel::AudioManager::Get().PlayMusic(music); });
	});
}

bool ChangeToNextLevelIn(Korvel::LayerStack& aStack, std::string_view aCurrentLevel, const std::function<void(std::string_view)>& aPlayMusic)
{
	const LevelEntry* entry = FindLevelEntry(aCurrentLevel);
	if (entry == nullptr)
	{
		return false;
	}
	auto next = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(std::string(entry->nextLevel));
	if (!next)
	{
		return false;
	}
	// The walk runs downward, so a removal cannot shift the lower indices still to be visited; an
	// insert index of 3 visits 2, 1 and 0, and 0 visits none.
	for (size_t index = aStack.GetInsertIndex(); index-- > 0;)
	{
		Korvel::Layer* layer = aStack.GetLayer(index);
		if (dynamic_cast<Korvel::LevelLayer*>(layer) != nullptr)
		{
			aStack.PopLayer(layer);
		}
	}
	aStack.PushLayer<GameLayer>(std::move(next));
	// An empty function is skipped; the level still changes.
	if (aPlayMusic)
	{
		aPlayMusic(entry->nextMusic);
	}
	return true;
}
