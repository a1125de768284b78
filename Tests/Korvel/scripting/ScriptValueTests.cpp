/*
 * Exercises ScriptGraphValue, the type-erased value that ScriptGraphArguments stores. It covers
 * the default Null state, the move and copy rules, and how ReadBytes decodes raw byte images for
 * each registered type. The helpers Bytes and Text build byte buffers from integer lists and from
 * text. Other tests cover the string and Vector3 list encoders, the registry's type names and
 * display colours, float-to-text formatting, the argument map, and actor and layer values, which
 * never take pointers from bytes.
 */
#include "ScriptTestNodes.h"

#include <Korvel/scripting/ScriptGraphTypes.h>
#include <Korvel/scripting/ScriptTimer.h>

#include <Korvel/ecs/Actor.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector4.h>

#include <gtest/gtest.h>

using CommonUtilities::Vector3;

namespace
{
	struct ValueTests : ::testing::Test
	{
		void SetUp() override { RegisterScriptTestNodes(); }
	};

	// Narrows each int to one byte, so a value above 255 would wrap; the tests pass only values
	// from 0 to 255.
	ScriptGraphBytes Bytes(std::initializer_list<int> aBytes)
	{
		ScriptGraphBytes bytes;
		for (int b : aBytes)
			bytes.push_back(static_cast<std::uint8_t>(b));
		return bytes;
	}

	// Copies only the characters, with no terminating zero, so Text("abc") is three bytes long.
	ScriptGraphBytes Text(std::string_view aText) { return ScriptGraphBytes(aText.begin(), aText.end()); }
}

TEST_F(ValueTests, DefaultIsAnOwnedNullThatIgnoresBytes)
{
	ScriptGraphValue value;
	EXPECT_EQ(value.GetTypeName(), "Null");
	// The default value owns a Null object, so GetData is non-null even though the value carries
	// no payload.
	EXPECT_NE(value.GetData(), nullptr);
	// Nine bytes are written into a Null value, and the test expects them to be ignored rather
	// than stored.
	value.ReadBytes(Bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	EXPECT_EQ(value.Get<std::nullptr_t>(), nullptr);
	// Constructing from typeid(nullptr_t) must give the registry's "Null" entry, and "Any" must be
	// a separate entry.
	EXPECT_EQ(ScriptGraphValue(typeid(std::nullptr_t)).GetEntry(), GetScriptGraphRegistry().FindTypeByName("Null"));
	EXPECT_NE(GetScriptGraphRegistry().FindTypeByName("Any"), GetScriptGraphRegistry().FindTypeByName("Null"));
}

TEST_F(ValueTests, MovesHandOverTheObjectAndCopyNeedsTheSameType)
{
	ScriptGraphValue a(typeid(std::string));
	a.Get<std::string>() = "a";
	ScriptGraphValue b(std::move(a));
	// After the move constructor, the source keeps neither its data nor its type entry.
	EXPECT_EQ(a.GetData(), nullptr);
	EXPECT_EQ(a.GetEntry(), nullptr);
	EXPECT_EQ(b.Get<std::string>(), "a");

	ScriptGraphValue number(typeid(float));
	number.Get<float>() = 1.5f;
	{
		ScriptGraphValue source(typeid(float));
		source.Get<float>() = 1.5f;
		ScriptGraphValue destination(typeid(std::string));
		destination.Get<std::string>() = "a";
		destination = std::move(source); // exchange: type travels with the object
		EXPECT_TRUE(destination.Holds<float>());
		EXPECT_EQ(destination.Get<float>(), 1.5f);
		// Move assignment swaps the two values, so source now holds the destination's old string
		// instead of being emptied the way the move constructor leaves it.
		EXPECT_EQ(source.Get<std::string>(), "a");
	}

	ScriptGraphValue integer(typeid(int));
	integer.Get<int>() = 7;
	// CopyTo between float and int fails and leaves the destination unchanged; a copy never
	// converts between types.
	EXPECT_FALSE(number.CopyTo(integer));
	EXPECT_EQ(integer.Get<int>(), 7);

	ScriptGraphValue copy(typeid(std::string));
	ASSERT_TRUE(b.CopyTo(copy));
	// Changing the source after CopyTo leaves the copy at "a", so the copy holds its own string.
	b.Get<std::string>() = "changed";
	EXPECT_EQ(copy.Get<std::string>(), "a");
}

TEST_F(ValueTests, RawEncodingsReplaceLeadingBytesAndZeroOnOverlongInput)
{
	ScriptGraphValue f(typeid(float));
	// A four-byte image replaces the whole float, and the test expects it to read back as 1.5f.
	f.ReadBytes(Bytes({ 0x00, 0x00, 0xC0, 0x3F }));
	EXPECT_EQ(f.Get<float>(), 1.5f);
	// An empty buffer leaves a raw-encoded value as it was.
	f.ReadBytes({});
	EXPECT_EQ(f.Get<float>(), 1.5f);

	ScriptGraphValue i(typeid(int));
	i.ReadBytes(Bytes({ 0xFF, 0xFF, 0xFF, 0xFF }));
	EXPECT_EQ(i.Get<int>(), -1);
	// Two bytes overwrite only the first two bytes of the int and keep the rest: starting from -1
	// (all bytes set), two zero bytes give 0xFFFF0000 in this little-endian layout.
	i.ReadBytes(Bytes({ 0x00, 0x00 }));
	EXPECT_EQ(i.Get<int>(), static_cast<int>(0xFFFF0000u));
	// Five bytes are more than an int's four, and the test expects the value to be zeroed rather
	// than cut short.
	i.ReadBytes(Bytes({ 1, 2, 3, 4, 5 }));
	EXPECT_EQ(i.Get<int>(), 0);

	ScriptGraphValue v(typeid(Vector3<float>));
	v.Get<Vector3<float>>() = { 1.0f, 2.0f, 3.0f };
	// Eight zero bytes cover x and y of the three-float vector, so x becomes 0 while z keeps its
	// 3.
	ScriptGraphBytes eight(8, 0);
	v.ReadBytes(eight);
	EXPECT_EQ(v.Get<Vector3<float>>().x, 0.0f);
	EXPECT_EQ(v.Get<Vector3<float>>().z, 3.0f);
}

TEST_F(ValueTests, BooleanAndTimerBytesAreNormalised)
{
	ScriptGraphValue flag(typeid(bool));
	// Any single nonzero byte is expected to be stored as 1 (true); two bytes are longer than a
	// bool, so that input is zeroed to false, like the overlong int above.
	const std::vector<std::pair<ScriptGraphBytes, bool>> cases{
		{ Bytes({ 1 }), true }, { Bytes({ 0 }), false }, { Bytes({ 2 }), true }, { Bytes({ 0xFF }), true }, { Bytes({ 1, 1 }), false } };
	for (const auto& [bytes, expected] : cases)
	{
		flag.ReadBytes(bytes);
		// Read the stored byte itself: anything but 0 or 1 would be an invalid bool.
		std::uint8_t stored = 0;
		std::memcpy(&stored, flag.GetData(), 1);
		EXPECT_EQ(stored, expected ? 1 : 0);
	}

	ScriptGraphValue timer(typeid(ScriptTimer));
	// A 16-byte timer image: byte 0 sets myStart, bytes 8 to 11 set myStored, and byte 12 sets
	// myActive, whose 7 must be stored as 1, so the bool inside the struct is normalised as well.
	ScriptGraphBytes image(16, 0);
	image[0] = 0x10;
	std::memcpy(image.data() + 8, "\x00\x00\xC0\x3F", 4);
	image[12] = 7;
	timer.ReadBytes(image);
	EXPECT_EQ(timer.Get<ScriptTimer>().myStart, 0x10);
	EXPECT_EQ(timer.Get<ScriptTimer>().myStored, 1.5f);
	std::uint8_t active = 0;
	std::memcpy(&active, &timer.Get<ScriptTimer>().myActive, 1);
	EXPECT_EQ(active, 1);
}

TEST_F(ValueTests, StringAndListEncodings)
{
	ScriptGraphValue text(typeid(std::string));
	text.ReadBytes(Text("abc"));
	EXPECT_EQ(text.Get<std::string>(), "abc");
	// Empty input clears a string, unlike the raw types above, where empty input leaves the value
	// unchanged.
	text.ReadBytes({});
	EXPECT_EQ(text.Get<std::string>(), "");

	ScriptGraphValue points(typeid(ScriptGraphVector3List));
	// Each Vector3 takes 12 bytes and the count is the size divided by 12, rounded down: 24 and 25
	// give 2, 12 gives 1, and 11 and 0 give 0, so a trailing partial record is dropped.
	for (const auto& [size, count] : std::vector<std::pair<std::size_t, std::size_t>>{ { 24, 2 }, { 12, 1 }, { 11, 0 }, { 25, 2 }, { 0, 0 } })
	{
		points.ReadBytes(ScriptGraphBytes(size, 0));
		EXPECT_EQ(points.Get<ScriptGraphVector3List>().size(), count) << size;
	}

	ScriptGraphValue list(typeid(ScriptGraphStringList));
	// Each string record is an eight-byte length followed by that many bytes: the first record's
	// length of 3 covers "abc", and the zero length after it gives the empty second string.
	ScriptGraphBytes encoded = Bytes({ 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0 });
	list.ReadBytes(encoded);
	EXPECT_EQ(list.Get<ScriptGraphStringList>(), (ScriptGraphStringList{ "abc", "" }));

	// Round trips.
	ScriptGraphStringList strings{ "one", "", std::string("z\0z", 3) };
	ScriptGraphBytes bytes;
	SerializeStringList(&strings, bytes);
	ScriptGraphStringList decoded;
	DeserializeStringList(bytes, &decoded);
	EXPECT_EQ(decoded, strings);
	ScriptGraphVector3List vectors{ { 1, 2, 3 }, { -4, 5.5f, 6 } };
	// bytes is reused from the string round trip; getting exactly two vectors back relies on the
	// earlier string bytes not being left in the buffer.
	SerializeVector3List(&vectors, bytes);
	ScriptGraphVector3List decodedVectors;
	DeserializeVector3List(bytes, &decodedVectors);
	ASSERT_EQ(decodedVectors.size(), 2u);
	EXPECT_EQ(decodedVectors[1].y, 5.5f);
}

TEST_F(ValueTests, StringListRecordsRunningPastTheEndAreBounded)
{
	ScriptGraphStringList list;
	// A length field of 2^63 followed by two bytes: the text keeps what is there.
	DeserializeStringList(Bytes({ 0, 0, 0, 0, 0, 0, 0, 0x80, 'h', 'i' }), &list);
	// The oversized length is clamped to the two bytes that remain, so the read never goes past
	// the buffer.
	EXPECT_EQ(list, (ScriptGraphStringList{ "hi" }));
	// A length field cut short ends the list.
	DeserializeStringList(Bytes({ 1, 0, 0, 0, 0, 0, 0, 0, 'x', 5, 0, 0 }), &list);
	// After "x" only four bytes remain, too few for an eight-byte length, so decoding stops with
	// one string.
	EXPECT_EQ(list, (ScriptGraphStringList{ "x" }));
}

TEST_F(ValueTests, BuiltInTypesAreRegisteredWithTheirNamesAndColours)
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	// Colours are 0–255 channel values; the types expected to have all-zero colours are checked
	// too, so giving any of them a colour would fail this test.
	const std::vector<std::pair<std::string, std::array<float, 4>>> types{
		{ "Float", { 156, 246, 60, 255 } }, { "Integer", { 0, 246, 140, 255 } }, { "Boolean", { 255, 48, 0, 255 } },
		{ "String", { 250, 0, 208, 255 } }, { "Vector2f", { 255, 174, 29, 255 } }, { "Vector2I", { 0, 0, 0, 0 } },
		{ "Vector3f", { 255, 204, 39, 255 } }, { "Vector3i", { 0, 0, 0, 0 } }, { "Vector4f", { 0, 0, 0, 0 } },
		{ "Vector4i", { 0, 0, 0, 0 } }, { "Timer", { 255, 244, 49, 255 } }, { "ListVector3f", { 255, 204, 39, 255 } },
		{ "ListString", { 250, 0, 208, 255 } } };
	for (const auto& [name, colour] : types)
	{
		const ScriptGraphTypeEntry* entry = registry.FindTypeByName(name);
		ASSERT_NE(entry, nullptr) << name;
		// Each listed type must register a copy function.
		EXPECT_NE(entry->myCopy, nullptr) << name;
		const ScriptGraphTypeDisplay* display = registry.FindDisplayByName(name);
		ASSERT_NE(display, nullptr) << name;
		EXPECT_EQ(display->myColour, colour) << name;
		// None of these built-in types may be marked internal.
		EXPECT_EQ(display->myInternal, 0) << name;
	}
	EXPECT_EQ(registry.GetTypeEntry(typeid(float)).myName, "Float");
	// Name lookup is case-sensitive: "float" does not find "Float".
	EXPECT_EQ(registry.FindTypeByName("float"), nullptr);
	// The registered name for Vector2<int> is "Vector2I", with a capital I, while the other
	// integer vectors use a lower-case i.
	EXPECT_EQ(registry.GetTypeEntry(typeid(CommonUtilities::Vector2<int>)).myName, "Vector2I");
}

TEST_F(ValueTests, FloatTextIsShortestRoundTrip)
{
	const std::vector<std::pair<float, std::string>> cases{
		{ 1.0f, "1" }, { 0.1f, "0.1" }, { -2.5f, "-2.5" }, { 10000.0f, "10000" }, { 100000.0f, "1e+05" }, { 1.5e-7f, "1.5e-07" } };
	for (const auto& [value, text] : cases)
		EXPECT_EQ(ScriptGraphFloatToText(value), text) << value;
}

TEST_F(ValueTests, ArgumentsKeepTheirFirstTypeAndMergeCopies)
{
	ScriptGraphArguments arguments;
	arguments.Set("Delta Time", 0.5f);
	arguments.Set("Delta Time", 7); // another type: ignored
	ASSERT_NE(arguments.Find("Delta Time"), nullptr);
	EXPECT_EQ(arguments.Find("Delta Time")->Get<float>(), 0.5f);
	// A name that was never set gives null, not a default value.
	EXPECT_EQ(arguments.Find("Missing"), nullptr);

	ScriptGraphArguments merged;
	// Merge copies the values: a later Set on the source doesn't reach merged, and merging again
	// overwrites the existing entry, giving 0.25.
	merged.Merge(arguments);
	arguments.Set("Delta Time", 0.25f);
	EXPECT_EQ(merged.Find("Delta Time")->Get<float>(), 0.5f);
	merged.Merge(arguments);
	EXPECT_EQ(merged.Find("Delta Time")->Get<float>(), 0.25f);
}

TEST_F(ValueTests, ActorAndLayerBytesNeverCarryPointers)
{
	ScriptGraphValue actor(typeid(Korvel::Actor));
	EXPECT_EQ(actor.GetTypeName(), "Actor");
	// A default Actor value compares equal to Actor().
	EXPECT_EQ(actor.Get<Korvel::Actor>(), Korvel::Actor());

	ScriptGraphBytes image = Bytes({ 7, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x00 });
	// The test expects only the first four bytes to become the id (7) and the scene pointer to
	// stay null, whatever the other twelve bytes hold.
	actor.ReadBytes(image);
	EXPECT_EQ(actor.Get<Korvel::Actor>().GetID(), 7u);
	EXPECT_EQ(actor.Get<Korvel::Actor>().GetScene(), nullptr);
	// An id with all bits set is expected to give the same result as a default Actor.
	actor.ReadBytes(Bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
	EXPECT_EQ(actor.Get<Korvel::Actor>(), Korvel::Actor());
	// 17 bytes, one more than the 16-byte image above, is expected to give id 0, following the
	// same overlong rule as the raw types.
	actor.ReadBytes(ScriptGraphBytes(17, 1));
	EXPECT_EQ(actor.Get<Korvel::Actor>().GetID(), 0u);

	ScriptGraphValue layer(typeid(Korvel::Layer*));
	EXPECT_EQ(layer.GetTypeName(), "Layer");
	// Eight bytes that could form a pointer are not used, so the layer stays null.
	layer.ReadBytes(Bytes({ 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x00 }));
	EXPECT_EQ(layer.Get<Korvel::Layer*>(), nullptr);

	// Engine code hands actors to graphs through arguments.
	ScriptGraphArguments arguments;
	arguments.Set("Self", Korvel::Actor(3, nullptr));
	EXPECT_EQ(arguments.Find("Self")->Get<Korvel::Actor>().GetID(), 3u);
}
