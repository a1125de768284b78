#pragma once
// A renderer on Mesa offscreen and an asset manager over a temporary asset
// folder that holds the fixture shaders of Data/, the default textures and
// whatever material files a test writes.
#include "../assets/AssetTestSupport.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/MaterialAsset.h>
#include <Korvel/assets/MaterialInstanceAsset.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/assets/TextureAsset.h>
#include <Korvel/core/JsonDocument.h>
#include <Korvel/rendering/Renderer.h>

#include <CommonUtilities/Vector2.h>
#include <CommonUtilities/Vector3.h>
#include <CommonUtilities/Vector4.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace KorvelTest
{
	using Vec2 = CommonUtilities::Vector2<float>;
	using Vec3 = CommonUtilities::Vector3<float>;
	using Vec4 = CommonUtilities::Vector4<float>;

	class MaterialTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
			myWindow = SDL_CreateWindow("material test", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			ASSERT_NE(myWindow, nullptr) << SDL_GetError();
			// Suites outside this folder may bring no fixture files of their own.
			if (std::filesystem::exists(KORVEL_TEST_DATA_DIR))
			{
				std::filesystem::copy(KORVEL_TEST_DATA_DIR, myFolder.Root(), std::filesystem::copy_options::recursive);
			}
			// The engine's shaders with their include folders.
			std::filesystem::copy(KORVEL_SOURCE_DIR "/Assets/Shaders", myFolder.Root() / "Shaders", std::filesystem::copy_options::recursive);
			const std::filesystem::path textures = KORVEL_SOURCE_DIR "/Assets/EngineAssets/Textures";
			for (const char* name : { "T_Default_C", "T_Default_N", "T_Default_M", "T_Default_FX" })
			{
				std::filesystem::copy_file(textures / (std::string(name) + ".dds"), myFolder.Root() / (std::string(name) + ".dds"));
			}
			// Two more textures under names of their own.
			std::filesystem::copy_file(textures / "T_Default_C.dds", myFolder.Root() / "T_Rock_C.dds");
			std::filesystem::copy_file(textures / "T_Default_N.dds", myFolder.Root() / "T_Rock_N.dds");

			// The renderer fetches its built-in shaders through the asset manager.
			Manager();
			Korvel::Renderer::Create();
			ASSERT_TRUE(Korvel::Renderer::Get()->Init(myWindow));
		}

		void TearDown() override
		{
			Korvel::AssetManager::Destroy();
			Korvel::Renderer::Destroy();
			if (myWindow)
			{
				SDL_DestroyWindow(myWindow);
			}
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}

		// Registers the asset types materials need and scans the folder; the
		// watcher thread is not started.
		Korvel::AssetManager& Manager()
		{
			if (!myManager)
			{
				myManager = Korvel::AssetManager::Get();
				Korvel::AssetRegistry& registry = myManager->GetRegistry();
				registry.RegisterAssetType<Korvel::TextureAsset>({ ".dds" });
				registry.RegisterAssetType<Korvel::MaterialAsset>({ ".json" });
				registry.RegisterAssetType<Korvel::ShaderAsset>({ ".hlsl" });
				registry.ScanAssetRoot();
			}
			return *myManager;
		}

		// Writes a material file and loads it by name.
		std::shared_ptr<Korvel::MaterialAsset> LoadMaterial(const std::string& aName, const std::string& aJson)
		{
			Manager().GetRegistry().RegisterFile(myFolder.Write(aName + ".json", aJson));
			return Manager().GetAsset<Korvel::MaterialAsset>(aName);
		}

		std::shared_ptr<Korvel::TextureAsset> Texture(const char* aName) { return Manager().GetAsset<Korvel::TextureAsset>(aName); }

		template <class T>
		static T BlockValue(const Korvel::Material& aMaterial, uint64_t aOffset)
		{
			T value {};
			std::memcpy(&value, aMaterial.GetBlock().data() + aOffset, sizeof(T));
			return value;
		}

		static Korvel::JsonDocument Parse(const std::string& aText)
		{
			Korvel::JsonDocument document;
			EXPECT_TRUE(document.Parse(aText)) << aText;
			return document;
		}

		SDL_Window* myWindow = nullptr;
		TempAssetFolder myFolder;
		Korvel::AssetManager* myManager = nullptr;
	};

	inline void ExpectVec(const Vec2& aValue, const Vec2& aExpected)
	{
		EXPECT_FLOAT_EQ(aValue.x, aExpected.x);
		EXPECT_FLOAT_EQ(aValue.y, aExpected.y);
	}

	inline void ExpectVec(const Vec3& aValue, const Vec3& aExpected)
	{
		EXPECT_FLOAT_EQ(aValue.x, aExpected.x);
		EXPECT_FLOAT_EQ(aValue.y, aExpected.y);
		EXPECT_FLOAT_EQ(aValue.z, aExpected.z);
	}

	inline void ExpectVec(const Vec4& aValue, const Vec4& aExpected)
	{
		EXPECT_FLOAT_EQ(aValue.x, aExpected.x);
		EXPECT_FLOAT_EQ(aValue.y, aExpected.y);
		EXPECT_FLOAT_EQ(aValue.z, aExpected.z);
		EXPECT_FLOAT_EQ(aValue.w, aExpected.w);
	}
}
