#pragma once
// What the registry knows about one registered native type: its name and the
// callbacks that create, destroy, copy, encode and decode its objects.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

using ScriptGraphBytes = std::vector<std::uint8_t>;
using ScriptGraphSerializeFn = void (*)(const void* aObject, ScriptGraphBytes& aBytes);
using ScriptGraphDeserializeFn = void (*)(const ScriptGraphBytes& aBytes, void* aObject);

// Values of types up to this size (trivially copyable, 8-byte alignment at
// most) live inside the ScriptGraphValue: pins and arguments of numbers,
// vectors up to three floats, actors and layers need no allocation.
inline constexpr std::size_t ScriptGraphInlineValueSize = 16;

struct ScriptGraphTypeEntry
{
	std::string myName;
	const std::type_info* myType = nullptr;
	std::uint64_t mySize = 0;
	std::uint32_t myAlignment = 0;
	void* myPrototype = nullptr;
	void* (*myCreate)() = nullptr;
	void (*myDestroy)(void*) = nullptr;
	void (*myCopy)(const void* aSource, void* aDestination) = nullptr;
	// Set for small, trivially copyable types, which values keep inside
	// themselves instead of on the heap: builds a default object in place.
	void (*myConstructAt)(void* aStorage) = nullptr;
	ScriptGraphSerializeFn mySerialize = nullptr;
	ScriptGraphDeserializeFn myDeserialize = nullptr;
};

struct ScriptGraphTypeDisplay
{
	const std::type_info* myType = nullptr;
	std::string myName;
	std::array<float, 4> myColour{}; // red, green, blue, alpha on a 0 to 255 scale
	std::uint8_t myInternal = 0;
};

// The raw-image encoding: the object's bytes as they are in memory.
template <class T>
void SerializeRaw(const void* aObject, ScriptGraphBytes& aBytes)
{
	aBytes.resize(sizeof(T));
	std::memcpy(aBytes.data(), aObject, sizeof(T));
}

// Short input overwrites the leading bytes only; over-long input is invalid
// and leaves the object all zero.
template <class T>
void DeserializeRaw(const ScriptGraphBytes& aBytes, void* aObject)
{
	if (aBytes.empty())
		return;
	if (aBytes.size() <= sizeof(T))
		std::memcpy(aObject, aBytes.data(), aBytes.size());
	else
		std::memset(aObject, 0, sizeof(T));
}
