#pragma once
// The move-only, type-erased value of pins, variables and arguments. It owns
// one object of a registered type and reaches that type only through its
// registry entry. Small trivially copyable objects are kept inside the value
// itself; larger ones on the heap.
#include <Korvel/scripting/ScriptGraphTrap.h>
#include <Korvel/scripting/ScriptGraphTypeEntry.h>

#include <string_view>
#include <typeinfo>

class ScriptGraphValue
{
public:
	ScriptGraphValue();
	explicit ScriptGraphValue(const std::type_info& aType);
	// A default object of the entry's type, without looking the type up.
	explicit ScriptGraphValue(const ScriptGraphTypeEntry& aEntry);
	// Moves hand the object over; a move assignment exchanges the two
	// objects (and their types).
	ScriptGraphValue(ScriptGraphValue&& aOther) noexcept;
	ScriptGraphValue& operator=(ScriptGraphValue&& aOther) noexcept;
	ScriptGraphValue(const ScriptGraphValue&) = delete;
	ScriptGraphValue& operator=(const ScriptGraphValue&) = delete;
	~ScriptGraphValue();

	// Replaces the object with a default one of the entry's type.
	void Reset(const ScriptGraphTypeEntry& aEntry);
	// Copies the contents into a destination of the same registered type.
	bool CopyTo(ScriptGraphValue& aDestination) const;
	// Replaces the contents from the graph-file encoding of the type.
	void ReadBytes(const ScriptGraphBytes& aBytes);

	template <class T>
	bool Holds() const
	{
		return myEntry != nullptr && *myEntry->myType == typeid(T);
	}

	template <class T>
	T& Get()
	{
		SCRIPT_GRAPH_REQUIRE(Holds<T>(), "ScriptGraphValue::Get with the wrong type");
		return *static_cast<T*>(myData);
	}

	template <class T>
	const T& Get() const
	{
		SCRIPT_GRAPH_REQUIRE(Holds<T>(), "ScriptGraphValue::Get with the wrong type");
		return *static_cast<const T*>(myData);
	}

	void* GetData() const { return myData; }
	const ScriptGraphTypeEntry* GetEntry() const { return myEntry; }
	// Registry name of the type; empty for a moved-from value.
	std::string_view GetTypeName() const;

private:
	bool IsInline() const { return myData == static_cast<const void*>(myInline); }
	void Create(const ScriptGraphTypeEntry& aEntry);
	void Destroy();
	// Takes aOther's object; this value must hold none.
	void TakeFrom(ScriptGraphValue& aOther) noexcept;

	void* myData = nullptr;
	const ScriptGraphTypeEntry* myEntry = nullptr;
	alignas(8) unsigned char myInline[ScriptGraphInlineValueSize];
};
