// The HLSL declaration reader: cbuffers, structs, globals, registers and
// default values from preprocessed shader text.
#include "../FuzzTarget.h"

#include <Platform/Graphics/Compiler/HlslDeclarations.h>

#include <string>

KORVEL_FUZZ_TARGET(HlslDeclarations, .bytesPerInputByte = 64)
{
	using namespace Platform::ShaderCompiler;
	const HlslDeclarations declarations = ParseHlslDeclarations(aInput);
	// scalar, rows and columns are reused across calls, so each call starts from the previous
	// call's values.
	std::string scalar;
	uint32_t rows = 0;
	uint32_t columns = 0;
	// Constant buffers and structs share the same name-to-members shape, so one loop splits every
	// member type of both; globals are split after.
	for (const auto* group : { &declarations.myConstantBuffers, &declarations.myStructs })
	{
		for (const auto& [name, members] : *group)
		{
			for (const HlslDeclaration& member : members)
			{
				(void)SplitHlslTypeName(member.myTypeName, scalar, rows, columns);
			}
		}
	}
	for (const HlslDeclaration& global : declarations.myGlobals)
	{
		(void)SplitHlslTypeName(global.myTypeName, scalar, rows, columns);
	}
}
