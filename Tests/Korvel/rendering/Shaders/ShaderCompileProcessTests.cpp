// The separate shader compile program and its reply, as reloads run them.
#include <Korvel/rendering/ShaderCompileProcess.h>
#include <Korvel/rendering/ShaderCompileReply.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/wait.h>

using namespace Korvel;
namespace fs = std::filesystem;
using Outcome = ShaderCompileRun::Outcome;

namespace
{
	using namespace std::chrono_literals;

	class ShaderCompileProcess : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			std::random_device random;
			myFolder = fs::temp_directory_path() / ("korvel-compile-process-" + std::to_string(random()) + std::to_string(random()));
			fs::create_directories(myFolder);
		}

		void TearDown() override
		{
			std::error_code error;
			fs::remove_all(myFolder, error);
		}

		fs::path Write(const std::string& aName, const std::string& aText, bool aExecutable = false)
		{
			const fs::path path = myFolder / aName;
			std::ofstream(path, std::ios::binary) << aText;
			if (aExecutable)
			{
				fs::permissions(path, fs::perms::owner_all);
			}
			return path;
		}

		// Every child this process started has been reaped.
		static bool NoChildLeft()
		{
			int status = 0;
			return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
		}

		fs::path myFolder;
	};

	TEST_F(ShaderCompileProcess, TheProgramCompilesAndRefusesAsTheGameDoes)
	{
		const fs::path program = FindShaderCompileProgram();
		ASSERT_TRUE(fs::exists(program)) << program;
		// The path is an argument, never shell text.
		const fs::path good = Write("$(touch injected); Good_PS.hlsl", "float4 main() : SV_TARGET { return float4(1, 0, 0, 1); }\n");
		const ShaderCompileRun compiled = RunShaderCompileProgram(program, "ps_5_0", good.string(), {}, 10min);
		ASSERT_EQ(compiled.myOutcome, Outcome::Replied) << compiled.myDetail;
		EXPECT_TRUE(compiled.myResult.mySucceeded) << compiled.myResult.myMessages;
		EXPECT_FALSE(compiled.myResult.myBytecode.empty());
		EXPECT_FALSE(fs::exists("injected"));
		EXPECT_FALSE(fs::exists(myFolder / "injected"));

		// Includes are searched in the folders given after the file.
		fs::create_directories(myFolder / "Shared");
		Write("Shared/Colour.hlsli", "float4 Colour() { return float4(0, 1, 0, 1); }\n");
		const fs::path including = Write("Including_PS.hlsl", "#include \"Colour.hlsli\"\nfloat4 main() : SV_TARGET { return Colour(); }\n");
		const ShaderCompileRun included =
			RunShaderCompileProgram(program, "ps_5_0", including.string(), { (myFolder / "Shared").string() }, 10min);
		ASSERT_EQ(included.myOutcome, Outcome::Replied) << included.myDetail;
		EXPECT_TRUE(included.myResult.mySucceeded) << included.myResult.myMessages;

		const fs::path broken = Write("Broken_PS.hlsl", "float4 main( : SV_TARGET");
		const ShaderCompileRun refused = RunShaderCompileProgram(program, "ps_5_0", broken.string(), {}, 10min);
		ASSERT_EQ(refused.myOutcome, Outcome::Replied) << refused.myDetail;
		EXPECT_FALSE(refused.myResult.mySucceeded);
		EXPECT_THAT(refused.myResult.myMessages, testing::HasSubstr(broken.string()));
		EXPECT_TRUE(NoChildLeft());
	}

	// Programs that do not reply properly: each run ends, says how, and
	// leaves no child behind. The limit covers the whole run, not only the
	// reply: a program that lives on after its reply is stopped at the limit
	// too, and a whole reply still counts, even with its descriptor held
	// open (slow exit work) or more bytes behind it.
	TEST_F(ShaderCompileProcess, AProgramWithoutAWholeReplyIsReportedAndReaped)
	{
		Platform::ShaderCompiler::CompileResult refused;
		// Beyond a pipe's buffer, so a reply comes in several reads.
		refused.myMessages = "Any_PS.hlsl: error: refused\n" + std::string(100000, '.');
		const fs::path reply = Write("Reply", EncodeShaderCompileReply(refused));
		struct Case
		{
			std::string myScript; // empty: no such program
			std::chrono::milliseconds myLimit;
			Outcome myOutcome;
			const char* myDetail;
		};
		const Case cases[] = {
			{ "", 10min, Outcome::NotStarted, "No such file or directory" },
			{ "printf KSC1 >&3", 10min, Outcome::Crashed, "exit code 0 without a whole reply" },
			{ "kill -SEGV $$", 10min, Outcome::Crashed, "killed by signal 11" },
			{ "exec yes >&3", 10min, Outcome::Crashed, "a reply over" },
			// Never ends: stopped at the limit, however slow the machine.
			{ "exec sleep 100000", 200ms, Outcome::TimedOut, "" },
			{ "printf KSC1 >&3; exec 3>&-; exec sleep 30", 300ms, Outcome::TimedOut, "" },
			{ "cat '" + reply.string() + "' >&3; exec 3>&-; exec sleep 30", 5s, Outcome::Replied, "" },
			// Descriptor 3 stays open while the program lives on.
			{ "head -c 50000 '" + reply.string() + "' >&3; exec sleep 30", 300ms, Outcome::TimedOut, "" },
			{ "cat '" + reply.string() + "' >&3; exec sleep 30", 300ms, Outcome::Replied, "" },
			{ "cat '" + reply.string() + "' >&3; printf more >&3; exec sleep 30", 300ms, Outcome::Replied, "" },
		};
		int index = 0;
		for (const Case& test : cases)
		{
			SCOPED_TRACE(test.myScript);
			const std::string name = "Program" + std::to_string(index++);
			const fs::path program = !test.myScript.empty() ? Write(name, "#!/bin/sh\n" + test.myScript + "\n", true) : myFolder / name;
			const auto start = std::chrono::steady_clock::now();
			const ShaderCompileRun run = RunShaderCompileProgram(program, "ps_5_0", "Any_PS.hlsl", {}, test.myLimit);
			EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "the program's 30 s sleep held the run";
			EXPECT_EQ(run.myOutcome, test.myOutcome);
			EXPECT_THAT(run.myDetail, testing::HasSubstr(test.myDetail));
			EXPECT_TRUE(run.myResult.myMessages == (test.myOutcome == Outcome::Replied ? refused.myMessages : ""))
				<< run.myResult.myMessages.size() << " bytes of messages";
			EXPECT_TRUE(NoChildLeft());
		}
	}

	TEST(ShaderCompileReply, OnlyAWholeReplyDecodes)
	{
		Platform::ShaderCompiler::CompileResult compiled;
		compiled.mySucceeded = true;
		compiled.myBytecode = { 0, 1, 2, 255 };
		Platform::ShaderCompiler::CompileResult refused;
		refused.myMessages = "Broken_PS.hlsl(1): error";
		for (const auto& result : { compiled, refused })
		{
			const std::string reply = EncodeShaderCompileReply(result);
			const auto decoded = DecodeShaderCompileReply(reply);
			ASSERT_TRUE(decoded);
			EXPECT_EQ(decoded->mySucceeded, result.mySucceeded);
			EXPECT_EQ(decoded->myBytecode, result.myBytecode);
			EXPECT_EQ(decoded->myMessages, result.myMessages);
			for (size_t size = 0; size < reply.size(); ++size)
			{
				EXPECT_FALSE(DecodeShaderCompileReply(reply.substr(0, size))) << size;
			}
			EXPECT_FALSE(DecodeShaderCompileReply(reply + "x"));
		}
	}
}
