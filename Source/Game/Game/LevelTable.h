#pragma once
// The game's three levels in playing order with their music.
#include <functional>
#include <string>
#include <string_view>

namespace Korvel
{
	class LayerStack;
}

struct LevelEntry
{
	std::string_view level;
	std::string_view music;
	std::string_view nextLevel;
	std::string_view nextMusic;
};

// The entry of a level name (compared exactly), or null for a level the
// game does not know: it starts no music and has no next level.
const LevelEntry* FindLevelEntry(std::string_view aLevel);

// Queues the change from aCurrentLevel to the level that follows it: every
// level layer below the insert index is popped (topmost first), a game layer
// for the next level is pushed and its music started. Nothing happens for an
// unknown level or a next level whose asset does not exist. Returns whether
// the change was queued.
bool ChangeToNextLevel(std::string_view aCurrentLevel);
// The same on a given stack, the next level's music handed to aPlayMusic.
bool ChangeToNextLevelIn(Korvel::LayerStack& aStack, std::string_view aCurrentLevel, const std::function<void(std::string_view)>& aPlayMusic);
