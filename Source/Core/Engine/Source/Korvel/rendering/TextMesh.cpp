/*
 * Lays out a string as one quad per glyph in font units and keeps the transform from font units to
 * pixels. Position and size setters rebuild the transform at once, while text and anchor changes
 * only set the dirty flag. BuildGlyphQuads rebuilds vertices and indices from the current text,
 * font and colour, and looks up a missing font again by name. GetOutputTransform rescales from the
 * layout size to the output.
 */
#include "Korvel/rendering/TextMesh.h"

#include "Korvel/rendering/Font.h"
#include "Korvel/rendering/Renderer.h"

#include <algorithm>

namespace Korvel
{
	namespace
	{
		// Font size in points to pixels (96 / 72).
		constexpr float PointsToPixels = 1.3333334f;

		// Without a renderer there is no font table, and the text stays without a font until a
		// later lookup finds one.
		const Font* FindFont(std::string_view aName)
		{
			const Renderer* renderer = Renderer::Get();
			return renderer ? renderer->GetFont(aName) : nullptr;
		}
	}

	TextMesh::TextMesh(std::string_view aName)
		: myFont(FindFont(DefaultFont))
		, myName(aName)
	{
		RebuildTransform();
	}

	void TextMesh::SetText(std::string_view aText)
	{
		// Texts set every frame to what they show (countdowns, health) keep
		// their buffers: only a change rebuilds them.
		if (aText == myText)
			return;
		myText = aText;
		myDirty = true;
	}

	void TextMesh::SetPosition(float aX, float aY)
	{
		myPosition = { aX, aY };
		RebuildTransform();
	}

	// Anchoring shifts every quad, so the quads must be rebuilt. No call here turns anchoring back
	// off.
	void TextMesh::SetAnchor(const CommonUtilities::Vector2<float>& aAnchor)
	{
		myAnchor = aAnchor;
		myIsAnchored = true;
		myDirty = true;
	}

	void TextMesh::SetSize(float aSize)
	{
		mySize = aSize;
		RebuildTransform();
	}

	// A name the renderer lacks leaves myFont null, so MeasureBlock and BuildGlyphQuads try the
	// name again.
	void TextMesh::SetFont(std::string_view aFont)
	{
		myFontName = aFont;
		myFont = FindFont(aFont);
	}

	void TextMesh::RebuildTransform()
	{
		const float scale = mySize * PointsToPixels;
		// Font units to pixels, with y negated because font units run up and pixels run down; e.g.
		// size 25 gives 33.3 pixels per unit.
		myTransform = CommonUtilities::Matrix4x4<float>(
			scale, 0.0f, 0.0f, 0.0f,
			0.0f, -scale, 0.0f, 0.0f,
			0.0f, 0.0f, 1.0f, 0.0f,
			myPosition.x, myPosition.y, 0.0f, 1.0f);
	}

	CommonUtilities::Matrix4x4<float> TextMesh::GetOutputTransform(float aOutputWidth, float aOutputHeight) const
	{
		if (myLayoutSize.x <= 0.0f || myLayoutSize.y <= 0.0f)
			return myTransform;
		CommonUtilities::Matrix4x4<float> scale;
		// E.g. a 1920 by 1080 layout drawn to a 1280 by 720 output scales both axes by two thirds,
		// applied after the transform.
		scale(0, 0) = aOutputWidth / myLayoutSize.x;
		scale(1, 1) = aOutputHeight / myLayoutSize.y;
		return myTransform * scale;
	}

	CommonUtilities::Vector4<float> TextMesh::MeasureBlock() const
	{
		const Font* font = myFont != nullptr ? myFont : FindFont(myFontName);
		if (font == nullptr)
			return {};
		// The same pen walk as the quads: a line's width is its advances.
		float widest = 0.0f;
		float penX = 0.0f;
		// The count is line feeds plus one, so empty text still measures one line high.
		int lines = 1;
		for (const char character : myText)
		{
			const uint8_t byte = static_cast<uint8_t>(character);
			if (byte == '\n')
			{
				widest = std::max(widest, penX);
				penX = 0.0f;
				++lines;
				continue;
			}
			const auto found = font->myGlyphs.find(byte);
			if (found != font->myGlyphs.end())
				penX += found->second.myAdvance;
		}
		widest = std::max(widest, penX);
		// The first baseline lies one line height below the pen origin.
		const float top = font->myAscender - font->myLineHeight;
		// Line n's baseline lies n + 1 line heights below the origin; e.g. two lines end at -2
		// line heights.
		const float bottom = -static_cast<float>(lines) * font->myLineHeight;
		return {0.0f, top, widest, bottom};
	}

	void TextMesh::BuildGlyphQuads()
	{
		myVertices.clear();
		myIndices.clear();
		if (myFont == nullptr)
			myFont = FindFont(myFontName);
		if (myFont == nullptr)
			return;
		myVertices.reserve(myText.size() * 4);
		myIndices.reserve(myText.size() * 6);

		float shiftX = 0.0f;
		float shiftY = 0.0f;
		if (myIsAnchored)
		{
			const CommonUtilities::Vector4<float> block = MeasureBlock();
			// Moves the block's anchor point onto the pen origin; e.g. anchor x 0.5 on a block
			// from 0 to 10 shifts the quads by -5.
			shiftX = -(block.x + myAnchor.x * (block.z - block.x));
			shiftY = -(block.y - myAnchor.y * (block.y - block.w));
		}

		const float lineHeight = myFont->myLineHeight;
		float penX = 0.0f;
		float lineY = 0.0f;
		int line = 0;
		for (const char character : myText)
		{
			const uint8_t byte = static_cast<uint8_t>(character);
			if (byte == '\n')
			{
				++line;
				lineY = -static_cast<float>(line) * lineHeight;
				penX = 0.0f;
				continue;
			}
			const auto found = myFont->myGlyphs.find(byte);
			// A space never gets a quad; it only advances the pen, and only if the font has a
			// space glyph.
			if (byte == ' ')
			{
				if (found != myFont->myGlyphs.end())
					penX += found->second.myAdvance;
				continue;
			}
			// A byte with no glyph neither draws nor advances the pen.
			if (found == myFont->myGlyphs.end())
				continue;
			const Glyph& glyph = found->second;
			// A glyph without an extent (read without "planeBounds") is only advanced over.
			if (glyph.myPlaneRight > glyph.myPlaneLeft && glyph.myPlaneTop > glyph.myPlaneBottom)
			{
				const float x0 = penX + glyph.myPlaneLeft;
				const float x1 = penX + glyph.myPlaneRight;
				// Subtracting a line height puts each line's baseline one line below its lineY.
				const float top = lineY + glyph.myPlaneTop - lineHeight;
				const float bottom = lineY + glyph.myPlaneBottom - lineHeight;
				// Atlas v is flipped as 1 - v. The corners run top left, top right, bottom right,
				// bottom left.
				const float corners[4][4] = {
					{x0, top, glyph.myAtlasLeft, 1.0f - glyph.myAtlasTop},
					{x1, top, glyph.myAtlasRight, 1.0f - glyph.myAtlasTop},
					{x1, bottom, glyph.myAtlasRight, 1.0f - glyph.myAtlasBottom},
					{x0, bottom, glyph.myAtlasLeft, 1.0f - glyph.myAtlasBottom},
				};
				const uint32_t base = static_cast<uint32_t>(myVertices.size());
				for (const auto& corner : corners)
				{
					MeshVertex vertex{};
					vertex.position = { corner[0] + shiftX, corner[1] + shiftY, 0.0f, 1.0f };
					vertex.color = myColor;
					vertex.uv0 = { corner[2], corner[3] };
					vertex.skinWeights = {};
					myVertices.push_back(vertex);
				}
				// The two triangles share the diagonal from corner 0 to corner 2.
				for (const uint32_t offset : {0u, 1u, 2u, 0u, 2u, 3u})
					myIndices.push_back(base + offset);
			}
			penX += glyph.myAdvance;
		}
	}
}
