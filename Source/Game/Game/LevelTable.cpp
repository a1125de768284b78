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
		if (entry.level == aLevel)
		{
			return &entry;
		}
	}
	return nullptr;
}

bool ChangeToNextLevel(std::string_view aCurrentLevel)
{
	const LevelEntry* entry = FindLevelEntry(aCurrentLevel);
	Korvel::Application* application = Korvel::Application::Get();
	if (entry == nullptr || application == nullptr)
	{
		return false;
	}
	auto next = Korvel::AssetManager::Get()->GetAsset<Korvel::LevelAsset>(std::string(entry->nextLevel));
	if (!next)
	{
		return false;
	}
	Korvel::LayerStack& stack = application->GetLayerStack();
	for (size_t index = stack.GetInsertIndex(); index-- > 0;)
	{
		Korvel::Layer* layer = stack.GetLayer(index);
		if (dynamic_cast<Korvel::LevelLayer*>(layer) != nullptr)
		{
			stack.PopLayer(layer);
		}
	}
	stack.PushLayer<GameLayer>(std::move(next));
	const std::string music(entry->nextMusic);
	RunBetweenFrames([music]() { Korvel::AudioManager::Get().PlayMusic(music); });
	return true;
}
