// Runs in a process of its own: what the registry holds before anything but
// its own completion has been registered.
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/ScriptGraphValue.h>

#include <gtest/gtest.h>

TEST(ScriptRegistryStart, HoldsOnlyTheInternalEntriesThenTheBuiltins)
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	const std::vector<std::string> internalNames{ "Null", "Any", "Latent Handle", "CustomEventPtr",
		"INTERNAL_CustomEvent", "INTERNAL_GenericGetVariable", "INTERNAL_GenericSetVariable" };
	ASSERT_EQ(registry.GetEntryCount(), internalNames.size());
	for (std::size_t i = 0; i < internalNames.size(); ++i)
	{
		EXPECT_EQ(registry.GetEntryAt(i).myName, internalNames[i]);
		EXPECT_EQ(registry.FindTypeByName(internalNames[i]), &registry.GetEntryAt(i));
	}
	EXPECT_EQ(registry.FindTypeByName("Float"), nullptr);
	// "Null" has no display record; the null type's display is that of "Any".
	EXPECT_EQ(registry.FindDisplayByName("Null"), nullptr);
	ASSERT_NE(registry.FindDisplayByName("Any"), nullptr);
	EXPECT_EQ(registry.FindDisplayByName("Any")->myInternal, 1);

	RegisterScriptGraphBuiltins();
	EXPECT_EQ(registry.GetEntryAt(internalNames.size()).myName, "Float");
	// The class registered twice is found by type under its first name.
	EXPECT_EQ(registry.GetTypeEntry(typeid(ScriptGraphCustomEvent)).myName, "INTERNAL_CustomEvent");
	const ScriptGraphTypeEntry* second = registry.FindTypeByName("CustomEventNode");
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(*second->myType, typeid(ScriptGraphCustomEvent));
	EXPECT_NE(second->myPrototype, registry.GetTypeEntry(typeid(ScriptGraphCustomEvent)).myPrototype);
	for (const char* name : { "CustomEventNode", "TestEventNode", "PrintString" })
	{
		const ScriptGraphTypeEntry* entry = registry.FindTypeByName(name);
		ASSERT_NE(entry, nullptr) << name;
		EXPECT_EQ(entry->myCopy, nullptr) << name;
		EXPECT_EQ(registry.GetSchemaNodeTypes(typeid(ScriptGraphSchema)).count(*entry->myType), 1u) << name;
	}
}
