#include "Korvel/rendering/ShaderIncludeHandler.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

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

		std::error_code error;
		std::filesystem::path found;
		for (const std::filesystem::path& candidate : candidates)
		{
			if (std::filesystem::is_regular_file(candidate, error))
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
				if (!resolved.empty() && std::filesystem::is_regular_file(resolved, error))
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
		std::ifstream file(found, std::ios::binary | std::ios::ate);
		if (!file)
		{
			return false;
		}
		const std::streamoff size = file.tellg();
		if (size < 0 || static_cast<uint64_t>(size) > UINT32_MAX)
		{
			return false;
		}
		std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 1]);
		file.seekg(0);
		if (size > 0 && !file.read(buffer.get(), size))
		{
			return false;
		}
		*outData = buffer.get();
		*outSize = static_cast<uint32_t>(size);
		myOpenFiles[buffer.release()] = std::filesystem::absolute(found, error);
		return true;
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
