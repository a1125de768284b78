#include <Korvel/scripting/ScriptGraphValue.h>

#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <utility>

ScriptGraphValue::ScriptGraphValue()
	: ScriptGraphValue(typeid(std::nullptr_t))
{
}

ScriptGraphValue::ScriptGraphValue(const std::type_info& aType)
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	const ScriptGraphTypeEntry& entry = registry.GetTypeEntry(aType);
	myData = registry.CreateInstance(aType);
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
	GetScriptGraphRegistry().GetTypeEntry(*myEntry->myType).myDestroy(myData);
}

bool ScriptGraphValue::CopyTo(ScriptGraphValue& aDestination) const
{
	if (aDestination.myEntry != myEntry)
		return false;
	const ScriptGraphTypeEntry& entry = GetScriptGraphRegistry().GetTypeEntry(*myEntry->myType);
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
	GetScriptGraphRegistry().GetTypeEntry(*myEntry->myType).myDeserialize(aBytes, myData);
}

std::string_view ScriptGraphValue::GetTypeName() const
{
	return myEntry != nullptr ? std::string_view(myEntry->myName) : std::string_view();
}
