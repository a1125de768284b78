// Makes the engine's fonts from TrueType files: for each font of Fonts.json a
// glyph atlas "T_<name>.dds" (one 8-bit coverage channel) and the metrics
// file "<name>.json" that the renderer's font loader reads.
//
//     korvel_font_maker [--check]
//
// Metrics are in em units (1 em = the font's nominal size), y up; atlas
// bounds are in pixels with y measured from the atlas's bottom. Each glyph's
// quad and atlas rectangle include a margin of empty pixels, so linear
// filtering at the quad's edge reads coverage 0 instead of a neighbour.
// With --check nothing is written; the exit code tells whether the
// committed files are what the sources give.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
	// The width is fixed; only the height grows, to a power of two that fits every shelf.
	constexpr int AtlasWidth = 512;
	// Empty pixels around each glyph inside its rectangle, and between rectangles.
	constexpr int Margin = 2;
	// Gap separates neighbouring rectangles and keeps them off the atlas edge, while Margin pads
	// inside each rectangle.
	constexpr int Gap = 1;

	// The defaults hold when Fonts.json leaves out EmPixels, FirstCode or LastCode; ReadSources
	// checks the final values.
	struct FontSource
	{
		std::string name;
		std::string file;
		int emPixels = 40;
		int firstCode = 32;
		int lastCode = 126;
	};

	// A glyph with no box, such as an empty one, keeps its advance but gets no atlas rectangle and
	// no bounds in the JSON.
	struct PlacedGlyph
	{
		int code = 0;
		float advance = 0.0f;
		bool hasBox = false;
		int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // stb box, pixels, y down from the baseline
		int atlasX = 0, atlasY = 0;          // top-left of the rectangle, y down
	};

	// Reads the whole file as bytes; it fails only when the file cannot be opened.
	bool ReadFile(const std::filesystem::path& aPath, std::string& aOut)
	{
		std::ifstream file(aPath, std::ios::binary);
		if (!file)
			return false;
		aOut.assign(std::istreambuf_iterator<char>(file), {});
		return true;
	}

	// Six fixed decimals make the text identical from run to run, which --check needs to compare
	// it with the committed file byte for byte.
	std::string Number(float aValue)
	{
		char text[32];
		std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(aValue));
		return text;
	}

	// An R8_UNORM texture with the DX10 header: one mip, rows top to bottom.
	std::string MakeDds(int aWidth, int aHeight, const std::vector<uint8_t>& aPixels)
	{
		// Appends a 32-bit value little-endian; 124 becomes the bytes 7C 00 00 00.
		auto put = [](std::string& aOut, uint32_t aValue) {
			for (int i = 0; i < 4; ++i)
				aOut.push_back(static_cast<char>((aValue >> (8 * i)) & 0xFF));
		};
		std::string out = "DDS ";
		put(out, 124);
		put(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
		put(out, uint32_t(aHeight));
		put(out, uint32_t(aWidth));
		put(out, uint32_t(aWidth)); // pitch
		put(out, 0);                // depth
		put(out, 1);                // mips
		for (int i = 0; i < 11; ++i)
			put(out, 0);
		put(out, 32);  // pixel format size
		put(out, 0x4); // four-cc
		out += "DX10";
		for (int i = 0; i < 5; ++i)
			put(out, 0);
		put(out, 0x1000); // texture
		for (int i = 0; i < 4; ++i)
			put(out, 0);
		put(out, 61); // DXGI_FORMAT_R8_UNORM
		put(out, 3);  // texture 2D
		put(out, 0);
		put(out, 1);
		put(out, 0);
		// Rows follow with a pitch equal to the width, one byte per pixel, so aPixels must hold
		// exactly width times height bytes.
		out.append(reinterpret_cast<const char*>(aPixels.data()), aPixels.size());
		return out;
	}

	bool MakeFont(const FontSource& aSource, std::string& aJson, std::string& aDds)
	{
		std::string ttf;
		if (!ReadFile(aSource.file, ttf))
		{
			std::printf("cannot read %s (install the font's Debian package)\n", aSource.file.c_str());
			return false;
		}
		stbtt_fontinfo font;
		const auto* bytes = reinterpret_cast<const unsigned char*>(ttf.data());
		// Only the first font in the file, index 0, is used.
		if (!stbtt_InitFont(&font, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)))
		{
			std::printf("%s is not a TrueType font\n", aSource.file.c_str());
			return false;
		}
		const float em = static_cast<float>(aSource.emPixels);
		// scale turns font units into pixels such that one em is emPixels tall.
		const float scale = stbtt_ScaleForMappingEmToPixels(&font, em);

		// Shelf packing in code order.
		std::vector<PlacedGlyph> glyphs;
		// The pen starts Gap from the top-left; shelf is the height of the tallest rectangle on
		// the current row.
		int penX = Gap, penY = Gap, shelf = 0;
		for (int code = aSource.firstCode; code <= aSource.lastCode; ++code)
		{
			// Codes the font has no glyph for are skipped entirely and get no JSON entry.
			if (stbtt_FindGlyphIndex(&font, code) == 0)
				continue;
			PlacedGlyph glyph;
			glyph.code = code;
			int advance = 0, bearing = 0;
			stbtt_GetCodepointHMetrics(&font, code, &advance, &bearing);
			// Font units times scale give pixels, and dividing by em gives em units: 1000 units at
			// scale 0.02 and em 40 is 20 px, so 0.5 em.
			glyph.advance = static_cast<float>(advance) * scale / em;
			stbtt_GetCodepointBitmapBox(&font, code, scale, scale, &glyph.x0, &glyph.y0, &glyph.x1, &glyph.y1);
			glyph.hasBox = glyph.x1 > glyph.x0 && glyph.y1 > glyph.y0;
			if (glyph.hasBox)
			{
				const int width = glyph.x1 - glyph.x0 + 2 * Margin;
				const int height = glyph.y1 - glyph.y0 + 2 * Margin;
				// A rectangle that would run past the right edge with its trailing gap opens a new
				// shelf: at penX 500 a 14-pixel width gives 515 > 512, so the pen moves to penY +
				// shelf + Gap.
				if (penX + width + Gap > AtlasWidth)
				{
					penX = Gap;
					penY += shelf + Gap;
					shelf = 0;
				}
				glyph.atlasX = penX;
				glyph.atlasY = penY;
				penX += width + Gap;
				shelf = std::max(shelf, height);
			}
			glyphs.push_back(glyph);
		}
		// The height is the smallest power of two reaching the last shelf's bottom plus Gap: penY
		// 90 with shelf 30 needs 121, so 128.
		int atlasHeight = 1;
		while (atlasHeight < penY + shelf + Gap)
			atlasHeight *= 2;

		std::vector<uint8_t> pixels(size_t(AtlasWidth) * size_t(atlasHeight), 0);
		for (const PlacedGlyph& glyph : glyphs)
			if (glyph.hasBox)
			{
				// The bitmap starts Margin inside the rectangle and uses AtlasWidth as its stride,
				// so stb draws straight into the atlas rows; the margin keeps the zero fill.
				uint8_t* corner = pixels.data() + size_t(glyph.atlasY + Margin) * AtlasWidth + size_t(glyph.atlasX + Margin);
				stbtt_MakeCodepointBitmap(&font, corner, glyph.x1 - glyph.x0, glyph.y1 - glyph.y0, AtlasWidth, scale, scale, glyph.code);
			}

		int ascent = 0, descent = 0, lineGap = 0;
		stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
		const float unitsToEm = scale / em;

		std::string json = "{\n";
		json += "\t\"atlas\": {\"type\": \"softmask\", \"size\": " + std::to_string(aSource.emPixels) + ", \"width\": " +
			std::to_string(AtlasWidth) + ", \"height\": " + std::to_string(atlasHeight) + ", \"yOrigin\": \"bottom\"},\n";
		json += "\t\"metrics\": {\"emSize\": 1, \"lineHeight\": " + Number(float(ascent - descent + lineGap) * unitsToEm) +
			", \"ascender\": " + Number(float(ascent) * unitsToEm) + ", \"descender\": " + Number(float(descent) * unitsToEm) + "},\n";
		json += "\t\"glyphs\": [\n";
		for (size_t i = 0; i < glyphs.size(); ++i)
		{
			const PlacedGlyph& glyph = glyphs[i];
			json += "\t\t{\"unicode\": " + std::to_string(glyph.code) + ", \"advance\": " + Number(glyph.advance);
			if (glyph.hasBox)
			{
				// stb boxes are y down from the baseline, so y is negated to get y up, and each
				// side is widened by Margin to match the padded rectangle: y0 = -28 at em 40 gives
				// top 30/40 = 0.75.
				const float left = float(glyph.x0 - Margin) / em;
				const float right = float(glyph.x1 + Margin) / em;
				const float top = -float(glyph.y0 - Margin) / em;
				const float bottom = -float(glyph.y1 + Margin) / em;
				const int width = glyph.x1 - glyph.x0 + 2 * Margin;
				const int height = glyph.y1 - glyph.y0 + 2 * Margin;
				json += ", \"planeBounds\": {\"left\": " + Number(left) + ", \"bottom\": " + Number(bottom) + ", \"right\": " +
					Number(right) + ", \"top\": " + Number(top) + "}";
				// Atlas rows are flipped to count from the bottom: atlasHeight 128, atlasY 1 and
				// height 32 give bottom 95 and top 127.
				json += ", \"atlasBounds\": {\"left\": " + std::to_string(glyph.atlasX) + ", \"bottom\": " +
					std::to_string(atlasHeight - (glyph.atlasY + height)) + ", \"right\": " + std::to_string(glyph.atlasX + width) +
					", \"top\": " + std::to_string(atlasHeight - glyph.atlasY) + "}";
			}
			// Every entry but the last gets a trailing comma, so the array stays valid JSON.
			json += i + 1 < glyphs.size() ? "},\n" : "}\n";
		}
		json += "\t]\n}\n";
		aJson = std::move(json);
		aDds = MakeDds(AtlasWidth, atlasHeight, pixels);
		return true;
	}

	bool ReadSources(std::vector<FontSource>& aFonts, std::string& aOutput)
	{
		std::string text;
		// Any read, parse or shape error fails the whole run, though aFonts keeps the fonts
		// appended before a later entry failed.
		if (!ReadFile(KORVEL_FONT_SOURCES, text))
		{
			std::printf("cannot read %s\n", KORVEL_FONT_SOURCES);
			return false;
		}
		rapidjson::Document document;
		document.Parse(text.c_str(), text.size());
		if (document.HasParseError() || !document.IsObject() || !document.HasMember("Fonts") || !document["Fonts"].IsArray() ||
			!document.HasMember("Output") || !document["Output"].IsString())
		{
			std::printf("%s: expected an object with \"Output\" and an array \"Fonts\"\n", KORVEL_FONT_SOURCES);
			return false;
		}
		aOutput = document["Output"].GetString();
		for (const rapidjson::Value& entry : document["Fonts"].GetArray())
		{
			if (!entry.IsObject() || !entry.HasMember("Name") || !entry["Name"].IsString() || !entry.HasMember("File") ||
				!entry["File"].IsString())
			{
				std::printf("%s: a font without a string \"Name\" and \"File\"\n", KORVEL_FONT_SOURCES);
				return false;
			}
			FontSource font;
			font.name = entry["Name"].GetString();
			font.file = entry["File"].GetString();
			// A key that is missing or not an integer, such as 40.5, leaves the default in place.
			auto readInt = [&entry](const char* aKey, int& aValue) {
				if (entry.HasMember(aKey) && entry[aKey].IsInt())
					aValue = entry[aKey].GetInt();
			};
			readInt("EmPixels", font.emPixels);
			readInt("FirstCode", font.firstCode);
			readInt("LastCode", font.lastCode);
			// Codes are limited to 0..255 and em sizes to 4..200; the first bad entry stops the
			// run.
			if (font.emPixels < 4 || font.emPixels > 200 || font.firstCode < 0 || font.lastCode > 255 || font.firstCode > font.lastCode)
			{
				std::printf("%s: font \"%s\" has an em size outside 4..200 or a code range outside 0..255\n", KORVEL_FONT_SOURCES,
					font.name.c_str());
				return false;
			}
			aFonts.push_back(font);
		}
		return true;
	}

	// Written beside the target and renamed over it, so a stopped run never
	// leaves half a file.
	bool WriteFile(const std::filesystem::path& aPath, const std::string& aContent)
	{
		// The inner block closes the stream before the rename, so the renamed file holds all the
		// bytes written.
		std::filesystem::create_directories(aPath.parent_path());
		const std::filesystem::path temporary = aPath.string() + ".tmp";
		{
			std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
			if (!file.write(aContent.data(), std::streamsize(aContent.size())))
				return false;
		}
		std::error_code error;
		// A failed rename is reported through the error code rather than thrown.
		std::filesystem::rename(temporary, aPath, error);
		return !error;
	}
}

int main(int aCount, char** aArguments)
{
	// Only the first argument is checked; any other argument means a normal write run.
	const bool check = aCount > 1 && std::strcmp(aArguments[1], "--check") == 0;
	std::vector<FontSource> fonts;
	std::string output;
	if (!ReadSources(fonts, output))
		return 2;
	const std::filesystem::path folder = std::filesystem::path(KORVEL_ASSETS_DIR) / output;
	int stale = 0;
	for (const FontSource& font : fonts)
	{
		std::string json, dds;
		// A font that fails stops the run with 2 in either mode, even when earlier fonts have
		// already been written.
		if (!MakeFont(font, json, dds))
			return 2;
		// The pointers refer to this iteration's json and dds strings and are used only within it.
		const std::pair<std::filesystem::path, const std::string*> files[] = {
			{folder / (font.name + ".json"), &json}, {folder / ("T_" + font.name + ".dds"), &dds}};
		for (const auto& [path, content] : files)
		{
			if (check)
			{
				std::string existing;
				// A missing file counts as out of date just like one whose bytes differ, and
				// nothing is written.
				if (!ReadFile(path, existing) || existing != *content)
				{
					std::printf("out of date: %s\n", path.string().c_str());
					++stale;
				}
			}
			else if (!WriteFile(path, *content))
			{
				std::printf("cannot write %s\n", path.string().c_str());
				return 2;
			}
			else
			{
				std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), content->size());
			}
		}
	}
	// Exit code 1 happens only in check mode with stale files; a write run ends with 0 or has
	// already returned 2.
	return stale > 0 ? 1 : 0;
}
