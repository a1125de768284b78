#include "Korvel/rendering/ShaderIncludeHandler.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel
{
	namespace
	{
		// Path joining: a name with a drive or a leading slash replaces the
		// folder. Backslashes written in include directives are separators.
		std::filesystem::path Join(const std::filesystem::path& aFolder, std::string aName)
		{
			for (char& c : aName)
			{
				if (c == '\\')
				{
					c = '/';
				}
			}
			const bool hasDrive = aName.size() >= 2 && std::isalpha(static_cast<unsigned char>(aName[0])) && aName[1] == ':';
			if (hasDrive || (!aName.empty() && aName[0] == '/'))
			{
				return std::filesystem::path(aName);
			}
			return aFolder / aName;
		}

		bool SameIgnoringCase(const std::string& aA, const std::string& aB)
		{
			return aA.size() == aB.size() && std::equal(aA.begin(), aA.end(), aB.begin(), [](char a, char b) {
				return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
			});
		}

		// aPath with each missing part replaced by the entry of its folder whose
		// name differs from it only in case (the first such name in sorted
		// order); empty when some part has no such entry.
		std::filesystem::path ResolveIgnoringCase(const std::filesystem::path& aPath, int aDepth = 0)
		{
			std::error_code error;
			if (std::filesystem::exists(aPath, error))
			{
				return aPath;
			}
			const std::filesystem::path parent = aPath.parent_path();
			if (aDepth > 32 || parent.empty() || parent == aPath || aPath.filename().empty())
			{
				return {};
			}
			const std::filesystem::path folder = ResolveIgnoringCase(parent, aDepth + 1);
			if (folder.empty() || !std::filesystem::is_directory(folder, error))
			{
				return {};
			}
			const std::string wanted = aPath.filename().string();
			std::filesystem::path best;
			for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
			{
				const std::filesystem::path name = it->path().filename();
				if (SameIgnoringCase(name.string(), wanted) && (best.empty() || name < best))
				{
					best = name;
				}
			}
			return best.empty() ? std::filesystem::path() : folder / best;
		}
	}

	namespace
	{
		enum class ReadResult { Missing, Read, Failed };

		// Reads aPath whole when it is a regular file: Missing when there is
		// none (or it is a folder), Failed when it exists but can't be read.
		ReadResult ReadRegularFile(const std::filesystem::path& aPath, std::unique_ptr<char[]>& outBuffer, size_t& outSize)
		{
			const int file = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
			if (file < 0)
			{
				return errno == ENOENT || errno == ENOTDIR || errno == EISDIR ? ReadResult::Missing : ReadResult::Failed;
			}
			struct FileCloser
			{
				int myFile;
				~FileCloser() { ::close(myFile); }
			} closer{ file };
			struct stat info {};
			if (::fstat(file, &info) != 0)
			{
				return ReadResult::Failed;
			}
			if (!S_ISREG(info.st_mode))
			{
				return ReadResult::Missing;
			}
			if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > UINT32_MAX)
			{
				return ReadResult::Failed;
			}
			const size_t size = static_cast<size_t>(info.st_size);
			std::unique_ptr<char[]> buffer(new char[size + 1]);
			for (size_t done = 0; done < size;)
			{
				const ssize_t got = ::read(file, buffer.get() + done, size - done);
				if (got < 0 && errno == EINTR)
				{
					continue;
				}
				if (got <= 0)
				{
					return ReadResult::Failed;
				}
				done += static_cast<size_t>(got);
			}
			buffer[size] = '\0';
			outBuffer = std::move(buffer);
			outSize = size;
			return ReadResult::Read;
		}
	}

	ShaderIncludeHandler::ShaderIncludeHandler(std::string aLocalFolder, std::vector<std::string> aIncludeFolders)
		: myLocalFolder(std::move(aLocalFolder)), myIncludeFolders(std::move(aIncludeFolders))
	{
	}

	ShaderIncludeHandler::~ShaderIncludeHandler()
	{
		for (auto& [buffer, path] : myOpenFiles)
		{
			delete[] static_cast<const char*>(buffer);
		}
	}

	std::vector<std::string> ShaderIncludeHandler::GetIncludeFolders(const std::filesystem::path& aAssetRoot)
	{
		return { (aAssetRoot / "Shaders/Buffers").string(), (aAssetRoot / "Shaders/HLSLI").string(), (aAssetRoot / "Shaders/Shaders").string() };
	}

	bool ShaderIncludeHandler::Open(Platform::ShaderCompiler::IncludeType, const char* aFileName, const void* aParentData, const void** outData,
		uint32_t* outSize)
	{
		if (aFileName == nullptr || outData == nullptr || outSize == nullptr)
		{
			return false;
		}
		std::vector<std::filesystem::path> candidates;
		if (aParentData != nullptr)
		{
			const auto parent = myOpenFiles.find(aParentData);
			if (parent != myOpenFiles.end())
			{
				candidates.push_back(Join(parent->second.parent_path(), aFileName));
			}
		}
		candidates.push_back(Join(myLocalFolder, aFileName));
		for (const std::string& folder : myIncludeFolders)
		{
			candidates.push_back(Join(folder, aFileName));
		}

		// Each candidate is opened straight away (no separate look-up): most
		// includes are found in the first or second place tried.
		std::unique_ptr<char[]> buffer;
		size_t size = 0;
		std::filesystem::path found;
		for (const std::filesystem::path& candidate : candidates)
		{
			const ReadResult read = ReadRegularFile(candidate, buffer, size);
			if (read == ReadResult::Failed)
			{
				return false;
			}
			if (read == ReadResult::Read)
			{
				found = candidate;
				break;
			}
		}
		if (found.empty())
		{
			// Sources written on a case-insensitive file system may name a file
			// in another case than it has: take the same places again, matching
			// names without regard to case, and say so.
			for (const std::filesystem::path& candidate : candidates)
			{
				const std::filesystem::path resolved = ResolveIgnoringCase(candidate);
				if (resolved.empty())
				{
					continue;
				}
				const ReadResult read = ReadRegularFile(resolved, buffer, size);
				if (read == ReadResult::Failed)
				{
					return false;
				}
				if (read == ReadResult::Read)
				{
					fmt::print("Shader include \"{}\" is not found as written; using \"{}\", whose name differs in case\n", aFileName, resolved.string());
					found = resolved;
					break;
				}
			}
		}
		if (found.empty())
		{
			return false;
		}
		*outData = buffer.get();
		*outSize = static_cast<uint32_t>(size);
		std::error_code error;
		myOpenFiles[buffer.release()] = (found.is_absolute() ? found : std::filesystem::absolute(found, error)).lexically_normal();
		return true;
	}

	std::string ShaderIncludeHandler::PathOf(const void* aData) const
	{
		const auto found = myOpenFiles.find(aData);
		return found != myOpenFiles.end() ? found->second.string() : std::string();
	}

	void ShaderIncludeHandler::Close(const void* aData)
	{
		const auto found = myOpenFiles.find(aData);
		if (found == myOpenFiles.end())
		{
			return;
		}
		delete[] static_cast<const char*>(found->first);
		myOpenFiles.erase(found);
	}
}
