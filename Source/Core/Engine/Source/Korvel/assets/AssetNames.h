#pragma once

#include <cstdint>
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
		return aText.substr(0, aPrefix.size()) == aPrefix;
	}

	inline bool EndsWith(std::string_view aText, std::string_view aSuffix)
	{
		return aText.size() >= aSuffix.size() && aText.substr(aText.size() - aSuffix.size()) == aSuffix;
	}

	// FNV-1a 64, the hash of every string-keyed map of the asset system.
	struct Fnv1aHash
	{
		using is_transparent = void;

		std::size_t operator()(std::string_view aText) const noexcept
		{
			std::uint64_t hash = 14695981039346656037ull;
			for (const char c : aText)
			{
				hash ^= static_cast<unsigned char>(c);
				hash *= 1099511628211ull;
			}
			return static_cast<std::size_t>(hash);
		}
	};
}
