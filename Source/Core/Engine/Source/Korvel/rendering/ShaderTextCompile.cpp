/*
 * Compiles one shader's text through the platform compiler with entry point "main", debug
 * information and warnings as errors, using an include handler built from the shader's folder and
 * aIncludeFolders.
 */
#include "Korvel/rendering/ShaderTextCompile.h"

#include "Korvel/rendering/ShaderIncludeHandler.h"

#include <filesystem>

namespace Korvel
{
	Platform::ShaderCompiler::CompileResult CompileShaderText(std::string_view aProfile, std::string_view aSource, std::string_view aPath,
		std::vector<std::string> aIncludeFolders)
	{
		namespace SC = Platform::ShaderCompiler;
		ShaderIncludeHandler includes(std::filesystem::path(aPath).parent_path().string(), std::move(aIncludeFolders));
		return SC::Compile(aSource, aPath, &includes, "main", aProfile, SC::CompileDebug | SC::CompileWarningsAreErrors);
	}
}
