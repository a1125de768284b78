/*
 * Registers the built-in types and node classes with the global script graph registry. Types are
 * registered before nodes. Each node class is stored under a fixed string name, and the classes
 * come from the family headers below plus the event and print nodes.
 */
#include <Korvel/scripting/ScriptGraphBuiltins.h>

#include <Korvel/scripting/SGNode_PrintString.h>
#include <Korvel/scripting/ScriptGraphEventNode.h>
#include <Korvel/scripting/ScriptGraphRegistry.h>
#include <Korvel/scripting/ScriptGraphTypes.h>
// The node library, one header per family.
#include <Korvel/scripting/Nodes/ArithmeticNodes.h>
#include <Korvel/scripting/Nodes/BooleanNodes.h>
#include <Korvel/scripting/Nodes/CastNodes.h>
#include <Korvel/scripting/Nodes/ComparisonNodes.h>
#include <Korvel/scripting/Nodes/FlowControlDelay.h>
#include <Korvel/scripting/Nodes/FlowControlNodes.h>
#include <Korvel/scripting/Nodes/ListNodes.h>
#include <Korvel/scripting/Nodes/TimerNodes.h>
#include <Korvel/scripting/Nodes/TrigonometryNodes.h>

void RegisterScriptGraphBuiltins()
{
	RegisterScriptGraphTypes();
	// RegisterScriptGraphNodes can also be called alone; it leaves type registration to the
	// caller.
	RegisterScriptGraphNodes();
}

// The order is part of the registry's contents (entries are listed in the
// order they were added), so every class keeps its place in this table.
void RegisterScriptGraphNodes()
{
	ScriptGraphRegistry& registry = GetScriptGraphRegistry();
	// The two event classes are registered under names that differ from their class names. From
	// here on, every SGNode_ class is registered as its class name without that prefix, for
	// example SGNode_PrintString as "PrintString", which is separate from its "Print String"
	// title.
	registry.RegisterNode<ScriptGraphCustomEvent>("CustomEventNode");
	registry.RegisterNode<TestEventNode>("TestEventNode");
	registry.RegisterNode<SGNode_PrintString>("PrintString");

	// Casts between strings, integers, floats, vectors and angle units.
	registry.RegisterNode<SGNode_CastsToString>("CastsToString");
	registry.RegisterNode<SGNode_CastsToInteger>("CastsToInteger");
	registry.RegisterNode<SGNode_CastsToFloat>("CastsToFloat");
	registry.RegisterNode<SGNode_CastsMakeVectorF>("CastsMakeVectorF");
	registry.RegisterNode<SGNode_CastsBreakVectorF>("CastsBreakVectorF");
	registry.RegisterNode<SGNode_CastsDegToRad>("CastsDegToRad");
	registry.RegisterNode<SGNode_CastsRadToDeg>("CastsRadToDeg");

	// Timer control and queries.
	registry.RegisterNode<SGNode_TimerStartTimer>("TimerStartTimer");
	registry.RegisterNode<SGNode_TimerStopTimer>("TimerStopTimer");
	registry.RegisterNode<SGNode_TimerResetTimer>("TimerResetTimer");
	registry.RegisterNode<SGNode_TimerRestartTimer>("TimerRestartTimer");
	registry.RegisterNode<SGNode_TimerGetTimerTime>("TimerGetTimerTime");
	registry.RegisterNode<SGNode_TimerSetTimerTime>("TimerSetTimerTime");
	registry.RegisterNode<SGNode_TimerIsTimerActive>("TimerIsTimerActive");

	// List editing and queries.
	registry.RegisterNode<SGNode_ListInsertAt>("ListInsertAt");
	registry.RegisterNode<SGNode_ListInsertLast>("ListInsertLast");
	registry.RegisterNode<SGNode_ListRemoveLast>("ListRemoveLast");
	registry.RegisterNode<SGNode_ListRemoveAt>("ListRemoveAt");
	registry.RegisterNode<SGNode_ListValueAt>("ListValueAt");
	registry.RegisterNode<SGNode_ListCount>("ListCount");
	registry.RegisterNode<SGNode_ListLastIndex>("ListLastIndex");

	// Boolean logic, NOT being the only one-input entry.
	registry.RegisterNode<SGNode_BooleanAND>("BooleanAND");
	registry.RegisterNode<SGNode_BooleanOR>("BooleanOR");
	registry.RegisterNode<SGNode_BooleanXOR>("BooleanXOR");
	registry.RegisterNode<SGNode_BooleanNAND>("BooleanNAND");
	registry.RegisterNode<SGNode_BooleanNOR>("BooleanNOR");
	registry.RegisterNode<SGNode_BooleanXNOR>("BooleanXNOR");
	registry.RegisterNode<SGNode_BooleanNOT>("BooleanNOT");

	// Flow control, including the delay and the handle cancel node that go with latent handles.
	registry.RegisterNode<SGNode_FlowBranch>("FlowBranch");
	registry.RegisterNode<SGNode_FlowCancelHandle>("FlowCancelHandle");
	registry.RegisterNode<SGNode_FlowDelay>("FlowDelay");
	registry.RegisterNode<SGNode_FlowFor>("FlowFor");
	registry.RegisterNode<SGNode_FlowWhile>("FlowWhile");

	// The six comparisons.
	registry.RegisterNode<SGNode_MathComparisonsLess>("MathComparisonsLess");
	registry.RegisterNode<SGNode_MathComparisonsMore>("MathComparisonsMore");
	registry.RegisterNode<SGNode_MathComparisonsEqual>("MathComparisonsEqual");
	registry.RegisterNode<SGNode_MathComparisonsLessOrEqual>("MathComparisonsLessOrEqual");
	registry.RegisterNode<SGNode_MathComparisonsMoreOrEqual>("MathComparisonsMoreOrEqual");
	registry.RegisterNode<SGNode_MathComparisonsNotEqual>("MathComparisonsNotEqual");

	registry.RegisterNode<SGNode_MathPI>("MathPI");
	registry.RegisterNode<SGNode_MathAdd>("MathAdd");
	registry.RegisterNode<SGNode_MathSubtract>("MathSubtract");
	registry.RegisterNode<SGNode_MathMultiply>("MathMultiply");
	registry.RegisterNode<SGNode_MathDivide>("MathDivide");
	registry.RegisterNode<SGNode_MathPow>("MathPow");
	registry.RegisterNode<SGNode_MathSquare>("MathSquare");
	registry.RegisterNode<SGNode_MathCube>("MathCube");
	registry.RegisterNode<SGNode_MathLerp>("MathLerp");
	registry.RegisterNode<SGNode_MathMin>("MathMin");
	registry.RegisterNode<SGNode_MathMax>("MathMax");
	registry.RegisterNode<SGNode_MathAbs>("MathAbs");
	// The six classes generated in TrigonometryNodes.h, in the order that header declares them.
	registry.RegisterNode<SGNode_MathCos>("MathCos");
	registry.RegisterNode<SGNode_MathSin>("MathSin");
	registry.RegisterNode<SGNode_MathAtan2>("MathAtan2");
	registry.RegisterNode<SGNode_MathCosD>("MathCosD");
	registry.RegisterNode<SGNode_MathSinD>("MathSinD");
	registry.RegisterNode<SGNode_MathAtan2D>("MathAtan2D");
	// A class appended after this line leaves every earlier entry in its place.
	registry.RegisterNode<SGNode_MathDirectionToEuler>("MathDirectionToEuler");
}
