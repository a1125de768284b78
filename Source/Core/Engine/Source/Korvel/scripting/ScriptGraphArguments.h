#pragma once
// Named values handed to an event run ("Delta Time", "Self" ...).
#include <Korvel/scripting/ScriptGraphHash.h>
#include <Korvel/scripting/ScriptGraphValue.h>

#include <string_view>

class ScriptGraphArguments
{
public:
	using Map = ScriptGraphStringMap<ScriptGraphValue>;

	ScriptGraphValue* Find(std::string_view aName);
	const ScriptGraphValue* Find(std::string_view aName) const;

	// Adds what this map lacks, typed like the source, then copies every
	// source value in.
	void Merge(const ScriptGraphArguments& aSource);

	// Creates the entry with T's registered type on first use; an entry of
	// another type is left as it is.
	template <class T>
	void Set(std::string_view aName, const T& aValue)
	{
		auto it = myValues.find(aName);
		if (it == myValues.end())
			it = myValues.emplace(std::string(aName), ScriptGraphValue(typeid(T))).first;
		if (it->second.Holds<T>())
			it->second.Get<T>() = aValue;
	}

	std::size_t Size() const { return myValues.size(); }
	Map::const_iterator begin() const { return myValues.begin(); }
	Map::const_iterator end() const { return myValues.end(); }

private:
	Map myValues;
};
