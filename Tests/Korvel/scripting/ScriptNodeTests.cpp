/*
 * Exercises single nodes directly, without running a graph. The cases cover pin and edge ids,
 * dynamic pins, pin lookup by name and by slot, the result helpers, typed writes, error messages,
 * wildcard dispatch and variable binding. The tests call methods such as GetPinData, SetPinData,
 * ExitViaPin, Execute and DoOperation themselves, then check the return values and GetErrorText.
 * TestSlotted adds slot fields so that a lookup through a ScriptGraphPinSlot can be compared with
 * a lookup by name after pins are renamed, removed or added again.
 */
#include "ScriptTestNodes.h"

#include <Korvel/scripting/SGNode_PrintString.h>
#include <Korvel/scripting/ScriptGraphVariableNodes.h>

#include <gtest/gtest.h>

namespace
{
	struct NodeTests : ::testing::Test
	{
		void SetUp() override { RegisterScriptTestNodes(); }
	};

	// Reaches "Value" and "Done" through slots declared before the pins.
	class TestSlotted : public ScriptGraphNode
	{
	public:
		TestSlotted()
		{
			AddDataPin("Value", typeid(float), In, false);
			AddExecPin("Done", Out, false);
		}
		std::string_view GetTitle() const override { return "Slotted"; }
		std::string_view GetCategory() const override { return "Test"; }
		// These initializers run before the constructor body, so no pin exists yet when each slot
		// is declared. The tests show the slots still find the pins afterwards.
		ScriptGraphPinSlot myValue = DeclarePinSlot("Value");
		ScriptGraphPinSlot myDone = DeclarePinSlot("Done");
		// A second slot for the same name must answer exactly as the first one does.
		ScriptGraphPinSlot myValueAgain = DeclarePinSlot("Value");
	};
}

TEST_F(NodeTests, IdsAreConsecutiveAndMovesHandThemOver)
{
	TestDynamicInputs node;
	ScriptGraphPin pin(&node, "p", ScriptGraphPinKind::Exec, In, false);
	ScriptGraphEdge edge;
	// The pin and the edge are built back to back, and the edge's id is one past the pin's. This
	// shows that both draw ids from one shared counter.
	EXPECT_EQ(edge.GetId(), pin.GetId() + 1);
	const std::uint32_t id = pin.GetId();
	ScriptGraphPin moved(std::move(pin));
	EXPECT_EQ(moved.GetId(), id);
	// A move hands the id over and leaves InvalidId in the source.
	EXPECT_EQ(pin.GetId(), NodeGraphObject::InvalidId);
}

TEST_F(NodeTests, DynamicPinsTakeTheirIdAsName)
{
	TestDynamicInputs node;
	// The given name is ignored: the pin is named "Pin_" followed by the id that is returned.
	const std::uint32_t id = node.AddDynamicDataPin("Extra", typeid(float), In);
	EXPECT_FALSE(node.HasPin("Extra"));
	EXPECT_TRUE(node.HasPin("Pin_" + std::to_string(id)));
	// The refusals are an output pin, a name the node already has, and an exec pin.
	EXPECT_FALSE(node.CanAddDynamicPin("New", ScriptGraphPinKind::Data, Out));
	EXPECT_FALSE(node.CanAddDynamicPin("Fixed", ScriptGraphPinKind::Data, In));
	EXPECT_FALSE(node.CanAddDynamicPin("Exec", ScriptGraphPinKind::Exec, In));

	// Removing or renaming an id that no pin has leaves both pins as they were.
	node.RemovePin(0xABCDEF);
	node.RenamePin(0xABCDEF, "Other");
	EXPECT_EQ(node.GetPins().size(), 2u);
	// RemoveDynamicPins drops the added pin and keeps the fixed one.
	node.RemoveDynamicPins();
	EXPECT_EQ(node.GetPins().size(), 1u);
	EXPECT_TRUE(node.HasPin("Fixed"));
}

TEST_F(NodeTests, PinLookUpsTellApartNamesThatShareALengthOrAHead)
{
	// Names alike in length, in their first eight bytes or in all but the
	// last byte; an empty name; a name that is a prefix of another.
	const char* const names[] = { "", "A", "B", "Index", "Indey", "Last Index", "Last Indey", "First Index", "Loop Body", "Loop", "LoopBodyX" };
	// On a node with few pins (walked) and one past the walk's limit (hashed).
	for (const std::size_t extra : { std::size_t(0), std::size_t(20) })
	{
		SCOPED_TRACE(extra);
		TestDynamicInputs node;
		for (const char* name : names)
			node.AddDataPin(name, typeid(int), In, false);
		for (std::size_t i = 0; i < extra; ++i)
			node.AddDataPin("Padding " + std::to_string(i), typeid(int), In, false);
		for (const char* name : names)
		{
			ASSERT_TRUE(node.HasPin(name)) << name;
			EXPECT_EQ(node.GetPin(name).GetName(), name);
			// Lookup by id must return the very same pin object as lookup by name.
			EXPECT_EQ(&node.GetPinById(node.GetPin(name).GetId()), &node.GetPin(name));
		}
		// Each absent name differs from a present one by a changed byte, a missing last byte, a
		// trailing space or an extra byte.
		for (const char* absent : { "C", "Inde", "Index ", "Last Indez", "First Indexx", "Loop Bod" })
			EXPECT_FALSE(node.HasPin(absent)) << absent;

		// A renamed pin answers to its new name only; a removed one to none.
		const std::uint32_t id = node.GetPin("Last Index").GetId();
		// Renaming must drop the old name's entry, while a name that differs from it by one byte
		// stays findable.
		node.RenamePin(id, "Final Index");
		EXPECT_FALSE(node.HasPin("Last Index"));
		EXPECT_EQ(node.GetPin("Final Index").GetId(), id);
		EXPECT_TRUE(node.HasPin("Last Indey"));
		node.RemovePin(node.GetPin("Index").GetId());
		EXPECT_FALSE(node.HasPin("Index"));
		EXPECT_TRUE(node.HasPin("Indey"));
	}
}

TEST_F(NodeTests, PinSlotsAnswerAsTheLookUpByNameDoes)
{
	// After each change to the node's pins, on a node with few pins (walked)
	// and one past the walk's limit (hashed).
	struct Case
	{
		const char* myWhat;
		void (*myChange)(TestSlotted&);
		bool myFound;
	};
	const Case cases[] = {
		{ "as built", [](TestSlotted&) {}, true },
		{ "renamed away", [](TestSlotted& aNode) { aNode.RenamePin(aNode.GetPin("Value").GetId(), "Other"); }, false },
		{ "renamed back", [](TestSlotted& aNode) {
			 aNode.RenamePin(aNode.GetPin("Value").GetId(), "Other");
			 aNode.RenamePin(aNode.GetPin("Other").GetId(), "Value");
		 }, true },
		{ "another pin renamed to it", [](TestSlotted& aNode) {
			 aNode.RemovePin(aNode.GetPin("Value").GetId());
			 aNode.AddDataPin("Spare", typeid(float), In, false);
			 aNode.RenamePin(aNode.GetPin("Spare").GetId(), "Value");
		 }, true },
		{ "removed", [](TestSlotted& aNode) { aNode.RemovePin(aNode.GetPin("Value").GetId()); }, false },
		{ "removed and added again", [](TestSlotted& aNode) {
			 aNode.RemovePin(aNode.GetPin("Value").GetId());
			 aNode.AddDataPin("Value", typeid(float), In, false);
		 }, true },
	};
	for (const std::size_t extra : { std::size_t(0), std::size_t(20) })
	{
		for (const Case& test : cases)
		{
			SCOPED_TRACE(testing::Message() << test.myWhat << ", " << extra << " more pins");
			TestSlotted node;
			for (std::size_t i = 0; i < extra; ++i)
				node.AddDataPin("Padding " + std::to_string(i), typeid(int), In, false);
			test.myChange(node);
			// Both Value slots must resolve exactly as FindPin by name does, including after the
			// pin was replaced by another pin with the same name.
			EXPECT_EQ(node.FindPin(node.myValue), node.FindPin("Value"));
			EXPECT_EQ(node.FindPin(node.myValueAgain), node.FindPin("Value"));
			EXPECT_EQ(node.FindPin(node.myValue) != nullptr, test.myFound);
			// The slot keeps its declared name even when no pin answers to it.
			EXPECT_EQ(node.GetSlotName(node.myValue), "Value");

			// Reads, writes and failures through the slot match those by name.
			node.SetPinValue(node.myValue, 2.5f);
			float bySlot = 0.0f;
			float byName = 0.0f;
			// When the pin is missing, the read fails and bySlot stays 0. The error text left by
			// the slot read must equal the one left by the name read.
			EXPECT_EQ(node.GetPinData(node.myValue, bySlot), test.myFound);
			const std::string slotError(node.GetErrorText());
			EXPECT_EQ(node.GetPinData("Value", byName), test.myFound);
			EXPECT_EQ(slotError, node.GetErrorText());
			EXPECT_EQ(bySlot, byName);
			EXPECT_EQ(bySlot, test.myFound ? 2.5f : 0.0f);
			// Writing a bool into the float pin fails, and the slot and the name must leave the
			// same error text.
			EXPECT_EQ(node.SetPinData(node.myValue, true), false);
			const std::string slotWriteError(node.GetErrorText());
			node.SetPinData("Value", true);
			EXPECT_EQ(slotWriteError, node.GetErrorText());

			// An exit through a slot carries the Done pin's id and also a pointer to the pin
			// itself.
			const ScriptGraphNodeResult exit = node.ExitViaPin(node.myDone, Code::Finished);
			EXPECT_EQ(exit.myPin, node.GetPin("Done").GetId());
			EXPECT_EQ(exit.myExitPin, &node.GetPin("Done"));
		}
	}
	// A slot made without a node names no pin.
	TestSlotted node;
	EXPECT_EQ(node.FindPin(ScriptGraphPinSlot()), nullptr);
	float value = 0.0f;
	EXPECT_FALSE(node.GetPinData(ScriptGraphPinSlot(), value));
}

TEST_F(NodeTests, PureAndScheduledNodesFollowTheirExecPins)
{
	TestAddFloat pure;
	TestRecorder scheduled;
	EXPECT_FALSE(pure.HasExecPins());
	EXPECT_TRUE(scheduled.HasExecPins());
	// Adding an exec input turns HasExecPins true, so whether a node is pure or scheduled follows
	// its pins, not its class.
	pure.AddExecPin("Go", In, false);
	EXPECT_TRUE(pure.HasExecPins());
}

TEST_F(NodeTests, ResultsNameTheirPins)
{
	TestRecorder node;
	const ScriptGraphNodeResult finish = node.Finish();
	EXPECT_EQ(finish.myCode, Code::Finished);
	// Finish names no pin, so its pin is 0.
	EXPECT_EQ(finish.myPin, 0u);
	const ScriptGraphNodeResult exit = node.ExitViaPin("Input", Code::InProgress);
	EXPECT_EQ(exit.myCode, Code::InProgress);
	EXPECT_EQ(exit.myPin, node.GetPin("Input").GetId());
	const ScriptGraphNodeResult fail = node.Fail("broken");
	EXPECT_EQ(fail.myCode, Code::Error);
	EXPECT_EQ(node.GetErrorText(), "broken");
	// DoOperation starts from a clean error state.
	node.DoOperation(0, false);
	EXPECT_FALSE(node.HasError());
}

TEST_F(NodeTests, SetPinValueKeepsThePinsType)
{
	TestLoop node;
	// A float written into the int Index pin is refused, while an int is stored. A name with no
	// pin returns false.
	EXPECT_FALSE(node.SetPinValue("Index", 2.5f));
	EXPECT_TRUE(node.SetPinValue("Index", 4));
	EXPECT_EQ(node.GetPin("Index").GetValue().Get<int>(), 4);
	EXPECT_FALSE(node.SetPinValue("Nope", 1));

	ScriptGraphValue same(typeid(int));
	same.Get<int>() = 9;
	// A ScriptGraphValue is stored only when it holds the pin's own type. The float value is
	// refused and the pin keeps holding an int.
	EXPECT_TRUE(node.SetPinValue("Index", same));
	EXPECT_EQ(node.GetPin("Index").GetValue().Get<int>(), 9);
	ScriptGraphValue other(typeid(float));
	EXPECT_FALSE(node.SetPinValue("Index", other));
	EXPECT_TRUE(node.GetPin("Index").GetValue().Holds<int>());
}

TEST_F(NodeTests, FullFormMessagesNameThePinAndTitle)
{
	struct Case
	{
		const char* myWhat;
		std::function<bool(TestAddFloat&)> myAction;
		const char* myMessage;
	};
	const std::vector<Case> cases{
		{ "missing read", [](TestAddFloat& n) { float v; return n.GetPinData("C", v); }, "Failed to get 'C' pin! That pin does not exist! | Add" },
		{ "wrong type read", [](TestAddFloat& n) { int v; return n.GetPinData("A", v); }, "Failed to get 'A' pin data! | Add" },
		{ "missing write", [](TestAddFloat& n) { return n.SetPinData("C", 1.0f); }, "Failed to set 'C' pin! That pin does not exist! | Add" },
		{ "wrong type write", [](TestAddFloat& n) { return n.SetPinData("Result", 1); }, "Failed to set 'Result' pin data! | Add" },
	};
	for (const Case& c : cases)
	{
		TestAddFloat node;
		EXPECT_FALSE(c.myAction(node)) << c.myWhat;
		EXPECT_TRUE(node.HasError()) << c.myWhat;
		EXPECT_EQ(node.GetErrorText(), c.myMessage) << c.myWhat;
	}

	TestAddFloat node;
	node.SetPinValue("A", 2.0f);
	float a = 0.0f;
	EXPECT_TRUE(node.GetPinData("A", a));
	EXPECT_EQ(a, 2.0f);
}

TEST_F(NodeTests, WildcardDispatchMessages)
{
	TestWildcardAdd node;
	// A and B start as nullptr_t, the default passed to AddWildcardPin. The types match but are
	// neither float nor int, so Execute falls through to the unhandled-type message.
	EXPECT_EQ(node.Execute().myCode, Code::Error);
	EXPECT_EQ(node.GetErrorText(), "Failed to set pin data! The type(s) in use is/are not handled! Ask progg to implement | Wild Add");

	node.GetPin("A").SetValueType(typeid(float));
	node.GetPin("B").SetValueType(typeid(int));
	// float A against int B fails at the type-mismatch check before any addition.
	EXPECT_EQ(node.Execute().myCode, Code::Error);
	EXPECT_EQ(node.GetErrorText(), "Can't haldle difrent types of pin data! | Wild Add");

	node.GetPin("B").SetValueType(typeid(float));
	// With A, B and Result all float, 1.0 + 2.0 is written to Result as 3.0.
	node.GetPin("Result").SetValueType(typeid(float));
	node.SetPinValue("A", 1.0f);
	node.SetPinValue("B", 2.0f);
	EXPECT_EQ(node.Execute().myCode, Code::Finished);
	EXPECT_EQ(node.GetPin("Result").GetValue().Get<float>(), 3.0f);
}

TEST_F(NodeTests, VariableBindingRetypesAndRenamesPins)
{
	ScriptGraphVariable speed("Speed", typeid(float));
	SGNode_SetVariable setter;
	// Binding a float variable named Speed retypes the value pins to float and renames them after
	// the variable. The exec pins keep their names, and VAR-IN no longer answers.
	setter.BindVariable(&speed);
	EXPECT_TRUE(setter.HasPin("Input"));
	EXPECT_TRUE(setter.HasPin("Output"));
	EXPECT_FALSE(setter.HasPin("VAR-IN"));
	ASSERT_TRUE(setter.HasPin("Set Speed"));
	ASSERT_TRUE(setter.HasPin("Get Speed"));
	EXPECT_TRUE(setter.GetPin("Set Speed").GetValue().Holds<float>());
	EXPECT_TRUE(setter.GetPin("Get Speed").GetValue().Holds<float>());

	// An unbound getter writes nothing; an unbound node run by the
	// interpreter fails instead of reaching for a missing variable.
	SGNode_GetVariable getter;
	EXPECT_EQ(getter.Execute().myCode, Code::Finished);
	EXPECT_TRUE(getter.GetPin("VAR-OUT").GetValue().Holds<std::nullptr_t>());
	EXPECT_EQ(getter.DoOperation(0, false).myCode, Code::Error);
}
