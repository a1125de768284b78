#pragma once
// Run-time HLSL compiler in the shape of the D3D compiler's compile call:
// source, source name, include callback, entry point, profile and flags in;
// a bytecode blob (see ShaderBytecode.h) or the error text out.
#include "ShaderBytecode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::ShaderCompiler
{
	enum class IncludeType : uint8_t
	{
		Local = 0,  // #include "file"
		System = 1, // #include <file>
	};

	// The include callback. aParentData is the buffer this callback handed out
	// for the file that holds the #include, or null for the main source.
	class IncludeHandler
	{
	public:
		virtual ~IncludeHandler() = default;
		virtual bool Open(IncludeType aType, const char* aFileName, const void* aParentData, const void** outData, uint32_t* outSize) = 0;
		virtual void Close(const void* aData) = 0;
		// The file a buffer of this handler was read from, as an absolute
		// path made plain (no "." or ".." parts), or empty when the handler
		// does not know: it tells included files apart (two files may hold
		// the same text, or be named alike).
		virtual std::string PathOf(const void* /*aData*/) const { return {}; }
	};

	// Flag values as the D3D compiler numbers them.
	constexpr uint32_t CompileDebug = 0x1;
	constexpr uint32_t CompileWarningsAreErrors = 0x40000;

	struct CompileResult
	{
		bool mySucceeded = false;
		std::vector<uint8_t> myBytecode;
		// Errors and warnings in the compiler's words, naming the source.
		std::string myMessages;
	};

	// Profiles: "vs_5_0", "ps_5_0", "gs_5_0", "cs_5_0" (and 4_0 / 5_1 variants).
	CompileResult Compile(std::string_view aSource, std::string_view aSourceName, IncludeHandler* aIncludes,
		std::string_view aEntryPoint, std::string_view aProfile, uint32_t aFlags);
}
