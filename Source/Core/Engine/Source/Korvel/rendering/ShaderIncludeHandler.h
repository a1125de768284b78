#pragma once
// Resolves #include for one shader compile: next to the including file, then
// next to the shader, then in the shared folders "Shaders/Buffers",
// "Shaders/HLSLI" and "Shaders/Shaders" of the asset root.
#include <Platform/Graphics/Compiler/ShaderCompiler.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace Korvel
{
	class ShaderIncludeHandler : public Platform::ShaderCompiler::IncludeHandler
	{
	public:
		ShaderIncludeHandler(std::string aLocalFolder, std::vector<std::string> aIncludeFolders);
		~ShaderIncludeHandler() override;

		bool Open(Platform::ShaderCompiler::IncludeType aType, const char* aFileName, const void* aParentData, const void** outData,
			uint32_t* outSize) override;
		void Close(const void* aData) override;
		std::string PathOf(const void* aData) const override;

		// The three shared folders under an asset root, in search order.
		static std::vector<std::string> GetIncludeFolders(const std::filesystem::path& aAssetRoot);

	private:
		std::string myLocalFolder;
		std::vector<std::string> myIncludeFolders;
		std::unordered_map<const void*, std::filesystem::path> myOpenFiles;
	};
}
