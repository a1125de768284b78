/*
 * Lookup and merging for the name-to-value map that carries event arguments.
 */
#include <Korvel/scripting/ScriptGraphArguments.h>

ScriptGraphValue* ScriptGraphArguments::Find(std::string_view aName)
{
	const auto it = myValues.find(aName);
	return it == myValues.end() ? nullptr : &it->second;
}

const ScriptGraphValue* ScriptGraphArguments::Find(std::string_view aName) const
{
	const auto it = myValues.find(aName);
	return it == myValues.end() ? nullptr : &it->second;
}

void ScriptGraphArguments::Merge(const ScriptGraphArguments& aSource)
{
	for (const auto& [name, value] : aSource.myValues)
	{
		auto it = myValues.find(name);
		if (it == myValues.end())
			it = myValues.emplace(name, ScriptGraphValue(*value.GetEntry()->myType)).first;
		// Same names always carry the same types; a stray mismatch is skipped.
		value.CopyTo(it->second);
	}
}
