#pragma once
#include <string>

// The shortest text that reads back as the same float, fixed unless
// scientific is shorter ("1e+05" for 100000).
std::string ScriptGraphFloatToText(float aValue);
