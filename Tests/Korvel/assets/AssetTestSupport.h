#pragma once

#include <Korvel/assets/Asset.h>
#include <Korvel/assets/AssetNames.h>
#include <Korvel/assets/AssetPaths.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

namespace KorvelTest
{
	// A fresh folder under the system's temporary folder, made the asset root
	// for the test's lifetime and removed afterwards.
	class TempAssetFolder
	{
	public:
		TempAssetFolder()
		{
			std::random_device random;
			myRoot = std::filesystem::temp_directory_path() / ("korvel-assets-" + std::to_string(random()) + std::to_string(random()));
			std::filesystem::create_directories(myRoot);
			Korvel::SetAssetRoot(myRoot.string());
		}

		~TempAssetFolder()
		{
			std::error_code error;
			std::filesystem::remove_all(myRoot, error);
			Korvel::SetAssetRoot("");
		}

		const std::filesystem::path& Root() const { return myRoot; }

		std::filesystem::path Write(const std::filesystem::path& aRelative, std::string_view aContent) const
		{
			const std::filesystem::path path = myRoot / aRelative;
			std::filesystem::create_directories(path.parent_path());
			std::ofstream(path, std::ios::binary) << aContent;
			return path;
		}

		// Rewrites a file and moves its write time clearly forward, so that a
		// change is seen whatever the file system's time resolution.
		std::filesystem::path Rewrite(const std::filesystem::path& aRelative, std::string_view aContent) const
		{
			const std::filesystem::path path = Write(aRelative, aContent);
			std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
			return path;
		}

	private:
		std::filesystem::path myRoot;
	};

	// A test asset type for ".txt" files whose names begin "X_": holds the
	// file's text and counts the loads of every object. A file whose text is
	// "broken" fails to load and leaves the asset as it was.
	class TextAsset : public Korvel::Asset
	{
	public:
		static inline std::atomic<int> ourLoads = 0;

		bool Load(const std::filesystem::path& aPath) override
		{
			if (!Korvel::StartsWith(myName, "X_"))
			{
				return false;
			}
			++ourLoads;
			std::ifstream file(aPath, std::ios::binary);
			std::string text(std::istreambuf_iterator<char>(file), {});
			if (!file.is_open() || text == "broken")
			{
				return false;
			}
			myText = std::move(text);
			return true;
		}

		std::string myText;
	};

	// A type derived from TextAsset for names beginning "X_Sub": a request
	// for the base type gets it.
	class SubTextAsset : public TextAsset
	{
	public:
		bool Load(const std::filesystem::path& aPath) override { return Korvel::StartsWith(myName, "X_Sub") && TextAsset::Load(aPath); }
	};

	// Another ".txt" type, tried after TextAsset, for names beginning "Y_".
	class OtherTextAsset : public Korvel::Asset
	{
	public:
		bool Load(const std::filesystem::path&) override { return Korvel::StartsWith(myName, "Y_"); }
	};
}
