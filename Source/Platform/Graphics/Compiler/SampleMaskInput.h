#pragma once
// A pixel shader's SV_Coverage input given as a parameter of its own (not a
// struct member): SPIR-V holds the built-in as an array of one, HLSL as a
// scalar, and glslang forgets to copy the one into the other, so the shader
// read an uninitialised value. This adds the copy to the entry function.
#include <cstdint>
#include <vector>

namespace Platform::ShaderCompiler
{
	// Leaves modules without such a lost input as they are.
	void CopyLostSampleMaskInputs(std::vector<uint32_t>& ioSpirv);
}
