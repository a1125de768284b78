#pragma once
// One compile of an engine shader's HLSL text, run the same way in the game
// and in the separate compile program: entry point "main", debug
// information, warnings as errors; includes next to the including file, next
// to the shader (aPath's folder), then in aIncludeFolders.
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <string>
#include <string_view>
#include <vector>

namespace Korvel
{
	Platform::ShaderCompiler::CompileResult CompileShaderText(std::string_view aProfile, std::string_view aSource, std::string_view aPath,
		std::vector<std::string> aIncludeFolders);
}
