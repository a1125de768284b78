#pragma once
// The process-wide table of pin data types and node classes.
#include <Korvel/scripting/ScriptGraphHash.h>
#include <Korvel/scripting/ScriptGraphTrap.h>
#include <Korvel/scripting/ScriptGraphTypeEntry.h>

#include <cstddef>
#include <deque>
#include <new>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

// Tag under which every node class is filed; the loader only creates classes
// of this schema.
class ScriptGraphSchema
{
};

class ScriptGraphRegistry
{
public:
	using NodeTypeSet = std::unordered_set<std::type_index>;

	ScriptGraphRegistry(const ScriptGraphRegistry&) = delete;
	ScriptGraphRegistry& operator=(const ScriptGraphRegistry&) = delete;

	template <class T>
	void RegisterType(std::string_view aName, ScriptGraphSerializeFn aSerialize, ScriptGraphDeserializeFn aDeserialize)
	{
		ScriptGraphTypeEntry entry;
		entry.myName = std::string(aName);
		entry.myType = &typeid(T);
		entry.mySize = sizeof(T);
		entry.myAlignment = alignof(T);
		entry.myCreate = []() -> void* { return new T(); };
		entry.myDestroy = [](void* aObject) { delete static_cast<T*>(aObject); };
		// Node classes cannot be copied; pin data types always can.
		if constexpr (std::is_copy_assignable_v<T>)
			entry.myCopy = [](const void* aSource, void* aDestination) { *static_cast<T*>(aDestination) = *static_cast<const T*>(aSource); };
		if constexpr (std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T> && sizeof(T) <= ScriptGraphInlineValueSize && alignof(T) <= 8)
			entry.myConstructAt = [](void* aStorage) { new (aStorage) T(); };
		entry.mySerialize = aSerialize;
		entry.myDeserialize = aDeserialize;
		entry.myPrototype = entry.myCreate();
		AddEntry(std::move(entry));
	}

	template <class T>
	void RegisterNode(std::string_view aName)
	{
		RegisterType<T>(aName, &SerializeRaw<T>, &DeserializeRaw<T>);
		GetPrototype(typeid(T)); // strict: the class must now be known
		for (const std::type_index& schema : T::GetSchemas())
			FileNodeClass(schema, typeid(T));
	}

	void AddTypeDisplay(const std::type_info& aType, std::string_view aName, const std::array<float, 4>& aColour, std::uint8_t aInternal);

	// Strict lookups: an unregistered type is a programming error.
	const ScriptGraphTypeEntry& GetTypeEntry(const std::type_info& aType) const;
	void* CreateInstance(const std::type_info& aType) const;
	void* GetPrototype(const std::type_info& aType) const;
	const NodeTypeSet& GetSchemaNodeTypes(const std::type_info& aSchema) const;

	// Lookups that answer null for what is not registered.
	const ScriptGraphTypeEntry* FindTypeByName(std::string_view aName) const;
	const ScriptGraphTypeEntry* FindTypeEntry(const std::type_info& aType) const;
	const ScriptGraphTypeDisplay* FindDisplayByName(std::string_view aName) const;

	std::size_t GetEntryCount() const { return myEntries.size(); }
	const ScriptGraphTypeEntry& GetEntryAt(std::size_t aIndex) const { return myEntries[aIndex]; }

private:
	friend ScriptGraphRegistry& GetScriptGraphRegistry();

	ScriptGraphRegistry();
	~ScriptGraphRegistry() = default;

	void AddEntry(ScriptGraphTypeEntry&& aEntry);
	void FileNodeClass(std::type_index aSchema, std::type_index aNodeClass);
	void CompleteInit();

	// deque: entries must never move, values keep pointers to them.
	std::deque<ScriptGraphTypeEntry> myEntries;
	std::unordered_map<std::type_index, std::size_t> myTypeIndex;
	std::unordered_map<const std::type_info*, std::size_t> myTypeAddressIndex;
	ScriptGraphStringMap<std::size_t> myNameIndex;
	std::deque<ScriptGraphTypeDisplay> myDisplays;
	std::unordered_map<std::type_index, std::size_t> myDisplayTypeIndex;
	ScriptGraphStringMap<std::size_t> myDisplayNameIndex;
	std::unordered_map<std::type_index, NodeTypeSet> mySchemaSets;
	bool myIsCompleted = false;
};

ScriptGraphRegistry& GetScriptGraphRegistry();
