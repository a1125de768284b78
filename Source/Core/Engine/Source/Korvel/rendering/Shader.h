#pragma once
// A compiled shader stage: the asset name, its stage and the compiler's
// bytecode blob that pipeline states and reflection read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

namespace Korvel
{
	// Numbered like the shader types of D3D shader versions.
	enum class ShaderStage : uint8_t
	{
		Pixel = 0,
		Vertex = 1,
		Geometry = 2,
		Compute = 5,
		None = 6,
	};

	class Shader
	{
	public:
		const void* GetBytecode() const { return myBytecode ? myBytecode->data() : nullptr; }
		size_t GetBytecodeSize() const { return myBytecode ? myBytecode->size() : 0; }

		std::string myName;
		ShaderStage myStage = ShaderStage::None;
		// Shared so a pipeline being built keeps the blob it read while a
		// reload replaces the Shader's.
		std::shared_ptr<const std::vector<uint8_t>> myBytecode;
	};

	// "vs_5_0", "ps_5_0", "gs_5_0"; none for Compute and None.
	std::optional<std::string_view> GetShaderProfile(ShaderStage aStage);

	// The stage an asset name asks for by its last three characters ("_VS",
	// "_PS", "_GS", "_CS", case-sensitive); None for any other name.
	ShaderStage GetShaderStageFromName(std::string_view aName);

	// The compile step of GraphicsDevice::CompileShader: compiles aSource (read
	// from aPath, which also names it in messages) with entry point "main",
	// includes searched next to the including file, next to the shader and in
	// the asset root's shared shader folders. On success fills aShader; on
	// failure prints the compiler's text and leaves aShader as it was.
	bool CompileShaderSource(std::string_view aName, ShaderStage aStage, std::string_view aSource, std::string_view aPath, Shader& aShader);

	// The last step of a compile, wherever it ran: fills aShader from a
	// compiled result, or prints the compiler's text and leaves aShader as
	// it was.
	bool TakeCompileResult(std::string_view aName, ShaderStage aStage, Platform::ShaderCompiler::CompileResult aResult, Shader& aShader);

	// Reads the file byte for byte and compiles it (an unreadable file
	// compiles as an empty source, which fails).
	bool CompileShaderFromFile(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader);
}
