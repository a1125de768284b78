#pragma once

// The level asset type lives with the level reader.
#include <Korvel/level/LevelAsset.h>
