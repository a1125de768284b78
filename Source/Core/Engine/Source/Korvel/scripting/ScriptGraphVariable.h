/*
 * Keeps a variable's current value and its default as two values of one registered type. Reset
 * restores the current value by copying the default over it, and GetDefaultValue hands out the
 * default so it can be written.
 */
#pragma once
// One graph variable: its current value, the default from the graph file,
// and its name.
#include <Korvel/scripting/ScriptGraphValue.h>

#include <string>
#include <string_view>
#include <typeinfo>

class ScriptGraphVariable
{
public:
	ScriptGraphVariable(std::string_view aName, const std::type_info& aType);

	const std::string& GetName() const { return myName; }
	// The type is read from the default value, which is built with the same type as the current
	// value.
	const ScriptGraphTypeEntry* GetType() const { return myDefaultValue.GetEntry(); }
	ScriptGraphValue& GetValue() { return myValue; }
	const ScriptGraphValue& GetValue() const { return myValue; }
	ScriptGraphValue& GetDefaultValue() { return myDefaultValue; }
	const ScriptGraphValue& GetDefaultValue() const { return myDefaultValue; }

	// Returns false, and leaves the variable unchanged, when aValue's type differs from the
	// variable's.
	bool SetValue(const ScriptGraphValue& aValue) { return aValue.CopyTo(myValue); }
	void Reset() { myDefaultValue.CopyTo(myValue); }

private:
	ScriptGraphValue myValue;
	ScriptGraphValue myDefaultValue;
	std::string myName;
};
