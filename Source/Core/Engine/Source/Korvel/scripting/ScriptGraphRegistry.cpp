/*
 * Builds the process-wide registry on first use and keeps its indexes. Each registered type is
 * appended to a deque, and maps by type_index, by type_info address and by name hold its position.
 * Display records have their own deque and two maps, and node classes are filed in per-schema
 * sets. The constructor registers only Null; GetScriptGraphRegistry then runs CompleteInit once,
 * for the internal types and nodes.
 */
#include <Korvel/scripting/ScriptGraphRegistry.h>

#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

ScriptGraphRegistry::ScriptGraphRegistry()
{
	// Every default value is a "Null" value, so it comes first.
	RegisterType<std::nullptr_t>("Null", &SerializeRaw<std::nullptr_t>, &DeserializeRaw<std::nullptr_t>);
}

void ScriptGraphRegistry::CompleteInit()
{
	// Registers nullptr_t again under the name Any: try_emplace leaves both type maps at the Null
	// entry, so only a lookup by name finds this one.
	RegisterType<std::nullptr_t>("Any", &SerializeRaw<std::nullptr_t>, &DeserializeRaw<std::nullptr_t>);
	AddTypeDisplay(typeid(std::nullptr_t), "Any", { 32, 32, 32, 255 }, 1);
	RegisterType<ScriptGraphLantentHandle>("Latent Handle", &SerializeRaw<ScriptGraphLantentHandle>, &DeserializeRaw<ScriptGraphLantentHandle>);
	AddTypeDisplay(typeid(ScriptGraphLantentHandle), "Latent Handle", { 0, 64, 245, 255 }, 0);
	RegisterType<ScriptGraphCustomEvent*>("CustomEventPtr", &SerializeRaw<ScriptGraphCustomEvent*>, &DeserializeRaw<ScriptGraphCustomEvent*>);
	AddTypeDisplay(typeid(ScriptGraphCustomEvent*), "CustomEventPtr", { 255, 0, 0, 255 }, 1);
	// Each RegisterNode builds the node's prototype, which calls back into GetScriptGraphRegistry,
	// and files the class under every schema its GetSchemas returns.
	RegisterNode<ScriptGraphCustomEvent>("INTERNAL_CustomEvent");
	RegisterNode<SGNode_GetVariable>("INTERNAL_GenericGetVariable");
	RegisterNode<SGNode_SetVariable>("INTERNAL_GenericSetVariable");
}

ScriptGraphRegistry& GetScriptGraphRegistry()
{
	// Never destroyed: values in other statics may still be destroyed through
	// it at exit, and the prototypes live for the whole process anyway.
	static ScriptGraphRegistry& registry = *new ScriptGraphRegistry();
	if (!registry.myIsCompleted)
	{
		// Set first: prototypes built by CompleteInit call back in here.
		registry.myIsCompleted = true;
		registry.CompleteInit();
	}
	return registry;
}

void ScriptGraphRegistry::AddEntry(ScriptGraphTypeEntry&& aEntry)
{
	const std::size_t position = myEntries.size();
	// The position is the index the entry gets once pushed. try_emplace keeps an earlier position
	// for the same type or name, so a repeat adds an entry that lookups by that key never reach.
	myTypeIndex.try_emplace(std::type_index(*aEntry.myType), position);
	myTypeAddressIndex.try_emplace(aEntry.myType, position);
	myNameIndex.try_emplace(aEntry.myName, position);
	myEntries.push_back(std::move(aEntry));
}

void ScriptGraphRegistry::FileNodeClass(std::type_index aSchema, std::type_index aNodeClass)
{
	// operator[] makes the schema's set on first use; the set ignores a class filed twice.
	mySchemaSets[aSchema].insert(aNodeClass);
}

void ScriptGraphRegistry::AddTypeDisplay(const std::type_info& aType, std::string_view aName, const std::array<float, 4>& aColour, std::uint8_t aInternal)
{
	ScriptGraphTypeDisplay display;
	display.myType = &aType;
	display.myName = std::string(aName);
	display.myColour = aColour;
	display.myInternal = aInternal;
	const std::size_t position = myDisplays.size();
	// The first display of a name or type wins, as in AddEntry.
	myDisplayNameIndex.try_emplace(display.myName, position);
	myDisplayTypeIndex.try_emplace(std::type_index(aType), position);
	myDisplays.push_back(std::move(display));
}

const ScriptGraphTypeEntry* ScriptGraphRegistry::FindTypeEntry(const std::type_info& aType) const
{
	// Values are made on every pin write: try the type object's address
	// before hashing its name.
	if (const auto hit = myTypeAddressIndex.find(&aType); hit != myTypeAddressIndex.end())
		return &myEntries[hit->second];
	const auto it = myTypeIndex.find(std::type_index(aType));
	return it == myTypeIndex.end() ? nullptr : &myEntries[it->second];
}

const ScriptGraphTypeEntry& ScriptGraphRegistry::GetTypeEntry(const std::type_info& aType) const
{
	const ScriptGraphTypeEntry* entry = FindTypeEntry(aType);
	// An unregistered type stops the process through ScriptGraphTrap.
	SCRIPT_GRAPH_REQUIRE(entry != nullptr, "type is not registered in the script graph registry");
	return *entry;
}

void* ScriptGraphRegistry::CreateInstance(const std::type_info& aType) const
{
	// A new object from the entry's myCreate, which the entry's myDestroy deletes.
	return GetTypeEntry(aType).myCreate();
}

void* ScriptGraphRegistry::GetPrototype(const std::type_info& aType) const
{
	// The single object built by myCreate at registration, not a new one.
	return GetTypeEntry(aType).myPrototype;
}

const ScriptGraphRegistry::NodeTypeSet& ScriptGraphRegistry::GetSchemaNodeTypes(const std::type_info& aSchema) const
{
	const auto it = mySchemaSets.find(std::type_index(aSchema));
	SCRIPT_GRAPH_REQUIRE(it != mySchemaSets.end(), "schema is not registered in the script graph registry");
	return it->second;
}

const ScriptGraphTypeEntry* ScriptGraphRegistry::FindTypeByName(std::string_view aName) const
{
	const auto it = myNameIndex.find(aName);
	return it == myNameIndex.end() ? nullptr : &myEntries[it->second];
}

const ScriptGraphTypeDisplay* ScriptGraphRegistry::FindDisplayByName(std::string_view aName) const
{
	const auto it = myDisplayNameIndex.find(aName);
	return it == myDisplayNameIndex.end() ? nullptr : &myDisplays[it->second];
}
