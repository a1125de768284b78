#pragma once
// What the separate shader compile program sends back: "KSC1", one byte (1
// compiled, 0 refused), the payload's size as 8 little-endian bytes, then
// the payload (the bytecode blob, or the compiler's messages).
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel
{
	// A larger reply is no shader's: the reader stops there.
	constexpr size_t MaxShaderCompileReplySize = size_t{ 64 } << 20;

	std::string EncodeShaderCompileReply(const Platform::ShaderCompiler::CompileResult& aResult);

	// The size of the whole reply aStart begins, once its header is in: the
	// reader stops there, however long the process keeps its descriptor
	// open. Empty before the header and for bytes that are no reply.
	std::optional<size_t> GetShaderCompileReplySize(std::string_view aStart);

	// The result a whole reply holds; empty for anything else, such as the
	// part a process that died while writing had sent.
	std::optional<Platform::ShaderCompiler::CompileResult> DecodeShaderCompileReply(std::string_view aReply);
}
