#pragma once
// Reads the cbuffer and struct declarations of (preprocessed) HLSL text.
// SPIR-V keeps the layout but drops what D3D reflection also reports: the
// type names as written ("bool", "dword", "half3") and default values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Platform::ShaderCompiler
{
	struct HlslDeclaration
	{
		std::string myTypeName; // canonical: "float4x4" for "matrix", "float4" for "vector"
		std::string myName;
		uint32_t myRows = 1;     // 1 for scalars and vectors
		uint32_t myColumns = 1;  // vector size, or matrix columns
		uint32_t myElements = 0; // array length, 0 when not an array
		bool myRowMajor = false;
		bool myIsNumeric = false;   // a scalar, vector or matrix type
		bool myHasDefault = false;
		std::vector<double> myDefault; // the initializer's numbers, flattened in order
	};

	struct HlslDeclarations
	{
		std::unordered_map<std::string, std::vector<HlslDeclaration>> myConstantBuffers;
		std::unordered_map<std::string, std::vector<HlslDeclaration>> myStructs;
		// Variables declared outside any cbuffer (D3D's "$Globals").
		std::vector<HlslDeclaration> myGlobals;
		// static and groupshared variables at global scope.
		std::vector<HlslDeclaration> myStatics;
		// The variable each global statement starts to declare ("Type Name"
		// and what may follow), even when the rest of the statement is not
		// HLSL: glslang declares it as soon as it reads the name.
		std::vector<HlslDeclaration> myStartedGlobals;
		// The first name that follows a function's parameters (and their
		// semantics) where '{' or ';' belongs ("float4 main() : SV_Target
		// return a;"): glslang reads it as a variable and may crash on it.
		std::string myStrayName;
		// Explicit registers of cbuffers and global resources: name -> "b3", "t0", "s1".
		std::unordered_map<std::string, std::string> myRegisters;
	};

	HlslDeclarations ParseHlslDeclarations(std::string_view aSource);

	// Adds what aMore declares that aInto does not have yet (the first
	// declaration of a name holds, as in one text).
	void MergeHlslDeclarations(HlslDeclarations& aInto, const HlslDeclarations& aMore);

	// A name declared at global scope (a cbuffer member, a global or a
	// static variable) twice with different types or array lengths, in one
	// text or across texts read together; glslang crashes on some of these.
	struct RedeclaredGlobal
	{
		std::string myName;
		std::string myFirstType; // "float4", "uint[2]"
		std::string mySecondType;
	};
	std::optional<RedeclaredGlobal> FindRedeclaredGlobal(const std::vector<const HlslDeclarations*>& aTexts);

	// What glslang would take badly in texts read together (a name declared
	// again with another type, a stray name, see above), in one line; empty
	// when nothing.
	std::string RefuseDeclarations(const std::vector<const HlslDeclarations*>& aTexts);

	// True when the text compiles as written: its only preprocessor lines are
	// #include, #pragma, #line and an include guard (#ifndef X, #define X
	// first, #endif last), so no macro or condition changes its declarations.
	bool IsPlainHlsl(std::string_view aSource);

	// D3D reads a `static` declaration inside a cbuffer as a constant of the
	// shader, not a member; glslang makes it a member. Moves such statements
	// in front of their cbuffer (line breaks stay where they were, so messages
	// keep their line numbers; comments inside a moved statement become
	// spaces) and drops cbuffers left without members, which D3D does not
	// bind either. Preprocessor lines are left alone.
	// With aPrefixNames each remaining cbuffer's name also gets
	// theCbufferNamePrefix in front: glslang cuts names that are HLSL
	// keywords to their first letter ("ConstantBuffer" becomes "C"), and a
	// prefixed name is never a keyword (strip it from the names it reports).
	std::string HoistStaticCbufferMembers(std::string_view aSource, bool aPrefixNames = false);
	inline constexpr std::string_view theCbufferNamePrefix = "cbuffer_";

	// Splits a numeric HLSL type name ("float3x4", "uint2", "dword", "half")
	// into its scalar name, rows and columns; false for other names.
	bool SplitHlslTypeName(std::string_view aName, std::string& outScalar, uint32_t& outRows, uint32_t& outColumns);
}
