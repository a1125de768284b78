/*
 * Implements the type-erased value. Construction takes a registry entry and builds a default
 * object in one of two places: in the inline buffer when the entry has myConstructAt, otherwise on
 * the heap through myCreate. Moves go through TakeFrom, which leaves the source with no entry and
 * no data. Destroy, CopyTo and ReadBytes each reach the object only through the entry's function
 * pointers, so the value never needs to know the concrete type.
 */
#include <Korvel/scripting/ScriptGraphValue.h>

#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <cstring>
#include <utility>

namespace
{
	const ScriptGraphTypeEntry& NullEntry()
	{
		// Entries never move once registered; the first entry of the type
		// ("Null") is the one every default value has.
		static const ScriptGraphTypeEntry& entry = GetScriptGraphRegistry().GetTypeEntry(typeid(std::nullptr_t));
		return entry;
	}
}

ScriptGraphValue::ScriptGraphValue()
{
	Create(NullEntry());
}

ScriptGraphValue::ScriptGraphValue(const std::type_info& aType)
{
	// Entries never move once registered, so the value keeps its entry and
	// never looks its type up again.
	Create(GetScriptGraphRegistry().GetTypeEntry(aType));
}

ScriptGraphValue::ScriptGraphValue(const ScriptGraphTypeEntry& aEntry)
{
	Create(aEntry);
}

void ScriptGraphValue::Create(const ScriptGraphTypeEntry& aEntry)
{
	myEntry = &aEntry;
	if (aEntry.myConstructAt != nullptr)
	{
		aEntry.myConstructAt(myInline);
		myData = myInline;
	}
	else
	{
		myData = aEntry.myCreate();
	}
}

void ScriptGraphValue::TakeFrom(ScriptGraphValue& aOther) noexcept
{
	// IsInline on aOther still works after its entry is cleared, because it only compares aOther's
	// data pointer with aOther's own buffer.
	myEntry = std::exchange(aOther.myEntry, nullptr);
	if (aOther.IsInline())
	{
		// The inline bytes are copied and myData is repointed at this value's buffer; keeping
		// aOther's pointer would leave it aimed at the other value's storage.
		std::memcpy(myInline, aOther.myInline, sizeof(myInline));
		myData = myInline;
	}
	else
	{
		myData = aOther.myData;
	}
	aOther.myData = nullptr;
}

ScriptGraphValue::ScriptGraphValue(ScriptGraphValue&& aOther) noexcept
{
	TakeFrom(aOther);
}

ScriptGraphValue& ScriptGraphValue::operator=(ScriptGraphValue&& aOther) noexcept
{
	if (this == &aOther)
		return *this;
	// This value's object is parked in a temporary, aOther's object is taken, and the parked one
	// goes to aOther. The temporary is then empty and destroys nothing, so the two objects swap
	// places.
	ScriptGraphValue mine(std::move(*this));
	TakeFrom(aOther);
	aOther.TakeFrom(mine);
	return *this;
}

ScriptGraphValue::~ScriptGraphValue()
{
	Destroy();
}

void ScriptGraphValue::Destroy()
{
	// Inline objects are trivially destructible.
	if (myData != nullptr && !IsInline())
		myEntry->myDestroy(myData);
	myData = nullptr;
	myEntry = nullptr;
}

void ScriptGraphValue::Reset(const ScriptGraphTypeEntry& aEntry)
{
	Destroy();
	Create(aEntry);
}

bool ScriptGraphValue::CopyTo(ScriptGraphValue& aDestination) const
{
	// Types are compared by entry address, since each registered type has one entry. A mismatch
	// returns false and writes nothing.
	if (aDestination.myEntry != myEntry)
		return false;
	const ScriptGraphTypeEntry& entry = *myEntry;
	SCRIPT_GRAPH_REQUIRE(entry.myCopy != nullptr, "ScriptGraphValue::CopyTo on a type without copy");
	// Copying a value onto itself would hand the same object to myCopy as both source and
	// destination, so that case is skipped.
	if (aDestination.myData != myData)
		entry.myCopy(myData, aDestination.myData);
	return true;
}

void ScriptGraphValue::ReadBytes(const ScriptGraphBytes& aBytes)
{
	SCRIPT_GRAPH_REQUIRE(myEntry != nullptr, "ScriptGraphValue::ReadBytes on a moved-from value");
	// The Null type has no encoding, so any bytes are ignored for it.
	if (*myEntry->myType == typeid(std::nullptr_t))
		return;
	myEntry->myDeserialize(aBytes, myData);
}

std::string_view ScriptGraphValue::GetTypeName() const
{
	return myEntry != nullptr ? std::string_view(myEntry->myName) : std::string_view();
}
