#include <Korvel/scripting/ScriptGraphValue.h>

#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <utility>

ScriptGraphValue::ScriptGraphValue()
	: ScriptGraphValue(typeid(std::nullptr_t))
{
}

ScriptGraphValue::ScriptGraphValue(const std::type_info& aType)
{
	// Entries never move once registered, so the value keeps its entry and
	// never looks its type up again.
	const ScriptGraphTypeEntry& entry = GetScriptGraphRegistry().GetTypeEntry(aType);
	myData = entry.myCreate();
	myEntry = &entry;
}

ScriptGraphValue::ScriptGraphValue(ScriptGraphValue&& aOther) noexcept
	: myData(std::exchange(aOther.myData, nullptr))
	, myEntry(std::exchange(aOther.myEntry, nullptr))
{
}

ScriptGraphValue& ScriptGraphValue::operator=(ScriptGraphValue&& aOther) noexcept
{
	std::swap(myData, aOther.myData);
	std::swap(myEntry, aOther.myEntry);
	return *this;
}

ScriptGraphValue::~ScriptGraphValue()
{
	if (myData == nullptr)
		return;
	myEntry->myDestroy(myData);
}

bool ScriptGraphValue::CopyTo(ScriptGraphValue& aDestination) const
{
	if (aDestination.myEntry != myEntry)
		return false;
	const ScriptGraphTypeEntry& entry = *myEntry;
	SCRIPT_GRAPH_REQUIRE(entry.myCopy != nullptr, "ScriptGraphValue::CopyTo on a type without copy");
	if (aDestination.myData != myData)
		entry.myCopy(myData, aDestination.myData);
	return true;
}

void ScriptGraphValue::ReadBytes(const ScriptGraphBytes& aBytes)
{
	SCRIPT_GRAPH_REQUIRE(myEntry != nullptr, "ScriptGraphValue::ReadBytes on a moved-from value");
	if (*myEntry->myType == typeid(std::nullptr_t))
		return;
	myEntry->myDeserialize(aBytes, myData);
}

std::string_view ScriptGraphValue::GetTypeName() const
{
	return myEntry != nullptr ? std::string_view(myEntry->myName) : std::string_view();
}
