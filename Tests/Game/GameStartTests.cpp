// The game executable started as a player starts it, from a folder of its
// own (a link to the built program) with the config.json a test writes: what
// it prints, and its exit code, when what it needs is missing or broken.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	namespace fs = std::filesystem;

	class GameStart : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// Beside the build, so the program can be hard-linked, not copied;
			// two levels down, as the game's own folder is, so that the default
			// asset folder (../../Assets) is one that does not exist.
			myBase = fs::path(KORVEL_GAME_TEST_DIR) / ("game-start-" + std::to_string(::getpid()));
			myFolder = myBase / "Bin" / "Game";
			fs::remove_all(myBase);
			fs::create_directories(myFolder);
			std::error_code error;
			fs::create_hard_link(KORVEL_GAME_EXECUTABLE, myFolder / "Korvel", error);
			if (error)
			{
				fs::copy_file(KORVEL_GAME_EXECUTABLE, myFolder / "Korvel");
			}
		}
		void TearDown() override { fs::remove_all(myBase); }

		void WriteConfig(const std::string& aText) { std::ofstream(myFolder / "config.json", std::ios::binary) << aText; }
		std::string ReadConfig() const
		{
			std::ifstream in(myFolder / "config.json", std::ios::binary);
			std::stringstream text;
			text << in.rdbuf();
			return text.str();
		}

		// The shell command that runs the game headless from its folder.
		std::string Command() const
		{
			return "cd '" + myFolder.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec ./Korvel 2>/dev/null";
		}

		// Runs the game headless; its stdout and exit code.
		std::pair<std::string, int> Run() const
		{
			FILE* pipe = ::popen(Command().c_str(), "r");
			std::string output;
			std::array<char, 4096> buffer{};
			for (std::size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
			{
				output.append(buffer.data(), read);
			}
			const int status = ::pclose(pipe);
			return { output, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
		}

		// Starts the game headless with its stdout on a pipe and reads until a
		// line holding aPart arrives, or the game exits, or a minute passes.
		// Returns what it read and whether the game was still running then.
		std::pair<std::string, bool> ReadUntilLineWith(const std::string& aPart) const
		{
			const std::string command = Command();
			int out[2];
			if (::pipe(out) != 0)
			{
				return { "no pipe", false };
			}
			const pid_t child = ::fork();
			if (child == 0)
			{
				::dup2(out[1], STDOUT_FILENO);
				::close(out[0]);
				::close(out[1]);
				::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
				::_exit(127);
			}
			::close(out[1]);
			std::string output;
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
			bool ended = false;
			while (output.find(aPart) == std::string::npos && !ended && std::chrono::steady_clock::now() < deadline)
			{
				pollfd ready{ out[0], POLLIN, 0 };
				if (::poll(&ready, 1, 1000) > 0)
				{
					std::array<char, 4096> buffer{};
					const ssize_t read = ::read(out[0], buffer.data(), buffer.size());
					ended = read <= 0;
					output.append(buffer.data(), read > 0 ? static_cast<std::size_t>(read) : 0u);
				}
			}
			int status = 0;
			const bool running = ::waitpid(child, &status, WNOHANG) == 0;
			::kill(child, SIGKILL);
			::waitpid(child, &status, 0);
			::close(out[0]);
			return { output, running };
		}

		fs::path myBase;
		fs::path myFolder;
	};

	std::size_t Lines(const std::string& aText) { return static_cast<std::size_t>(std::count(aText.begin(), aText.end(), '\n')); }

	// The lines of aText that contain aPart.
	std::vector<std::string> LinesWith(const std::string& aText, const std::string& aPart)
	{
		std::vector<std::string> found;
		std::istringstream lines(aText);
		for (std::string line; std::getline(lines, line);)
		{
			if (line.find(aPart) != std::string::npos)
			{
				found.push_back(line);
			}
		}
		return found;
	}

	// Besides what a case looks for, the game may say that it is starting.
	constexpr std::size_t StartNotice = 1;

	TEST_F(GameStart, AnUnusableAssetFolderStopsTheGameWithOneLine)
	{
		std::ofstream(myFolder / "NotAFolder") << "x";
		struct Case { const char* relative; const char* reason; };
		for (const Case& c : { Case{ "NoSuchAssets", "does not exist" }, Case{ "NotAFolder", "is not a folder" } })
		{
			WriteConfig(std::string(R"({"Application":{"RelativeAssets":")") + c.relative + R"(","MasterVolume":0},"Window":{"Vsync":false}})");
			const auto [output, code] = Run();
			EXPECT_EQ(code, 1) << output;
			EXPECT_LE(Lines(output), 1u + StartNotice) << output;
			const std::vector<std::string> named = LinesWith(output, (myFolder / c.relative).string());
			ASSERT_EQ(named.size(), 1u) << output;
			EXPECT_NE(named[0].find(c.reason), std::string::npos) << output;
		}
	}

	TEST_F(GameStart, ABrokenConfigIsNamedAndLeftAsItIs)
	{
		// Truncated: the game says so, runs on its defaults (whose asset
		// folder does not exist here, so it stops) and never rewrites it.
		const std::string truncated = R"({"Application":{"RelativeAssets":"NoSuchAssets","MasterVol)";
		WriteConfig(truncated);
		const auto [output, code] = Run();
		EXPECT_EQ(code, 1) << output;
		EXPECT_LE(Lines(output), 2u + StartNotice) << output;
		const std::vector<std::string> named = LinesWith(output, (myFolder / "config.json").string());
		ASSERT_EQ(named.size(), 1u) << output;
		EXPECT_NE(named[0].find("not valid JSON"), std::string::npos) << output;
		EXPECT_EQ(LinesWith(output, "asset folder").size(), 1u) << output;
		EXPECT_EQ(ReadConfig(), truncated);
	}

	TEST_F(GameStart, ALinePrintedWhileTheGameRunsReachesAPipeAtOnce)
	{
		// A broken config is named and the game goes on with its defaults,
		// whose asset folder (../../Assets) is made to be the real one.
		fs::create_directory_symlink(fs::path(KORVEL_GAME_ASSETS), myBase / "Assets");
		WriteConfig("{\"Application\":");
		const auto [output, running] = ReadUntilLineWith("not valid JSON");
		EXPECT_NE(output.find("not valid JSON"), std::string::npos) << output;
		EXPECT_TRUE(running) << "the line came only when the game ended:\n" << output;
	}
}
