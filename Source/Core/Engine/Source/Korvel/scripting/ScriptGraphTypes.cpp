/*
 * Registers the built-in pin data types and defines the encoders and decoders for those that a
 * plain memory image does not serve. Most types use SerializeRaw and DeserializeRaw. Booleans and
 * timers encode raw but decode with their own checks, while strings and the two list types get
 * their own byte layouts. Each registration also adds a display record under the same name.
 */
#include <Korvel/scripting/ScriptGraphTypes.h>

#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/ScriptTimer.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector4.h>

#include <cstring>

namespace
{
	// Raw encoding both ways unless a decoder is passed; the display record gets 0 in its internal
	// field.
	template <class T>
	void RegisterRawType(ScriptGraphRegistry& aRegistry, std::string_view aName, const std::array<float, 4>& aColour,
		ScriptGraphDeserializeFn aDeserialize = &DeserializeRaw<T>)
	{
		aRegistry.RegisterType<T>(aName, &SerializeRaw<T>, aDeserialize);
		aRegistry.AddTypeDisplay(typeid(T), aName, aColour, 0);
	}

	template <class T>
	void RegisterCustomType(ScriptGraphRegistry& aRegistry, std::string_view aName, const std::array<float, 4>& aColour,
		ScriptGraphSerializeFn aSerialize, ScriptGraphDeserializeFn aDeserialize)
	{
		aRegistry.RegisterType<T>(aName, aSerialize, aDeserialize);
		aRegistry.AddTypeDisplay(typeid(T), aName, aColour, 0);
	}
}

// Fetching the registry first runs its CompleteInit, so these entries follow Null, Any and the
// other internal types.
void RegisterScriptGraphTypes()
{
	using namespace CommonUtilities;
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	RegisterRawType<float>(registry, "Float", { 156, 246, 60, 255 });
	RegisterRawType<int>(registry, "Integer", { 0, 246, 140, 255 });
	RegisterRawType<bool>(registry, "Boolean", { 255, 48, 0, 255 }, &DeserializeBool);
	RegisterCustomType<std::string>(registry, "String", { 250, 0, 208, 255 }, &SerializeString, &DeserializeString);
	RegisterRawType<Vector2<float>>(registry, "Vector2f", { 255, 174, 29, 255 });
	RegisterRawType<Vector2<int>>(registry, "Vector2I", { 0, 0, 0, 0 });
	RegisterRawType<Vector3<float>>(registry, "Vector3f", { 255, 204, 39, 255 });
	RegisterRawType<Vector3<int>>(registry, "Vector3i", { 0, 0, 0, 0 });
	RegisterRawType<Vector4<float>>(registry, "Vector4f", { 0, 0, 0, 0 });
	RegisterRawType<Vector4<int>>(registry, "Vector4i", { 0, 0, 0, 0 });
	RegisterRawType<ScriptTimer>(registry, "Timer", { 255, 244, 49, 255 }, &DeserializeTimer);
	RegisterCustomType<ScriptGraphVector3List>(registry, "ListVector3f", { 255, 204, 39, 255 }, &SerializeVector3List, &DeserializeVector3List);
	RegisterCustomType<ScriptGraphStringList>(registry, "ListString", { 250, 0, 208, 255 }, &SerializeStringList, &DeserializeStringList);
}

void SerializeString(const void* aObject, ScriptGraphBytes& aBytes)
{
	const auto& text = *static_cast<const std::string*>(aObject);
	// The characters alone, with no length or terminator: an empty string gives no bytes.
	aBytes.assign(text.begin(), text.end());
}

void DeserializeString(const ScriptGraphBytes& aBytes, void* aObject)
{
	auto& text = *static_cast<std::string*>(aObject);
	// Takes every byte, so empty input empties the string, where the raw decoders leave the object
	// as it was.
	text.assign(aBytes.begin(), aBytes.end());
}

void SerializeVector3List(const void* aObject, ScriptGraphBytes& aBytes)
{
	const auto& list = *static_cast<const ScriptGraphVector3List*>(aObject);
	// Twelve bytes per element, x then y then z as four raw bytes each, and no count: two elements
	// give 24 bytes, and the decoder recovers the count as size / 12.
	aBytes.resize(list.size() * 12);
	for (std::size_t i = 0; i < list.size(); ++i)
	{
		std::memcpy(aBytes.data() + i * 12, &list[i].x, 4);
		std::memcpy(aBytes.data() + i * 12 + 4, &list[i].y, 4);
		std::memcpy(aBytes.data() + i * 12 + 8, &list[i].z, 4);
	}
}

void DeserializeVector3List(const ScriptGraphBytes& aBytes, void* aObject)
{
	auto& list = *static_cast<ScriptGraphVector3List*>(aObject);
	// Whole elements only; 1 to 11 trailing bytes are ignored.
	const std::size_t count = aBytes.size() / 12;
	// Fewer than 12 bytes, empty input included, leave an empty list.
	list.resize(count);
	for (std::size_t i = 0; i < count; ++i)
	{
		std::memcpy(&list[i].x, aBytes.data() + i * 12, 4);
		std::memcpy(&list[i].y, aBytes.data() + i * 12 + 4, 4);
		std::memcpy(&list[i].z, aBytes.data() + i * 12 + 8, 4);
	}
}

void SerializeStringList(const void* aObject, ScriptGraphBytes& aBytes)
{
	const auto& list = *static_cast<const ScriptGraphStringList*>(aObject);
	// Each string becomes an 8-byte length, lowest byte first, then its characters: "ab" gives 02
	// followed by seven zero bytes, then its two characters, ten bytes in all.
	aBytes.clear();
	for (const std::string& text : list)
	{
		std::uint64_t length = text.size();
		for (int i = 0; i < 8; ++i)
			aBytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
		aBytes.insert(aBytes.end(), text.begin(), text.end());
	}
}

void DeserializeStringList(const ScriptGraphBytes& aBytes, void* aObject)
{
	auto& list = *static_cast<ScriptGraphStringList*>(aObject);
	list.clear();
	std::size_t offset = 0;
	// A record is only read as far as the bytes go: a length field cut short
	// ends the list, a text cut short keeps the bytes that are there.
	while (aBytes.size() - offset >= 8)
	{
		std::uint64_t length = 0;
		for (int i = 0; i < 8; ++i)
			length |= static_cast<std::uint64_t>(aBytes[offset + i]) << (8 * i);
		offset += 8;
		const std::size_t available = aBytes.size() - offset;
		// Takes the smaller of the stated length and what remains: length 10 with 4 bytes left
		// keeps 4 characters, and offset then reaches the end, which stops the loop.
		const std::size_t taken = length < available ? static_cast<std::size_t>(length) : available;
		list.emplace_back(reinterpret_cast<const char*>(aBytes.data() + offset), taken);
		offset += taken;
	}
}

void DeserializeBool(const ScriptGraphBytes& aBytes, void* aObject)
{
	auto& value = *static_cast<bool*>(aObject);
	if (aBytes.empty())
		return;
	// One byte decodes as true when nonzero; any other non-empty length sets false, so 2 bytes
	// give false.
	value = aBytes.size() == 1 ? aBytes[0] != 0 : false;
}

void DeserializeTimer(const ScriptGraphBytes& aBytes, void* aObject)
{
	auto& timer = *static_cast<ScriptTimer*>(aObject);
	if (aBytes.empty())
		return;
	// A 16-byte image of the current timer: myStart in bytes 0 to 7, myStored in bytes 8 to 11,
	// myActive as byte 12, the rest zero.
	std::uint8_t image[16] = {};
	std::memcpy(image, &timer.myStart, 8);
	std::memcpy(image + 8, &timer.myStored, 4);
	image[12] = timer.myActive ? 1 : 0;
	// Works like DeserializeRaw: input up to 16 bytes overwrites only the leading bytes, so 8
	// bytes replace just myStart. Longer input zeroes the whole image, which leaves an inactive
	// timer with zero fields.
	if (aBytes.size() <= sizeof(image))
		std::memcpy(image, aBytes.data(), aBytes.size());
	else
		std::memset(image, 0, sizeof(image));
	std::memcpy(&timer.myStart, image, 8);
	std::memcpy(&timer.myStored, image + 8, 4);
	timer.myActive = image[12] != 0;
}
