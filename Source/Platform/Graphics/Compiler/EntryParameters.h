#pragma once
// The parameters of a shader's entry function and the semantics of a struct,
// read from preprocessed HLSL text before glslang reads it: glslang's HLSL
// front end crashes on some entry inputs (see GeometryClipDistances.h), so
// those are rewritten or refused first.
#include "ShaderBytecode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::ShaderCompiler
{
	// A semantic as written, and where it starts in the text read.
	struct SemanticAt
	{
		std::string_view myText;
		size_t myOffset = 0;
	};

	struct EntryParameter
	{
		std::string_view myType; // "GSIn", "float4", "TriangleStream"
		std::string_view myName;
		bool myOutput = false;   // out or inout
		bool myArray = false;
		std::optional<SemanticAt> mySemantic; // the parameter's own, not its members'
	};

	// The parameters of the first function named aEntry outside any braces;
	// empty when there is none.
	std::vector<EntryParameter> ReadEntryParameters(std::string_view aText, std::string_view aEntry);

	// The semantics of the members of the first struct named aName with a
	// body; nothing when no such struct is declared.
	std::optional<std::vector<SemanticAt>> ReadStructSemantics(std::string_view aText, std::string_view aName);

	// Why glslang cannot take the entry's inputs for the stage (it crashes on
	// them), in one line naming the parameter; empty when it can.
	std::string RefuseUnreadableEntryInputs(std::string_view aText, std::string_view aEntry, Stage aStage);
}
