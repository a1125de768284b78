// Fonts: every font under "EngineAssets/Font" into the renderer's table at
// start-up, the font material texts draw with, and the debug-view caption.
#include "Korvel/rendering/Font.h"
#include "Korvel/rendering/Material.h"
#include "Korvel/rendering/Renderer.h"
#include "Korvel/rendering/TextMesh.h"

#include <Korvel/assets/AssetManager.h>
#include <Korvel/assets/AssetPaths.h>
#include <Korvel/assets/ShaderAsset.h>
#include <Korvel/core/JsonDocument.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>

namespace Korvel
{
	namespace
	{
		// Resolved through GetAssetPath when the folder is read, but passed unresolved as part of
		// the atlas path handed to LoadTexture.
		constexpr const char* FontFolder = "EngineAssets/Font";

		// A non-object, a missing key or a non-number value all give 0.
		float NumberOr0(const JsonValue& aObject, const char* aKey)
		{
			if (!aObject.IsObject())
				return 0.0f;
			const auto member = aObject.FindMember(aKey);
			return member != aObject.MemberEnd() && member->value.IsNumber() ? member->value.GetFloat() : 0.0f;
		}
	}

	// Fonts are loaded before the font material is built. A material that fails to build is reset
	// to null, so texts skip drawing rather than use a half-made pipeline. The debug caption
	// starts at size 0, which keeps it hidden until CycleDebugView picks a named view.
	void Renderer::InitFonts()
	{
		LoadFonts();

		MaterialPSO pso;
		pso.Name = "FontMaterial";
		pso.VertexShader = AssetManager::Get()->GetAsset<ShaderAsset>("FontMaterial_VS");
		pso.PixelShader = AssetManager::Get()->GetAsset<ShaderAsset>("FontMaterial_PS");
		pso.Domain = static_cast<uint8_t>(MaterialDomain::Forward);
		pso.BlendMode = static_cast<uint8_t>(BlendMode::Alpha);
		pso.PrimitiveTopology = Topology::TriangleList;
		pso.RasterizerState = static_cast<uint8_t>(RasterizerMode::FillSolidCullBack);
		pso.DepthStencilState = static_cast<uint8_t>(DepthStencilMode::ReadWrite);
		myFontMaterial = std::make_shared<Material>();
		if (!pso.VertexShader || !pso.PixelShader || !CreateMaterialPipeline(pso, *myFontMaterial))
		{
			fmt::print("Renderer: the font material could not be built; texts are not drawn\n");
			myFontMaterial.reset();
		}

		myDebugText = std::make_unique<TextMesh>("Debug Text");
		myDebugText->SetPosition(10.0f, 10.0f);
		myDebugText->SetSize(0.0f);
		myDebugText->SetColor({0.0f, 1.0f, 0.0f, 1.0f});
		myDebugText->SetFont(TextMesh::DefaultFont);
		myDebugText->SetText("king");
	}

	// Pairs the description and atlas of each font by name. For example, "Mono.json" and
	// "T_Mono.dds" both map to "Mono". Fonts load in the order their first file was seen. An atlas
	// name always drops its first two characters, and the stored atlas file name is rebuilt as
	// "T_" plus the font name.
	void Renderer::LoadFonts()
	{
		const std::filesystem::path folder = GetAssetPath(FontFolder);
		// The error_code keeps the directory iterator from throwing. A failure ends the loop and
		// is reported after it.
		std::error_code error;
		// Names in the order the directory gives them; a font found through
		// either of its files gets both names.
		std::map<std::string, std::pair<std::string, std::string>> fonts;
		std::vector<std::string> order;
		for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error))
		{
			if (!entry.is_regular_file(error))
				continue;
			const std::string extension = entry.path().extension().string();
			const std::string stem = entry.path().stem().string();
			std::string name;
			if (extension == ".json")
				name = stem;
			else if (extension == ".dds")
			{
				// Atlas files carry the "T_" prefix of texture assets.
				if (stem.size() < 2)
				{
					fmt::print("Renderer: font atlas \"{}\" has too short a name for a \"T_\" prefix; ignored\n", entry.path().filename().string());
					continue;
				}
				name = stem.substr(2);
			}
			else
				continue;
			// Each name enters the order list only once, when its first file is seen.
			if (fonts.find(name) == fonts.end())
				order.push_back(name);
			auto& files = fonts[name];
			if (extension == ".json")
				files.first = stem + ".json";
			else
				files.second = "T_" + name + ".dds";
		}
		if (error)
			fmt::print("Renderer: the font folder \"{}\" cannot be read: {}\n", folder.string(), error.message());
		for (const std::string& name : order)
		{
			// A font found only through its description has an empty atlas name. Its path then
			// ends in '/', which LoadFont refuses, so the message prints with an empty atlas name.
			const auto& [json, atlas] = fonts[name];
			if (!LoadFont(json, std::string(FontFolder) + "/" + atlas, name))
				fmt::print("Renderer: font \"{}\" has no atlas \"{}\"; its texts show nothing\n", name, atlas);
		}
		// This is checked against the table, which keeps fonts whose atlas failed to load.
		if (myFonts.find(TextMesh::DefaultFont) == myFonts.end())
			fmt::print("Renderer: the default font \"{}\" is missing from \"{}\"; texts without a font of their own are not drawn\n",
				TextMesh::DefaultFont, FontFolder);
	}

	// The font entry is created even when both files fail. An existing entry is reused, and
	// try_emplace keeps the first glyph stored for a code, so a second load never overwrites
	// glyphs. Only the atlas load decides the returned value.
	bool Renderer::LoadFont(std::string_view aJsonName, std::string_view aAtlasPath, std::string_view aName)
	{
		// A missing or broken description leaves a font without metrics or glyphs.
		JsonDocument document;
		// An empty description name skips reading the disk entirely.
		const bool described = !aJsonName.empty() && document.LoadFromFile((GetAssetPath(FontFolder) / std::string(aJsonName)).string());
		std::unique_ptr<Font>& slot = myFonts[std::string(aName)];
		if (!slot)
			slot = std::make_unique<Font>();
		Font& font = *slot;
		if (described)
		{
			const float width = float(document.GetInt("atlas/width"));
			const float height = float(document.GetInt("atlas/height"));
			font.myLineHeight = document.GetFloat("metrics/lineHeight");
			font.myAscender = document.GetFloat("metrics/ascender");
			font.myDescender = document.GetFloat("metrics/descender");
			for (const JsonValue& entry : document.GetArray("glyphs"))
			{
				if (!entry.IsObject())
					continue;
				Glyph glyph;
				const auto code = entry.FindMember("unicode");
				// A missing or non-integer "unicode" value becomes code 0.
				glyph.myCode = code != entry.MemberEnd() && code->value.IsInt() ? code->value.GetInt() : 0;
				glyph.myAdvance = NumberOr0(entry, "advance");
				const auto plane = entry.FindMember("planeBounds");
				if (plane != entry.MemberEnd())
				{
					glyph.myPlaneLeft = NumberOr0(plane->value, "left");
					glyph.myPlaneBottom = NumberOr0(plane->value, "bottom");
					glyph.myPlaneRight = NumberOr0(plane->value, "right");
					glyph.myPlaneTop = NumberOr0(plane->value, "top");
					const auto atlas = entry.FindMember("atlasBounds");
					// Atlas bounds are in pixels and are divided by the atlas size to give 0 to 1
					// coordinates. For example, left 64 on a 512-wide atlas gives 0.125. They are
					// read only inside planeBounds and only with a positive atlas size.
					if (atlas != entry.MemberEnd() && width > 0.0f && height > 0.0f)
					{
						glyph.myAtlasLeft = NumberOr0(atlas->value, "left") / width;
						glyph.myAtlasRight = NumberOr0(atlas->value, "right") / width;
						glyph.myAtlasBottom = NumberOr0(atlas->value, "bottom") / height;
						glyph.myAtlasTop = NumberOr0(atlas->value, "top") / height;
					}
				}
				// Only the low byte is kept. Code 0x141 lands on 0x41, the same key as 'A', and
				// whichever glyph came first keeps that key.
				font.myGlyphs.try_emplace(static_cast<uint8_t>(glyph.myCode & 0xFF), glyph);
			}
		}
		return !aAtlasPath.empty() && aAtlasPath.back() != '/' && LoadTexture(std::filesystem::path(std::string(aAtlasPath)), font.myAtlas);
	}

	// Returns nullptr for a name that was never loaded.
	const Font* Renderer::GetFont(std::string_view aName) const
	{
		const auto found = myFonts.find(aName);
		return found == myFonts.end() ? nullptr : found->second.get();
	}
}
