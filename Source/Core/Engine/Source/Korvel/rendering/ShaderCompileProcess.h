#pragma once
// Shader text edited while the game runs compiles in a separate process
// (KorvelShaderCompile, beside the executable): glslang's HLSL front end
// crashes on some malformed text, and that must not end the game.
#include "Korvel/rendering/Shader.h"

#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel
{
	struct ShaderCompileRun
	{
		enum class Outcome
		{
			Replied,    // myResult holds the compile's result
			Crashed,    // the process ended without a whole reply
			TimedOut,   // stopped after the time limit
			NotStarted, // the program could not be started
		};
		Outcome myOutcome = Outcome::NotStarted;
		Platform::ShaderCompiler::CompileResult myResult;
		// How it crashed or why it did not start, in a few words.
		std::string myDetail;
	};

	// The compile program beside the running executable; when there is none
	// there, the one this build made (test programs live in other folders).
	std::filesystem::path FindShaderCompileProgram();

	// Runs aProgram on aPath with a fixed argument list (no shell) and reads
	// its reply, up to MaxShaderCompileReplySize bytes, to the end its size
	// gives (the descriptor need not close) or to the descriptor's close.
	// aLimit covers the whole run, reply and exit: a process still there
	// past it is killed (a whole reply read by then still counts); it is
	// always reaped.
	ShaderCompileRun RunShaderCompileProgram(const std::filesystem::path& aProgram, std::string_view aProfile, std::string_view aPath,
		const std::vector<std::string>& aIncludeFolders, std::chrono::milliseconds aLimit);

	// CompileShaderFromFile in a separate process. A crash or time-out prints
	// one line naming the file and leaves aShader as it was. When the program
	// cannot be started, says so in one line and compiles in this process.
	bool CompileShaderFileIsolated(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader);
}
