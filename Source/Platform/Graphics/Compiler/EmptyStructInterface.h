#pragma once
// An entry input (or output) of an empty struct ("struct PSIn {};"): glslang
// makes it an interface variable of a struct with no members, and GLSL,
// which has no empty structs, gets one int member in its place. The driver
// refuses that as a pixel input (an int that is not flat) and as a vertex
// input (no struct may be one). Such a variable carries nothing between
// stages, so it becomes a private global of the shader.
#include <cstdint>
#include <vector>

namespace Platform::ShaderCompiler
{
	// Leaves modules without such a variable as they are.
	void PrivatizeEmptyStructInterfaces(std::vector<uint32_t>& ioSpirv);
}
