// KorvelShaderCompile <profile> <file> [<include folder>...]
//
// Compiles one HLSL file as the renderer does and writes the reply
// (ShaderCompileReply.h) to descriptor 3, then closes it. The game runs this
// for shader text edited while it plays: glslang's HLSL front end crashes on
// some malformed text, and a crash here ends this process rather than the
// game.
#include "Korvel/rendering/ShaderCompileReply.h"
#include "Korvel/rendering/ShaderTextCompile.h"

#include <fmt/core.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace
{
	constexpr int ReplyDescriptor = 3;

	bool WriteAll(int aDescriptor, std::string_view aBytes)
	{
		while (!aBytes.empty())
		{
			const ssize_t written = ::write(aDescriptor, aBytes.data(), aBytes.size());
			if (written < 0 && errno == EINTR)
			{
				continue;
			}
			if (written <= 0)
			{
				return false;
			}
			aBytes.remove_prefix(static_cast<size_t>(written));
		}
		return true;
	}
}

int main(int aArgc, char** aArgv)
{
	if (aArgc < 3)
	{
		fmt::print(stderr, "usage: KorvelShaderCompile <profile> <file> [<include folder>...] (the reply goes to descriptor 3)\n");
		return 2;
	}
	// An unreadable file compiles as an empty source, which fails, as in the game.
	std::string source;
	std::ifstream file{ std::filesystem::path(aArgv[2]), std::ios::binary };
	if (file)
	{
		source.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}
	const std::vector<std::string> includeFolders(aArgv + 3, aArgv + aArgc);
	const std::string reply = Korvel::EncodeShaderCompileReply(Korvel::CompileShaderText(aArgv[1], source, aArgv[2], includeFolders));
	if (!WriteAll(ReplyDescriptor, reply))
	{
		fmt::print(stderr, "KorvelShaderCompile: cannot write the reply to descriptor {}: {}\n", ReplyDescriptor,
			std::error_code(errno, std::generic_category()).message());
		return 1;
	}
	// The reply ends here, not when this process is gone: what exit still
	// does (static destructors, a sanitizer's checks) is none of the game's
	// wait. The reply is written unbuffered, so nothing is left to flush;
	// EINTR still closes it on Linux.
	if (::close(ReplyDescriptor) != 0 && errno != EINTR)
	{
		fmt::print(stderr, "KorvelShaderCompile: cannot close the reply on descriptor {}: {}\n", ReplyDescriptor,
			std::error_code(errno, std::generic_category()).message());
		return 1;
	}
	return 0;
}
