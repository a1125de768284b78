#pragma once
// Helpers for driving library nodes on their own: outside a graph a node
// reads its own pins, so a test types and fills them and calls Execute.
#include "../ScriptTestNodes.h"

#include <Korvel/scripting/Nodes/ArithmeticNodes.h>
#include <Korvel/scripting/Nodes/BooleanNodes.h>
#include <Korvel/scripting/Nodes/CastNodes.h>
#include <Korvel/scripting/Nodes/ComparisonNodes.h>
#include <Korvel/scripting/Nodes/ListNodes.h>
#include <Korvel/scripting/Nodes/TrigonometryNodes.h>
#include <Korvel/scripting/SGNode_PrintString.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

using Vec2f = CommonUtilities::Vector2<float>;
using Vec2i = CommonUtilities::Vector2<int>;
using Vec3f = CommonUtilities::Vector3<float>;
using Vec3i = CommonUtilities::Vector3<int>;
using Vec4f = CommonUtilities::Vector4<float>;
using Vec4i = CommonUtilities::Vector4<int>;

inline const std::string NotHandledText = "Failed to set pin data! The type(s) in use is/are not handled! Ask progg to implement | ";
inline const std::string DifferentTypesText = "Can't haldle difrent types of pin data! | ";

// Pure: a bool on its "Value" output; counts its evaluations.
class TestBoolSource : public ScriptGraphNode
{
public:
	TestBoolSource() { AddDataPin("Value", typeid(bool), Out, false); }
	std::string_view GetTitle() const override { return "Bool Source"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override
	{
		++myRuns;
		return Finish();
	}
	int myRuns = 0;
};

// Pure: "Value" is one more on each run, a source that differs from read
// to read.
class TestCountingSource : public ScriptGraphNode
{
public:
	TestCountingSource() { AddDataPin("Value", typeid(float), Out, false); }
	std::string_view GetTitle() const override { return "Counting Source"; }
	std::string_view GetCategory() const override { return "Test"; }
	ScriptGraphNodeResult Execute() override { return SetPinValue("Value", static_cast<float>(++myRuns)) ? Finish() : ScriptGraphNodeResult::Failure(); }
	int myRuns = 0;
};

inline void RegisterNodeLibraryTestNodes()
{
	static const bool registered = [] {
		RegisterScriptTestNodes();
		GetScriptGraphRegistry().RegisterNode<TestBoolSource>("TestBoolSource");
		GetScriptGraphRegistry().RegisterNode<TestCountingSource>("TestCountingSource");
		return true;
	}();
	(void)registered;
}

struct NodeLibraryTest : ::testing::Test
{
	void SetUp() override { RegisterNodeLibraryTestNodes(); }
};

struct NodeDeleter
{
	const ScriptGraphTypeEntry* myEntry = nullptr;
	void operator()(ScriptGraphNode* aNode) const { myEntry->myDestroy(aNode); }
};
using NodePtr = std::unique_ptr<ScriptGraphNode, NodeDeleter>;

// A node made by the factory registered under aName, as the loader makes it.
inline NodePtr Create(std::string_view aName)
{
	const ScriptGraphTypeEntry* entry = GetScriptGraphRegistry().FindTypeByName(aName);
	if (entry == nullptr)
	{
		ADD_FAILURE() << "no node registered as " << aName;
		return NodePtr(nullptr, NodeDeleter{});
	}
	return NodePtr(static_cast<ScriptGraphNode*>(entry->myCreate()), NodeDeleter{ entry });
}

// Gives the pin the type of aValue and stores aValue in it.
template <class T>
void Put(ScriptGraphNode& aNode, std::string_view aPin, const T& aValue)
{
	ScriptGraphPin& pin = aNode.GetPin(aPin);
	pin.SetValueType(typeid(T));
	pin.GetValue().Get<T>() = aValue;
}

inline void Retype(ScriptGraphNode& aNode, std::string_view aPin, const std::type_info& aType)
{
	aNode.GetPin(aPin).SetValueType(aType);
}

template <class T>
const T& Read(const ScriptGraphNode& aNode, std::string_view aPin)
{
	return aNode.GetPin(aPin).GetValue().Get<T>();
}

inline std::uint32_t Bits(float aValue)
{
	return std::bit_cast<std::uint32_t>(aValue);
}

// Runs the node as the interpreter does and answers its error text, empty
// when it finished.
inline std::string RunNode(ScriptGraphNode& aNode)
{
	const ScriptGraphNodeResult result = aNode.DoOperation(0, false);
	if (result.myCode == ScriptGraphNodeResult::Code::Error)
		return std::string(aNode.GetErrorText());
	EXPECT_FALSE(aNode.HasError());
	return {};
}

template <class T>
bool SameBits(const T& aA, const T& aB)
{
	return std::memcmp(&aA, &aB, sizeof(T)) == 0;
}
