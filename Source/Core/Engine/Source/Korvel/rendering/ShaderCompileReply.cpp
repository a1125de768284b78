/*
 * Builds and reads the reply the compile program sends. Encode writes the magic, a status byte,
 * the payload size as 8 little-endian bytes, then the payload. GetShaderCompileReplySize lets a
 * reader know when the reply is complete. Decode accepts only bytes whose length matches that size
 * exactly.
 */
#include "Korvel/rendering/ShaderCompileReply.h"

#include <cstdint>
#include <limits>

namespace Korvel
{
	namespace
	{
		constexpr std::string_view ReplyMagic = "KSC1";
		// 4 magic bytes, 1 status byte and 8 size bytes: 13 in all.
		constexpr size_t ReplyHeaderSize = ReplyMagic.size() + 1 + 8;
	}

	std::string EncodeShaderCompileReply(const Platform::ShaderCompiler::CompileResult& aResult)
	{
		const std::string_view payload = aResult.mySucceeded
			? std::string_view(reinterpret_cast<const char*>(aResult.myBytecode.data()), aResult.myBytecode.size())
			: std::string_view(aResult.myMessages);
		std::string reply(ReplyMagic);
		reply.push_back(aResult.mySucceeded ? 1 : 0);
		for (int byte = 0; byte < 8; ++byte)
		{
			// The lowest byte comes first: a 300-byte payload gives 0x2C, 0x01 and six zeros.
			reply.push_back(static_cast<char>((static_cast<uint64_t>(payload.size()) >> (8 * byte)) & 0xFF));
		}
		reply.append(payload);
		return reply;
	}

	std::optional<size_t> GetShaderCompileReplySize(std::string_view aStart)
	{
		if (aStart.size() < ReplyHeaderSize || aStart.substr(0, ReplyMagic.size()) != ReplyMagic)
		{
			return std::nullopt;
		}
		const unsigned char status = static_cast<unsigned char>(aStart[ReplyMagic.size()]);
		uint64_t size = 0;
		for (int byte = 0; byte < 8; ++byte)
		{
			size |= static_cast<uint64_t>(static_cast<unsigned char>(aStart[ReplyMagic.size() + 1 + byte])) << (8 * byte);
		}
		// The limit keeps header plus size from wrapping size_t.
		if (status > 1 || size > std::numeric_limits<size_t>::max() - ReplyHeaderSize)
		{
			return std::nullopt;
		}
		return ReplyHeaderSize + static_cast<size_t>(size);
	}

	std::optional<Platform::ShaderCompiler::CompileResult> DecodeShaderCompileReply(std::string_view aReply)
	{
		// A partial reply, trailing bytes or an unreadable header all fail here.
		if (GetShaderCompileReplySize(aReply) != aReply.size())
		{
			return std::nullopt;
		}
		const std::string_view payload = aReply.substr(ReplyHeaderSize);
		Platform::ShaderCompiler::CompileResult result;
		result.mySucceeded = aReply[ReplyMagic.size()] == 1;
		if (result.mySucceeded)
		{
			result.myBytecode.assign(payload.begin(), payload.end());
		}
		else
		{
			result.myMessages = std::string(payload);
		}
		return result;
	}
}
