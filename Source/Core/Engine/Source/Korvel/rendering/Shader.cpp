/*
 * Maps shader stages to compiler profiles and asset-name suffixes, and turns HLSL source into a
 * Shader. CompileShaderFromFile reads the file and passes its text to CompileShaderSource.
 * CompileShaderSource picks the stage's profile and compiles with the asset root's include
 * folders. TakeCompileResult then either moves the bytecode into the Shader or reports a load
 * fault naming the first error line. On failure the Shader's fields are left untouched.
 */
#include "Korvel/rendering/Shader.h"

#include "Korvel/rendering/ShaderIncludeHandler.h"
#include "Korvel/rendering/ShaderTextCompile.h"

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/LoadFault.h>

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Korvel
{
	std::optional<std::string_view> GetShaderProfile(ShaderStage aStage)
	{
		switch (aStage)
		{
		case ShaderStage::Pixel: return "ps_5_0";
		case ShaderStage::Vertex: return "vs_5_0";
		case ShaderStage::Geometry: return "gs_5_0";
		default: return std::nullopt;
		}
	}

	ShaderStage GetShaderStageFromName(std::string_view aName)
	{
		// A name shorter than three characters has no suffix to read, and the check also keeps the
		// substr below in range.
		if (aName.size() < 3)
		{
			return ShaderStage::None;
		}
		const std::string_view suffix = aName.substr(aName.size() - 3);
		if (suffix == "_VS") return ShaderStage::Vertex;
		if (suffix == "_PS") return ShaderStage::Pixel;
		if (suffix == "_GS") return ShaderStage::Geometry;
		if (suffix == "_CS") return ShaderStage::Compute;
		return ShaderStage::None;
	}

	namespace
	{
		// The compiler's first error line (its first line when none says
		// "error"): what a reload's one line tells of a shader it refuses.
		std::string_view FirstCompileError(std::string_view aMessages)
		{
			std::string_view first;
			// Splits the text on '\n'; the last line needs no newline because find's npos is
			// clamped to the size. Example: "warning X\nfile(3): error X" returns the second line.
			for (std::size_t start = 0; start < aMessages.size();)
			{
				const std::size_t end = std::min(aMessages.find('\n', start), aMessages.size());
				std::string_view line = aMessages.substr(start, end - start);
				if (!line.empty() && line.back() == '\r')
				{
					line.remove_suffix(1);
				}
				if (line.find("ERROR") != std::string_view::npos || line.find("error") != std::string_view::npos)
				{
					return line;
				}
				// Only a non-empty line can become the fallback, since an empty one leaves first
				// empty.
				if (first.empty())
				{
					first = line;
				}
				start = end + 1;
			}
			// Text with no non-empty line at all yields "no message".
			return first.empty() ? std::string_view("no message") : first;
		}
	}

	bool CompileShaderSource(std::string_view aName, ShaderStage aStage, std::string_view aSource, std::string_view aPath, Shader& aShader)
	{
		// Compute has no profile: it is recognised by name, never compiled.
		const std::optional<std::string_view> profile = GetShaderProfile(aStage);
		// Compute and None stop here with no fault reported.
		if (!profile)
		{
			return false;
		}
		return TakeCompileResult(aName, aStage, CompileShaderText(*profile, aSource, aPath, ShaderIncludeHandler::GetIncludeFolders(GetAssetRootPath())), aShader);
	}

	bool TakeCompileResult(std::string_view aName, ShaderStage aStage, Platform::ShaderCompiler::CompileResult aResult, Shader& aShader)
	{
		if (!aResult.mySucceeded)
		{
			ReportLoadFault(fmt::format("it does not compile: {}", FirstCompileError(aResult.myMessages)),
				fmt::format("Failed to compile shader {}:\n{}", aName, aResult.myMessages));
			return false;
		}
		// The fields are written only after a successful compile. The bytecode goes into a newly
		// allocated blob, so the old one is never modified.
		aShader.myName = std::string(aName);
		aShader.myBytecode = std::make_shared<const std::vector<uint8_t>>(std::move(aResult.myBytecode));
		aShader.myStage = aStage;
		return true;
	}

	bool CompileShaderFromFile(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader)
	{
		std::string source;
		std::ifstream file{ std::filesystem::path(aPath), std::ios::binary };
		if (file)
		{
			source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
		}
		return CompileShaderSource(aName, aStage, source, aPath, aShader);
	}
}
