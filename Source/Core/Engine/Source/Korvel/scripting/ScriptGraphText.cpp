/*
 * Formats a float with std::to_chars into its shortest round-trip text.
 */
#include <Korvel/scripting/ScriptGraphText.h>

#include <charconv>

std::string ScriptGraphFloatToText(float aValue)
{
	char buffer[64];
	const auto result = std::to_chars(buffer, buffer + sizeof(buffer), aValue);
	return std::string(buffer, result.ptr);
}
