/*
 * A node with one exec input, one exec output and a string data input. Execute writes the resolved
 * string and a newline to standard output, then continues through "Output".
 */
#include <Korvel/scripting/SGNode_PrintString.h>

#include <cstdio>
#include <string>

SGNode_PrintString::SGNode_PrintString()
{
	AddExecPin("Input", ScriptGraphPinDirection::Input, false);
	AddExecPin("Output", ScriptGraphPinDirection::Output, false);
	AddDataPin("String", typeid(std::string), ScriptGraphPinDirection::Input, false);
}

ScriptGraphNodeResult SGNode_PrintString::Execute()
{
	const ScriptGraphPin* source = ResolvePin("String");
	// Fails when the pin does not resolve or holds a type other than std::string, and nothing is
	// written then.
	if (source == nullptr || !source->GetValue().Holds<std::string>())
	{
		SetError("Failed to read pin value!");
		return Fail("Could not read input!");
	}
	const std::string& text = source->GetValue().Get<std::string>();
	// Writing by size also copies embedded null characters, and the flush makes the line appear at
	// once.
	std::fwrite(text.data(), 1, text.size(), stdout);
	std::fputc('\n', stdout);
	std::fflush(stdout);
	return ExitViaPin("Output", ScriptGraphNodeResult::Code::Finished);
}
