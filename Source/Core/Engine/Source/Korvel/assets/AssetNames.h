/*
 * Locale-free ASCII helpers for asset names: lower-casing and prefix and suffix tests.
 */
#pragma once

#include <string>
#include <string_view>

namespace Korvel
{
	// ASCII lower-casing: only 'A'..'Z' change, every other byte is kept.
	inline std::string ToLowerAscii(std::string_view aText)
	{
		std::string result(aText);
		for (char& c : result)
		{
			if (c >= 'A' && c <= 'Z')
			{
				c = static_cast<char>(c - 'A' + 'a');
			}
		}
		return result;
	}

	inline bool StartsWith(std::string_view aText, std::string_view aPrefix)
	{
		// substr clamps to the text, so a prefix longer than the text just compares unequal
		// instead of throwing.
		return aText.substr(0, aPrefix.size()) == aPrefix;
	}

	inline bool EndsWith(std::string_view aText, std::string_view aSuffix)
	{
		// The size check must come first: otherwise the subtraction wraps and substr throws.
		return aText.size() >= aSuffix.size() && aText.substr(aText.size() - aSuffix.size()) == aSuffix;
	}
}
