#include "Korvel/rendering/ShaderCompileProcess.h"

#include "Korvel/rendering/ShaderCompileReply.h"
#include "Korvel/rendering/ShaderIncludeHandler.h"

#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/LoadFault.h>
#include <Korvel/core/Utilities.h>

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Korvel
{
	namespace
	{
		constexpr const char* ProgramName = "KorvelShaderCompile";
		// The child writes its reply here (ShaderCompileProgram.cpp).
		constexpr int ReplyDescriptor = 3;
		// Far beyond any real compile (a huge unrolled loop takes seconds): the
		// limit only keeps a stuck compiler from holding the game for ever.
		constexpr std::chrono::milliseconds CompileTimeLimit = std::chrono::minutes(2);

		std::string ErrorText(int aError)
		{
			return std::error_code(aError, std::generic_category()).message();
		}

		struct Descriptor
		{
			int myValue = -1;
			~Descriptor() { Close(); }
			void Close()
			{
				if (myValue >= 0)
				{
					::close(myValue);
					myValue = -1;
				}
			}
		};

		// Spawns aArgv[0] with its reply descriptor on a new pipe; the pid, or
		// -1 with the error in outError.
		pid_t Spawn(const std::vector<std::string>& aArgv, Descriptor& outReply, int& outError)
		{
			int ends[2];
			if (::pipe2(ends, O_CLOEXEC) != 0)
			{
				outError = errno;
				return -1;
			}
			outReply.myValue = ends[0];
			Descriptor write{ ends[1] };
			if (write.myValue == ReplyDescriptor)
			{
				// dup2 onto itself would leave close-on-exec set.
				write.myValue = ::fcntl(ends[1], F_DUPFD_CLOEXEC, ReplyDescriptor + 1);
				::close(ends[1]);
				if (write.myValue < 0)
				{
					outError = errno;
					return -1;
				}
			}

			posix_spawn_file_actions_t actions;
			posix_spawn_file_actions_init(&actions);
			posix_spawn_file_actions_adddup2(&actions, write.myValue, ReplyDescriptor);
			// The child starts with no signal blocked and SIGPIPE at its
			// default, whatever this thread had: a reply nobody reads ends it.
			posix_spawnattr_t attributes;
			posix_spawnattr_init(&attributes);
			sigset_t none;
			sigemptyset(&none);
			posix_spawnattr_setsigmask(&attributes, &none);
			sigset_t defaults;
			sigemptyset(&defaults);
			sigaddset(&defaults, SIGPIPE);
			posix_spawnattr_setsigdefault(&attributes, &defaults);
			posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

			std::vector<char*> argv;
			for (const std::string& argument : aArgv)
			{
				argv.push_back(const_cast<char*>(argument.c_str()));
			}
			argv.push_back(nullptr);
			pid_t pid = -1;
			outError = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
			posix_spawnattr_destroy(&attributes);
			posix_spawn_file_actions_destroy(&actions);
			return outError == 0 ? pid : -1;
		}

		// Whole: the reply's size says it is all in; Finished: the descriptor
		// closed, with or without a whole reply.
		enum class ReadEnd { Whole, Finished, TooLarge, TimedOut, Failed };

		// Reads the descriptor to the end of its reply, or to its close,
		// within MaxShaderCompileReplySize bytes and aDeadline. A program
		// slow to end after its reply keeps the descriptor open until it is
		// gone: waiting for that would lose a whole reply at the deadline.
		ReadEnd ReadReply(int aDescriptor, std::string& outReply, std::chrono::steady_clock::time_point aDeadline)
		{
			char buffer[65536];
			for (;;)
			{
				const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(aDeadline - std::chrono::steady_clock::now());
				if (left.count() <= 0)
				{
					return ReadEnd::TimedOut;
				}
				pollfd wait{ aDescriptor, POLLIN, 0 };
				const int ready = ::poll(&wait, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
				if (ready < 0 && errno != EINTR)
				{
					return ReadEnd::Failed;
				}
				if (ready <= 0)
				{
					continue;
				}
				const ssize_t got = ::read(aDescriptor, buffer, sizeof(buffer));
				if (got < 0 && (errno == EINTR || errno == EAGAIN))
				{
					continue;
				}
				if (got < 0)
				{
					return ReadEnd::Failed;
				}
				if (got == 0)
				{
					return ReadEnd::Finished;
				}
				outReply.append(buffer, static_cast<size_t>(got));
				if (const std::optional<size_t> whole = GetShaderCompileReplySize(outReply); whole && outReply.size() >= *whole)
				{
					// Bytes behind a whole reply are none of it.
					outReply.resize(*whole);
					return ReadEnd::Whole;
				}
				if (outReply.size() > MaxShaderCompileReplySize)
				{
					return ReadEnd::TooLarge;
				}
			}
		}

		int Reap(pid_t aPid)
		{
			int status = 0;
			while (::waitpid(aPid, &status, 0) < 0)
			{
				if (errno != EINTR)
				{
					return -1;
				}
			}
			return status;
		}

		// Waits for aPid to end until aDeadline: a process that sent its
		// reply but lives on must not hold the game past the limit. Then it
		// is killed (outStopped) and reaped all the same.
		int ReapBy(pid_t aPid, std::chrono::steady_clock::time_point aDeadline, bool& outStopped)
		{
			// It usually ends as it sends the reply: look often at first.
			auto pause = std::chrono::milliseconds(1);
			for (;;)
			{
				int status = 0;
				const pid_t ended = ::waitpid(aPid, &status, WNOHANG);
				if (ended == aPid)
				{
					return status;
				}
				if (ended < 0 && errno != EINTR)
				{
					return -1;
				}
				const auto now = std::chrono::steady_clock::now();
				if (now >= aDeadline)
				{
					::kill(aPid, SIGKILL);
					outStopped = true;
					return Reap(aPid);
				}
				std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, aDeadline - now));
				pause = std::min(pause * 2, std::chrono::milliseconds(20));
			}
		}

		std::string DescribeEnd(int aStatus)
		{
			if (aStatus != -1 && WIFSIGNALED(aStatus))
			{
				return fmt::format("killed by signal {}", WTERMSIG(aStatus));
			}
			if (aStatus != -1 && WIFEXITED(aStatus))
			{
				return fmt::format("exit code {} without a whole reply", WEXITSTATUS(aStatus));
			}
			return "ended without a whole reply";
		}
	}

	std::filesystem::path FindShaderCompileProgram()
	{
		const std::filesystem::path beside = GetExecutableDirectory() / ProgramName;
		std::error_code error;
#ifdef KORVEL_SHADER_COMPILE_PROGRAM
		if (!std::filesystem::exists(beside, error) && std::filesystem::exists(KORVEL_SHADER_COMPILE_PROGRAM, error))
		{
			return KORVEL_SHADER_COMPILE_PROGRAM;
		}
#endif
		return beside;
	}

	ShaderCompileRun RunShaderCompileProgram(const std::filesystem::path& aProgram, std::string_view aProfile, std::string_view aPath,
		const std::vector<std::string>& aIncludeFolders, std::chrono::milliseconds aLimit)
	{
		const auto deadline = std::chrono::steady_clock::now() + aLimit;
		std::vector<std::string> argv{ aProgram.string(), std::string(aProfile), std::string(aPath) };
		argv.insert(argv.end(), aIncludeFolders.begin(), aIncludeFolders.end());

		ShaderCompileRun run;
		Descriptor reply;
		int error = 0;
		const pid_t pid = Spawn(argv, reply, error);
		if (pid < 0)
		{
			run.myOutcome = ShaderCompileRun::Outcome::NotStarted;
			run.myDetail = ErrorText(error);
			return run;
		}
		std::string bytes;
		const ReadEnd end = ReadReply(reply.myValue, bytes, deadline);
		const bool replyEnded = end == ReadEnd::Whole || end == ReadEnd::Finished;
		if (!replyEnded)
		{
			::kill(pid, SIGKILL);
		}
		reply.Close();
		bool stopped = false;
		const int status = replyEnded ? ReapBy(pid, deadline, stopped) : Reap(pid);

		// A whole reply is a finished compile, whatever happens at the
		// process's exit afterwards.
		std::optional<Platform::ShaderCompiler::CompileResult> result = replyEnded ? DecodeShaderCompileReply(bytes) : std::nullopt;
		if (result)
		{
			run.myOutcome = ShaderCompileRun::Outcome::Replied;
			run.myResult = std::move(*result);
			return run;
		}
		if (end == ReadEnd::TimedOut || stopped)
		{
			run.myOutcome = ShaderCompileRun::Outcome::TimedOut;
			return run;
		}
		run.myOutcome = ShaderCompileRun::Outcome::Crashed;
		run.myDetail = end == ReadEnd::TooLarge ? fmt::format("a reply over {} bytes", MaxShaderCompileReplySize) : DescribeEnd(status);
		return run;
	}

	bool CompileShaderFileIsolated(std::string_view aName, ShaderStage aStage, std::string_view aPath, Shader& aShader)
	{
		const std::optional<std::string_view> profile = GetShaderProfile(aStage);
		if (!profile)
		{
			return false;
		}
		const std::filesystem::path program = FindShaderCompileProgram();
		ShaderCompileRun run = RunShaderCompileProgram(
			program, *profile, aPath, ShaderIncludeHandler::GetIncludeFolders(GetAssetRootPath()), CompileTimeLimit);
		switch (run.myOutcome)
		{
		case ShaderCompileRun::Outcome::Replied:
			return TakeCompileResult(aName, aStage, std::move(run.myResult), aShader);
		case ShaderCompileRun::Outcome::Crashed:
			// A reload's own line says it; elsewhere this line does.
			ReportLoadFault(fmt::format("the shader compiler crashed on it ({})", run.myDetail),
				fmt::format("Korvel: the shader compiler crashed on {} ({}); the last good shader is kept.", aPath, run.myDetail));
			return false;
		case ShaderCompileRun::Outcome::TimedOut:
		{
			const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(CompileTimeLimit).count();
			ReportLoadFault(fmt::format("the shader compiler did not finish it within {} s and was stopped", seconds),
				fmt::format("Korvel: the shader compiler did not finish {} within {} s and was stopped; the last good shader is kept.", aPath, seconds));
		}
			return false;
		case ShaderCompileRun::Outcome::NotStarted:
			break;
		}
		// A missing program is an incomplete install: reloading in this
		// process as before beats refusing every edit.
		fmt::print("Korvel: the shader compile program {} could not be started ({}); {} compiles in the game's process.\n", program.string(),
			run.myDetail, aPath);
		return CompileShaderFromFile(aName, aStage, aPath, aShader);
	}
}
