#pragma once
// Clip and cull distances that a geometry shader reads from its input array.
// glslang crashes on such an input struct, turns an input array of distances
// of its own into GLSL the driver refuses, and GLSL reads them as gl_in[v],
// which no SPIR-V translation writes. So the inputs' SV_ClipDistanceN and
// SV_CullDistanceN semantics (an input's own, or its struct members') are
// renamed to plain semantics of the same length before glslang reads the
// text, and the GLSL is patched afterwards:
// the renamed inputs are filled from gl_in[v].gl_ClipDistance (or
// gl_CullDistance) at the start of main, and renamed outputs (a struct that is
// both input and output) are written to gl_ClipDistance before each vertex.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::ShaderCompiler
{
	// Whether a text names a clip or cull distance semantic (any case).
	bool MentionsClipOrCullDistance(std::string_view aText);

	// Whether a semantic is SV_ClipDistanceN or SV_CullDistanceN (any case).
	bool IsClipOrCullSemantic(std::string_view aSemantic);

	// Renames the clip and cull semantics of the inputs of the entry point
	// aEntry (preprocessed text): an input's own, or its struct's members'.
	std::string RenameGeometryClipInputs(std::string_view aText, std::string_view aEntry);

	// One renamed varying as SPIR-V typed it.
	struct ClipDistanceVarying
	{
		std::string myName;        // its name in the GLSL
		bool myCull = false;
		bool myOutput = false;
		uint32_t mySemanticIndex = 0;
		uint32_t myComponents = 1; // vector size
		uint32_t myElements = 0;   // array length of the member, 0 when none
		uint32_t myVertices = 0;   // input array length (inputs only)
		uint32_t myOffset = 0;     // first element in gl_ClipDistance, by AssignClipOffsets
	};

	// True for a renamed semantic ("KORVEL_GSCLIPIN2"), with its kind and index.
	bool ReadRenamedClipSemantic(std::string_view aSemantic, bool& outCull, uint32_t& outIndex);

	// Places each semantic index in the distance array as glslang packs the
	// distances a vertex shader writes: in index order, a semantic that would
	// straddle a group of four starting the next group.
	void AssignClipOffsets(std::vector<ClipDistanceVarying>& ioVaryings);

	// Rewrites the GLSL as described above; empty when the text does not have
	// the shape SPIRV-Cross writes (a declaration per varying, one main).
	std::string PatchGeometryClipDistances(const std::string& aGlsl, const std::vector<ClipDistanceVarying>& aVaryings);
}
