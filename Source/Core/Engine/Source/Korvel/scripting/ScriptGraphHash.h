/*
 * Hashes strings and 32-bit ids with 64-bit FNV-1a and defines the unordered-map aliases that use
 * these hashers. The string hasher is transparent, so with std::equal_to<> a string map can be
 * searched by string_view or const char* without building a std::string. Ids are hashed over their
 * four bytes taken lowest first, so the result does not depend on host byte order.
 */
#pragma once
// FNV-1a 64 hashing for the scripting runtime's string- and id-keyed maps.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct ScriptGraphStringHash
{
	using is_transparent = void;

	static std::size_t Hash(const void* aData, std::size_t aSize)
	{
		std::uint64_t hash = 0xcbf29ce484222325ull;
		const auto* bytes = static_cast<const unsigned char*>(aData);
		for (std::size_t i = 0; i < aSize; ++i)
		{
			hash ^= bytes[i];
			hash *= 0x100000001b3ull;
		}
		// Where size_t is 32 bits, only the low half of the hash is kept.
		return static_cast<std::size_t>(hash);
	}

	std::size_t operator()(std::string_view aText) const { return Hash(aText.data(), aText.size()); }
	std::size_t operator()(const std::string& aText) const { return Hash(aText.data(), aText.size()); }
	std::size_t operator()(const char* aText) const { return operator()(std::string_view(aText)); }
};

struct ScriptGraphIdHash
{
	std::size_t operator()(std::uint32_t aId) const
	{
		const unsigned char bytes[4] = {
			static_cast<unsigned char>(aId), static_cast<unsigned char>(aId >> 8),
			static_cast<unsigned char>(aId >> 16), static_cast<unsigned char>(aId >> 24) };
		return ScriptGraphStringHash::Hash(bytes, 4);
	}
};

template <class T>
using ScriptGraphStringMap = std::unordered_map<std::string, T, ScriptGraphStringHash, std::equal_to<>>;

template <class T>
using ScriptGraphIdMap = std::unordered_map<std::uint32_t, T, ScriptGraphIdHash>;
