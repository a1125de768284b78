// The shader compiler as the engine runs it: HLSL text through the
// declaration reader, the text rewrites, glslang, the SPIR-V patches and the
// translation to GLSL with its reflection (cbuffer defaults packed from the
// source). Every input is compiled as each stage the engine compiles.
#include "../FuzzTarget.h"

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

namespace
{
	constexpr const char* theProfiles[] = { "ps_5_0", "vs_5_0", "gs_5_0" };

	void CompileAsEveryStage(std::string_view aSource)
	{
		using namespace Platform::ShaderCompiler;
		for (const char* profile : theProfiles)
		{
			(void)Compile(aSource, "fuzz.hlsl", nullptr, "main", profile, CompileDebug | CompileWarningsAreErrors);
		}
	}

	// glslang's first compile builds its built-in symbol tables once for the
	// process: not the input's doing.
	void WarmUp() { CompileAsEveryStage("float4 main() : SV_Target { return 0; }"); }
}

KORVEL_FUZZ_TARGET(ShaderCompile, .bytesPerInputByte = 64, .baseBytes = 4 << 20, .setup = &WarmUp)
{
	CompileAsEveryStage(aInput);
}
