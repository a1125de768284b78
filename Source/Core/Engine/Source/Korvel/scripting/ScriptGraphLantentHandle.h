#pragma once
#include <cstdint>

// Names one suspended latent node of a graph; 0 names none.
struct ScriptGraphLantentHandle
{
	std::uint32_t myId = 0;
};
