#include "Korvel/rendering/ShaderIncludeHandler.h"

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
		for (const std::filesystem::path& candidate : candidates)
		{
			if (!std::filesystem::is_regular_file(candidate, error))
			{
				continue;
			}
			std::ifstream file(candidate, std::ios::binary | std::ios::ate);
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
			myOpenFiles[buffer.release()] = std::filesystem::absolute(candidate, error);
			return true;
		}
		return false;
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
