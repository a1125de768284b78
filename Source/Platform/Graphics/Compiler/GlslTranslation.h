#pragma once
// SPIR-V (from glslang) to GLSL 450 with SPIRV-Cross, and the reflection the
// device and the renderer read in D3D's terms: registers, cbuffer layouts
// with their defaults, texture and sampler units, vertex inputs, and varying
// locations that separately compiled stages agree on.
#include "HlslDeclarations.h"
#include "ShaderBytecode.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform::ShaderCompiler
{
	// Position of each global resource and cbuffer among the shader's
	// declarations (glslang keeps its linker objects in declaration order;
	// SPIR-V lists variables in the order the code first uses them).
	using DeclarationOrder = std::unordered_map<std::string, uint32_t>;

	// False with the reason when GLSL cannot express the module.
	bool Translate(std::vector<uint32_t> aSpirv, Stage aStage, const HlslDeclarations& aDecls, const DeclarationOrder& aOrder,
		CompiledShader& outShader, std::string& outError);
}
